// Small boxes drawn in the window, for a person to look at: the gold block's
// reward tip beside its target and the team's kick confirmation. Pictures go
// to the build folder's "screenshots".
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/kernel.h"
#include "engine/window/window.h"
#include "src/data/db.h"
#include "src/liveops/gold_block/gold_block_screens.h"
#include "src/social/team/my_team.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"
#include "tests/ui/ui_fixtures.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;

// Draws what open builds over a blue backdrop and keeps it as file.
engine::window::Pixels Shot(const char* file, const std::function<void(shelftest::Screens&)>& open) {
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        uitest::InstallEnglish(R"({"Language503": {"value": "The box holds"},
                                   "Language202": {"value": "Remove member"},
                                   "Language157": {"value": "Remove {0} from the team?"}})");
        EXPECT_TRUE(DB::Init());
        gwtest::Backdrop(screens.layers()->gameObject(), {0.25f, 0.45f, 0.75f, 1});
        open(screens);
        gwtest::Frames(*window, 40);
        pixels = gwtest::Save(*window, file);
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(TipsWindow, TheGoldBlockRewardTipBesideItsTarget) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shot("gold_block_box_tip.png", [](shelftest::Screens& screens) {
        engine::GameObject* target = engine::GameObject::Create("Target", screens.layers()->gameObject());
        target->UseTransform<engine::RectTransform>().SetLocalPosition({-240, 100, 0});
        auto* tip = screens.Open<GoldBlockBoxTip>(GoldBlockBoxTip::TemplatePath, 5);
        ASSERT_TRUE(tip);
        IntMap rewards;
        rewards.insert({0, 300});
        rewards.insert({10, 2});
        rewards.insert({21, 1});
        tip->ShowReward(&target->transform(), &rewards);
    });
    if (p.rgba.empty()) return;
    // The tip's dark panel sits right of the target (x 270 + 80 on a 540 wide screen).
    EXPECT_LT(At(p, 350, 480).Sum(), At(p, 60, 100).Sum()) << "the tip's panel, darker than the backdrop";
}

TEST(TipsWindow, TheKickConfirmation) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shot("team_kick_tips.png", [](shelftest::Screens& screens) {
        auto* dialog = screens.Open<DedazAvodu::KickTipsDialog>(DedazAvodu::KickTipsDialog::TemplatePath, 3);
        ASSERT_TRUE(dialog);
        dialog->InitData("Maple", [] {});
    });
    if (p.rgba.empty()) return;
    EXPECT_GT(At(p, 270, 480).Sum(), At(p, 10, 10).Sum()) << "a light panel in the middle of the veiled screen";
}

}  // namespace
