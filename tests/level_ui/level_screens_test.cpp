// The no-ads button of the HUD and of the top-bar control, the top bar's
// pause button by level, and the level start dialog's title and counter.
#include <gtest/gtest.h>

#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/level_ui/level_screens.h"
#include "src/level_ui/star_effects.h"
#include "src/ui/language.h"
#include "tests/level_ui/hud_fixture.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/ui/ui_fixtures.h"

namespace leveluitest {
namespace {

// The no-ads store row 7, its gift 31 in the no-ads stall of grade 0, and
// no-ads offered after two passed levels.
const std::map<std::string, std::string> kNoAdsTables = {
    {"config/tables/GiftStalls", "1,0,5,x|31|32\n2,1,5,33\n"},
    {"config/tables/Gift", "31,7,,,,,,0,0,0,0,0,NoAds,0:100,0,,\n"},
    {"config/tables/Stores", "7,com.shelf.noads,com.shelf.ios.noads,1,2.99\n"},
    {"config/const/GiftConst", "AdStoreIndex,7,\nUnlockNoAdsLv,2,\n"},
};

// A top bar with just the parts the control is given: the level title, the no-ads button and the
// pause button. The references are set after AddComponent, so the test calls Init itself once they
// are in place.
struct TopBar {
    explicit TopBar(shelftest::Screens& screens) {
        engine::GameObject* go = engine::GameObject::Create("TopBar", screens.layers()->gameObject());
        go->UseTransform<engine::RectTransform>();
        engine::GameObject* title = engine::GameObject::Create("Title", go);
        auto* label = title->AddComponent<engine::Text>();
        title->AddComponent<Language::LanguageText>()->key = "Language29";
        noAds = engine::GameObject::Create("NoAds", go);
        pause = engine::GameObject::Create("Pause", go);
        control = go->AddComponent<GameScene::RootUIControl>();
        control->ttLevel = label;
        control->noAdsBtn = noAds;
        control->pauseBtn = pause;
    }
    GameScene::RootUIControl* control = nullptr;
    engine::GameObject* noAds = nullptr;
    engine::GameObject* pause = nullptr;
};

TEST(LevelScreens, TopBarShowsPauseAfterTheFirstWinAndNoAdsUntilBought) {
    shelftest::World world;
    uitest::InstallEnglish(R"({"Language29": {"value": "Level {0}"}})");
    shelftest::Screens screens(world);
    ASSERT_TRUE(DB::Init());
    ASSERT_TRUE(shelftest::LoadConfigTexts(world, kNoAdsTables));
    TopBar bar(screens);
    struct Case {
        int passed;
        bool pause, noAds;
    };
    // The two buttons have different limits: pause needs one passed level, no-ads needs two, as
    // UnlockNoAdsLv in the table says. The title names the next level, so 2 passed gives Level 3.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        DB::User->MaxPassedLevel(c.passed);
        bar.control->Init();
        EXPECT_EQ(bar.pause->activeSelf(), c.pause) << c.passed;
        EXPECT_EQ(bar.noAds->activeSelf(), c.noAds) << c.passed;
        EXPECT_EQ(bar.control->ttLevel->text, "Level " + std::to_string(c.passed + 1));
    }
    DB::User->AdFree(true);
    // The StoreInfo is empty and names no product; the flag set just before is what marks no-ads
    // as bought.
    DispatcherMgr::Emit("BuySuccessCallBack", StoreInfo{});
    EXPECT_FALSE(bar.noAds->activeSelf());
    // Another grade has its own stall; its gift has no row: no offer.
    DB::User->AdFree(false);
    // The stall of grade 1 lists gift 33, while the gift table holds only 31.
    DB::GiftStalls->CurrentGrade(1);
    DispatcherMgr::Emit("IAPInitFinishedCallBack");
    EXPECT_FALSE(bar.noAds->activeSelf());
    // Back in grade 0 the stall leads to gift 31 and store row 7 again, so a hidden button must be
    // able to return.
    DB::GiftStalls->CurrentGrade(0);
    DispatcherMgr::Emit("IAPInitFinishedCallBack");
    EXPECT_TRUE(bar.noAds->activeSelf());
}

TEST(LevelScreens, LevelStartDialogNamesTheLevelAndCountsItsBooster) {
    shelftest::World world;
    uitest::InstallEnglish(R"({"Language29": {"value": "Level {0}"}})");
    shelftest::Screens screens(world);
    ASSERT_TRUE(DB::Init());
    DB::User->MaxPassedLevel(4);
    auto* dialog = screens.Open<LevelStartDialog>("Prefabs/UI/LevelStartDialog", 3);
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
    EXPECT_EQ(dialog->titleTex->text, "Level :5");

    // The same count of 3 shows as 0 with false and as 3 with true, so the flag decides whether
    // the number is used.
    dialog->_InitPropUI(3, false);
    EXPECT_EQ(dialog->propNumTex->text, "0");
    dialog->_InitPropUI(3, true);
    EXPECT_EQ(dialog->propNumTex->text, "3");
    dialog->_RefreshProp(3, 9);
    // Six steps of 1/64 s are about 0.09 s, early enough to catch the number strictly between 3
    // and 9.
    world.Step(6, 1.0 / 64);
    const int mid = std::stoi(dialog->propNumTex->text);
    EXPECT_GT(mid, 3);
    EXPECT_LT(mid, 9);
    // The second count starts while the first is still running. If the first went on, it would
    // keep writing its own numbers towards 9 and the text could not settle on 2.
    dialog->_RefreshProp(0, 2);  // the running count stops where it is
    world.Step(20, 1.0 / 64);
    EXPECT_EQ(dialog->propNumTex->text, "2");

    world.Step(30, 1.0 / 64);
    ASSERT_TRUE(screens.Click(dialog, "BtnStart"));
    auto* start = screens.Part(dialog, "BtnStart")->GetComponent<MButton>();
    // The button locks itself on the first press, so a second press cannot start the level again.
    EXPECT_FALSE(start->interactable());
}

TEST(LevelScreens, HudNoAdsButtonGoesAtOnceAndLaterStarsLandOnTheSecondTarget) {
    HudFixture f;
    // The tables go in before Enter, which loads the road. Level 3 means two passed levels, just
    // enough for the no-ads offer.
    for (const auto& [path, text] : kNoAdsTables) f.road.tables[path] = text;
    ASSERT_TRUE(f.Enter(3));
    ASSERT_TRUE(f.Active("AdsBtn"));
    GamePlayLayer* hud = f.hud();
    StarCollectLayer* layer = hud->_starCollectLayer.get();
    // Star targets are given in the star layer's own space, so the target's world position is
    // converted and its depth dropped.
    const auto local = [layer](engine::RectTransform* target) {
        const glm::vec3 p = layer->transform().InverseTransformPoint(target->position());
        return glm::vec2(p.x, p.y);
    };
    EXPECT_EQ(hud->StarTarget(), local(hud->_starTargetPosition.get()));

    DB::User->AdFree(true);
    DispatcherMgr::Emit("BuySuccessCallBack", StoreInfo{});
    EXPECT_FALSE(f.Active("AdsBtn"));
    // Move the second target away from the first so the two tell apart.
    hud->_starTargetPosition2->SetAnchoredPosition({-300, -400});
    // The expected value is worked out after the move, so a target position stored earlier would
    // fail here.
    EXPECT_EQ(hud->StarTarget(), local(hud->_starTargetPosition2.get()));

    // A flight that starts on its target gets no sideways offset, never NaN.
    EXPECT_EQ(GamePlayLayer::UnitOffset({0, 0}, 60), glm::vec2(0));
    // (0, -2) has length 2 and direction (0, -1), which times 60 gives (0, -60): only the
    // direction of the input counts, not its length.
    EXPECT_EQ(GamePlayLayer::UnitOffset({0, -2}, 60), glm::vec2(0, -60));
}

}  // namespace
}  // namespace leveluitest
