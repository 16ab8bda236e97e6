// The autoplay bot: what it takes from a board, and a level played by its
// screen taps through the touch area, on to the next level.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/rect_transform.h"
#include "src/gameplay/autoplay_bot.h"
#include "src/gameplay/game_loading.h"
#include "src/gameplay/level_start.h"
#include "src/gameplay/touch_input_reader.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"
#include "tests/gameplay/board.h"
#include "tests/gameplay/level_road.h"

namespace gptest {
namespace {

using Orvel::UI::Layer::LayerManager;

struct ChoiceCase {
    const char* name;
    std::vector<ShelfPlaceHolder::Fields> shelves;
    std::string stash;
    std::vector<std::pair<int, int>> taps;  // (shelf, slot) before the choice
    std::string tray;                       // what the taps left there
    std::string chosen;
};

TEST(AutoplayBotChoice, TakesWhatKeepsTheTrayAlive) {
    const std::vector<ChoiceCase> cases = {
        {"the third of a pair in the tray", {{.size = 4}, {.size = 2}}, "ABAC DA EFGH", {{0, 0}, {0, 2}}, "A1 A2", "A3"},
        // Three C are in sight, but with five in the tray the seventh slot
        // would fill before they clear; the two A match a tray product.
        {"no triple the tray cannot hold", {{.size = 5}, {.size = 5}}, "ABEFG CCCAA HIJKL",
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, "A1 B1 E1 F1 G1", "A2"},
        // The A that pairs with the tray stand behind B and C.
        {"uncovers the products it needs", {{.size = 2}, {.size = 1}}, "BC A AA D", {{1, 0}}, "A1", "B1"},
        // No triple can be finished: the tray's own kind before a new one.
        {"adds to the tray's group when nothing completes", {{.size = 3}, {.size = 2}}, "CAD AB", {{0, 1}}, "A1",
         "A2"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        b.Start({{.shelves = c.shelves, .stash = c.stash, .groups = 9}});
        b.Fill();
        for (const auto& [shelf, slot] : c.taps) b.Tap(shelf, slot);
        ASSERT_EQ(b.Tray(), c.tray);
        EXPECT_EQ(b.Name(AutoplayBot::ChooseProduct(*b.game)), c.chosen);
    }
}

TEST(AutoplayBotChoice, NothingToTakeOnABareBoard) {
    Board b;
    b.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}});
    EXPECT_EQ(AutoplayBot::ChooseProduct(*b.game), nullptr);
}

class AutoplayRoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(road.Load()); }
    LevelRoad road;
};

TEST_F(AutoplayRoad, WinsALevelByScreenTapsAndGoesOnToTheNext) {
    AutoplayBot* bot = AutoplayBot::Instance();
    road.gm()->NewLevel();
    for (int i = 0; i < 4 * 60 && road.levelEnd->results.empty(); ++i) road.world.Step(1, 0.25);
    ASSERT_EQ(road.levelEnd->results, (std::vector<bool>{true}));
    EXPECT_EQ(bot->Taps(), 6) << "two stages of one triple each";
    EXPECT_EQ(bot->Wins(), 1);
    EXPECT_EQ(road.gm()->CurrentLevel(), 1);

    const int doors = road.doorOpenEvents;
    for (int i = 0; i < 4 * 10 && road.doorOpenEvents == doors; ++i) road.world.Step(1, 0.25);
    ASSERT_GT(road.doorOpenEvents, doors) << "the next level opened";
    EXPECT_EQ(road.gm()->CurrentLevel(), 2);
}

TEST_F(AutoplayRoad, TapsGoThroughTheTouchArea) {
    AutoplayBot* bot = AutoplayBot::Instance();
    road.gm()->NewLevel();
    // Before play begins: the touch area comes with the level's HUD.
    TouchInputReader* reader = nullptr;
    for (int i = 0; i < 640 && !reader && !road.gm()->Playing(); ++i) {
        road.Frames();
        if (auto* hud = LayerManager::Instance()->GetLayerController(1)->CurrentContent())
            reader = hud->gameObject()->GetComponentInChildren<TouchInputReader>(true);
    }
    ASSERT_TRUE(reader);
    ASSERT_FALSE(road.gm()->Playing());
    reader->Clickable(false);
    road.world.Step(28, 0.25);
    EXPECT_GE(bot->Taps(), 4);
    EXPECT_TRUE(road.gm()->Game()->Collector()->Products().empty());
    EXPECT_EQ(road.FrontProducts().size(), 3u) << "nothing was taken";
}

// At home, with nothing over it, the bot presses play (once a second while
// the level does not come).
TEST_F(AutoplayRoad, StartsTheLevelFromHomeOnceNothingCoversIt) {
    struct CountingStart : ILevelStart {
        int calls = 0;
        void RestoreOrNewLevel() override { ++calls; }
    };
    auto start = std::make_shared<CountingStart>();
    engine::Service<ILevelStart>::Install(start);
    engine::GameObject* home = engine::GameObject::Create("Home");
    home->UseTransform<engine::RectTransform>();
    LayerManager::Instance()->LoadContent(0, home->AddComponent<Orvel::UI::Layer::LayerContent>());
    ASSERT_TRUE(SceneMgr::AddNode<GameLoading>(GameLoading::TemplatePath, 4));
    AutoplayBot::Instance();
    road.world.Step(8, 0.25);
    EXPECT_EQ(start->calls, 0) << "the loading door covers home";
    LayerManager::Instance()->GetLayerController(4)->CloseAll();
    road.world.Step(6, 0.25);
    EXPECT_EQ(start->calls, 1);
}

}  // namespace
}  // namespace gptest
