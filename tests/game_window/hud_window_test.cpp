// The level HUD drawn in the window over a level of the shipped content:
// level number, timer, star counter, combo bar and text, the three stage
// markers and the prop buttons, over the shelves seen through the game
// manager's camera. The picture goes under the build folder's
// "screenshots" for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/scene3d/camera.h"
#include "engine/window/window.h"
#include "tests/game_window/window_pixels.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/bundle_config_source.h"
#include "src/config/config_manager.h"
#include "src/config/data_cfg.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_events.h"
#include "src/level_ui/game_play_layer.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;
using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;
using Orvel::Tessarine::GamePlay::GameManager;

// The centre of a UI part on screen.
glm::vec2 Centre(engine::GameObject* part) {
    auto* rt = dynamic_cast<engine::RectTransform*>(&part->transform());
    const engine::Rect r = rt->GetScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

TEST(HudWindow, TheHudOverAThreeStageLevel) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    {
        shelftest::World world;
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        // Another test of this program may have stood in a HUD of its own.
        engine::TemplateRegistration(GameManager::GamePlayLayerPath, &GamePlayLayer::BuildTemplate);
        for (int layer : {0, 1, 4, 6}) screens.layers()->CreateLayer(layer);
        ASSERT_TRUE(DB::Init());
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        ASSERT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        DB::User->IsGuideStageIn(true);  // no stage guide over the picture
        int doorOpen = 0;
        Orvel::EventSystem::EventSubscriber subs;
        subs.Subscribe<Orvel::Tessarine::GamePlay::LevelDoorOpenEndEvent>(
            [&doorOpen](Orvel::Tessarine::GamePlay::LevelDoorOpenEndEvent*) { ++doorOpen; });

        engine::window::Options o;
        o.audio = false;
        std::string error;
        auto window = engine::window::SdlWindow::Open(o, error);
        ASSERT_TRUE(window) << error;
        const auto frames = [&window](int n) {
            for (int i = 0; i < n; ++i) {
                window->Pump();
                engine::Frame(1.0 / 64);
                window->Present();
            }
        };
        DB::User->MaxPassedLevel(23);
        DB::Bag->SetProp("Energy", 5);  // enough to enter
        DB::User->MaxChallengedLevel(23);
        GameManager* gm = GameManager::Instance();
        gm->NewLevel();
        for (int i = 0; i < 640 && doorOpen == 0; ++i) frames(1);
        ASSERT_EQ(doorOpen, 1);
        ASSERT_EQ(gm->StageInfosCount(), 3);
        gm->Game()->SetComboCount(2);  // a running combo: bar and "Combo x 2"
        frames(40);

        auto* hud = dynamic_cast<GamePlayLayer*>(screens.layers()->GetLayerController(1)->CurrentContent());
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(shelftest::World::TextOf(shelftest::World::FindPart(hud->gameObject(), "LevelText")), "Lv.24");
        EXPECT_EQ(shelftest::World::TextOf(shelftest::World::FindPart(hud->gameObject(), "ComboText")), "Combo x 2");
        engine::window::Pixels shot = window->Capture();
        const fs::path dir = fs::current_path() / "screenshots";
        fs::create_directories(dir);
        ASSERT_TRUE(window->Screenshot((dir / "hud_level24.png").string(), error)) << error;

        // The timer's pill is dark under white digits; the combo bar is orange.
        const glm::vec2 timer = Centre(shelftest::World::FindPart(hud->gameObject(), "Timer"));
        EXPECT_LT(At(shot, timer + glm::vec2(50, 22)).Sum(), 300) << "the timer pill is dark";
        engine::GameObject* bar = shelftest::World::FindPart(hud->gameObject(), "ComboProgressBar");
        const Rgb orange = At(shot, Centre(bar) - glm::vec2(100, 0));
        EXPECT_GT(orange.r, 180) << "the combo bar is filled";
        EXPECT_LT(orange.b, 120);
        // The prop buttons stay clear of the tray.
        engine::GameObject* tray = gm->CollectorRoot()->gameObject()->child(0);
        const glm::vec3 traySeen = engine::Camera::main()->WorldToScreenPoint(tray->transform().position());
        const glm::vec2 hint = Centre(shelftest::World::FindPart(hud->gameObject(), "HintProp"));
        EXPECT_LT(hint.y + 48, traySeen.y) << "the hint button sits below the tray";
        // The stop button of level 24 is there.
        // Inside its rim, beside the pause sign.
        const Rgb stop = At(shot, Centre(shelftest::World::FindPart(hud->gameObject(), "StopButton")) + glm::vec2(-14, -14));
        EXPECT_GT(stop.b, 150) << "the pause button shows";
        subs.Dispose();
        gm->UnloadView();
        window.reset();
    }
    engine::ResetEngine();
}

}  // namespace
