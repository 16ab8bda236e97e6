// The winning streak's faces toward the modules below it (the level end,
// the level screens, the rewards dialog's chest name), installed by
// src/app:
//
//   Victories::InstallServices();
#pragma once

namespace Victories {

void InstallServices();

}  // namespace Victories
