// What the start-up asks of the level builder: start building the next
// level (level number = levels passed + 1), showing the level-loading door
// on layer 4 in the same call. The default has no builder and starts
// nothing; the game manager installs the real one.
//
//   engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Get().CreateLevel();
#pragma once

#include "engine/core/service.h"

namespace Orvel::Tessarine::GamePlay {

class ILevelStart {
public:
    virtual ~ILevelStart() = default;
    virtual void CreateLevel() {}
};

}  // namespace Orvel::Tessarine::GamePlay
