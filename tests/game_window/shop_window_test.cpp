// The shop drawn in the window on the packed content: opened from the
// home's top bar, a gold purchase confirmed on the sandbox panel, and the
// pig bank dialog. The pictures go under the build folder's "screenshots".
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/window/window.h"
#include "src/app/services.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/data_cfg.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/pig_bank.h"
#include "src/economy/sandbox_store.h"
#include "src/economy/store_dialog.h"
#include "src/economy/stores_mgr.h"
#include "src/home/scene_main.h"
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

// Drives the shop through real clicks on a home scene built from the shipped bundles, then checks
// both the bag and the drawn pixels. SetUp goes from window and screens to bundles, configuration,
// database and shop services, and opens the home last, since the home is built on top of them. The
// tests click a part, let frames run so that dialogs can appear, and then look objects up by name.
// Colours are compared by brightness at fixed points of the 540 by 960 frame, counted from the
// lower left.
class ShopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp and the test body is not run, but TearDown still is; its
        // resets then act on null pointers, which does nothing.
        if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
        window = gwtest::OpenWindow();
        ASSERT_TRUE(window);
        screens = std::make_unique<shelftest::Screens>(world, 540, 960);
        gwtest::LoadPictures();
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        ASSERT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        ASSERT_TRUE(DB::Init());
        DB::User->MaxPassedLevel(20);
        App::InstallShop();
        StoresMgr::Instance().Init(nullptr);
        screens->layers()->CreateLayer(0);
        home = screens->Open<SceneMain>("Prefabs/Scenes/MainScene", 0);
        ASSERT_TRUE(home);
        gwtest::Frames(*window, 176);  // the sandbox store has started
    }
    void TearDown() override {
        // The screens go first and the window last, so the engine is reset while the window still
        // exists. Left to the members' destructors, this would happen only after TearDown.
        screens.reset();
        engine::ResetEngine();
        window.reset();
    }
    // One frame is drawn after the click even when it failed; the click's own result is returned
    // so that a test can assert on it.
    bool Click(engine::GameObject* part) {
        const bool ok = world.Click(part);
        gwtest::Frames(*window, 1);
        return ok;
    }

    shelftest::World world;
    std::unique_ptr<engine::window::SdlWindow> window;
    std::unique_ptr<shelftest::Screens> screens;
    SceneMain* home = nullptr;
};

TEST_F(ShopWindow, TheShopOpensFromTheHomeAndASandboxPurchaseAddsTheGold) {
    ASSERT_TRUE(Click(engine::FindObject("BtnStore")));
    gwtest::Frames(*window, 64);
    engine::GameObject* shop = engine::FindObject("StorePopDialog");
    ASSERT_TRUE(shop);
    engine::window::Pixels p = gwtest::Save(*window, "shop.png");
    // (270, 480) is the middle of the frame and (3, 3) its lower left corner, so the check
    // compares two points of one picture and needs no fixed brightness.
    Rgb panel = At(p, 270, 480);
    Rgb corner = At(p, 3, 3);
    EXPECT_GT(panel.Sum(), corner.Sum()) << "the light panel over the dimmed home";

    // Used at the end to tell whether the shop survived the purchase; the raw pointer would stay
    // non-null even after the object was destroyed.
    const engine::Ref<engine::GameObject> shopRef(shop);
    // Read before buying, so the later check is on the gain of 500 and holds for whatever balance
    // the player starts with.
    const int gold = DB::Bag->GetProp(PropID::Money);
    // BuyBtn is looked for beneath Gold1, not in the whole shop, so the click lands on this
    // product's button. When Gold1 is not found, null is passed on and no search is made below it.
    ASSERT_TRUE(Click(shelftest::World::FindPart(shop, "Gold1") ? shelftest::World::FindPart(
                                                                       shelftest::World::FindPart(shop, "Gold1"), "BuyBtn")
                                                                 : nullptr));
    gwtest::Frames(*window, 16);
    engine::GameObject* panelObj = engine::FindObject(SandboxPurchasePanel::kObjectName);
    ASSERT_TRUE(panelObj);
    gwtest::Save(*window, "shop_sandbox.png");
    ASSERT_TRUE(Click(shelftest::World::FindPart(panelObj, "BtnBuy")));
    gwtest::Frames(*window, 16);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 500);
    EXPECT_TRUE(shopRef) << "the shop stays open under the rewards dialog";
}

TEST_F(ShopWindow, ThePigBankDialog) {
    // The amount is stored before the dialog is created, because the dialog's text and button
    // state are checked against it.
    DB::Other->PigBankGold(900);
    // Taken before the dialog opens, to compare with the same point afterwards: if the bar sums to
    // 400 here, it must sum to less than 200 under the dialog.
    const Rgb homeBar = At(window->Capture(), 30, 920);  // the energy icon
    auto* dialog = SceneMgr::AddTopNode<PigBankDialog>(PigBankDialog::TemplatePath);
    ASSERT_TRUE(dialog);
    gwtest::Frames(*window, 64);
    engine::window::Pixels p = gwtest::Save(*window, "shop_pig_bank.png");
    EXPECT_TRUE(dialog->okButton->interactable()) << "900 gold is over the 600 minimum";
    EXPECT_EQ(dialog->nowGoldText->text, "900/1800");
    Rgb panel = At(p, 270, 480);
    EXPECT_GT(panel.Sum(), 300);
    const Rgb dimmedBar = At(p, 30, 920);
    EXPECT_LT(dimmedBar.Sum() * 2, homeBar.Sum()) << "the home under the dialog is dimmed: " << homeBar.Sum() << " -> "
                                                  << dimmedBar.Sum();
}

}  // namespace
