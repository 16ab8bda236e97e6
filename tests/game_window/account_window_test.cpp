// The sign-in prompt and the comparison of the two copies of the progress
// drawn in the window, on the packed content. The pictures go under the
// build folder's "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/window/window.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/data_cfg.h"
#include "src/data/db.h"
#include "src/home/scene_main.h"
#include "src/service/data_center_login_mgr.h"
#include "src/social/account_panels.h"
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

engine::window::Pixels Shoot(const char* file, const std::function<void()>& open) {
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
        screens.layers()->CreateLayer(0);
        EXPECT_NE(screens.Open<SceneMain>("Prefabs/Scenes/MainScene", 0), nullptr);
        gwtest::Frames(*window, 8);
        open();
        gwtest::Frames(*window, 82);
        pixels = gwtest::Save(*window, file);
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(AccountWindow, TheSignInPromptOverTheHome) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shoot("login_box.png", [] { EXPECT_NE(LoginBox::Open(), nullptr); });
    ASSERT_GT(p.width, 0);
    EXPECT_LT(At(p, 10, 10).Sum(), 250) << "the mask dims the home";
    // The Google button's red in the lower half of the panel.
    Rgb google = At(p, 270, 450);
    EXPECT_GT(google.r, google.g + 60);
}

TEST(AccountWindow, TheComparisonOfTheTwoCopies) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    DataCenter::User onlineUser;
    DataCenter::Bag onlineBag;
    DataCenter::Account onlineAccount;
    engine::window::Pixels p = Shoot("login_comparison.png", [&] {
        DB::User->MaxPassedLevel(3);
        DB::User->SumStar(7);
        DB::Account->Name("This phone");
        DB::Account->LoginPlatform("google");
        onlineUser.MaxPassedLevel(12);
        onlineUser.SumStar(31);
        onlineAccount.Name("Ann");
        onlineBag.SetProp("Money", 1250);
        auto* dialog = InitUserInfoComparisonSet::Open(&onlineAccount, &onlineUser, &onlineBag, {}, {});
        ASSERT_NE(dialog, nullptr);
        dialog->ClickBtnSel(0);
    });
    ASSERT_GT(p.width, 0);
    EXPECT_LT(At(p, 10, 10).Sum(), 250) << "the mask dims the home";
}

}  // namespace
