// The ad calls the level screens make through Global: rewarded videos and
// the interstitial gates. The ad manager installs the real one; until then
// no ad is ever ready, so every request answers "fail" at once (a rewarded
// request also shows the "no ad" message box).
//
//   Global::ShowRewardedVideo([](const std::string& r) { if (r == "succ") ... }, REWARD_PLACE::AdRevive);
//   Global::ShowLvInterstitial([](const std::string&) { Leave(); });
//
// Callbacks always run, on the main thread, at most once per request.
#pragma once

#include <functional>
#include <string>

#include "engine/core/service.h"
#include "src/economy/economy_services.h"

class IAdsFacade {
public:
    using Result = std::function<void(const std::string&)>;
    virtual ~IAdsFacade() = default;
    virtual bool RewardedVideoReady() const { return false; }
    virtual void ShowRewardedVideo(Result callback, REWARD_PLACE /*place*/) { Answer(callback, "fail"); }
    // The end-of-level gate (retry, home, leave).
    virtual void ShowLvInterstitial(Result callback) { Answer(callback, "fail"); }
    // The gate before the next level.
    virtual void ShowNextInterstitial(Result callback) { Answer(callback, "fail"); }
    // In the level, after a triple (no-ads, unlock level, in-game cool-down).
    virtual void ShowInGameInterstitial(Result callback) { Answer(callback, "fail"); }
    // When the pause dialog is closed to play on.
    virtual void ShowPauseInterstitial(Result callback) { Answer(callback, "fail"); }
    // The banner itself; Global decides whether the player may see one.
    virtual void ShowBanner() {}
    virtual void HideBanner() {}
    // Free-gold ads still to watch today.
    virtual int LeftFreeGoldAds() const { return 0; }

protected:
    static void Answer(const Result& callback, const char* result) {
        if (callback) callback(result);
    }
};
