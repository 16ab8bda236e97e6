// The star league's owners of the slots below it: the level end's and the
// home page's, installed by InstallServices:
//
//   InstallStarLeague();
#pragma once

void InstallStarLeague();
