// The desktop's test ads through the real gates: the panel, its countdown,
// closing early, the banner strip and the switch in the settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "engine/settings/settings.h"
#include "src/data/db.h"
#include "src/economy/ad_manager.h"
#include "src/economy/desktop_test_ads.h"
#include "src/economy/global.h"
#include "src/service/advertising_proxy.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

// Requests enter through Global as in the game and end in DesktopAdsBridge, which puts up a
// TestAdPanel; the tests watch the panel and the status string passed back.
class DesktopAds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/const/AdsConst", "InterstitialUnlockLv,1,\n"}}));
        screens.layers()->CreateLayer(6);
        engine::Service<engine::PlatformBridge>::Install(std::make_shared<DesktopAdsBridge>());
        // The bridge and the switch are in place before the proxy and the manager are initialized
        // on top of them.
        engine::settings::SetDocument(nlohmann::json::parse(R"({"ads":{"testAds":true}})"));
        AdvertisingProxy::Initialize("Admob");
        AdManager::Initialize();
    }
    // The settings document is global, so it is emptied to keep the switch from reaching other
    // tests.
    void TearDown() override { engine::settings::SetDocument(nlohmann::json::object()); }
    // Gives null while no panel is up, which is how the tests check that an ad has closed.
    TestAdPanel* Panel() const {
        engine::GameObject* go = engine::FindObject(TestAdPanel::kObjectName);
        return go ? go->GetComponent<TestAdPanel>() : nullptr;
    }

    shelftest::World world;
    // Declared after world because it is built on it; it is also destroyed first.
    shelftest::Screens screens{world};
};

TEST_F(DesktopAds, ARewardedTestAdPaysWhenWatchedToTheEndAndFailsWhenClosedEarly) {
    std::string result;
    Global::ShowRewardedVideo([&result](const std::string& r) { result = r; }, REWARD_PLACE::AdRevive);
    world.Step();
    TestAdPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(shelftest::World::TextOf(shelftest::World::FindPart(panel->gameObject(), "Title")), "Test ad");
    EXPECT_EQ(panel->countdown->text, "3");
    // Two seconds at 64 frames each take the countdown from 3 to 1, with no result yet.
    world.Step(64 * 2);
    EXPECT_EQ(panel->countdown->text, "1");
    EXPECT_EQ(result, "");
    // The last second plus two spare frames for the panel to finish and go.
    world.Step(64 + 2);
    EXPECT_EQ(result, "succ");
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_FALSE(world.analytics().OfEvent("Ads_Suc_Impression").empty());

    // Emptied so that the earlier "succ" cannot be mistaken for this ad's answer.
    result.clear();
    Global::ShowRewardedVideo([&result](const std::string& r) { result = r; }, REWARD_PLACE::AdStarDouble);
    // Eight frames are an eighth of a second, long before the countdown is through.
    world.Step(8);
    ASSERT_TRUE(world.Click(std::string(TestAdPanel::kObjectName) + "/CloseBtn"));
    world.Step(2);
    EXPECT_EQ(result, "fail");
}

TEST_F(DesktopAds, AnInterstitialReportsAStatusOtherThanFailAndTheBannerIsAStrip) {
    std::string result;
    Global::ShowLvInterstitial([&result](const std::string& r) { result = r; });
    world.Step(8);
    ASSERT_NE(Panel(), nullptr);
    ASSERT_TRUE(world.Click(std::string(TestAdPanel::kObjectName) + "/CloseBtn"));
    world.Step(2);
    // An interstitial closed early is no failure, unlike a rewarded ad: the caller gets "closed"
    // and not "fail".
    EXPECT_EQ(result, "closed");

    DB::User->MaxPassedLevel(1);
    Global::ShowBanner();
    EXPECT_NE(engine::FindObject(TestAdBanner::kObjectName), nullptr);
    Global::HideBanner();
    // The strip is looked up a frame after hiding, which leaves it time to go.
    world.Step();
    EXPECT_EQ(engine::FindObject(TestAdBanner::kObjectName), nullptr);
}

TEST_F(DesktopAds, WithTheSwitchOffNoAdIsEverReady) {
    // Turned off after initialization, so the switch has to be read when an ad is requested.
    engine::settings::SetDocument(nlohmann::json::parse(R"({"ads":{"testAds":false}})"));
    std::string result;
    Global::ShowRewardedVideo([&result](const std::string& r) { result = r; }, REWARD_PLACE::AdRevive);
    // The failure arrives within the call, before any frame.
    EXPECT_EQ(result, "fail");
    // The prefix separates this answer from the "fail" still held from the rewarded ad.
    Global::ShowLvInterstitial([&result](const std::string& r) { result = "lv:" + r; });
    EXPECT_EQ(result, "lv:fail");
    world.Step();
    EXPECT_EQ(Panel(), nullptr);
}

}  // namespace
