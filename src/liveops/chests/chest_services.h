// The chests' faces toward the victory dialog below them, installed by
// src/app:
//
//   Chests::InstallServices();
#pragma once

namespace Chests {

void InstallServices();

}  // namespace Chests
