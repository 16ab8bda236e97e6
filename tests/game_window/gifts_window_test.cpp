// Gift offers and the product unlock drawn in the window on the main road:
// the new goods of level 5 after its win, then a gift pop-up and the
// consecutive-failure box over them. Pictures go under "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/window/window.h"
#include "src/data/db.h"
#include "src/economy/gift_pop.h"
#include "src/economy/gift_stalls_ref.h"
#include "src/level_ui/fail_offers.h"
#include "src/ui/scene_mgr.h"
#include "tests/app/road_play.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

std::string SettingsFile() { return (std::filesystem::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

// One run carries all three pictures: each step builds on the state the last one left, so a failed
// ASSERT ends the test there.
TEST(GiftsWindow, AGiftPopUpTheFailurePackAndTheNewGoods) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    ASSERT_TRUE(window);
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    {
        roadplay::Road road;
        int frames = 0;
        // Each step advances the engine by 1/64 s but only every eighth is presented, so 64 steps
        // make one second of engine time and eight presents. It is set before Launch so that the
        // launch is drawn too.
        road.frame = [&] {
            window->Pump();
            engine::Frame(1.0 / 64);
            if (++frames % 8 == 0) window->Present();
        };
        road.Launch();
        ASSERT_TRUE(road.UntilHome());
        ASSERT_TRUE(road.UntilLevelPlaying());
        ASSERT_TRUE(road.PlayToWin());
        ASSERT_TRUE(road.UntilOpen("VictoryDialog"));
        // Raised between the first win and the next button, so the level that follows is 5 (4
        // passed, plus 1) without playing 2 to 4.
        DB::User->MaxPassedLevel(4);
        ASSERT_TRUE(road.NextFromVictory());
        ASSERT_TRUE(road.UntilLevelPlaying());

        // Level 5 won: its new goods.
        ASSERT_TRUE(road.PlayToWin());
        ASSERT_TRUE(road.UntilOpen("ProductUnlockDialog", 30));
        road.Frames(64);
        engine::window::Pixels unlock = gwtest::Save(*window, "product_unlock_dialog.png");
        EXPECT_GT(unlock.width, 0);

        // The starter-grade high gift, as the home would pop it.
        auto gift = GiftStallsRef::Instance()[(*GiftStallsRef::Instance().GetGiftStallIDs(3, 1))[0]];
        ASSERT_TRUE(gift);
        GiftPop::pop(true, gift, *StoreRef::Find(gift->StoreId), true);
        road.Frames(96);
        engine::window::Pixels pop = gwtest::Save(*window, "gift_pop.png");
        // The corner lies outside the pop-up's panel and the centre inside it, so the two limits
        // tell the dimmed screen from the panel.
        EXPECT_LT(At(pop, 10, 10).Sum(), 250) << "the mask dims the screen";
        EXPECT_GT(At(pop, pop.width / 2, pop.height / 2).Sum(), 400) << "the light panel";
        // Closed, and given a second to go, so the next picture's centre shows the failure box and
        // not this panel.
        GiftPop::ins()->close(false);
        road.Frames(64);

        // Stored before the box is added, so gear 1 is already in the data when it opens.
        DB::ConsecutiveFailuresGift->ConsecutiveFailGear(1);
        auto* box = SceneMgr::AddTopNode<ConsecutiveFailBox>(ConsecutiveFailBox::TemplatePath);
        ASSERT_NE(box, nullptr);
        road.Frames(96);
        engine::window::Pixels fail = gwtest::Save(*window, "consecutive_fail_box.png");
        EXPECT_GT(At(fail, fail.width / 2, fail.height / 2).Sum(), 300);
    }
    // The road went out of scope above, while the engine and window it drives still existed; the
    // window goes last.
    engine::ResetEngine();
    window.reset();
}

}  // namespace
