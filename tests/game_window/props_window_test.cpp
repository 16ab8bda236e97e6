// The prop buttons and the buy-prop dialog drawn in the window, over a
// level on the board: what a player sees at the bottom of the HUD and when
// a prop runs out. The pictures go to the build folder's "screenshots".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/window/window.h"
#include "tests/support/fake_ads.h"
#include "tests/game_window/window_pixels.h"
#include "src/config/cf_const.h"
#include "src/data/db.h"
#include "src/economy/shop_services.h"
#include "src/level_ui/buy_prop_dialog.h"
#include "src/level_ui/props_item.h"
#include "tests/level_ui/props_fixture.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

class PropsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
        auto tables = lutest::PropConsts();
        tables["config/const/AdsConst"] = "HintAdNum,2,\nBackAdNum,2,\n";
        f = std::make_unique<lutest::PropsFixture>(tables, true, 540, 960);
        gwtest::LoadPictures();
        cf_const::hintNeedGold = 200;
        cf_const::hintBuyOnceNum = 3;
        window = gwtest::OpenWindow();
        ASSERT_TRUE(window);
        // The level behind the HUD: a warm room colour.
        engine::GameObject* back = engine::GameObject::Create("Room", f->screens.layers()->GetLayer(0).Root.get());
        auto& rt = back->UseTransform<engine::RectTransform>();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        back->AddComponent<engine::Image>()->color = {0.55f, 0.78f, 0.86f, 1.0f};
        f->screens.layers()->SetLayerVisible(0, true);
        hint = UIPropsItem::Build(f->hud, PropID::Hint, "HintProp", {-130, -760});
        backBtn = UIPropsItem::Build(f->hud, PropID::Back, "BackProp", {130, -760});
    }
    void TearDown() override {
        engine::Resources::SetRoot("");
        f.reset();
        engine::ResetEngine();
        window.reset();
    }
    void Frames(int n) {
        gwtest::Frames(*window, n);
    }
    engine::window::Pixels Shot(const std::string& name) { return gwtest::Save(*window, name); }

    std::unique_ptr<lutest::PropsFixture> f;
    std::unique_ptr<engine::window::SdlWindow> window;
    UIPropsItem* hint = nullptr;
    UIPropsItem* backBtn = nullptr;
};

// Hint with three in the bag; back cooling down after a use.
TEST_F(PropsWindow, PropButtonsWithCountAndCoolDown) {
    cf_const::nFreezeTime = 10;
    DB::Bag->SetProp("Hint", 3);
    DB::Bag->SetProp("Back", 2);
    f->Start({{.shelves = {{.size = 5}, {.size = 5}}, .stash = "AAABBBCCCDD"}}, 100, 10);
    f->board.Tap(0, 0);
    f->board.Tap(1, 0);
    Frames(2);
    ASSERT_TRUE(f->board.world.Click(backBtn->gameObject()));
    Frames(64 * 3);  // 3 of the 10 s
    EXPECT_NEAR(backBtn->_ratioMask->fillAmount(), 0.7f, 0.02f);
    engine::window::Pixels p = Shot("prop_buttons.png");
    // The hint button's face is bright; the cooling back button is darker.
    const Rgb hintFace = At(p, 270 - 65, 100);
    const Rgb backFace = At(p, 270 + 65, 100);
    EXPECT_GT(hintFace.r + hintFace.g + hintFace.b, backFace.r + backFace.g + backFace.b);
}

TEST_F(PropsWindow, BuyPropDialogOverTheLevel) {
    shelftest::FakeAds ads;
    DB::User->SurHintAdNum(2);
    DB::Bag->SetProp("Hint", 0);
    DB::Bag->SetProp("Money", 450);
    f->Start({{.shelves = {{.size = 5}, {.size = 5}}, .stash = "AAABBBCCCDD"}}, 100, 10);
    Frames(2);
    ASSERT_TRUE(f->board.world.Click(hint->gameObject()));
    engine::GameObject* go = engine::FindObject("BuyPropDialog");
    ASSERT_NE(go, nullptr);
    Frames(30);
    engine::window::Pixels p = Shot("buy_prop_dialog.png");
    // The corner is the dimmed room; the middle the light panel.
    const Rgb corner = At(p, 8, 8);
    const Rgb middle = At(p, 270, 520);
    EXPECT_LT(corner.r + corner.g + corner.b, 300);
    EXPECT_GT(middle.r + middle.g + middle.b, corner.r + corner.g + corner.b + 200);
}

}  // namespace
