// What the start-up and the home screen ask of the level builder: build
// the next level (level number = levels passed + 1), showing the
// level-loading door on layer 4 in the same call. The start-up builds
// without the energy test; the home's play button enters through it (no
// energy: the get-energy box instead). The default has no builder and
// starts nothing; the game manager installs the real one.
//
//   engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Get().CreateLevel();
//   engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Get().RestoreOrNewLevel();
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/service.h"

namespace Orvel::Tessarine::GamePlay {

class ILevelStart {
public:
    virtual ~ILevelStart() = default;
    virtual void CreateLevel() {}
    virtual void RestoreOrNewLevel() {}
};

// Where the home screen's play button is, for the bot that taps it as a
// player would; the home installs it. None: there is no button to tap.
class IHomePlayButton {
public:
    virtual ~IHomePlayButton() = default;
    // The button's centre in screen pixels, when it shows.
    virtual bool PlayButtonPoint(glm::vec2& /*screen*/) const { return false; }
};

// The rewarded ad a result dialog of the level offers now (the revive, the
// victory multiplier), for the bot that accepts one as a player would; the
// level screens install it. None: no ad is offered.
class IOfferedAdButton {
public:
    virtual ~IOfferedAdButton() = default;
    // A result dialog shows an ad button that can be used, perhaps still
    // coming in with the dialog's opening.
    virtual bool AdOffered() const { return false; }
    // The offered ad button's centre in screen pixels, once it takes taps.
    virtual bool OfferedAdPoint(glm::vec2& /*screen*/) const { return false; }
};

}  // namespace Orvel::Tessarine::GamePlay
