// The ad gates the level calls through Global. The ad manager installs the
// real gates; without it there is no interstitial whose cool-down could
// restart.
//
//   engine::Service<IAdGates>::Get().ResetInGameInterstitialCD();
#pragma once

#include "engine/core/service.h"

class IAdGates {
public:
    virtual ~IAdGates() = default;
    // The in-level interstitial's cool-down starts again from now.
    virtual void ResetInGameInterstitialCD() {}
};
