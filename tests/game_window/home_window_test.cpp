// The home screen drawn in the window on the packed content: a new
// player's home, a home after level 10 with its offers, and the ranking
// tab opened after the tabs of modules not built yet were tapped. The
// pictures go under the build folder's "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/window/window.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/data_cfg.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/store_ref.h"
#include "src/home/scene_main.h"
#include "src/home/scene_main_bottom.h"
#include "src/home/scene_main_content.h"
#include "src/social/ranking/ranking_pages.h"
#include "src/social/team/get_energy_layer.h"
#include "src/social/team/team_layer.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

struct OpenPigBank : IPigBankManager {
    bool IsUnlock() const override { return true; }
};

// Home for a player who passed `passed` levels, after `before` has run on
// the open home; the screenshot in file.
engine::window::Pixels ShootHome(const char* file, int passed, const std::function<void()>& before = {}) {
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        EXPECT_TRUE(DB::Init());
        DB::User->MaxPassedLevel(passed);
        DB::User->SumStar(passed * 3);
        EXPECT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        if (passed >= 10) engine::Service<IPigBankManager>::Install(std::make_shared<OpenPigBank>());
        screens.layers()->CreateLayer(0);
        EXPECT_NE(screens.Open<SceneMain>(SceneMain::Path, 0), nullptr);
        gwtest::Frames(*window, 60);
        if (before) before();
        gwtest::Frames(*window, 40);
        pixels = gwtest::Save(*window, file);
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

SceneMainContent* Page() {
    SceneMainBottom* bar = SceneMainBottom::instance().get();
    engine::GameObject* page = bar ? bar->tfLayer.get() : nullptr;
    return page ? page->GetComponent<SceneMainContent>() : nullptr;
}

TEST(HomeWindow, ANewPlayersHome) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    bool checked = false;
    engine::window::Pixels p = ShootHome("home_new.png", 0, [&] {
        SceneMainContent* page = Page();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->ttLevel->text, "LEVEL 1");
        EXPECT_FALSE(page->adsBtnObj->gameObject()->activeSelf()) << "no offers on level 1";
        checked = true;
    });
    ASSERT_GT(p.width, 0);
    EXPECT_TRUE(checked);
    // The green play button low in the middle; the dark bars at both ends.
    Rgb play = At(p, 170, 960 / 2 - 280);  // left of its caption
    EXPECT_GT(play.g, play.r + 40);
    EXPECT_GT(play.g, play.b + 30);
    EXPECT_LT(At(p, 30, 950).Sum(), 300) << "the top bar";
    EXPECT_LT(At(p, 270, 8).Sum(), 300) << "the tab bar";
}

TEST(HomeWindow, AfterLevelTenWithOffers) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    bool checked = false;
    // Past the no-ads offer's unlock level too.
    engine::window::Pixels p = ShootHome("home_level13.png", 12, [&] {
        SceneMainContent* page = Page();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->ttLevel->text, "LEVEL 13");
        EXPECT_TRUE(page->btnPig->gameObject()->activeSelf());
        EXPECT_TRUE(page->adsBtnObj->gameObject()->activeSelf());
        checked = true;
    });
    ASSERT_GT(p.width, 0);
    EXPECT_TRUE(checked);
}

TEST(HomeWindow, TabsOfModulesNotBuiltStayOnHomeAndRanksSlidesToTheBoards) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    bool stayed = false, ranks = false;
    engine::window::Pixels p = ShootHome("home_tab_ranks.png", 10, [&] {
        SceneMainBottom* bar = SceneMainBottom::instance().get();
        ASSERT_TRUE(bar);
        MButton* rank = nullptr;
        for (auto& tab : bar->tabs) {
            if (tab->sMsg == RankingRootControl::TemplatePath) {
                rank = tab.get();
                continue;
            }
            // built
            if (tab->sMsg == DedazAvodu::TeamLayer::TemplatePath || tab->sMsg == DedazAvodu::GetEnergyLayer::TemplatePath)
                continue;
            tab->ClickSelf();
        }
        stayed = bar->curBtn.get() == bar->homeBtn.get();
        ASSERT_TRUE(rank);
        rank->ClickSelf();
        ranks = bar->curBtn.get() == rank;
    });
    ASSERT_GT(p.width, 0);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(ranks);
}

}  // namespace
