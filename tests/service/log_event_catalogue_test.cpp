// The catalogued events: their properties in order, the values they read
// from the records and the running level, and the counters they move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/data/db.h"
#include "src/service/log_event.h"
#include "tests/service/analytics_support.h"

namespace {

using namespace analyticstest;
using Strings = std::vector<std::string>;
using Json = engine::json::OrderedJson;

// Gives every level test the same running level, so the numbers in the expectations can be traced
// back here: eight levels passed make Level_ID 9, rowId becomes OriginalLevel_ID, sceneId
// LevelScene, products ModelResidual, and the timer's 61.5 is sent as TimeRemain 61.
struct LevelWorld : AnalyticsWorld {
    std::shared_ptr<FakeLevel> level = Install<ILevelFacts, FakeLevel>();
    std::shared_ptr<FakeDifficulty> difficulty = Install<IDifficultyFacts, FakeDifficulty>();
    LevelWorld() {
        DB::User->MaxPassedLevel(8);
        level->rowId = 1009;
        level->sceneId = 4;
        level->products = 27;
        level->timer = 61.5f;
    }
};

TEST(LevelEvents, StartReportsNewOrContinueThenStartsTheDurationTimers) {
    LevelWorld a;
    DB::Track->ConsecutiveVictory(2);
    // The empty tag marks a change that is not to be reported. It only sets up the stock that
    // NowItemHint reads.
    DB::Bag->Modify(PropID::Hint, 3, "", false, "");
    LogEvent::I().Level_Start(false);
    // The three possible endings get their timers after the start event is tracked, whichever one
    // the level later reaches. The timers go to ThinkingAnalytics alone.
    EXPECT_EQ(a.Calls(),
              (Strings{"ThinkingAnalyticsSDK.track(Level_Start)", "AppsflyerSDK.sendEvent(Level_Start)",
                       "ThinkingAnalyticsSDK.timeEvent(Level_Quit)", "ThinkingAnalyticsSDK.timeEvent(Level_Victory)",
                       "ThinkingAnalyticsSDK.timeEvent(Level_Fail)"}));
    EXPECT_EQ(a.Props("Level_Start"),
              Json::parse(R"({"LevelType":"New","MainSceneSkinName":"","WinStreak":2,"LevelGameType":"Normal",
                 "DifficultyLevel":0,"DifficultyId":0,"LevelDifficultyType":"Normal","UserDifficultyLevel":0,
                 "OriginalLevel_ID":1009,"LevelScene":4,"Level_ID":9,"IsNew":true,"ResourceVersion":0,
                 "NowItemHint":3,"NowItemBack":0,"NowGoldNum":0})"));

    // The flag says whether a saved level is resumed: false gives "New", true gives "Continue".
    // Level_generate takes the same flag as its second argument.
    LogEvent::I().Level_Start(true);
    EXPECT_EQ(a.Props("Level_Start")["LevelType"], "Continue");
    LogEvent::I().Level_generate(36, true);
    EXPECT_EQ(Keys(a.Props("Level_generate")),
              (Strings{"LevelType", "MainSceneSkinName", "GoldBlockNum", "ModelNum", "WinStreak", "GameType",
                       "LevelGameType", "LevelStage", "DifficultyLevel", "DifficultyId", "LevelDifficultyType",
                       "UserDifficultyLevel", "Level_ID", "IsNew", "OriginalLevel_ID", "LevelScene"}));
    EXPECT_EQ(a.Props("Level_generate")["LevelType"], "Continue");
    EXPECT_EQ(a.Props("Level_generate")["ModelNum"], 36);
}

// LevelGameType is a value remembered from Level_Start, not read when a later event is sent. An
// event sent without a start before it would carry whatever the last level left behind.
TEST(LevelEvents, TheGameTypeIsTakenAtLevelStartAndKeptUntilTheNext) {
    LevelWorld a;
    a.level->moreStages = true;
    a.level->hidden = true;
    LogEvent::I().Level_Start(false);
    // The level now says it has no more stages, yet the quit event must still report "InLevel",
    // the answer taken at the start.
    a.level->moreStages = false;
    LogEvent::I().Level_Quit();
    EXPECT_EQ(a.Props("Level_Quit")["LevelGameType"], "InLevel");
    EXPECT_EQ(a.Props("Level_Quit")["GameType"], "Hide");
    // A new start takes the value afresh, which is now "Normal".
    LogEvent::I().Level_Start(false);
    EXPECT_EQ(a.Props("Level_Start")["LevelGameType"], "Normal");
}

TEST(LevelEvents, TimeRemainDropsTheFraction) {
    LevelWorld a;
    // The fraction is cut toward zero, so 12.9 gives 12 and -0.5 gives 0. Rounding down would send
    // -1 for a timer that has just run past its end.
    for (auto [timer, whole] : std::vector<std::pair<float, int>>{{12.9f, 12}, {0.99f, 0}, {-0.5f, 0}, {180.0f, 180}}) {
        a.level->timer = timer;
        LogEvent::I().Level_Quit();
        EXPECT_EQ(a.Props("Level_Quit")["TimeRemain"], whole) << timer;
    }
}

TEST(LevelEvents, DifficultyPropertiesWithAndWithoutARow) {
    // The weights are optional: no value stands for a stash that was authored by hand and so has
    // no weights to report.
    struct Case {
        const char* name;
        bool row, loginFix, single;
        std::optional<std::string> weights;
        Json expected;
    };
    // Without a row all the numbers fall back to 0 and both details to "None", even though weights
    // are present. DifficultyDetailsPush needs three things at once: a row, weights and a single
    // shelf. The last case has the row and the shelf but no weights, so it stays "None".
    const Case cases[] = {
        {"no row", false, false, false, "20|30|50",
         Json::parse(R"({"DifficultyLevel":0,"DifficultyId":0,"LevelDifficultyType":"Normal","UserDifficultyLevel":0,
                         "DifficultyDetailsNormal":"None","DifficultyDetailsPush":"None"})")},
        {"row, dynamic stash, single shelf", true, true, true, "20|30|50",
         Json::parse(R"({"DifficultyLevel":4,"DifficultyId":17,"LevelDifficultyType":"DifficultyLoginFix",
                         "UserDifficultyLevel":6,"DifficultyDetailsNormal":"20|30|50","DifficultyDetailsPush":"10|40|50"})")},
        {"row, no single shelf", true, false, false, "20|30|50",
         Json::parse(R"({"DifficultyLevel":4,"DifficultyId":17,"LevelDifficultyType":"Normal","UserDifficultyLevel":6,
                         "DifficultyDetailsNormal":"20|30|50","DifficultyDetailsPush":"None"})")},
        {"row, authored stash", true, false, true, std::nullopt,
         Json::parse(R"({"DifficultyLevel":4,"DifficultyId":17,"LevelDifficultyType":"Normal","UserDifficultyLevel":6,
                         "DifficultyDetailsNormal":"None","DifficultyDetailsPush":"None"})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelWorld a;
        // The stored user level is 6 in every case, but it is reported only when a difficulty row
        // exists; the "no row" case expects 0.
        DB::User->DifficultyLevel(6);
        *a.difficulty = FakeDifficulty{};
        a.difficulty->row = c.row;
        // Index and id are set even when there is no row, which shows that the row flag decides
        // and not leftover values.
        a.difficulty->index = 4;
        a.difficulty->id = 17;
        a.difficulty->loginFix = c.loginFix;
        a.level->single = c.single;
        a.level->weights = c.weights;
        a.level->singleWeights = "10|40|50";
        LogEvent::I().Level_Fail(3, false);
        Json props = a.Props("Level_Fail");
        Json picked = Json::object();
        // Copies just the difficulty keys, in the expected order, so the other Level_Fail
        // properties do not affect the comparison. A key missing from the event comes out as null
        // and fails.
        for (const std::string& key : Keys(c.expected)) picked[key] = props[key];
        EXPECT_EQ(picked, c.expected);
        // The second argument of Level_Fail was false, which is reported as "Box"; true is
        // reported as "Time", as in the whole events below.
        EXPECT_EQ(props["Type"], "Box");
    }
}

TEST(LevelEvents, VictoryOfAMiddleStageAndOfTheLevel) {
    LevelWorld a;
    // Stages count from 0 in the level and from 1 in the events, so stage 1 is sent as LevelStage
    // 2.
    a.level->stage = 1;
    a.level->timer = 12.9f;
    LogEvent::I().Level_Victory(false);
    Json middle = a.Props("Level_Victory");
    EXPECT_EQ(Keys(middle), (Strings{"ItemHint", "ItemBack", "WinStreak", "GoldBlockNum", "MainSceneSkinName",
                                     "TimeRemain", "LevelGameType", "LevelStage", "VictoryType", "GameType",
                                     "DifficultyLevel", "DifficultyId", "LevelDifficultyType", "UserDifficultyLevel",
                                     "Level_ID", "IsNew", "OriginalLevel_ID", "LevelScene", "ResourceVersion"}));
    EXPECT_EQ(middle["VictoryType"], "Middle");
    // The level is not passed yet, so its number is the highest passed level plus one, 8 + 1.
    EXPECT_EQ(middle["Level_ID"], 9);
    EXPECT_EQ(middle["LevelStage"], 2);
    EXPECT_EQ(middle["TimeRemain"], 12);
    EXPECT_EQ(a.Calls(), Strings{"ThinkingAnalyticsSDK.track(Level_Victory)"}) << "no user property";

    // The earlier calls are cleared so that the exact list below holds the final victory alone.
    a.bridge().ClearCalls();
    // The new record is stored before the final event is sent, as the event expects. Level_ID is
    // then the highest passed level itself; adding one here as for a middle stage would report 10.
    DB::User->MaxPassedLevel(9);
    LogEvent::I().Level_Victory(true);
    EXPECT_EQ(a.Props("Level_Victory")["VictoryType"], "All");
    EXPECT_EQ(a.Props("Level_Victory")["Level_ID"], 9);
    // Finishing the whole level also updates the MaxLevel user property, which a middle stage must
    // not touch.
    EXPECT_EQ(a.Calls(), (Strings{"ThinkingAnalyticsSDK.track(Level_Victory)", "ThinkingAnalyticsSDK.userSet"}));
    EXPECT_EQ(a.User(), (Json{{"MaxLevel", 9}}));
}

// Whole events, as sent, for those whose property blocks are shared with
// others: a shared block must not reorder or drop a key.
TEST(LevelEvents, EndOfLevelEventsAsSent) {
    LevelWorld a;
    a.level->stage = 1;
    // The start comes first because the later events take their LevelGameType from it.
    LogEvent::I().Level_Start(false);
    LogEvent::I().Level_generate(36, false);
    LogEvent::I().Level_Fail(5, true);
    LogEvent::I().Level_Quit();
    LogEvent::I().Level_Revive("Ad", 2);
    const std::pair<const char*, const char*> events[] = {
        {"Level_generate", R"({"LevelType":"New","MainSceneSkinName":"","GoldBlockNum":0,"ModelNum":36,"WinStreak":0,)"
          R"("GameType":"Default","LevelGameType":"Normal","LevelStage":2,"DifficultyLevel":0,)"
          R"("DifficultyId":0,"LevelDifficultyType":"Normal","UserDifficultyLevel":0,"Level_ID":9,)"
          R"("IsNew":true,"OriginalLevel_ID":1009,"LevelScene":4})"},
        {"Level_Fail", R"({"Type":"Time","RemainTile":5,"ModelResidual":27,"ItemHint":0,"ItemBack":0,"WinStreak":0,)"
          R"("GoldBlockNum":0,"GoldBlockRemain":0,"MainSceneSkinName":"","TimeRemain":61,)"
          R"("LevelGameType":"Normal","LevelStage":2,"GameType":"Default","DifficultyLevel":0,)"
          R"("DifficultyId":0,"LevelDifficultyType":"Normal","UserDifficultyLevel":0,)"
          R"("DifficultyDetailsNormal":"None","DifficultyDetailsPush":"None","Level_ID":9,"IsNew":true,)"
          R"("OriginalLevel_ID":1009,"LevelScene":4,"ResourceVersion":0})"},
        {"Level_Quit", R"({"WinStreak":0,"MainSceneSkinName":"","ModelResidual":27,"GoldBlockNum":0,)"
          R"("GoldBlockRemain":0,"TimeRemain":61,"LevelGameType":"Normal","LevelStage":2,)"
          R"("GameType":"Default","DifficultyLevel":0,"DifficultyId":0,"LevelDifficultyType":"Normal",)"
          R"("UserDifficultyLevel":0,"Level_ID":9,"IsNew":true,"OriginalLevel_ID":1009,"LevelScene":4,)"
          R"("ResourceVersion":0})"},
        {"Level_Revive", R"({"Type":"Ad","ReviveNum":2,"MainSceneSkinName":"","ModelResidual":27,"GoldBlockNum":0,)"
          R"("GoldBlockRemain":0,"GameType":"Default","LevelGameType":"Normal","LevelStage":2,)"
          R"("DifficultyLevel":0,"DifficultyId":0,"LevelDifficultyType":"Normal","UserDifficultyLevel":0,)"
          R"("DifficultyDetailsNormal":"None","DifficultyDetailsPush":"None","Level_ID":9,"IsNew":true,)"
          R"("OriginalLevel_ID":1009,"LevelScene":4,"ResourceVersion":0})"},
    };
    // The text of the JSON is compared, not its parsed value, so a moved key or a number written
    // as 61.0 instead of 61 fails too.
    for (auto [name, sent] : events) EXPECT_EQ(a.Props(name).dump(), sent) << name;
}

TEST(LevelEvents, ReviveCountsTheTotalAndFeedsItsMilestone) {
    LevelWorld a;
    // One below the milestone, so the single revive below lifts the total from 9 to 10. The count
    // has to be raised before the milestone is looked up.
    DB::User->TotalReviveCount(9);
    LogEvent::I().Level_Revive("Gold", 1);
    EXPECT_EQ(DB::User->TotalReviveCount(), 10);
    EXPECT_EQ(a.Props("Level_Revive")["Type"], "Gold");
    // Two calls are expected for the one milestone.
    EXPECT_EQ(a.bridge().OfEvent("af_revival_10").size(), 2u);
}

TEST(AdEvents, AnInterstitialRequestedThenShownCountsTwiceForAttributionOnceForTheGame) {
    AnalyticsWorld a;
    // The text overload reports the request and the pointer overload the impression. Both add to
    // the advertising number, which is why milestones 1 and 2 are each reached, while the success
    // count moves once.
    LogEvent::I().Ads_Interstitial("AdInterstitial");
    auto impression = AdImpressionData::Parse(
        R"({"AdsType":"Interstitial","Mediation":"admob","AdUnit":"int_1","Value":12000,"Precision":"estimated",
            "Placement":"AdInterstitial","CurrencyCode":"USD"})");
    ASSERT_TRUE(impression);
    LogEvent::I().Ads_Interstitial(&*impression);

    EXPECT_EQ(DB::AdsData->InterstitialAdvertisingNumber(), 2);
    EXPECT_EQ(DB::Other->InterstitialSucNum(), 1);
    EXPECT_EQ(a.Props("Ads_Interstitial"),
              Json::parse(R"({"AdsType":"AdInterstitial","Times":1,"Level_ID":1,"IsNew":true,"ResourceVersion":0})"));
    // AdsType carries the impression's placement, not its ad format. The value arrives in
    // millionths: 12000 is sent as 0.012.
    EXPECT_EQ(a.Props("Ads_Interstitial_Impression"),
              Json::parse(R"({"AdsType":"AdInterstitial","adNetwork":"admob","precision":"estimated","value":0.012,
                              "currency":"USD","Level_ID":1,"IsNew":true,"Times":1,"ResourceVersion":0})"));
    EXPECT_EQ(a.bridge().OfEvent("af_InsertionADs_1").size(), 2u);
    EXPECT_EQ(a.bridge().OfEvent("af_InsertionADs_2").size(), 2u);
    EXPECT_FLOAT_EQ(DB::Track->AdsRevenue(), 0.012f);
    // A revenue of 0.012 does not reach 0.05, so the value stays where it is. The rewarded test
    // below passes 0.05 with 0.06 and does send its revenue event.
    EXPECT_EQ(DB::Track->AdsRevenueMax(), 0.05f);
}

TEST(AdEvents, RewardedImpressionReportsAndTheTwoRevenueRecords) {
    AnalyticsWorld a;
    a.Install<IScreenFacts, FakeScreens>()->shown = {{1, "GameHud"}};
    // The fields are filled by position: format, network, unit, value in millionths, precision,
    // placement, currency. A reordered struct would still compile where the types agree.
    AdImpressionData d{"Rewarded", "admob", "rw_1", 60000, "exact", "AdRevive", "USD"};
    LogEvent::I().Ads_Suc(&d);
    LogEvent::I().Ads_Impression_FireBase(&d);
    LogEvent::I().Ads_Impression_ThinkingAnalytics(&d);

    EXPECT_EQ(a.Props("Ads_Suc_Impression"),
              Json::parse(R"({"AdsType":"AdRevive","OpenUI":"GameHud","IsNew":true,"adNetwork":"admob",
                              "precision":"exact","value":0.06,"currency":"USD","Level_ID":1,"ResourceVersion":0})"));
    EXPECT_EQ(DB::AdsData->RewardAdvertisingNumber(), 1);
    EXPECT_EQ(a.bridge().OfEvent("ads_revenue_005").size(), 2u);
    EXPECT_EQ(a.Props("ad_impression_revenue", kFirebase),
              Json::parse(R"({"ad_platform":"AdMob","ad_source":"admob","ad_unit_name":"rw_1","ad_format":"Rewarded",
                              "value":0.06,"currency":"USD","precision":"exact"})"));
    EXPECT_EQ(a.bridge().OfEvent("ad_impression_revenue").size(), 1u) << "Firebase only";
    // The ThinkingAnalytics record has its own event name and leaves out the ad_platform that the
    // Firebase one carries.
    EXPECT_EQ(Keys(a.Props("Admob_sdk_postbacks")),
              (Strings{"ad_source", "ad_unit_name", "ad_format", "value", "currency", "precision"}));

    a.bridge().ClearCalls();
    // The cast selects the impression overload, because a bare nullptr could also match one that
    // takes text. A missing impression must send nothing at all.
    LogEvent::I().Ads_Suc(static_cast<const AdImpressionData*>(nullptr));
    LogEvent::I().Ads_Interstitial(static_cast<const AdImpressionData*>(nullptr));
    LogEvent::I().Ads_Impression_FireBase(nullptr);
    LogEvent::I().Ads_Impression_ThinkingAnalytics(nullptr);
    EXPECT_TRUE(a.bridge().calls().empty());
    EXPECT_FALSE(AdImpressionData::Parse("[1]"));
}

TEST(AdEvents, RewardReturnAddsToTheAdCount) {
    AnalyticsWorld a;
    LogEvent::I().Ads_Return("AdRevive", "AF");
    EXPECT_EQ(Keys(a.Props("Ads_Return")),
              (Strings{"AdsContent", "Level_ID", "AdsType", "OpenUI", "IsNew", "ResourceVersion"}));
    // The count is sent as an increment of 1 through userAdd, not as a total, so sending it twice
    // would count twice.
    EXPECT_EQ(a.User("userAdd"), (Json{{"AdsNum", 1}}));
}

TEST(LiveOpsEvents, BattlePassStarLeagueAndTreasureValues) {
    AnalyticsWorld a;
    // The record holds seconds, hence the division. 23:00 UTC lies close enough to midnight that a
    // date taken in a zone further east would read 2026-03-03.
    DB::BattlePass->OpenTime(shelftest::World::UtcMs(2026, 3, 2, 23, 0, 0) / 1000);
    DB::BattlePass->ShortIssue(12);
    DB::BattlePass->UnlockLevel(5);
    // The flag tells whether the reward is free: false is sent as "Buy", true as "Free".
    LogEvent::I().Master_Pass_Reward("7", false);
    EXPECT_EQ(a.Props("Master_Pass_Reward"),
              Json::parse(R"({"GradeNum":5,"ClaimNum":"7","ActivityType":"Buy","ActivityTime":"2026-03-02",
                              "ActivityIssue":12,"ResourceVersion":0,"Level_ID":1,"IsNew":true})"));
    LogEvent::I().Master_Pass_Reward("BonusBank", true);
    EXPECT_EQ(a.Props("Master_Pass_Reward")["ActivityType"], "Free");
    LogEvent::I().Master_Pass_Open();
    EXPECT_EQ(a.bridge().OfEvent("Master_Pass_Open").size(), 3u);

    // The two rank parts are folded into one number: big 3 and small 2 are sent as 12. The issue
    // number goes out as text, "41".
    DB::StarActivity->RankLevelBig(3);
    DB::StarActivity->RankLevelSmall(2);
    DB::StarActivity->CurrentIssues(41);
    LogEvent::I().Star_League_Activate();
    EXPECT_EQ(a.Props("Star_League_Activate"),
              Json::parse(R"({"ActivityTime":"41","RankLevel":12,"Level_ID":1,"IsNew":true})"));

    DB::TreasureChain->LastTimeOpenIssues(5);
    DB::TreasureChain->HasReceivedIndex(2);
    LogEvent::I().Endless_Treasure_Commodity_Buy();
    EXPECT_EQ(a.Props("Endless_Treasure_Commodity_Buy"),
              Json::parse(R"({"TreasureLinkNum":2,"ActivityTime":"5","Level_ID":1,"IsNew":true})"));
}

// The twins have to keep the same keys in the same order, so their JSON text is compared. The
// click event must match the buy event of the test above.
TEST(LiveOpsEvents, TwinEventsDifferOnlyInTheirNames) {
    AnalyticsWorld a;
    DB::TreasureChain->LastTimeOpenIssues(5);
    DB::TreasureChain->HasReceivedIndex(2);
    LogEvent::I().Activity_Victories_Victory(3, 7);
    LogEvent::I().Activity_Victories_Fail(2, 7);
    LogEvent::I().Endless_Treasure_Commodity_Click();
    const std::pair<const char*, const char*> events[] = {
        {"Activity_Victories_Victory",
         R"({"VictoryNum":3,"VictoryMaxNum":7,"ResourceVersion":0,"Level_ID":1,"IsNew":true})"},
        {"Activity_Victories_Fail",
         R"({"VictoryNum":2,"VictoryMaxNum":7,"ResourceVersion":0,"Level_ID":1,"IsNew":true})"},
        {"Endless_Treasure_Commodity_Click", R"({"TreasureLinkNum":2,"ActivityTime":"5","Level_ID":1,"IsNew":true})"},
    };
    for (auto [name, sent] : events) EXPECT_EQ(a.Props(name).dump(), sent) << name;
}

TEST(TeamEvents, StatusAndEnergyCounters) {
    AnalyticsWorld a;
    LogEvent::I().setTeamStatus(LogEvent::TeamStatus::Leader);
    EXPECT_EQ(DB::Track->TeamStatus(), "Leader");
    // None is not stored as a status. It leaves "Leader" in the record and sends that value again.
    LogEvent::I().setTeamStatus(LogEvent::TeamStatus::None);
    EXPECT_EQ(DB::Track->TeamStatus(), "Leader");
    EXPECT_EQ(a.User(), (Json{{"TeamStatus", "Leader"}})) << "None resends the stored status";

    DB::Track->TeamLifeReceive(4);
    LogEvent::I().ApplyAddTeam("t-1", "Open");
    EXPECT_EQ(DB::Track->TeamLifeReceive(), 4) << "pressing join receives no energy";
    EXPECT_EQ(a.Props("Team_In"), Json::parse(R"({"Team_ID":"t-1","Type":"Open","Level_ID":0,"IsNew":true})"));

    // LifeNum is the energy now in the bag, 3, while ReceiveNum is the running total with this
    // receipt already counted, 4 + 1. Level_ID is 0 here, although the ad events send 1 from an
    // equally fresh world.
    DB::Bag->SetProp("Energy", 3);
    LogEvent::I().TeamLifeReceive("t-1");
    EXPECT_EQ(DB::Track->TeamLifeReceive(), 5);
    EXPECT_EQ(a.Props("Life_Receive"),
              Json::parse(R"({"Team_ID":"t-1","LifeNum":3,"ReceiveNum":5,"Level_ID":0,"IsNew":true})"));
}

TEST(EconomyEvents, FrameOpenNamesTheVisibleLayerAndGiftsTheirStall) {
    AnalyticsWorld a;
    auto screens = a.Install<IScreenFacts, FakeScreens>();
    // OpenWay follows the screen underneath: the main scene gives "Home" even with the GoldPig
    // popup shown above it, the game HUD gives "Level", and no visible layer gives "Result".
    for (auto [shown, way] : std::vector<std::pair<std::vector<std::pair<int, std::string>>, std::string>>{
             {{{0, "MainScene"}, {3, "GoldPig"}}, "Home"}, {{{1, "GameHud"}}, "Level"}, {{}, "Result"}}) {
        screens->shown = shown;
        LogEvent::I().HomeFrameOpen("GoldPig", false);
        EXPECT_EQ(a.Props("Home_Frame_Open")["OpenWay"], way);
    }
    EXPECT_EQ(a.Props("Home_Frame_Open")["OpenType"], "Click");

    DB::GiftStalls->CurrentGrade(3);
    // Of the three pack fields only the id is sent. GiftStall comes from the stored grade.
    LogEvent::I().Gift_Show({"Novice Special Pack", "gift_novice", 1.99f});
    EXPECT_EQ(a.Props("Gift_Show"),
              Json::parse(R"({"Commodity_ID":"gift_novice","Level_ID":0,"IsNew":true,"GiftStall":3})"));
}

}  // namespace
