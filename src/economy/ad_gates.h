// The ad gates the level calls through Global. The ad manager installs the
// real gates; without it there is no ad at all: no banner shows and every
// interstitial gate answers "fail" at once, so the caller goes on.
//
//   engine::Service<IAdGates>::Get().ResetInGameInterstitialCD();
//   Global::ShowLvInterstitial([](const std::string& result) { Leave(); });
#pragma once

#include <functional>
#include <string>

#include "engine/core/service.h"

class IAdGates {
public:
    using ResultCallback = std::function<void(const std::string& result)>;

    virtual ~IAdGates() = default;
    // The in-level interstitial's cool-down starts again from now.
    virtual void ResetInGameInterstitialCD() {}

    // The banner itself; Global decides whether the player may see one.
    virtual void ShowBanner() {}
    virtual void HideBanner() {}

    // Each gate shows an interstitial when its own rules allow one and calls
    // back with the ad's result; otherwise it calls back at once with "fail".
    // In the level, after a triple (no-ads, unlock level, in-game cool-down).
    virtual void ShowInGameInterstitial(ResultCallback callback) { Fail(callback); }
    // When a level is left by restart, retry or home (level cool-down).
    virtual void ShowLvInterstitial(ResultCallback callback) { Fail(callback); }
    // When the pause dialog is closed to play on.
    virtual void ShowPauseInterstitial(ResultCallback callback) { Fail(callback); }

protected:
    static void Fail(const ResultCallback& callback) {
        if (callback) callback("fail");
    }
};
