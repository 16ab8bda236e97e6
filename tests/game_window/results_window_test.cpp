// The level's result dialogs drawn in the window, for a person to look at:
// the victory dialog with its star ad offer and the failure dialog with
// both revives. Pictures go to the build folder's "screenshots".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/text/format.h"
#include "engine/window/window.h"
#include "tests/game_window/window_pixels.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/ads_multiplier.h"
#include "src/level_ui/failure_dialog.h"
#include "src/level_ui/level_screens.h"
#include "src/level_ui/pause_control.h"
#include "src/level_ui/victory_dialog.h"
#include "src/ui/scene_mgr.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

// Opens the dialog at path over a bright level-coloured screen, runs past its
// opening and writes the picture; prepare adjusts what it shows and check
// reads the dialog as it was drawn.
// The screen under a dialog is dimmed as phone games do: darker, yet the
// level still shows through (back is the level-coloured screen's colour).
void ExpectDimmedNotBlack(Rgb corner) {
    const int back = static_cast<int>((0.55f + 0.78f + 0.95f) * 255);
    EXPECT_GT(corner.Sum(), back / 5) << "the screen under the dialog still shows";
    EXPECT_LT(corner.Sum(), back * 11 / 20) << "the screen under the dialog is dimmed";
}

template <class T>
engine::window::Pixels Shoot(const char* path, const char* file, const std::function<void(T*)>& prepare,
                             const std::function<void(T*)>& check = {}) {
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        EXPECT_TRUE(DB::Init());
        DB::User->MaxPassedLevel(8);
        DB::User->LoginTimestamp(Orvel::Time::TimeUtils::TotalSeconds(Orvel::Time::TimeUtils::UtcNow()));
        DB::User->SurReviveAdNum(2);
        EXPECT_TRUE(shelftest::LoadConfigTexts(world, {{"config/tables/Revive", "1,0,120,,,30,0\n"},
                                                       {"config/const/AdsConst", "ReviveAdNum,3,\n"}}));
        gwtest::Backdrop(screens.layers()->gameObject(), {0.55f, 0.78f, 0.95f, 1.0f});

        T* dialog = SceneMgr::AddTopNode<T>(path);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return pixels;
        for (int i = 0; i < 160; ++i) {  // past the opening and its input mask
            if (i == 4) prepare(dialog);
            window->Pump();
            engine::Frame(1.0 / 64);
            window->Present();
        }
        pixels = gwtest::Save(*window, file);
        if (check) check(dialog);
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(ResultsWindow, VictoryDialogWithTheStarAd) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shoot<VictoryControl>(VictoryControl::TemplatePath, "victory_dialog.png", [](VictoryControl* d) {
        d->starNum = 24;
        d->starTex->text = "24";
    });
    ASSERT_GT(p.width, 0);
    // The green next/claim button sits below the middle; the corner is the dimmed screen.
    Rgb corner = At(p, 10, 10);
    ExpectDimmedNotBlack(corner);
    Rgb middle = At(p, 270, 500);
    EXPECT_GT(middle.r + middle.g + middle.b, corner.r + corner.g + corner.b + 150);
}

// The won level's show: confetti over the dimmed screen above the plate,
// the wooden chest on the plate and the red ribbon under the title.
TEST(ResultsWindow, VictoryDialogThrowsConfettiAndShowsTheChest) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p =
        Shoot<VictoryControl>(VictoryControl::TemplatePath, "victory_effects.png", [](VictoryControl*) {});
    ASSERT_GT(p.width, 0);
    int confetti = 0, wood = 0, ribbon = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = At(p, x, y);
            const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
            // Above the plate only the dimmed screen and the paper bits are.
            if (y > p.height * 0.8 && hi > 150 && hi - lo > 60) ++confetti;
            if (c.r > 110 && c.r - c.b > 80 && c.g * 100 > c.r * 55 && c.g * 100 < c.r * 80) ++wood;
            if (c.r > 190 && c.g < c.r * 0.55 && c.b < c.r * 0.45) ++ribbon;
        }
    EXPECT_GT(confetti, 300);
    EXPECT_GT(wood, 400);
    EXPECT_GT(ribbon, 2000);
}

// The multiplier bar under the won level: its five cells and the red arrow
// stopped over one of them, with the ad button offering that cell's multiple.
TEST(ResultsWindow, VictoryDialogWithTheMultiplierBar) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    std::string offered, under;
    engine::window::Pixels p = Shoot<VictoryControl>(
        VictoryControl::TemplatePath, "victory_multiplier.png",
        [](VictoryControl* d) {
            d->starNum = 24;
            d->starTex->text = "24";
        },
        [&](VictoryControl* d) {
            ASSERT_TRUE(d->adsCrl && d->LeftRightMoveAdsObj);
            EXPECT_TRUE(d->LeftRightMoveAdsObj->activeInHierarchy());
            d->adsCrl->SetStop();
            const float x = d->adsCrl->arrowTra->localPosition().x;
            for (const auto& cell : d->adsCrl->lattices)
                if (x >= cell->leftBoundary && x <= cell->rightBoundary)
                    under = engine::text::Format("X{0}", cell->multiple);
            offered = d->adMultipleTex->text;
        });
    ASSERT_GT(p.width, 0);
    EXPECT_FALSE(under.empty()) << "the arrow is over a cell";
    EXPECT_EQ(offered, under);
    // The bar's cells are violet, its arrow red; both low on the plate.
    int violet = 0, red = 0;
    for (int y = 0; y < p.height / 2; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = At(p, x, y);
            if (c.r > 150 && c.b > 90 && c.g < c.r * 0.75 && c.g < c.b) ++violet;
            if (c.r > 170 && c.g < 80 && c.b < 80) ++red;
        }
    EXPECT_GT(violet, 3000);
    EXPECT_GT(red, 25);  // the slim arrow
}

TEST(ResultsWindow, FailureDialogWithBothRevives) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shoot<GameScene::FailureControl>(GameScene::FailureControl::TemplatePath,
                                                                 "failure_dialog.png", [](GameScene::FailureControl*) {});
    ASSERT_GT(p.width, 0);
    Rgb corner = At(p, 10, 10);
    ExpectDimmedNotBlack(corner);
    Rgb middle = At(p, 270, 480);
    EXPECT_GT(middle.r + middle.g + middle.b, corner.r + corner.g + corner.b + 150);
}

// The pause dialog over a level: the player reads its title and its buttons.
TEST(ResultsWindow, PauseDialog) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shoot<GameScene::PauseControl>(GameScene::PauseControl::Path, "pause_dialog.png",
                                                               [](GameScene::PauseControl*) {});
    ASSERT_GT(p.width, 0);
    Rgb corner = At(p, 10, 10);
    ExpectDimmedNotBlack(corner);
    Rgb middle = At(p, 270, 480);
    EXPECT_GT(middle.r + middle.g + middle.b, corner.r + corner.g + corner.b + 150);
}

// The level start dialog with its title and the booster choice.
TEST(ResultsWindow, LevelStartDialog) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shoot<LevelStartDialog>("Prefabs/UI/LevelStartDialog", "level_start_dialog.png",
                                                      [](LevelStartDialog* d) { d->Show(); });
    ASSERT_GT(p.width, 0);
    Rgb corner = At(p, 10, 10);
    Rgb middle = At(p, 100, 620);  // the panel face beside the booster icon
    EXPECT_GT(middle.r + middle.g + middle.b, corner.r + corner.g + corner.b + 150);
}

}  // namespace
