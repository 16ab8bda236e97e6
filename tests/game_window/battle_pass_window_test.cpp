// The battle pass drawn in the window on the packed content, for a person
// to look at: its dialog scrolled to the middle of the ladder, the buy box,
// and the entrance on the home. Pictures go to the build folder's
// "screenshots".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/window/window.h"
#include "src/app/services.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/data_cfg.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/home/scene_main.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/liveops/battle_pass/battle_pass_manager.h"
#include "src/liveops/battle_pass/battle_pass_ui.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

class DeviceServerTime final : public Orvel::Time::IServerTimeRequest {
public:
    void Send(engine::Delegate<void(const Orvel::Time::ServerTimeReply&)> done) override {
        done({true, Orvel::Time::TimeUtils::ToStringFull(Orvel::Time::TimeUtils::UtcNow())});
    }
};

// A player past the pass's unlock level with a running issue of the shipped
// ladder: level 4 reached, 2 keys toward level 5, the pass bought, the free
// rewards up to level 2 and the paid ones up to level 1 taken. Then `show`
// on the open screens; the screenshot in file.
engine::window::Pixels Shoot(const char* file, const std::function<void(shelftest::Screens&)>& show,
                             bool home = false) {
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        EXPECT_TRUE(DB::Init());
        DB::User->MaxPassedLevel(12);
        EXPECT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        if (home) App::InstallServices();
        engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<DeviceServerTime>());
        Orvel::Time::TimeManager::Instance()->GetServerTime();
        BattlePassManager& pass = BattlePassManager::Instance();
        EXPECT_TRUE(pass.TrySetNewIssue());
        DB::BattlePass->IsBeenGuided(true);
        if (!home) {
            DB::BattlePass->UnlockLevel(4);
            DB::BattlePass->KeyCount(2);
            pass.BoughtBattlePass();
            for (int level = 0; level <= 2; ++level) pass.CollectNormalReward(level);
            for (int level = 0; level <= 1; ++level) pass.CollectCostReward(level);
        }
        BattlePassController::Instance().RefreshData();
        show(screens);
        gwtest::Frames(*window, 90);
        pixels = gwtest::Save(*window, file);
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(BattlePassWindow, TheDialogScrolledToTheMiddleOfTheLadder) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    BattlePassScrollView* shown = nullptr;
    engine::window::Pixels p = Shoot("battle_pass_dialog.png", [&](shelftest::Screens& screens) {
        auto* dialog = screens.Open<BattlePassDialog>(BattlePassController::BattlePassDialogPath, 3);
        ASSERT_TRUE(dialog);
        for (int i = 0; i < 40; ++i) engine::Frame(1.0 / 64);
        dialog->_battlePassScrollView->JumpTo(4);
        shown = dialog->_battlePassScrollView.get();
    });
    ASSERT_GT(p.width, 0);
    // The head's purple band near the top, cream rows in the list.
    Rgb head = At(p, 270, 960 - 170);
    EXPECT_GT(head.b, head.g + 40);
    Rgb row = At(p, 60, 480);
    EXPECT_GT(row.Sum(), 450);
}

TEST(BattlePassWindow, TheBuyBox) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shoot("battle_pass_buy_box.png", [](shelftest::Screens&) {
        BattlePassController::OpenBuyBattlePassDialog();
    });
    ASSERT_GT(p.width, 0);
    Rgb face = At(p, 100, 480);
    EXPECT_GT(face.Sum(), 500) << "the box's cream face";
    EXPECT_LT(At(p, 8, 8).Sum(), face.Sum() - 200) << "the dimmed screen around it";
}

TEST(BattlePassWindow, TheEntranceOnTheHome) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    bool shown = false;
    engine::window::Pixels p = Shoot(
        "battle_pass_entrance.png",
        [&](shelftest::Screens& screens) {
            screens.layers()->CreateLayer(0);
            EXPECT_NE(screens.Open<SceneMain>(SceneMain::Path, 0), nullptr);
            for (int i = 0; i < 60; ++i) engine::Frame(1.0 / 64);
            BattlePassActivityEntrance* entrance = BattlePassActivityEntrance::Current();
            ASSERT_TRUE(entrance);
            shown = entrance->gameObject()->activeInHierarchy() && entrance->_redDont->activeSelf();
        },
        true);
    ASSERT_GT(p.width, 0);
    EXPECT_TRUE(shown) << "the icon with its red dot for level 0's free reward";
}

}  // namespace
