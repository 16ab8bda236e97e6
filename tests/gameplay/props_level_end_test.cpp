// The props in a running level (cool-downs, payment, free uses, the buy
// dialogs), the revive entry points and the end of a level (stars, records,
// the result chain on real-time alerts).
#include <gtest/gtest.h>

#include "engine/bridge/analytics_bridge.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/level_events.h"
#include "tests/gameplay/level_end_fixture.h"
#include "tests/support/config_fixture.h"

namespace gptest {
namespace {

using namespace Orvel::Tessarine::GamePlay;

// Returns config texts by path, each a run of "name,value," lines. The tests below depend on these
// numbers: one product per back, unlocks at levels 3 and 4, two triples per hint revive, three
// products given back by a revive.
std::map<std::string, std::string> Consts(int lvBuyProp = 5) {
    return {{"config/const/LevelDataConst",
             "BackPropReturnProductCount,1,\nHintUnlockLevel,3,\nBackUnlockLevel,4,\nHintReviveModelNum,2,\n"
             "GoldReviveReplaceModelNum,2,\nAdReviveReplaceModelNum,1,\nReviveReturnProductCount,3,\n"
             "BackReviveModelNum,2,\n"},
            {"config/const/GiftConst", "LvBuyProp," + std::to_string(lvBuyProp) + ",\n"}};
}

// The triples cleared in a board trace.
int Clears(const std::string& trace) {
    // The search goes on one character after each hit, so it moves forward every time and ends
    // with npos; an empty trace gives 0.
    int n = 0;
    for (size_t at = trace.find("clr "); at != std::string::npos; at = trace.find("clr ", at + 1)) ++n;
    return n;
}

// Props' notifications, in order.
struct PropEvents {
    // The listeners capture this, so the object has to stay where it is while events can still
    // arrive. The name is copied into each lambda, because the loop variable is gone by then.
    PropEvents() {
        for (const char* name : {"HintUsed", "BackUsed"}) {
            std::string n = name;
            DispatcherMgr::On(name, [this, n] { seen.push_back(n); });
        }
        // These two events carry a flag, which is written behind the name:
        // "BackUsableStatusChanged(1)" for usable and "(0)" for not.
        for (const char* name : {"HintUsableStatusChanged", "BackUsableStatusChanged"}) {
            std::string n = name;
            DispatcherMgr::On(name, [this, n](bool on) { seen.push_back(n + (on ? "(1)" : "(0)")); });
        }
    }
    // Returns the names joined by spaces and empties the list, so each call shows only what came
    // since the one before. Tests also call it just to drop the events of their setup.
    std::string Take() {
        std::string out;
        for (const std::string& s : seen) out += (out.empty() ? "" : " ") + s;
        seen.clear();
        return out;
    }
    std::vector<std::string> seen;
};

class PropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration has to be loaded before a test starts a level, since unlock levels and
        // prop counts are read from it.
        ASSERT_TRUE(shelftest::LoadConfigTexts(f.board.world, Consts()));
        cf_const::nFreezeTime = 5;
        // With nine levels passed, the level 10 that most tests start is the next new one, and
        // winning it counts as a first win.
        DB::User->MaxPassedLevel(9);
    }
    // Members are built in this order and destroyed in reverse, so the listeners are added after
    // the fixture stands and go before it does.
    LevelFixture f;
    PropEvents events;
};

// Back at 100 blocks back for nFreezeTime seconds of play; added time does
// not prolong it, and a level without a time limit counts play time too.
TEST_F(PropsTest, BackCoolsDownOnPlayTimeTimedOrNot) {
    // The second pass starts with a timer of 0, which means no time limit; the cool-down then has
    // no countdown to go by.
    for (float timer : {100.0f, 0.0f}) {
        SCOPED_TRACE(timer);
        f.Start({{.shelves = {{.size = 6}}, .stash = "ABCABCABC"}}, timer, 10);
        DB::Bag->Modify(PropID::Back, 5, "", false, "");
        f.board.Tap(0, 0);
        f.board.Tap(0, 1);
        events.Take();  // the tray's first product announced back usable
        ASSERT_TRUE(f.gm().UseProp(PropID::Back, false));
        EXPECT_EQ(events.Take(), "BackUsed");  // the taps made it usable already
        // Three of the five seconds have passed, so the second use is refused. It takes nothing
        // from the bag, as the count of 3 at the end shows.
        f.game().Update(3);  // timer 97
        EXPECT_FALSE(f.gm().UseProp(PropID::Back, false));
        // Raises the timer from 97 to 127. A cool-down measured by the timer's value would now
        // last longer; counted in play time, it ends after two more seconds.
        f.gm().AddTime(30);
        f.game().Update(2);  // 5 s of play
        EXPECT_TRUE(f.gm().UseProp(PropID::Back, false));
        EXPECT_EQ(DB::Bag->GetProp(PropID::Back), 3);
        // The total runs on through both passes: 2 after the first and 4 after the second.
        EXPECT_EQ(DB::User->TotalBackUse(), 2 + (timer == 0 ? 2 : 0));
        EXPECT_EQ(f.board.Tray(), "");
        // Empties the bag, because the next pass adds five with Modify and again expects 5 - 2 =
        // 3.
        DB::Bag->SetProp("Back", 0);
    }
}

TEST_F(PropsTest, TwoHintsInOneFrameAreBothAccepted) {
    f.Start({{.shelves = {{.size = 5}, {.size = 5}}, .stash = "AAABBBCCCDD"}}, 100, 10);
    DB::Bag->Modify(PropID::Hint, 2, "", false, "");
    events.Take();
    // Hints have no cool-down like the back prop's: both calls fall in the same frame, and each
    // collects and clears a triple of its own.
    EXPECT_TRUE(f.gm().UseProp(PropID::Hint, false));
    EXPECT_TRUE(f.gm().UseProp(PropID::Hint, false));
    // Each hint's collects and clear refresh the back prop's usability.
    EXPECT_EQ(events.Take(),
              "HintUsed BackUsableStatusChanged(1) BackUsableStatusChanged(0) "
              "HintUsed BackUsableStatusChanged(1) BackUsableStatusChanged(0)");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 0);
    EXPECT_EQ(DB::User->TotalHintUse(), 2);
    // Three and not six: the list does not add up the products of both hints.
    EXPECT_EQ(f.gm().TipPropProductList().size(), 3u);
    EXPECT_EQ(Clears(f.board.Trace()), 2);
}

TEST_F(PropsTest, BackWithAnEmptyTrayChangesNothing) {
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAABBB"}}, 100, 10);
    DB::Bag->Modify(PropID::Back, 1, "", false, "");
    events.Take();
    // Refused before anything is paid: the bag keeps its prop, no event is sent, and no dialog
    // opens.
    EXPECT_FALSE(f.gm().UseProp(PropID::Back, false));
    EXPECT_EQ(DB::Bag->GetProp(PropID::Back), 1);
    EXPECT_EQ(events.Take(), "");
    EXPECT_EQ(f.Calls(), "");
    f.gm().SetLevelPlaying(false);
    f.board.Tap(0, 0);
    EXPECT_FALSE(f.gm().UseProp(PropID::Back, false));  // not playing
    EXPECT_EQ(DB::Bag->GetProp(PropID::Back), 1);
}

TEST_F(PropsTest, TheLastPropOpensTheShortageOfferFromLvBuyPropWithTheStoreReady) {
    // LvBuyProp is 5, so level 4 is just below the limit and level 5 just on it; the third case
    // takes away only the store.
    struct Case {
        int currentLevel;
        bool storeReady;
        std::string calls;
    } cases[] = {
        {4, true, ""},
        {5, true, "open:PropNotEnoughDialog PropNotEnoughDialog.Show(Hint,pause,nobanner)"},
        {5, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentLevel);
        DB::User->MaxPassedLevel(c.currentLevel - 1);
        f.storeReady = c.storeReady;
        f.Start({{.shelves = {{.size = 5}}, .stash = "AAABB"}}, 100, c.currentLevel);
        // One hint is left, so this use brings the bag to 0, and that is what sets off the offer.
        // The use itself succeeds in every case.
        DB::Bag->SetProp("Hint", 1);
        EXPECT_TRUE(f.gm().UseProp(PropID::Hint, false));
        EXPECT_EQ(f.Calls(), c.calls);
    }
}

TEST_F(PropsTest, AnEmptyBagOpensTheBuyDialogWhoseRewardedAdUsesThePropForFree) {
    f.Start({{.shelves = {{.size = 5}}, .stash = "AAABB"}}, 100, 10);
    DB::Bag->SetProp("Back", 0);
    // Puts a product into the tray, so that the refusal below comes from the empty bag and not
    // from having nothing to return.
    f.board.Tap(0, 0);
    events.Take();
    EXPECT_FALSE(f.gm().UseProp(PropID::Back, false));
    EXPECT_EQ(f.Calls(), "open:BuyPropDialog BuyPropDialog.Show(Back,3,pause,nobanner)");
    EXPECT_EQ(events.Take(), "");
    auto* dialog = f.Last<BuyPropStandIn>(kBuyPropDialogPath);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->RewardedAdCallback);
    // Stands for a watched ad. The back prop works at once, but the bag stays at 0 and the use is
    // not added to TotalBackUse.
    dialog->RewardedAdCallback();
    EXPECT_EQ(events.Take(), "BackUsed");  // the tap made it usable already
    EXPECT_EQ(f.board.Tray(), "");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Back), 0);
    EXPECT_EQ(DB::User->TotalBackUse(), 0);
    // Its close button tries the prop's gift offer.
    dialog->CloseCallback();
    EXPECT_EQ(f.Calls(), "gift.pop(8,pause)");

    DB::Bag->SetProp("Hint", 0);
    EXPECT_FALSE(f.gm().UseProp(PropID::Hint, false));
    EXPECT_EQ(f.Calls(), "open:BuyPropDialog BuyPropDialog.Show(Hint,2,pause,nobanner)");
}

TEST_F(PropsTest, TheHintUnlockLevelGivesOneFreeHintForThatLevelOnly) {
    f.Start({{.shelves = {{.size = 6}}, .stash = "AAABBBCCC"}}, 100, 3);
    EXPECT_EQ(f.game().GetFreePropCount(PropID::Hint), 1);
    EXPECT_EQ(f.game().GetFreePropCount(PropID::Back), 0);
    DB::Bag->SetProp("Hint", 0);
    // The second argument asks for a free use, which succeeds with an empty bag and lowers the
    // free count from 1 to 0.
    EXPECT_TRUE(f.gm().UseProp(PropID::Hint, true));
    EXPECT_EQ(f.game().GetFreePropCount(PropID::Hint), 0);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 0);
    ASSERT_FALSE(f.board.world.analytics().OfEvent("Item_Use").empty());
    EXPECT_EQ(f.board.world.analytics().OfEvent("Item_Use")[0]->Properties()["UseType"], "Free");

    // Level 4 unlocks the back prop, so the free use is now a back. The hint stays unlocked but
    // has no free use any more.
    f.Start({{.shelves = {{.size = 6}}, .stash = "AAABBBCCC"}}, 100, 4);
    EXPECT_EQ(f.game().GetFreePropCount(PropID::Hint), 0);
    EXPECT_EQ(f.game().GetFreePropCount(PropID::Back), 1);
    EXPECT_TRUE(GameManager::IsPropItemUnlock(PropID::Hint));
    EXPECT_TRUE(GameManager::IsPropItemUnlock(PropID::Back));
    // MaxPassedLevel is still 9, yet the hint counts as locked: the check goes by the current
    // level, and 2 is below 3.
    f.game().SetCurrentLevel(2);
    EXPECT_FALSE(GameManager::IsPropItemUnlock(PropID::Hint));
}

class ReviveTest : public PropsTest {
protected:
    ::Revive Row(int replace) {
        ::Revive r;
        r.ReviveReplaceExist = replace;
        return r;
    }
    // Lost, as the level end leaves it.
    void Lose() {
        // The failure opens its dialog and is recorded; reading Calls drops that record, so the
        // tests see only what the revive itself does.
        f.gm().LoseGame(LoseReason::CollectorFulled);
        f.Calls();
    }
};

TEST_F(ReviveTest, GoldAndAdRevivesCountAndChangeTheBoard) {
    f.Start({{.shelves = {{.size = 6}}, .stash = "ABCDEF"}}, 0, 10);
    // Four different products, so nothing clears and the tray holds A1, B1, C1 and D1.
    for (int slot = 0; slot < 4; ++slot) f.board.Tap(0, slot);
    Lose();
    f.gm().GameContinue();
    EXPECT_TRUE(f.gm().LevelPlaying());
    EXPECT_TRUE(f.HudVisible());
    // Gives back the last three collected and leaves 4 - 3 = 1. A replacement count of 0 asks for
    // no star change, so no call is recorded.
    f.gm().ReviveByGold(Row(0));
    EXPECT_EQ(f.board.Tray(), "A1");  // three returned
    EXPECT_EQ(f.Calls(), "");
    f.gm().ReviveByAd(Row(1));
    EXPECT_EQ(f.Calls(), "stars*1");
    // The two kinds are counted apart: the gold revive in the first number, the ad revive in the
    // second.
    EXPECT_EQ(f.game().Statistics()._reviveCount, 1);
    EXPECT_EQ(f.game().Statistics()._reviveByAdCount, 1);
}

TEST_F(ReviveTest, AddTimeResumesATimedOutLevel) {
    f.Start({{.shelves = {{.size = 3}}, .stash = "ABC"}}, 0.25f, 10);
    // Overshoots the end by a quarter second, and the timer keeps it: 0.25 - 0.5 = -0.25, so 30
    // added seconds give 29.75.
    f.game().Update(0.5f);  // times out
    EXPECT_FALSE(f.gm().LevelPlaying());
    EXPECT_FALSE(f.HudVisible());
    f.gm().AddTime(30);
    EXPECT_FLOAT_EQ(f.game().Timer(), 29.75f);
    EXPECT_TRUE(f.gm().LevelPlaying());
    EXPECT_TRUE(f.HudVisible());
    // On a level that is already running, the call only adds its seconds.
    f.gm().AddTime(10);
    EXPECT_FLOAT_EQ(f.game().Timer(), 39.75f);
}

TEST_F(ReviveTest, AHintReviveCollectsMatchesThenChangesTheBoardASecondLater) {
    f.Start({{.shelves = {{.size = 5}, {.size = 5}}, .stash = "AAABBBCCCD"}}, 100, 10);
    Lose();
    f.gm().GameContinue();
    f.board.Trace();
    // The last argument marks a revive paid for by an ad, which is why _reviveByAdCount goes up.
    // Both triples are collected within this call; only the star change is put off.
    f.gm().ReviveByProp(Row(1), PropID::Hint, true);
    EXPECT_EQ(Clears(f.board.Trace()), 2);
    EXPECT_EQ(f.game().Statistics()._reviveByAdCount, 1);
    EXPECT_EQ(f.Calls(), "");
    f.board.Wait(1.0);
    EXPECT_EQ(f.Calls(), "stars*1");
}

// The fault: a hint that wins the level must leave it won, not resumed.
TEST_F(ReviveTest, AHintReviveThatWinsLeavesTheLevelWon) {
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}}, 50, 10);
    Lose();
    f.gm().GameContinue();
    // The revive's hint clears the only triple, so the win happens inside this call, while the
    // revive still has its delayed star change to come.
    f.gm().ReviveByProp(Row(1), PropID::Hint, false);
    EXPECT_TRUE(f.game().IsWon());
    EXPECT_FALSE(f.gm().LevelPlaying());
    EXPECT_EQ(DB::User->MaxPassedLevel(), 10);
    EXPECT_EQ(DB::User->LevelFailCount(), 0);
    // What the failure dialog does next changes nothing on a won level.
    f.gm().GameContinue();
    f.gm().AddTime(30);
    EXPECT_FALSE(f.gm().LevelPlaying());
    // Neither call may touch a won level: the timer stays at 50, not 80, and play does not resume.
    EXPECT_FLOAT_EQ(f.game().Timer(), 50);
    f.Calls();
    f.board.Wait(1.0);
    EXPECT_EQ(f.Calls(), "");  // no star change on the won board
    // Makes 2.5 s since the win, when the normal result chain hides the HUD and opens the victory
    // dialog.
    f.board.Wait(1.5);
    EXPECT_FALSE(f.HudVisible());
    EXPECT_NE(f.Last<StandInDialog>(kVictoryDialogPath), nullptr);
}

class LevelEndTest : public PropsTest {
protected:
    void SetUp() override {
        PropsTest::SetUp();
        // Set anew for every test, because these are globals that some tests change. Rate-us is
        // unlocked at 99, far above the levels played here, so its box stays out of the result
        // chain.
        cf_const::winLeftTimeExchangeOneStar = 10;
        cf_const::unlockRateUsLv = 99;
    }
    // Clears the single triple: the level is won through the model.
    void WinByTaps() {
        for (int slot = 0; slot < 3; ++slot) f.board.Tap(0, slot);
    }
};

TEST_F(LevelEndTest, WinStarsAddTheTimeLeftBeforeTheyAreStored) {
    struct Case {
        float timer;
        int perStar;
        int timeStars;
    } cases[] = {{95.5f, 10, 9}, {0, 10, 0}, {-3, 10, 0}, {95.5f, 0, 0}};
    // Goes up with each case, so that each win is a first one; repeating a level stores no stars.
    int level = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        cf_const::winLeftTimeExchangeOneStar = c.perStar;
        f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}}, 0, level);
        DB::User->MaxPassedLevel(level - 1);
        const int sumBefore = DB::User->SumStar();
        const int bagBefore = DB::Bag->GetProp(PropID::Star);
        // Set after the start, so the time left is exact and can also be negative, which playing
        // on would hardly give.
        f.game().SetTimer(c.timer);
        WinByTaps();  // one star for the triple
        EXPECT_EQ(f.game().StarCount(), 1 + c.timeStars);
        EXPECT_EQ(DB::User->SumStar() - sumBefore, 1 + c.timeStars);
        EXPECT_EQ(DB::Bag->GetProp(PropID::Star) - bagBefore, 1 + c.timeStars);
        EXPECT_EQ(f.board.log->Has("winLeftTimeExchangeOneStar is 0"), c.perStar == 0);
        ++level;
    }
}

TEST_F(LevelEndTest, TheRecordsAfterAWinAndAfterALoss) {
    DB::User->LevelFailCount(3);
    DB::Track->ConsecutiveVictory(4);
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}}, 95.5f, 10);
    std::vector<int> passedWhenDifficultyTold;
    // The level stores 1 + 9 = 10 stars, the same ten that the league receives in the calls below.
    WinByTaps();  // 1 combo star + 9 for the time
    EXPECT_FALSE(f.gm().LevelPlaying());
    EXPECT_EQ(DB::User->LevelFailCount(), 0);
    EXPECT_EQ(DB::Track->ConsecutiveVictory(), 5);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 10);
    EXPECT_EQ(DB::User->SumStar(), 10);
    EXPECT_EQ(f.Calls(), "gift.reset streak.win rank.upload league+10 background pass.key");
    EXPECT_TRUE(f.board.log->Has("Win"));
    ASSERT_EQ(f.board.world.analytics().OfEvent("Level_Victory").size(), 1u);

    // The same level again (a debug pass): no stars stored, the rest counts.
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}}, 0, 10);
    WinByTaps();
    EXPECT_EQ(DB::User->SumStar(), 10);
    EXPECT_EQ(DB::Track->ConsecutiveVictory(), 6);
    EXPECT_EQ(f.Calls(), "gift.reset streak.win background pass.key");

    // A loss by a full tray, then one by time.
    f.Start({{.shelves = {{.size = 7}}, .stash = "ABCDEFG"}}, 100, 11);
    int loseEvents = 0;
    Orvel::EventSystem::EventSubscriber probe;
    probe.Subscribe<GameLoseEvent>([&](GameLoseEvent*) { ++loseEvents; });
    // Seven different products fill all seven places of the tray without a triple, and the last
    // tap loses the level.
    for (int slot = 0; slot < 7; ++slot) f.board.Tap(0, slot);
    EXPECT_EQ(loseEvents, 1);
    EXPECT_FALSE(f.gm().LevelPlaying());
    EXPECT_FALSE(f.HudVisible());
    EXPECT_EQ(f.Calls(), "gift.fail+1 open:FailureDialog");
    EXPECT_TRUE(f.board.log->Has("Lose CollectorFulled"));
    // A loss leaves both records as they were at this point: the fail count at 0 and the streak at
    // 6.
    EXPECT_EQ(DB::User->LevelFailCount(), 0);
    EXPECT_EQ(DB::Track->ConsecutiveVictory(), 6);
    auto fails = f.board.world.analytics().OfEvent("Level_Fail");
    ASSERT_EQ(fails.size(), 1u);
    // The value follows the free places of the tray and not the products on the shelves: 7 - 7 = 0
    // here, and 7 - 1 = 6 for the timed loss below, where two products are still on the shelf.
    EXPECT_EQ(fails[0]->Properties()["RemainTile"], 0);
    EXPECT_EQ(fails[0]->Properties()["Type"], "Box");

    f.Start({{.shelves = {{.size = 3}}, .stash = "ABC"}}, 0.25f, 11);
    f.board.Tap(0, 0);
    f.game().Update(0.5f);
    EXPECT_TRUE(f.board.log->Has("Lose TimeOut"));
    // Fetched again, since the earlier list was taken before the second loss.
    fails = f.board.world.analytics().OfEvent("Level_Fail");
    ASSERT_EQ(fails.size(), 2u);
    EXPECT_EQ(fails[1]->Properties()["RemainTile"], 6);
    EXPECT_EQ(fails[1]->Properties()["Type"], "Time");
}

TEST_F(LevelEndTest, TheResultChainWaitsForTheRateUsBoxThenThePigBank) {
    // Equal to the level played, so the rate-us box is due after this win.
    cf_const::unlockRateUsLv = 10;
    f.pigBankUnlocked = true;
    std::vector<std::string> stars;
    DispatcherMgr::On("GamePlay_GameWinLeftTimeExchangeToStar", [&](int total, int time, float left) {
        stars.push_back(std::to_string(total) + "/" + std::to_string(time) + "/" + std::to_string(static_cast<int>(left)));
    });
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}}, 20.5f, 10);
    WinByTaps();
    f.Calls();
    f.board.Wait(0.75);
    EXPECT_TRUE(stars.empty());
    f.board.Wait(0.5);
    // One star for the triple and 20.5 / 10 = 2 for the time make 3 in all; the time left is cut
    // to 20 by the cast above.
    EXPECT_EQ(stars, (std::vector<std::string>{"3/2/20"}));
    EXPECT_TRUE(f.HudVisible());
    f.board.Wait(1.25);
    EXPECT_FALSE(f.HudVisible());
    EXPECT_EQ(f.Calls(), "open:RateUsBox");
    // Time alone does not move the chain on: it stands still until the box calls back.
    f.board.Wait(3);
    EXPECT_EQ(f.Calls(), "");
    auto* box = f.Last<RateUsStandIn>(kRateUsBoxPath);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->CloseCall);
    box->CloseCall();
    EXPECT_EQ(f.Calls(), "open:EndPigBankDialog EndPigBankDialog.Show(40)");
}

TEST_F(LevelEndTest, TheChainEndsInTheVictoryDialogOrTheProductUnlocks) {
    // When product unlocks are shown, they take the place of the victory dialog. The second pass
    // replays level 10, and the chain runs the same for it.
    for (bool unlocks : {false, true}) {
        SCOPED_TRACE(unlocks);
        f.unlocksProducts = unlocks;
        f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}}, 0, 10);
        WinByTaps();
        f.Calls();
        f.board.Wait(2.5);
        EXPECT_EQ(f.Calls(), unlocks ? "unlock.try:shown" : "unlock.try:none open:VictoryDialog");
    }
}

TEST_F(LevelEndTest, ALevelLeftOrReplacedWithinTheDelaysOpensNothing) {
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}}, 0, 10);
        int starEvents = 0;
        DispatcherMgr::On("GamePlay_GameWinLeftTimeExchangeToStar", [&](int, int, float) { ++starEvents; });
        WinByTaps();
        // Half a second lies before the first step of the chain, the star event, so all of its
        // steps are still to come when the level goes.
        f.board.Wait(0.5);
        if (replace) {
            f.gm().SetLevelGame(nullptr);
        } else {
            f.game().Quit();
        }
        f.Calls();
        // Passes the 2.5 s at which the HUD would be hidden and a dialog opened, so a delayed step
        // that survived would show.
        f.board.Wait(3);
        EXPECT_EQ(starEvents, 0);
        EXPECT_EQ(f.Calls(), "");
        EXPECT_TRUE(f.HudVisible());
        // The listener refers to starEvents, which ends with this pass, so it has to go before the
        // next win can send the event.
        DispatcherMgr::Off("GamePlay_GameWinLeftTimeExchangeToStar");
    }
}

}  // namespace
}  // namespace gptest
