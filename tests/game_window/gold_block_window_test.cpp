// The gold block and the treasure chain drawn in the window on the packed
// content, for a person to look at: level 16 with its golden products and a
// collected block flying to the HUD, the gold-block box, and the treasure
// chain's cards. Pictures go under "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/ui/event_system.h"
#include "engine/window/window.h"
#include "src/data/db.h"
#include "src/gameplay/autoplay_bot.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level.h"
#include "src/gameplay/shelf.h"
#include "src/liveops/gold_block/gold_block_screens.h"
#include "src/liveops/gold_block/gold_product_manager.h"
#include "src/liveops/treasure_chain/treasure_chain_manager.h"
#include "src/ui/scene_mgr.h"
#include "tests/app/road_play.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/world.h"

namespace {

namespace gp = Orvel::Tessarine::GamePlay;
using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

// A finger on the first golden product in front.
bool TapGolden(roadplay::Road& road) {
    gp::Game* game = gp::GameManager::Instance()->LevelGame();
    if (!game || !game->Level()) return false;
    std::vector<gp::Product*> front;
    for (const gp::ShelfBase* s : game->Level()->Shelves()) s->FrontProducts(front);
    for (gp::Product* p : front) {
        glm::vec2 at;
        if (p->ProductExtra() != gp::ProductExtra::Gold || !gp::AutoplayBot::ScreenPointOf(*p, at)) continue;
        auto& input = engine::Service<engine::EventSystem>::Get();
        input.QueuePointerDown(0, at);
        input.QueuePointerUp(0, at);
        road.Frames(1);
        return true;
    }
    return false;
}

TEST(GoldBlockWindow, GoldenProductsInLevelSixteenTheBoxAndTheTreasureChain) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    ASSERT_TRUE(window);
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR,
                    (std::filesystem::path(SHELF_SOURCE_DIR) / "content/settings.json").string());
    gwtest::LoadPictures();
    {
        roadplay::Road road;
        int frames = 0;
        road.frame = [&] {
            window->Pump();
            engine::Frame(roadplay::Road::kFrame);
            if (++frames % 8 == 0) window->Present();
        };
        road.Launch();
        ASSERT_TRUE(road.UntilHome());
        ASSERT_TRUE(road.UntilLevelPlaying());
        DB::User->MaxPassedLevel(15);
        ASSERT_TRUE(road.PlayToWin());
        ASSERT_TRUE(road.NextFromVictory());
        // A winning streak that has just started sends the next button home.
        if (!road.UntilLevelPlaying(10)) {
            ASSERT_TRUE(road.HomeShown() && road.PressPlay() && road.UntilLevelPlaying());
        }
        GoldProductManager& gold = GoldProductManager::Instance();
        ASSERT_GT(gold.AllGoldBlockCount(), 0);
        ASSERT_TRUE(road.Move());  // a plain collect wears the golden ones in front
        road.Frames(120);
        gwtest::Save(*window, "gold_level.png");
        ASSERT_TRUE(TapGolden(road));
        road.Frames(12);  // the block on its way to the counter
        EXPECT_EQ(gold.CollectCount(), 1);
        engine::window::Pixels flight = gwtest::Save(*window, "gold_level_flight.png");
        ASSERT_GT(flight.width, 0);

        // The box at home, then the treasure chain for a player far enough.
        auto* box = SceneMgr::AddTopNode<GoldBlockBox>(GoldBlockBox::TemplatePath);
        ASSERT_TRUE(box);
        gwtest::Frames(*window, 40);
        engine::window::Pixels boxShot = gwtest::Save(*window, "gold_block_box.png");
        EXPECT_GT(At(boxShot, 270, 480).Sum(), 300) << "the box's face";
        box->Close();
        gwtest::Frames(*window, 8);

        DB::User->MaxPassedLevel(18);
        ASSERT_TRUE(TreasureChainManager::Instance().CheckIsOpening());
        TreasureChainManager::Instance().OpenTreasureWindow();
        gwtest::Frames(*window, 40);
        engine::window::Pixels chain = gwtest::Save(*window, "treasure_chain_dialog.png");
        ASSERT_GT(chain.width, 0);
    }
    engine::ResetEngine();
    window.reset();
}

}  // namespace
