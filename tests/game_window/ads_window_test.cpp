// What a player sees of the ads: the desktop's test ad over a screen and the
// rewards dialog with three cells. Pictures go under "screenshots".
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/settings/settings.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/window/window.h"
#include "src/data/db.h"
#include "src/economy/desktop_test_ads.h"
#include "src/economy/global.h"
#include "src/economy/rewards_dialog.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {
const bool kDriversPinned = [] {
    for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"})
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

class AdsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
        window = gwtest::OpenWindow();
        ASSERT_TRUE(window);
        screens = std::make_unique<shelftest::Screens>(world, 540, 960);
        gwtest::LoadPictures();
        ASSERT_TRUE(DB::Init());
        screens->layers()->CreateLayer(6);
        gwtest::Backdrop(screens->layers()->gameObject(), {0.2f, 0.7f, 1.0f, 1.0f});
    }
    void TearDown() override {
        engine::settings::SetDocument(nlohmann::json::object());
        screens.reset();
        engine::ResetEngine();
        window.reset();
    }
    void Frames(int n) {
        gwtest::Frames(*window, n);
    }
    engine::window::Pixels Shot(const std::string& name) { return gwtest::Save(*window, name); }

    shelftest::World world;
    std::unique_ptr<shelftest::Screens> screens;
    std::unique_ptr<engine::window::SdlWindow> window;
};

TEST_F(AdsWindow, TheTestAdCoversTheScreenWithItsCountdown) {
    engine::Service<engine::PlatformBridge>::Install(std::make_shared<DesktopAdsBridge>());
    engine::settings::SetDocument(nlohmann::json::parse(R"({"ads":{"testAds":true}})"));
    std::string result;
    Global::ShowRewardedVideo([&result](const std::string& r) { result = r; }, REWARD_PLACE::AdRevive);
    Frames(40);
    engine::window::Pixels p = Shot("test_ad.png");
    const Rgb corner = At(p, 20, 480);
    EXPECT_LT(corner.b, 80) << "the blue screen behind is covered";
    Frames(64 * 3);
    EXPECT_EQ(result, "succ");
}

TEST_F(AdsWindow, TheRewardsDialogWithThreeCells) {
    RewardsDialog* d = Global::CreateRewardDialog("0:50|3:2|21:1", "Test", nullptr, RewardType::None, "",
                                                  REWARD_PLACE::AdLevelBoxDouble);
    ASSERT_NE(d, nullptr);
    Frames(40);
    engine::window::Pixels p = Shot("rewards_dialog.png");
    const Rgb corner = At(p, 10, 10);
    EXPECT_LT(corner.b, 120) << "the mask dims the screen behind";
}

}  // namespace
