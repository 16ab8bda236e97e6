// The ad network as tests script it: a recording platform bridge whose
// ad readiness answers and close reports follow this script. A show call
// is answered on the next frame with the scripted status, as the phone's
// ads report when they close; with hold set the report waits for Release().
//
//   shelftest::FakeAds ads;                     // installs the bridge
//   ads.rewardedStatus = "fail";
//   ... click the ad button, w.Step(2) ...
//   EXPECT_EQ(ads.shows, (std::vector<std::string>{"rewarded(AdRevive)"}));
//   ads.Impression("OnRewardAdImpression", R"({"Value":1500})");
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/platform_bridge.h"

namespace shelftest {

class FakeAds {
public:
    FakeAds();

    bool rewardedReady = true;
    bool interstitialReady = true;
    std::string rewardedStatus = "succ";
    std::string interstitialStatus = "succ";
    bool hold = false;
    // "rewarded(<placement>)", "interstitial(<placement>)", "banner.show",
    // "banner.hide", in call order.
    std::vector<std::string> shows;
    // Whether the banner was last shown.
    bool banner = false;
    // Told of each entry of shows as it is made.
    std::function<void(const std::string&)> onShow;

    engine::FakePlatformBridge& bridge() const { return *bridge_; }
    // Sends the held close reports (delivered on the next frame); false
    // when none was held.
    bool Release();
    // A native report to the ads object (delivered on the next frame).
    static void Send(const std::string& method, const std::string& text);
    // The shows since the last Take, space-separated.
    std::string Take();

private:
    void Ready();
    void Shown(const std::string& what);
    std::shared_ptr<engine::FakePlatformBridge> bridge_;
    std::vector<std::pair<std::string, std::string>> held_;
};

}  // namespace shelftest
