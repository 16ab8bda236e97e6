// The level the prop screens look at: the game the prop rules run (set by
// the run control for every level it builds), else the run control's own.
// Reads never create the game manager.
#pragma once

#include "src/gameplay/game.h"
#include "src/gameplay/game_manager.h"

namespace PropsRunningGame {

inline Orvel::Tessarine::GamePlay::Game* Get() {
    auto* gm = Orvel::Tessarine::GamePlay::GameManager::Existing();
    if (!gm) return nullptr;
    return gm->LevelGame() ? gm->LevelGame() : gm->Game();
}

// 0 without a level.
inline int CurrentLevel() {
    Orvel::Tessarine::GamePlay::Game* game = Get();
    return game ? game->CurrentLevel() : 0;
}

}  // namespace PropsRunningGame
