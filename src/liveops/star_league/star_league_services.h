// The star league's face toward the level end, the login merge and the
// start-up (the level-end slot IStarActivityManager), installed by src/app:
//
//   StarLeague::InstallServices();
#pragma once

namespace StarLeague {

void InstallServices();

}  // namespace StarLeague
