// AdManager: the process-wide facade over the ads bridge. It registers the
// bridge's listeners once at start-up (response ids become crash-report
// keys, impressions become analytics), answers whether a rewarded or an
// interstitial ad is ready, and forwards show requests with their named
// placement. The screens go through the gates of Global (global.h), which
// decide whether an ad may be shown at all.
//
//   AdManager::Initialize();                       // once, after AdvertisingProxy::Initialize
//   if (AdManager::I().bRewardedVideoOk()) ...
//   AdManager::I().ShowInterstitial([](const std::string& r) { ... }, INTER_PLACE::AdInterstitial);
//
// AdsConst is taken at every configuration load, so the gates read the
// current user segment's values. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/service.h"
#include "src/config/config_consts.h"
#include "src/core/singleton.h"
#include "src/economy/economy_services.h"

// The number of the level being played or just ended, as the gates count
// it; the game manager's is installed at start-up. Without it: the player's
// next level.
class IAdLevelFacts {
public:
    virtual ~IAdLevelFacts() = default;
    virtual int CurrentLevel() const;
};

class AdManager : public Orvel::Singleton::Singleton<AdManager> {
public:
    using Callback = std::function<void(const std::string&)>;

    static AdManager& I() { return Instance(); }
    // Creates the manager when needed and registers its listeners.
    static void Initialize();
    // Adds the loaded and impression listeners of the rewarded, the
    // interstitial and the banner ads; a second call reports twice.
    void RegisterAdListener();
    void InitData();
    // The loaded table; null before the first configuration load.
    const std::shared_ptr<const ::AdsConst>& adsConst() const { return _adsConst; }

    bool bRewardedVideoOk() const;
    bool bInterstitialAdOk() const;
    void LoadRewardedVideo();
    void LoadInterstitial();
    // Only with a ready video; its one caller checks first.
    void ShowRewardedVideo(Callback callback, REWARD_PLACE place);
    // Without a ready interstitial: callback("fail") at once.
    void ShowInterstitial(Callback callback, INTER_PLACE place);
    // Never for a no-ads player.
    void ShowBanner();
    void HideBanner();
    // The crash-report key type + "_ad_response_id".
    static void SetCrashlyticsResponseID(const std::string& responseID, const std::string& type);

private:
    std::shared_ptr<const ::AdsConst> _adsConst;
};
