// The one place that installs the game's process-wide services into the
// slots of the modules below them. The host program calls it before the
// first frame; tests call it to run with the real wiring. Installing twice
// replaces the services with fresh ones.
#pragma once

namespace App {

void InstallServices();

}  // namespace App
