// The road with the desktop's test ads (ads_road.h) drawn in the window:
// the test ad over the failure dialog while the bot revives by ad, and
// over the victory dialog while it takes the multiplier. Pictures go under
// "screenshots".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/kernel.h"
#include "engine/window/window.h"
#include "tests/app/ads_road.h"
#include "tests/game_window/window_pixels.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

TEST(AdsRoadWindow, TheBotRevivesByAdAndTakesTheMultiplierInTheWindow) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    ASSERT_TRUE(window);
    std::vector<std::string> shots;
    // Every eighth frame drawn: the software renderer is slow, and the
    // shots draw their own frame.
    int frames = 0;
    adsroad::Play(
        world,
        [&] {
            window->Pump();
            engine::Frame(1.0 / 64);
            if (++frames % 8 == 0) window->Present();
        },
        [&](const std::string& stage) {
            engine::window::Pixels p = gwtest::Save(*window, "ads_road_" + stage + ".png");
            // The test ad's dark panel covers the dialog under it.
            const Rgb corner = At(p, 20, p.height / 2);
            EXPECT_LT(corner.Sum(), 200) << stage;
            shots.push_back(stage);
        });
    EXPECT_EQ(shots, (std::vector<std::string>{"revive", "multiplier"}));
    engine::ResetEngine();
    window.reset();
}

}  // namespace
