// What a headless run shows on stdout in place of the screen: each new
// loading progress text ("Loading 41.67%") until the start-up ends or stops
// (the host prints the reason on stderr), and "Home: Level N" each time the
// home screen opens.
//
//   App::ReportToConsole();   // once, before the first scene
#pragma once

namespace App {

void ReportToConsole();

}  // namespace App
