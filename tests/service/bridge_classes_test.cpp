// The bridge classes' contract with the phone's native layer: the calls in
// order with their arguments, the callbacks by name, the elapsed time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/platform_bridge.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "engine/time/clock.h"
#include "src/service/bridge_settings.h"
#include "src/service/platform_sdks.h"
#include "tests/support/world.h"

namespace {

// The fake is installed in SetUp, once the world and the fake both exist, and gtest builds a new
// fixture for each test, so the recorded calls start empty.
class BridgeClasses : public ::testing::Test {
protected:
    shelftest::World world;
    std::shared_ptr<engine::FakePlatformBridge> native = std::make_shared<engine::FakePlatformBridge>();
    void SetUp() override { engine::Service<engine::PlatformBridge>::Install(native); }
};

// The native side answers in text, and the milliseconds are cut rather than rounded: "5999" gives
// 5, not 6.
TEST_F(BridgeClasses, TheDeviceRunTimeIsWholeSecondsOfTheNativeMilliseconds) {
    for (auto [ms, seconds] : {std::pair{"5999", 5}, std::pair{"0", 0}, std::pair{"86400123", 86400}}) {
        native->SetAnswer(SuperTimer::kClass, "GetElapsedRealtime", ms);
        EXPECT_EQ(SuperTimer::GetDeviceRunTime(), seconds) << ms;
    }
    // An empty answer is no number, so the engine's own uptime clock takes over, again in whole
    // seconds.
    native->SetAnswer(SuperTimer::kClass, "GetElapsedRealtime", "");
    EXPECT_EQ(SuperTimer::GetDeviceRunTime(), static_cast<int>(engine::Clock::UptimeMs() / 1000));
}

TEST_F(BridgeClasses, TheSdksInitialiseWithTheirSettingAssets) {
    // AppleID is deliberately a number here, and the document has no Admob entry at all; both must
    // load as empty text below instead of failing.
    engine::settings::SetDocument({{"ThinkingAnalyticsSetting", {{"AppKey", "ta-key"}, {"ServerUrl", "https://ta"}}},
                                   {"AppsflyerSetting", {{"AppKey", "af-key"}, {"AppleID", 7}}}});
    ThinkingAnalyticsSDK::Initialize();
    AppsflyerSDK::Initialize(std::make_shared<AppsflyerConversionDelegate>());
    const std::string device = engine::Device::Current().UniqueId();
    // The whole list is compared, so an extra call or a changed order fails. The customer user id
    // has to reach Appsflyer before its initialize call.
    EXPECT_EQ(native->Lines(), (std::vector<std::string>{
                                   "ThinkingAnalyticsSDK.initialize(ta-key, https://ta)",
                                   "ThinkingAnalyticsSDK.identify(" + device + ")",
                                   "ThinkingAnalyticsSDK.enableAutoTrack()",
                                   "AppsflyerSDK.setCustomerUserId(" + device + ")",
                                   "AppsflyerSDK.initialize(af-key)",
                               }));
    EXPECT_EQ(AppsflyerSetting::Load().AppleID, "") << "a member that is not text is empty";
    EXPECT_EQ(AdmobAdSetting::Load().android.RewardUnitID, "");
}

// SendMessage picks its target by object name and method name, both plain strings, so renaming
// either side breaks delivery without a compile error.
TEST_F(BridgeClasses, NativeAnswersReachTheirCallbacksByName) {
    auto conversion = std::make_shared<AppsflyerConversionDelegate>();
    std::vector<std::string> heard;
    conversion->OnConversionDataFail = [&](const std::string& t) { heard.push_back("fail:" + t); };
    conversion->OnAppOpenAttribution = [&](const std::string& t) { heard.push_back("open:" + t); };
    AppsflyerSDK::Initialize(conversion);
    VeskUtils::Initialize();
    VeskUtils::Delegate().OnATTTrackDelegate = [&](const std::string& t) { heard.push_back("att:" + t); };
    FacebookSDK::Initialize();
    // This callback belongs to the single share call, unlike the delegate members above, which
    // stay set.
    FacebookSDK::ShareLink("https://x", "q", [&](const std::string& t) { heard.push_back("share:" + t); });

    engine::SendMessage("AppsflyerSDK", "OnConversionDataFail", "e1");
    engine::SendMessage("AppsflyerSDK", "OnAppOpenAttribution", "{}");
    engine::SendMessage("AppsflyerSDK", "OnConversionDataSuccess", "{}");  // no callback set: nothing
    engine::SendMessage("VeskUtils", "TrackATT", "1");
    engine::SendMessage("FacebookSDK", "OnShare", "success");
    engine::SendMessage("FacebookSDK", "OnShare", "fail");  // the share callback is one-shot
    // The step gives any deferred delivery a frame to run before the list is compared, including a
    // second share result that must not arrive.
    world.Step();
    EXPECT_EQ(heard, (std::vector<std::string>{"fail:e1", "open:{}", "att:1", "share:success"}));
    EXPECT_EQ(native->Lines().back(), "FacebookSDK.shareLink(https://x, q)");
}

}  // namespace
