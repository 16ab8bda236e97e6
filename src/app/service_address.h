// Where this run's game service is: the host's --service address for the
// game service and its patch storage ("<base>/patch/"), or none: a run
// without one is offline (every request ends at once without leaving the
// machine, and the device reports no network).
//
//   engine::host::SetStartHook([](const engine::host::Options& o) { App::UseService(o.service); });
#pragma once

#include <string>

namespace App {

void UseService(const std::string& baseUrl);

}  // namespace App
