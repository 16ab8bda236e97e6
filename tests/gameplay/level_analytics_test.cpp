// The level model's analytics through the real facade: a cleared middle
// stage reports "Level_Victory" with the running level's facts.
#include "src/gameplay/level_analytics.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/bridge/analytics_bridge.h"
#include "src/data/db.h"
#include "tests/gameplay/board.h"

namespace {

using namespace gptest;

TEST(LevelAnalytics, AMiddleStageClearReportsTheStageJustCleared) {
    Board b;
    DB::Init();
    // Six levels passed make level 7 the running one, which is where the expected Level_ID of 7
    // comes from.
    DB::User->MaxPassedLevel(6);
    engine::Service<ILevelAnalytics>::Install(std::make_shared<LevelAnalytics>());
    b.Start({{.shelves = {{.size = 3}, {.size = 3}}, .stash = "A A A B B B"},
             {.shelves = {{.size = 2}, {.size = 2, .type = ShelfType::Single}}, .stash = "C C C"}},
            40.75f);
    engine::Service<ILevelFacts>::Install(std::make_shared<GameLevelFacts>(b.game));
    b.Fill();
    // The two shelves hold six slots and the stash six products, so tapping both shelves empty
    // clears stage one; a second stage remains, which makes this clear a middle one.
    for (int slot : {0, 1, 2}) b.Tap(0, slot);
    for (int slot : {0, 1, 2}) b.Tap(1, slot);

    auto& bridge = b.world.analytics();
    ASSERT_EQ(bridge.OfEvent("Level_Victory").size(), 1u);
    engine::json::OrderedJson p = bridge.OfEvent("Level_Victory")[0]->Properties();
    EXPECT_EQ(p["VictoryType"], "Middle");
    EXPECT_EQ(p["Level_ID"], 7);
    EXPECT_EQ(p["LevelStage"], 1);
    EXPECT_EQ(p["OriginalLevel_ID"], 100);
    EXPECT_EQ(p["LevelGameType"], "InLevel");
    // The fraction is dropped: 40.75 seconds left are reported as 40, where rounding would give
    // 41.
    EXPECT_EQ(p["TimeRemain"], 40);
    EXPECT_EQ(p["GameType"], "Default");
    EXPECT_EQ(b.game->CurrentStage(), 1);

    GameLevelFacts facts(b.game);
    EXPECT_EQ(facts.TotalProductCount(), b.game->TotalProductCount());
    EXPECT_TRUE(facts.AnySingleShelf()) << "the second stage has one";
    // The facts do not keep the game alive: once the board lets go of it they must answer with
    // defaults, HasGame false and LevelDataId 0.
    b.game.reset();
    EXPECT_FALSE(facts.HasGame());
    EXPECT_EQ(facts.LevelDataId(), 0);
}

}  // namespace
