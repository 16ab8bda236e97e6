// The winning streak's dialog and the level chest in the victory dialog,
// drawn in the window on the packed content, for a person to look at.
// Pictures go to the build folder's "screenshots".
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/kernel.h"
#include "engine/window/window.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/data_cfg.h"
#include "src/data/db.h"
#include "src/level_ui/victory_dialog.h"
#include "src/liveops/chests/chest_services.h"
#include "src/liveops/chests/level_chest.h"
#include "src/liveops/victories/victories_activity_mgr.h"
#include "src/liveops/victories/victories_screens.h"
#include "src/liveops/victories/victories_services.h"
#include "src/ui/scene_mgr.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

// The shipped content over a bright screen, a player on level 21 with a
// running streak issue; show opens what the picture shows.
engine::window::Pixels Shoot(const char* file, const std::function<void()>& show,
                             const std::function<void()>& check = {}) {
    // World is the first local and so the last to be destroyed, after the window and the screens.
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    // The empty picture returned here makes the tests stop at their check on the width.
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        EXPECT_TRUE(DB::Init());
        DB::User->MaxPassedLevel(20);
        // The bundle manager is initialised above because the configuration is read from the
        // bundles; both precede the services and show.
        EXPECT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        Victories::InstallServices();
        Chests::InstallServices();
        // Created before show, so that what show opens is placed over it.
        gwtest::Backdrop(screens.layers()->gameObject(), {0.55f, 0.78f, 0.95f, 1.0f});
        show();
        // 160 frames are 2.5 s, time for opening animations and counters to finish before the
        // picture.
        gwtest::Frames(*window, 160);
        pixels = gwtest::Save(*window, file);
        // Runs after the frames but while the screens still exist, for values that are only final
        // once animations have ended; show runs too early for those.
        if (check) check();
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(VictoriesWindow, TheStreakDialogWithOneChestToClaim) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    // Starts at -1, which no count can be, so a lambda that stopped early is not mistaken for zero
    // chests.
    int claimable = -1;
    engine::window::Pixels p = Shoot("victories_dialog.png", [&] {
        // The streak has to be running before the wins are added, so a refusal ends the lambda
        // here.
        ASSERT_TRUE(VictoriesActivityMgr::I().JudgeActivityStarting());
        // Four wins in a row, which the test expects to make exactly one chest claimable.
        for (int i = 0; i < 4; ++i) VictoriesActivityMgr::I().SetData(true);
        auto* dialog = SceneMgr::AddTopNode<VictoriesActivityDialog>(VictoriesActivityDialog::TemplatePath);
        ASSERT_TRUE(dialog);
        dialog->Show();
        // Taken straight after Show, before any frame has run.
        claimable = dialog->canReceiveNum;
    });
    ASSERT_GT(p.width, 0);
    EXPECT_EQ(claimable, 1);
    Rgb face = At(p, 60, 500);
    EXPECT_GT(face.Sum(), 500) << "the dialog's cream face";
    // y is 765, which is 195 below the top edge.
    Rgb title = At(p, 270, 960 - 195);
    EXPECT_GT(title.r, title.b + 60) << "the red title ribbon";
}

TEST(VictoriesWindow, TheLevelChestCountsUpInTheVictoryDialog) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    std::string count;
    engine::window::Pixels p = Shoot(
        "victories_level_chest.png",
        [] {
            DB::Chest->IdLv(2);
            // Replaces the level 20 set by Shoot. With chest 2 starting after level 10, 18 passed
            // levels give 18 - 10 = 8 of its 10.
            DB::User->MaxPassedLevel(18);
            ASSERT_TRUE(SceneMgr::AddTopNode<VictoryControl>(VictoryControl::TemplatePath));
        },
        [&] {
            // Looked up after the frames, when the number has counted up. Without the chest the
            // text is empty and the comparison with "8/10" fails, with no search below null.
            engine::GameObject* chest = engine::FindObject("LevelChestVictory");
            count = chest ? shelftest::World::TextOf(shelftest::World::FindPart(chest, "Num")) : "";
        });
    ASSERT_GT(p.width, 0);
    EXPECT_EQ(count, "8/10") << "chest 2 spans levels 11 to 20";
}

}  // namespace
