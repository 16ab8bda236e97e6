// Props, revive and the level end on a level the game manager built from
// the tables and runs: what the level start resets and announces, a prop
// used by the player, a loss revived and then won, and an untimed level
// left alone.
#include <gtest/gtest.h>

#include "engine/bridge/analytics_bridge.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/gameplay/level_events.h"
#include "tests/gameplay/level_road.h"

namespace gptest {
namespace {

// The props' notifications, in order.
struct PropNotes {
    PropNotes() {
        for (const char* name : {"HintUsed", "BackUsed"}) {
            std::string n = name;
            DispatcherMgr::On(name, [this, n] { seen.push_back(n); });
        }
        for (const char* name : {"HintUsableStatusChanged", "BackUsableStatusChanged"}) {
            std::string n = name;
            DispatcherMgr::On(name, [this, n](bool on) { seen.push_back(n + (on ? "(1)" : "(0)")); });
        }
    }
    std::string Take() {
        std::string out;
        for (const std::string& s : seen) out += (out.empty() ? "" : " ") + s;
        seen.clear();
        return out;
    }
    std::vector<std::string> seen;
};

// The analytics events actually sent (not the duration timers) of a name.
int Tracked(LevelRoad& road, const std::string& event) {
    int n = 0;
    for (const auto* r : road.world.analytics().OfEvent(event)) n += r->call == "track" ? 1 : 0;
    return n;
}

class BuiltLevel : public ::testing::Test {
protected:
    void SetUp() override {
        road.tables["config/const/LevelDataConst"] =
            "BackPropReturnProductCount,1,\nHintUnlockLevel,1,\nBackUnlockLevel,2,\nReviveReturnProductCount,1,\n"
            "BackReviveModelNum,1,\nHintReviveModelNum,1,\nGoldReviveReplaceModelNum,0,\nAdReviveReplaceModelNum,0,\n";
        road.tables["config/tables/LevelData"] += "9,1,,0,1:1,,1,,,,0,0,,,\n";
        road.tables["config/tables/LevelFixed"] += "11,9,0\n";
        ASSERT_TRUE(road.Load());
        cf_const::nFreezeTime = 5;
    }
    void Enter() {
        road.gm()->NewLevel();
        ASSERT_TRUE(road.UntilDoorOpen());
    }
    // Taps every front product of the current stage.
    void TapAll() {
        for (Product* p : road.FrontProducts()) {
            ASSERT_TRUE(road.TapProduct(p));
            road.Frames(2);
        }
    }
    void UntilPlaying() {
        for (int i = 0; i < 200 && !road.gm()->Playing(); ++i) road.Frames();
        ASSERT_TRUE(road.gm()->Playing());
    }
    LevelRoad road;
};

TEST_F(BuiltLevel, TheStartResetsUseCountersAndCoolDownsGrantsTheUnlockHintAndAnnouncesUsability) {
    DB::Bag->UseNum({{"Hint", 4}, {"Back", 2}});
    DB::Bag->SetProp("Back", 1);
    PropNotes notes;
    // The stamps as play begins: the level's play time then, no cool-down.
    float hintStamp = -1, backStamp = -1, playTime = -1;
    road.subs.Subscribe<GameLoadedEvent>([&](GameLoadedEvent*) {
        hintStamp = road.gm()->PropsAvailableTimestamps().at(PropID::Hint);
        backStamp = road.gm()->PropsAvailableTimestamps().at(PropID::Back);
        playTime = road.gm()->Game()->PlayTime();
    });
    Enter();
    EXPECT_EQ(hintStamp, playTime);
    EXPECT_EQ(backStamp, playTime);
    EXPECT_EQ(DB::Bag->GetUseNum(PropID::Hint), 0);
    EXPECT_EQ(DB::Bag->GetUseNum(PropID::Back), 0);
    Game* game = road.gm()->Game();
    EXPECT_EQ(game->GetFreePropCount(PropID::Hint), 1) << "level 1 unlocks the hint";
    EXPECT_EQ(game->GetFreePropCount(PropID::Back), 0);
    EXPECT_EQ(notes.Take(), "BackUsableStatusChanged(0) HintUsableStatusChanged(1)");

    // A tap fills the tray: back becomes usable through the collector's event.
    std::vector<Product*> front = road.FrontProducts();
    ASSERT_FALSE(front.empty());
    ASSERT_TRUE(road.TapProduct(front[0]));
    road.Frames(2);
    EXPECT_EQ(notes.Take(), "BackUsableStatusChanged(1)");

    ASSERT_TRUE(road.gm()->UseProp(PropID::Back, false));
    EXPECT_TRUE(game->Collector()->Products().empty());
    EXPECT_EQ(DB::Bag->GetProp(PropID::Back), 0);
    EXPECT_NE(notes.Take().find("BackUsed"), std::string::npos);
    road.Frames(64);
    EXPECT_FALSE(road.gm()->UseProp(PropID::Back, false)) << "nothing in the tray";
}

// The winning streak's record of results.
struct Streak : IVictoriesActivityMgr {
    std::vector<bool> results;
    void SetData(bool isWin) override { results.push_back(isWin); }
};

// Timed out, revived for gold with time added, then won with a free hint;
// the win and a later replay reach the winning streak's one record.
TEST_F(BuiltLevel, ALossIsRevivedAndTheLevelWonWithAHint) {
    auto streak = std::make_shared<Streak>();
    engine::Service<IVictoriesActivityMgr>::Install(streak);
    Enter();
    Game* game = road.gm()->Game();
    game->SetTimer(0.25f);
    road.Frames(32);
    EXPECT_FALSE(road.gm()->Playing());
    EXPECT_EQ(road.levelEnd->results, (std::vector<bool>{false}));
    EXPECT_TRUE(road.Logged("Lose TimeOut"));
    ASSERT_EQ(Tracked(road, "Level_Fail"), 1);

    // The failure dialog's gold revive; the dialog goes as it would.
    road.screens.layers()->GetLayerController(3)->CloseAll();
    ::Revive revive;
    road.gm()->GameContinue();
    road.gm()->ReviveByGold(revive);
    road.gm()->AddTime(30);
    EXPECT_TRUE(road.gm()->Playing());
    EXPECT_EQ(game->Statistics()._reviveCount, 1);
    road.Frames(16);
    EXPECT_LT(game->Timer(), 30.0f) << "the level runs again";

    TapAll();
    UntilPlaying();
    EXPECT_EQ(game->CurrentStage(), 1);
    ASSERT_TRUE(road.gm()->UseProp(PropID::Hint, true));
    road.Frames(2);
    EXPECT_TRUE(game->IsWon());
    EXPECT_EQ(road.levelEnd->results, (std::vector<bool>{false, true}));
    EXPECT_EQ(DB::User->MaxPassedLevel(), 1);
    EXPECT_EQ(Tracked(road, "Level_Victory"), 1);
    EXPECT_EQ(game->GetFreePropCount(PropID::Hint), 0);
    EXPECT_EQ(streak->results, (std::vector<bool>{true}));
    road.gm()->ReplayGame(false);
    EXPECT_EQ(streak->results, (std::vector<bool>{true, false}));
}

// Level_Start only starts the duration timers of the three end events; an
// untimed level nobody touches runs on and ends neither way.
TEST_F(BuiltLevel, AnUntimedLevelLeftAloneNeverEnds) {
    DB::User->MaxPassedLevel(10);
    DB::User->MaxChallengedLevel(10);
    Enter();
    ASSERT_EQ(road.gm()->CurrentLevel(), 11);
    EXPECT_EQ(road.gm()->Timer(), 0.0f);
    road.Frames(64 * 10);
    EXPECT_TRUE(road.gm()->Playing());
    EXPECT_TRUE(road.levelEnd->results.empty());
    for (const char* event : {"Level_Victory", "Level_Fail", "Level_Quit"}) {
        SCOPED_TRACE(event);
        EXPECT_EQ(Tracked(road, event), 0);
        const auto calls = road.world.analytics().OfEvent(event);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0]->call, "timeEvent");
    }
    EXPECT_EQ(DB::User->MaxPassedLevel(), 10);
}

}  // namespace
}  // namespace gptest
