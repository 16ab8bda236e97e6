// Keeps the player from playing on when progress can no longer be saved
// (the data folder read-only, removed or full, or in use by another copy
// of the game). Once the store says so the host reports it (stderr, the
// log, a non-zero exit; headless the run ends there): during the start-up
// once it has stopped on it, with the reason on the loading screen; after
// it with a message box over the screen that ends the run when answered.
//
//   App::GuardSaving();   // once per run, before the first scene
#pragma once

#include <string>

namespace App {

void GuardSaving();
// The store's reason, empty while saving works; what the start-up checks
// before it reads the player's records.
std::string SavingProblem();
// What the player reads for a store's reason.
std::string CannotSaveMessage(const std::string& problem);

}  // namespace App
