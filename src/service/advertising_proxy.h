// AdvertisingProxy: the game's side of the phone's ad-mediation class. It
// forwards the show, readiness and banner calls through
// engine::PlatformBridge and receives the native side's reports as native
// messages to the persistent object "AdvertisingProxy" it creates.
//
//   AdvertisingProxy::Initialize("Admob");
//   AdvertisingProxy::RegisterRewardListener(onLoaded, onImpression);
//   if (AdvertisingProxy::IsReadyRewardAd())
//       AdvertisingProxy::ShowRewardAds([](const std::string& status) { ... }, "AdRevive");
//
// A show call makes its callback the one waiting close callback of that
// kind (a second show replaces a first that is still waiting); the close
// report calls it once with the report's Status and empties the slot, so a
// late second report reaches nobody. A report that is no JSON answers
// "fail". A show whose close is never reported ends with "fail" after
// kWatchdogSeconds of real time, or kFocusGraceSeconds after the
// application, gone to the background during the show, regains its focus
// without a report (the reports arrive as
// messages after the focus returns), so no caller waits for ever.
// Main thread only.
#pragma once

#include <functional>
#include <string>

class AdvertisingProxy {
public:
    using Callback = std::function<void(const std::string&)>;
    static constexpr const char* kObjectName = "AdvertisingProxy";
    static constexpr const char* kClass = "AdvertisingProxy";
    static constexpr double kWatchdogSeconds = 60.0;
    static constexpr double kFocusGraceSeconds = 2.0;

    AdvertisingProxy() = delete;

    // Creates the callback object and hands the network its parameters.
    static void Initialize(const std::string& adsNative);
    // The compact JSON of the network's ids from the settings
    // "AdmobAdSetting", "IronsourceSetting" or "AppLovinMaxSetting"
    // (android part); "{}" for any other network.
    static std::string GetInitParams(const std::string& adsNative);

    static void ShowRewardAds(Callback callfunc, const std::string& placement);
    static void ShowInterstitialAds(Callback callfunc, const std::string& placement);
    static bool IsReadyRewardAd();
    static bool IsReadyInterstitial();
    static void ShowBanner();
    static void HideBanner();

    // Each adds a loaded listener (gets the response id) and an impression
    // listener (gets the impression JSON unchanged); nothing removes them.
    static void RegisterRewardListener(Callback onLoaded, Callback onImpression);
    static void RegisterInterstitialListener(Callback onLoaded, Callback onImpression);
    static void RegisterBannerListener(Callback onLoaded, Callback onImpression);

    // The native layer loads ads by itself.
    static void LoadRewardAd() {}
    static void LoadInterstitial() {}
    static void SendSegment(const std::string& /*segment*/) {}

    // Whether a show of that kind still waits for its close report.
    static bool RewardCloseWaiting();
    static bool InterstitialCloseWaiting();
};
