// The energy widget on the home screen and the get-energy box drawn in the
// window, on the packed content (its constants, texts and pictures). The
// pictures go under the build folder's "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/time/clock.h"
#include "engine/window/window.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/data_cfg.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/energy_box.h"
#include "src/home/scene_main.h"
#include "src/home/scene_main_top.h"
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

// Home with 3 energy and 5 min 40 s of the interval left; then, when
// openBox, the get-energy box over it.
engine::window::Pixels Shoot(const char* file, bool openBox, UpdateEnergy** widget) {
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        EXPECT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        EXPECT_TRUE(DB::Init());
        DB::User->MaxPassedLevel(4);
        DB::Bag->SetProp("Energy", 3);
        DB::Bag->EnergyRecoverCDStartUTCTime(engine::Clock::UtcNowSeconds() - (1800 - 340));
        screens.layers()->CreateLayer(0);
        SceneMain* home = screens.Open<SceneMain>("Prefabs/Scenes/MainScene", 0);
        EXPECT_NE(home, nullptr);
        if (!home) return pixels;
        auto* top = home->gameObject()->GetComponentInChildren<SceneMainTop>();
        *widget = top ? top->pEnergy.get() : nullptr;
        gwtest::Frames(*window, 8);
        if (openBox) {
            EXPECT_NE(SceneMgr::AddTopNode<EnergyBox>(EnergyBox::TemplatePath), nullptr);
        }
        gwtest::Frames(*window, 112);
        pixels = gwtest::Save(*window, file);
        if (*widget) {
            EXPECT_EQ((*widget)->ttNum->text, "3");
            EXPECT_EQ((*widget)->ttTime->text.substr(0, 4), "05:3") << "counting down from 05:40";
        }
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(EnergyWindow, TheHomeShowsTheCountAndTheTimeToTheNextEnergy) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    UpdateEnergy* widget = nullptr;
    engine::window::Pixels p = Shoot("energy_home.png", false, &widget);
    ASSERT_GT(p.width, 0);
    ASSERT_NE(widget, nullptr);
    // The widget's dark pill at the top left, darker than the light sky
    // under the top bar.
    Rgb pill = At(p, 180, 914);
    Rgb sky = At(p, 480, 800);
    EXPECT_LT(pill.Sum(), sky.Sum() - 150);
}

TEST(EnergyWindow, TheGetEnergyBoxOverTheHome) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    UpdateEnergy* widget = nullptr;
    engine::window::Pixels p = Shoot("energy_box.png", true, &widget);
    ASSERT_GT(p.width, 0);
    Rgb corner = At(p, 10, 10);
    EXPECT_LT(corner.Sum(), 250) << "the mask dims the home";
    Rgb panel = At(p, 150, 560);
    EXPECT_GT(panel.Sum(), corner.Sum() + 300) << "the light panel";
}

}  // namespace
