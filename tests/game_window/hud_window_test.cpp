// The level HUD drawn in the window over a level of the shipped content:
// level number, timer, star counter, combo bar and text, the three stage
// markers and the prop buttons, over the shelves seen through the game
// manager's camera. The picture goes under the build folder's
// "screenshots" for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/scene3d/camera.h"
#include "engine/ui/text.h"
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

using Frames = std::function<void(int)>;

// The level after `passed` passed levels of the shipped content, played
// with the real HUD in the window until its door opened; check looks at the
// HUD and the window, then the picture is written to file.
void WithHud(int passed, const char* file,
             const std::function<void(GamePlayLayer*, engine::window::SdlWindow&, const Frames&)>& check) {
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

        auto window = gwtest::OpenWindow();
        ASSERT_TRUE(window);
        const Frames frames = [&window](int n) {
            gwtest::Frames(*window, n);
        };
        DB::User->MaxPassedLevel(passed);
        DB::Bag->SetProp("Energy", 5);  // enough to enter
        DB::User->MaxChallengedLevel(passed);
        GameManager* gm = GameManager::Instance();
        gm->NewLevel();
        for (int i = 0; i < 640 && doorOpen == 0; ++i) frames(1);
        ASSERT_EQ(doorOpen, 1);
        auto* hud = dynamic_cast<GamePlayLayer*>(screens.layers()->GetLayerController(1)->CurrentContent());
        ASSERT_NE(hud, nullptr);
        check(hud, *window, frames);
        gwtest::Save(*window, file);
        subs.Dispose();
        gm->UnloadView();
        window.reset();
    }
    engine::ResetEngine();
}

engine::GameObject* HudPart(GamePlayLayer* hud, const std::string& name) {
    return shelftest::World::FindPart(hud->gameObject(), name);
}

TEST(HudWindow, TheHudOverAThreeStageLevel) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    WithHud(23, "hud_level24.png", [](GamePlayLayer* hud, engine::window::SdlWindow& window, const Frames& frames) {
        GameManager* gm = GameManager::Instance();
        ASSERT_EQ(gm->StageInfosCount(), 3);
        gm->Game()->SetComboCount(2);  // a running combo: bar and "Combo x 2"
        frames(40);
        EXPECT_EQ(shelftest::World::TextOf(HudPart(hud, "LevelText")), "Lv.24");
        EXPECT_EQ(shelftest::World::TextOf(HudPart(hud, "ComboText")), "Combo x 2");
        engine::window::Pixels shot = window.Capture();

        // The timer's pill is dark under white digits; the combo bar is orange.
        const glm::vec2 timer = Centre(HudPart(hud, "Timer"));
        EXPECT_LT(At(shot, timer + glm::vec2(50, 22)).Sum(), 300) << "the timer pill is dark";
        const Rgb orange = At(shot, Centre(HudPart(hud, "ComboProgressBar")) - glm::vec2(100, 0));
        EXPECT_GT(orange.r, 180) << "the combo bar is filled";
        EXPECT_LT(orange.b, 120);
        // The prop buttons stay clear of the tray.
        engine::GameObject* tray = gm->CollectorRoot()->gameObject()->child(0);
        const glm::vec3 traySeen = engine::Camera::main()->WorldToScreenPoint(tray->transform().position());
        const glm::vec2 hint = Centre(HudPart(hud, "HintProp"));
        EXPECT_LT(hint.y + 48, traySeen.y) << "the hint button sits below the tray";
        // The stop button of level 24 is there: inside its rim, beside the pause sign.
        const Rgb stop = At(shot, Centre(HudPart(hud, "StopButton")) + glm::vec2(-14, -14));
        EXPECT_GT(stop.b, 150) << "the pause button shows";
    });
}

// Level 1: untimed, its props still locked, the tutorial's hand on a
// product. The locked props' "Level N" labels lie whole inside the window.
TEST(HudWindow, TheFirstLevelWithItsTutorialHand) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    WithHud(0, "hud_level1.png", [](GamePlayLayer* hud, engine::window::SdlWindow& window, const Frames& frames) {
        frames(60);
        EXPECT_FALSE(HudPart(hud, "Timer")->activeInHierarchy()) << "level 1 is untimed";
        const engine::Rect screen{0, 0, static_cast<float>(window.Capture().width), static_cast<float>(window.Capture().height)};
        for (const char* prop : {"HintProp", "RevertProp"}) {
            engine::GameObject* limit = shelftest::World::FindPart(HudPart(hud, prop), "LevelLimit");
            ASSERT_TRUE(limit && limit->activeInHierarchy()) << prop << " is locked at level 1";
            auto* text = limit->GetComponent<engine::Text>();
            EXPECT_EQ(text->text.rfind("Level ", 0), 0u) << text->text;
            const engine::Rect r = limit->UseTransform<engine::RectTransform>().GetScreenRect();
            EXPECT_TRUE(r.xMin() >= 0 && r.yMin() >= 0 && r.xMax() <= screen.width && r.yMax() <= screen.height)
                << prop << ": " << r.xMin() << ".." << r.xMax() << ", " << r.yMin() << ".." << r.yMax();
            const engine::Rect button = HudPart(hud, prop)->UseTransform<engine::RectTransform>().GetScreenRect();
            EXPECT_TRUE(r.xMin() >= button.xMin() && r.yMin() >= button.yMin() && r.xMax() <= button.xMax() &&
                        r.yMax() <= button.yMax())
                << prop << ": the label lies on its button";
            EXPECT_LE(text->preferredWidth(), limit->UseTransform<engine::RectTransform>().rect().width)
                << prop << ": \"" << text->text << "\" is cut";
        }
    });
}

}  // namespace
