// The ad gates of Global over the ad manager and the ads bridge, against
// the recording bridge: conditions in order, the cool-down stamps, the
// waiting dialog, the impression analytics and the end of a show that is
// never reported.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/application.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "src/data/db.h"
#include "src/economy/ad_manager.h"
#include "src/economy/economy_services.h"
#include "src/economy/global.h"
#include "src/service/advertising_proxy.h"
#include "src/ui/common_boxes.h"
#include "src/ui/scene_mgr.h"
#include "tests/support/config_fixture.h"
#include "tests/support/fake_ads.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

// Both calls go into one list in the order they arrive, so a test can check that the stage is set
// before a gift is offered. ShowAdFreeGift answers false whatever it is asked.
struct Gifts : IGiftManager {
    std::vector<std::string> calls;
    void SetAdFreeGiftStage() override { calls.push_back("stage"); }
    bool ShowAdFreeGift(bool isOutGame) override {
        calls.push_back(isOutGame ? "gift(out)" : "gift(in)");
        return false;
    }
};

// Level 5 lies above both unlock levels of SetUp (3 and 4), so a test that leaves it alone is not
// stopped by the level condition of a gate.
struct FixedLevel : IAdLevelFacts {
    int level = 5;
    int CurrentLevel() const override { return level; }
};

// Drives the gates of Global against a hand-moved clock and a fake ads bridge. The cool-down
// stamps are static state of Global and outlive a test, so SetUp restarts them and then moves the
// clock past both intervals.
class AdGates : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            world, {{"config/const/AdsConst", "InterstitialUnlockLv,3,\nGameInterstitialUnlockLv,4,\n"
                                              "InterstitialIntervalTime,30,\nGameInterstitialIntervalTime,20,\n"}}));
        // The waiting dialog opens on layer 6, and Waiting() reads that layer's controller, so the
        // layer has to exist before a rewarded ad is shown.
        screens.layers()->CreateLayer(6);
        engine::Service<IGiftManager>::Install(gifts);
        engine::Service<IAdLevelFacts>::Install(level);
        AdvertisingProxy::Initialize("Admob");
        AdManager::Initialize();
        // The stamps take the current time, so the resets must come before the clock moves: 60 s
        // later both the 20 s in-game and the 30 s level interval have passed.
        Global::ResetInGameInterstitialCD();
        Global::ResetLevelInterstitialCD();
        world.clock().AdvanceMs(60'000);  // both cool-downs over
        // Drops what the initialisation sent to the bridge, so that Asked() sees the test's own
        // calls.
        ads.bridge().ClearCalls();
    }

    // The gate's result after the close report came in ("" while none).
    std::string Run(const std::function<void(std::function<void(const std::string&)>)>& gate) {
        std::string result;
        // Answers are joined with commas, so a gate that called back twice would give "succ,succ"
        // and fail a comparison with "succ".
        gate([&result](const std::string& r) { result += result.empty() ? r : "," + r; });
        world.Step(2);
        return result;
    }
    // Looks for an exact match of the whole recorded line, arguments included, among the calls
    // since the last ClearCalls().
    bool Asked(const std::string& line) const {
        for (const std::string& l : ads.bridge().Lines())
            if (l == line) return true;
        return false;
    }
    // The analytics events of that name (the analytics service only).
    size_t Tracked(const std::string& event) {
        size_t n = 0;
        // One event can reach several sinks; counting a single sink keeps the number equal to how
        // often the event was sent.
        for (const auto* r : world.analytics().OfEvent(event)) n += r->sink == "ThinkingAnalyticsSDK";
        return n;
    }
    bool Waiting() const { return screens.layers()->GetLayerController(6)->ContentCount() > 0; }

    shelftest::World world;
    // Built from world, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    shelftest::Screens screens{world};
    shelftest::FakeAds ads;
    // The fixture keeps its own pointer to the installed service, which lets a test read or clear
    // the calls while the gates use the same object.
    std::shared_ptr<Gifts> gifts = std::make_shared<Gifts>();
    std::shared_ptr<FixedLevel> level = std::make_shared<FixedLevel>();
};

using Gate = void (*)(std::function<void(const std::string&)>);

// Each gate's conditions in order: the first that fails answers "fail" and
// asks nothing after it (an ad-free player is not even asked about).
TEST_F(AdGates, EachInterstitialGateTestsItsConditionsInOrder) {
    struct Case {
        const char* name;
        Gate gate;
        bool adFree;
        int level;
        bool ready;
        // Picks the time since the stamps: 30 s satisfies both intervals, 19 s falls short of
        // both.
        bool cdOver;
        bool shows;
        // Whether the bridge was asked if an interstitial is ready. It is false for the ad-free
        // and level cases and true for the cool-down ones, which places the readiness question
        // after the first two conditions and ahead of the cool-down.
        bool askedReady;
    };
    // The rows pin the edge of each unlock level: with 3 and 4 configured, the level-end and next
    // gates open at 3, the pause gate at 4 and the in-game gate at 5.
    const Case cases[] = {
        {"lv", &Global::ShowLvInterstitial, false, 3, true, true, true, true},
        {"lv ad-free", &Global::ShowLvInterstitial, true, 3, true, true, false, false},
        {"lv below", &Global::ShowLvInterstitial, false, 2, true, true, false, false},
        {"lv not ready", &Global::ShowLvInterstitial, false, 3, false, true, false, true},
        {"lv cool-down", &Global::ShowLvInterstitial, false, 3, true, false, false, true},
        {"next", &Global::ShowNextInterstitial, false, 3, true, true, true, true},
        {"next below", &Global::ShowNextInterstitial, false, 2, true, true, false, false},
        {"next ad-free", &Global::ShowNextInterstitial, true, 3, true, true, false, false},
        {"next cool-down", &Global::ShowNextInterstitial, false, 3, true, false, false, true},
        {"pause at unlock", &Global::ShowPauseInterstitial, false, 3, true, true, false, false},
        {"pause", &Global::ShowPauseInterstitial, false, 4, true, true, true, true},
        {"pause ad-free", &Global::ShowPauseInterstitial, true, 4, true, true, false, false},
        {"pause cool-down", &Global::ShowPauseInterstitial, false, 4, true, false, false, true},
        {"in game at unlock", &Global::ShowInGameInterstitial, false, 4, true, true, false, false},
        {"in game", &Global::ShowInGameInterstitial, false, 5, true, true, true, true},
        {"in game not ready", &Global::ShowInGameInterstitial, false, 5, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DB::User->AdFree(c.adFree);
        level->level = c.level;
        ads.interstitialReady = c.ready;
        // A word other than the usual "succ" shows that the gate hands on the status from the
        // bridge and does not make up its own.
        ads.interstitialStatus = "shown";
        Global::ResetInGameInterstitialCD();
        Global::ResetLevelInterstitialCD();
        world.clock().AdvanceMs(c.cdOver ? 30'000 : 19'000);
        ads.bridge().ClearCalls();
        // Empties the record of shows, so that an ad from the previous row is not taken for one of
        // this row.
        ads.Take();
        EXPECT_EQ(Run(c.gate), c.shows ? "shown" : "fail");
        // rfind with position 0 is a starts-with test: rows named "in game..." expect the
        // placement AdGameInterstitial, while the pause rows share AdInterstitial with the level
        // gates.
        EXPECT_EQ(ads.Take(), c.shows ? "interstitial(" + std::string(std::string(c.name).rfind("in game", 0) == 0
                                                                           ? "AdGameInterstitial"
                                                                           : "AdInterstitial") +
                                             ")"
                                       : "");
        EXPECT_EQ(Asked("AdvertisingProxy.isReadyInterstitial()"), c.askedReady);
    }
}

// Which stamps each gate restarts, seen through the cool-downs.
TEST_F(AdGates, TheLevelGatesLeaveTheLevelStampAloneThePauseAndInGameGatesRestartBoth) {
    struct Case {
        Gate gate;
        bool inGameRestarted;
        bool levelRestarted;
        // The expected gift calls, joined with spaces in call order.
        const char* gift;
    };
    const Case cases[] = {
        {&Global::ShowLvInterstitial, true, false, "stage"},
        {&Global::ShowNextInterstitial, false, false, "stage"},
        {&Global::ShowPauseInterstitial, true, true, "stage gift(in)"},
        {&Global::ShowInGameInterstitial, true, true, "stage gift(in)"},
    };
    for (const Case& c : cases) {
        // Longer than both intervals, so stamps restarted by the previous row have run out and a
        // cool-down found running below was started by this row's gate.
        world.clock().AdvanceMs(60'000);
        gifts->calls.clear();
        EXPECT_EQ(Run(c.gate), "succ");
        EXPECT_EQ(Global::IsInGameInterstitialCDReady(), !c.inGameRestarted);
        EXPECT_EQ(Global::IsLevelInterstitialCDReady(), !c.levelRestarted);
        std::string gift;
        for (const auto& g : gifts->calls) gift += (gift.empty() ? "" : " ") + g;
        EXPECT_EQ(gift, c.gift);
    }
    // Two level ends in a row within the interval both show.
    world.clock().AdvanceMs(60'000);
    EXPECT_EQ(Run(&Global::ShowLvInterstitial), "succ");
    // One second is far inside the 30 s interval. The second show still passes because the first
    // restarted the in-game stamp alone, and this gate does not test that one.
    world.clock().AdvanceMs(1'000);
    EXPECT_EQ(Run(&Global::ShowLvInterstitial), "succ");
    // A failed interstitial decides no gift stage.
    ads.interstitialStatus = "fail";
    gifts->calls.clear();
    EXPECT_EQ(Run(&Global::ShowNextInterstitial), "fail");
    EXPECT_TRUE(gifts->calls.empty());
}

TEST_F(AdGates, ACoolDownExactlyEqualToTheIntervalIsReady) {
    // Both stamps start at the same moment, so the steps add up for both: 19,999 ms is too early
    // and 20,000 ms ready for the in-game one, 29,999 ms too early and 30,000 ms ready for the
    // level one.
    Global::ResetLevelInterstitialCD();
    Global::ResetInGameInterstitialCD();
    world.clock().AdvanceMs(19'999);
    EXPECT_FALSE(Global::IsInGameInterstitialCDReady());
    world.clock().AdvanceMs(1);
    EXPECT_TRUE(Global::IsInGameInterstitialCDReady());
    world.clock().AdvanceMs(9'999);
    EXPECT_FALSE(Global::IsLevelInterstitialCDReady());
    world.clock().AdvanceMs(1);
    EXPECT_TRUE(Global::IsLevelInterstitialCDReady());
}

TEST_F(AdGates, AnAdFreePlayerGetsNoInterstitialNorBannerButKeepsRewardedAds) {
    DB::User->AdFree(true);
    // Enough passed levels for a banner, which leaves the ad-free flag as the reason it stays
    // away.
    DB::User->MaxPassedLevel(10);
    for (Gate gate : {&Global::ShowLvInterstitial, &Global::ShowNextInterstitial, &Global::ShowPauseInterstitial,
                      &Global::ShowInGameInterstitial}) {
        std::string result;
        // Called without Run(), which would step frames: the answer has to be there when the gate
        // returns.
        gate([&result](const std::string& r) { result = r; });
        EXPECT_EQ(result, "fail") << "at once";
        EXPECT_FALSE(Waiting());
    }
    Global::ShowBanner();
    EXPECT_FALSE(Asked("AdvertisingProxy.showBanner()"));
    // The lambda fixes the placement, since Run() passes a callback and nothing else.
    EXPECT_EQ(Run([](auto cb) { Global::ShowRewardedVideo(cb, REWARD_PLACE::AdRevive); }), "succ");
    EXPECT_EQ(ads.Take(), "rewarded(AdRevive)");
}

TEST_F(AdGates, TheBannerNeedsAPassedLevelAndHidingAlwaysReachesTheBridge) {
    DB::User->MaxPassedLevel(0);
    Global::ShowBanner();
    EXPECT_FALSE(ads.banner);
    DB::User->MaxPassedLevel(1);
    Global::ShowBanner();
    EXPECT_TRUE(ads.banner);
    // The flag is set while the banner is up. If hiding tested it as showing does, the banner
    // would stay on screen.
    DB::User->AdFree(true);
    Global::HideBanner();
    EXPECT_FALSE(ads.banner);
}

// The rewarded completion: the waiting dialog sits on layer 6 while the
// video runs and closes with it; placements 8 and 12 restart the level
// stamp whatever the result, others only the in-game one.
TEST_F(AdGates, RewardedAdsRestartTheStampsOfTheirPlacement) {
    // The "fail" rows matter most here: they show that the stamps depend on the placement and not
    // on whether the video was completed.
    struct Case {
        REWARD_PLACE place;
        const char* status;
        bool levelRestarted;
    };
    const Case cases[] = {
        {REWARD_PLACE::AdLevelBoxDouble, "succ", true}, {REWARD_PLACE::AdLevelBoxDouble, "fail", true},
        {REWARD_PLACE::AdStarDouble, "fail", true},     {REWARD_PLACE::AdModelBoxDouble, "succ", false},
        {REWARD_PLACE::AdRevive, "fail", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RewardPlaceName(c.place));
        world.clock().AdvanceMs(60'000);
        world.analytics().ClearCalls();
        ads.rewardedStatus = c.status;
        std::string result;
        // Called directly and not through Run(), because the waiting dialog has to be seen before
        // the frames that bring the close report.
        Global::ShowRewardedVideo([&result](const std::string& r) { result = r; }, c.place);
        EXPECT_TRUE(Waiting());
        world.Step(2);
        EXPECT_EQ(result, c.status);
        EXPECT_FALSE(Waiting());
        EXPECT_FALSE(Global::IsInGameInterstitialCDReady());
        EXPECT_EQ(Global::IsLevelInterstitialCDReady(), !c.levelRestarted);
        EXPECT_EQ(Tracked("Ads_Click"), 1u);
        // Expected once even in the rows that end in "fail", so it does not stand for a completed
        // video; Ads_Return does, and follows the status.
        EXPECT_EQ(Tracked("Ads_Suc"), 1u);
        EXPECT_EQ(Tracked("Ads_Return"), std::string(c.status) == "succ" ? 1u : 0u);
    }
}

TEST_F(AdGates, ARewardedAdThatIsNotReadyFailsFirstThenExplainsAndMovesNoStamp) {
    ads.rewardedReady = false;
    std::string seen;
    Global::ShowRewardedVideo(
        [&seen, this](const std::string& r) {
            // Looks at layer 3 from inside the callback, which records whether the message box was
            // already open when the caller got its answer.
            seen = r + (screens.layers()->GetLayerController(3)->ContentCount() ? ",box" : ",nobox");
        },
        REWARD_PLACE::AdStarDouble);
    // No frame has been stepped, so the answer and the box below both come within the call itself.
    EXPECT_EQ(seen, "fail,nobox");
    auto* box = dynamic_cast<MsgBoxDialog*>(screens.layers()->GetLayerController(3)->CurrentContent());
    ASSERT_NE(box, nullptr) << "the message box Language135";
    EXPECT_FALSE(Waiting());
    // The stamps are still the ones SetUp let run out; a failed request that restarted them would
    // hold back the next interstitial for nothing.
    EXPECT_TRUE(Global::IsInGameInterstitialCDReady());
    EXPECT_TRUE(Global::IsLevelInterstitialCDReady());
    EXPECT_EQ(Tracked("Ads_Click"), 1u);
    EXPECT_EQ(Tracked("Ads_Suc"), 0u);
    EXPECT_FALSE(Asked("AdvertisingProxy.showRewardAds(AdStarDouble)"));
}

TEST_F(AdGates, ImpressionsAndLoadedIdsBecomeAnalytics) {
    const std::string impression =
        R"({"AdsType":"Rewarded","Mediation":"Admob","AdUnit":"unit-1","Value":1500000,"Precision":"exact",)"
        R"("Placement":"AdRevive","CurrencyCode":"USD"})";
    shelftest::FakeAds::Send("OnRewardAdImpression", impression);
    shelftest::FakeAds::Send("OnInterstitialAdImpression", impression);
    shelftest::FakeAds::Send("OnBannerImpression", impression);
    shelftest::FakeAds::Send("OnBannerImpression", impression);
    shelftest::FakeAds::Send("OnBannerLoaded", "resp-7");
    // A payload that cannot be parsed must add to none of the counts below; its one trace is the
    // log line checked at the end.
    shelftest::FakeAds::Send("OnRewardAdImpression", "not json");
    world.Step();
    auto& a = world.analytics();
    ASSERT_EQ(Tracked("Ads_Suc_Impression"), 1u);
    // The value arrives in millionths of the currency unit: 1,500,000 becomes 1.5.
    EXPECT_EQ(a.OfEvent("Ads_Suc_Impression")[0]->Properties()["value"], 1.5);
    EXPECT_EQ(Tracked("Ads_Interstitial_Impression"), 1u);
    // One rewarded, one interstitial and two banner impressions make four. This count covers all
    // sinks, so it also shows that the revenue event goes to a single one.
    EXPECT_EQ(a.OfEvent("ad_impression_revenue").size(), 4u);
    EXPECT_EQ(Tracked("Admob_sdk_postbacks"), 4u);
    ASSERT_EQ(Tracked("Ads_Banner"), 2u);
    // The second banner event carries the running count 2, the same number the player record
    // holds.
    EXPECT_EQ(a.OfEvent("Ads_Banner").back()->Properties()["Times"], 2);
    EXPECT_EQ(DB::AdsData->BannerAdvertisingNumber(), 2);
    auto crash = a.OfEvent("banner_ad_response_id");
    ASSERT_EQ(crash.size(), 1u);
    EXPECT_EQ(crash[0]->Line(), "FirebaseSDK.logCrash(banner_ad_response_id, \"resp-7\")");
    EXPECT_TRUE(world.Logged("no JSON object"));
}

// A show whose close is never reported ends once with "fail": after 60 s,
// or soon after the application is back in front; a late report reaches
// nobody, and the gate's callback runs exactly once.
TEST_F(AdGates, AShowThatIsNeverReportedEndsOnceAsFailed) {
    // The fake keeps close reports back until Release(), which leaves the time limits as the sole
    // way for a show to end.
    ads.hold = true;
    int calls = 0;
    std::string result;
    Global::ShowRewardedVideo(
        [&](const std::string& r) {
            ++calls;
            result = r;
        },
        REWARD_PLACE::AdRevive);
    // 236 steps of 0.25 s are 59 s, just short of the limit; the 8 steps after them reach 61 s.
    world.Step(59 * 4, 0.25);
    EXPECT_EQ(calls, 0);
    world.Step(8, 0.25);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, "fail");
    ads.Release();
    world.Step(2);
    EXPECT_EQ(calls, 1) << "the late report reaches nobody";

    // Gaining the focus without having lost it changes nothing (a desktop
    // window); back from the background without a report: a short grace.
    calls = 0;
    Global::ShowRewardedVideo([&](const std::string&) { ++calls; }, REWARD_PLACE::AdRevive);
    engine::Application::SendFocus(true);
    // These 4 s are longer than the grace measured below, which ends within 3 s of the return. A
    // grace started by mistake would therefore have ended the show here.
    world.Step(16, 0.25);
    EXPECT_EQ(calls, 0);
    ads.Release();
    world.Step(2);
    EXPECT_EQ(calls, 1);
    calls = 0;
    // An interstitial this time, so the return from the background is tested on the other kind of
    // ad. It passes its gate because the rewarded shows before it left the level stamp alone.
    Global::ShowLvInterstitial([&](const std::string& r) {
        ++calls;
        result = r;
    });
    world.Step();
    world.Pause();
    world.Step(8, 0.25);
    world.Resume();
    // One second after the return the show is still open, although 2 s had passed in the
    // background: the grace counts from the return. By 3 s it has ended, far below the 60 s limit.
    world.Step(4, 0.25);
    EXPECT_EQ(calls, 0) << "reports arrive after the focus returns";
    world.Step(8, 0.25);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, "fail");
    // The proxy must have let go of the callback too, or a later report could still reach it.
    EXPECT_FALSE(AdvertisingProxy::InterstitialCloseWaiting());
}

TEST_F(AdGates, CloseReportsGoToTheLastShowOnlyAndBadJsonAnswersFail) {
    std::vector<std::string> got;
    // Stops the fake from answering by itself; the reports are sent by hand to the proxy, with no
    // gate in between.
    ads.hold = true;
    AdvertisingProxy::ShowRewardAds([&](const std::string& s) { got.push_back("first:" + s); }, "AdHint");
    AdvertisingProxy::ShowRewardAds([&](const std::string& s) { got.push_back("second:" + s); }, "AdHint");
    shelftest::FakeAds::Send("OnRewardAdClose", R"({"Status":"succ"})");
    // A second report finds no one waiting: the first show's callback was replaced by the
    // second's, and that one was used up by the report before.
    shelftest::FakeAds::Send("OnRewardAdClose", R"({"Status":"succ"})");
    AdvertisingProxy::ShowInterstitialAds([&](const std::string& s) { got.push_back("inter:" + s); }, "AdInterstitial");
    shelftest::FakeAds::Send("OnInterstitialAdClose", "{broken");
    world.Step();
    EXPECT_EQ(got, (std::vector<std::string>{"second:succ", "inter:fail"}));
}

TEST_F(AdGates, InitialisationSendsTheNetworksIdsFromTheSettings) {
    // Each block holds something that must not come through: the iOS ids and the AdmobAppID of the
    // other two networks.
    engine::settings::SetDocument(nlohmann::json::parse(
        R"({"AdmobAdSetting":{"android":{"AppID":"a1","RewardUnitID":"r1","InterstitialID":"i1","BannerID":"b1"},)"
        R"("iOS":{"AppID":"x"}},"IronsourceSetting":{"android":{"AppID":"s1","AdmobAppID":"z"}},)"
        R"("AppLovinMaxSetting":{"android":{"AppID":"m1","AdmobAppID":"z","RewardUnitID":"r2",)"
        R"("InterstitialID":"i2","BannerID":"b2"}}})"));
    // Compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(AdvertisingProxy::GetInitParams("Admob"),
              R"({"AppID":"a1","RewardUnitID":"r1","InterstitialID":"i1","BannerID":"b1"})");
    EXPECT_EQ(AdvertisingProxy::GetInitParams("Ironsource"), R"({"AppID":"s1"})");
    // This network also gets the device's id as USER_ID, placed right after AppID.
    EXPECT_EQ(AdvertisingProxy::GetInitParams("AppLovinMax"), R"({"AppID":"m1","USER_ID":")" +
                                                                 engine::Device::Current().UniqueId() +
                                                                 R"(","RewardUnitID":"r2","InterstitialID":"i2","BannerID":"b2"})");
    EXPECT_EQ(AdvertisingProxy::GetInitParams("Other"), "{}");
    AdvertisingProxy::Initialize("Ironsource");
    EXPECT_TRUE(Asked(R"(AdvertisingProxy.initialize({"AppID":"s1"}, Ironsource))"));
    // The settings document is global and would otherwise stay in place for the tests that run
    // after this one.
    engine::settings::SetDocument(nlohmann::json::object());
}

}  // namespace
