// The logger of the level model: "Game" once logging is set up, "Common"
// before that (the model can run before start-up has attached the loggers,
// as in tests and tools).
#pragma once

#include "src/core/logger.h"

namespace Orvel::Tessarine::GamePlay {

inline Orvel::Logger::Logger* GameLog() {
    Orvel::Logger::Logger* game = Logs::Game();
    return game ? game : Logs::Common();
}

}  // namespace Orvel::Tessarine::GamePlay
