/*
 * Drives the home screen in frames of 1/64 s and checks what a player would see: tab slides, the
 * first page, the play button, the store dialog and the settings dot. The tests build the scene
 * with OpenHome, step the world by counted frames, then compare the recorded tab events, page
 * positions and which pages still live. A held Ref turns false once its object is destroyed, which
 * is how a page's end is seen. Store and team pages are plain templates registered here, so those
 * tabs have something to open.
 */
#include <gtest/gtest.h>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/template.h"
#include "engine/ui/rect_transform.h"
#include "src/data/db.h"
#include "src/gameplay/autoplay_bot.h"
#include "engine/ui/event_system.h"
#include <algorithm>
#include "src/home/scene_main_top.h"
#include "src/ui/hud_parts.h"
#include "src/ui/layer_manager.h"
#include "tests/home/home_support.h"

namespace {

using hometest::kDt;

// Pages of tabs whose modules are not in the game yet, so that they open here.
void BuildPlainPage(engine::GameObject& root) { HudParts::Stretch(root); }
const engine::TemplateRegistration shopPage("Prefabs/UI/Store/StoreLayer", BuildPlainPage);
const engine::TemplateRegistration teamPage("Prefabs/UI/Team/TeamLayer", BuildPlainPage);

// It is both a layer content and an IStoreDialog, so one object can sit on a layer and be handed
// back as the dialog. The builder starts the flag as true, so a false read later proves that
// OpenStoreDialog wrote it.
class StorePop : public Orvel::UI::Layer::LayerContent, public IStoreDialog {};
const engine::TemplateRegistration storePop(SceneMainTop::StorePopDialogPath, [](engine::GameObject& root) {
    HudParts::Stretch(root);
    root.AddComponent<StorePop>()->isMainIconClick = true;
});

// The cast is unchecked: the page must be non-null and carry a RectTransform.
float X(engine::GameObject* page) {
    return static_cast<engine::RectTransform&>(page->transform()).anchoredPosition().x;
}

class TabBar : public hometest::Home {};

TEST_F(TabBar, TheHomePageComesAlone0Point2SecondsAfterTheBarsFirstFrameWithBothEventsInOneFrame) {
    ASSERT_TRUE(OpenHome());
    ASSERT_TRUE(Bar());
    Step();  // the bar's first frame
    int frames = 0;
    // The cap of 64 frames is one second, so a page that never comes fails the assertion below
    // instead of hanging. Events are checked before each step, so none may precede the frame that
    // brings the page.
    while (!Page() && frames < 64) {
        EXPECT_TRUE(events.empty());
        Step();
        ++frames;
    }
    ASSERT_TRUE(Page());
    // Counted from the start of the bar's first frame.
    const double since = (frames + 1) * kDt;
    // With frames of 0.015625 s, 12 steps give 13/64 = 0.203 s, just past 0.2. One frame more
    // would be 0.219 s and break the upper bound of 0.2156.
    EXPECT_GE(since, 0.2 - 1e-9);
    EXPECT_LE(since, 0.2 + kDt + 1e-9);
    EXPECT_EQ(events, (std::vector<std::string>{"Change", "End:3"}));
    EXPECT_EQ(X(Page()->gameObject()), 0.0f) << "the first page does not slide";
    EXPECT_FALSE(Bar()->homeBtn->interactable());
    // Tapping the current tab does nothing.
    EXPECT_FALSE(Bar()->homeBtn->ClickSelf());
    // This goes straight to the bar's handler, past the button's own interactable check, so the
    // handler too must ignore the current tab.
    Bar()->ClickBtn(Bar()->homeBtn.get());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TabBar, ATabTapSlidesThePagesAndEndsAfter0Point3Seconds) {
    ASSERT_TRUE(OpenHome());
    ASSERT_TRUE(UntilPage());
    engine::Ref<engine::GameObject> home(Page()->gameObject());
    events.clear();
    ASSERT_TRUE(Bar()->btnShop->ClickSelf());
    EXPECT_EQ(events, (std::vector<std::string>{"Change"}));
    // tfLayer already holds the incoming page while the slide runs, so the old page is reachable
    // only through the Ref taken earlier.
    engine::Ref<engine::GameObject> shop(Bar()->tfLayer.get());
    ASSERT_NE(shop.get(), home.get());
    // The shop lies left of home: the pages move to the right.
    EXPECT_EQ(X(shop.get()), -1080.0f);
    EXPECT_TRUE(Bar()->homeBtn->interactable());
    EXPECT_FALSE(Bar()->btnShop->interactable());
    Step(19);  // 0.297 s
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(home);
    // 21 frames make 0.328 s, past the 0.3 s of the slide; the 19 before them stopped just short
    // of it.
    Step(2);
    EXPECT_EQ(events, (std::vector<std::string>{"Change", "End:1"}));
    EXPECT_EQ(X(shop.get()), 0.0f);
    EXPECT_FALSE(home) << "the page left behind is destroyed";
    // The arrow followed the tab.
    Step(40);
    auto& arrow = *Bar()->imgArrow;
    EXPECT_FLOAT_EQ(arrow.anchoredPosition().x,
                    static_cast<engine::RectTransform&>(Bar()->btnShop->transform()).anchoredPosition().x);
}

TEST_F(TabBar, ATapDuringASlideLandsTheRunningSlideFirst) {
    ASSERT_TRUE(OpenHome());
    ASSERT_TRUE(UntilPage());
    engine::Ref<engine::GameObject> home(Page()->gameObject());
    events.clear();
    ASSERT_TRUE(Bar()->btnShop->ClickSelf());
    engine::Ref<engine::GameObject> shop(Bar()->tfLayer.get());
    Step(6);  // 0.09 s into the slide
    // The second Change is raised by this tap before the shop's End, so End:1 comes last in the
    // list although the shop's slide began first.
    ASSERT_TRUE(Bar()->_laborUnionButton->ClickSelf());
    // The shop page landed and said so before the team page set off.
    EXPECT_EQ(events, (std::vector<std::string>{"Change", "Change", "End:1"}));
    engine::Ref<engine::GameObject> team(Bar()->tfLayer.get());
    EXPECT_EQ(X(team.get()), 1080.0f) << "team lies right of the shop: the pages move left";
    EXPECT_TRUE(home) << "the page sliding out goes on";
    // Home has now had 6 + 14 = 20 frames, 0.313 s, and is gone. The team slide has run only 14,
    // 0.219 s, so the shop must still be there; 7 more bring it to 0.328 s.
    Step(14);  // home's own 0.3 s are over
    EXPECT_FALSE(home);
    EXPECT_TRUE(shop);
    Step(7);
    EXPECT_EQ(events, (std::vector<std::string>{"Change", "Change", "End:1", "End:4"}));
    EXPECT_FALSE(shop);
    EXPECT_EQ(X(team.get()), 0.0f);
}

TEST_F(TabBar, EveryTabIsBuiltAndATabWithoutItsPageDoesNothing) {
    ASSERT_TRUE(OpenHome());
    ASSERT_TRUE(UntilPage());
    events.clear();
    for (const engine::Ref<MButton>& tab : Bar()->tabs)
        EXPECT_FALSE(screens->Active(tab.get(), "Lock")) << tab->sMsg;
    // A page that is not there: the tap changes nothing.
    MButton* lives = Bar()->btnGetEnergy.get();
    // sMsg is the template path that the tab opens, so changing it points the tab at a page nobody
    // registered.
    lives->sMsg = "Prefabs/UI/Team/NoSuchPage";
    // The click itself is accepted, as the tab is interactable; only the page change fails to
    // happen. The 30 frames after it last 0.47 s, longer than a slide, so a late event would be
    // caught.
    EXPECT_TRUE(lives->ClickSelf());
    Step(30);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Page());
}

TEST_F(TabBar, ActiveHomeBtnBringsTheHomeTabBack) {
    ASSERT_TRUE(OpenHome());
    ASSERT_TRUE(UntilPage());
    ASSERT_TRUE(Bar()->btnShop->ClickSelf());
    Step(30);
    // Page() looks for a SceneMainContent on the current page, so it is null while the shop is
    // shown.
    ASSERT_FALSE(Page());
    DispatcherMgr::Emit("ActiveHomeBtn");
    Step(30);
    EXPECT_TRUE(Page());
    EXPECT_EQ(events.back(), "End:3");
}

class HomePage : public hometest::Home {};

// Counts the requests to start a level and builds none, so the home scene stays in place after the
// press.
struct CountingStart : Orvel::Tessarine::GamePlay::ILevelStart {
    int calls = 0;
    void RestoreOrNewLevel() override { ++calls; }
};

TEST_F(HomePage, ShowsTheNextLevelAndTheBotPressesPlayAsAFingerWould) {
    auto start = std::make_shared<CountingStart>();
    // Both services go in before the scene opens and the bot is created, so that neither can meet
    // an empty slot.
    engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Install(start);
    engine::Service<Orvel::Tessarine::GamePlay::IHomePlayButton>::Install(std::make_shared<HomePlayButton>());
    DB::User->MaxPassedLevel(6);
    ASSERT_TRUE(OpenHome());
    SceneMainContent* page = UntilPage();
    ASSERT_TRUE(page);
    Step();
    EXPECT_EQ(page->ttLevel->text, "LEVEL 7");
    EXPECT_TRUE(page->_startButton->gameObject()->activeInHierarchy());
    EXPECT_FALSE(page->_continueButton->gameObject()->activeInHierarchy());
    EXPECT_FALSE(page->_battlePassButton->gameObject()->activeInHierarchy()) << "no pass module yet";
    engine::Ref<engine::GameObject> play(page->_startButton->gameObject());
    Orvel::Tessarine::GamePlay::AutoplayBot::Instance();
    // Allows the bot 160 frames, 2.5 s, and stops at the first start.
    for (int i = 0; i < 160 && start->calls == 0; ++i) Step();
    EXPECT_EQ(start->calls, 1);
    // The call count alone would also pass if the bot called the start directly; the press path
    // shows that the press went through the event system.
    const auto& hit = engine::Service<engine::EventSystem>::Get().lastPressPath();
    EXPECT_NE(std::find(hit.begin(), hit.end(), play), hit.end()) << "the press landed on the play button";
}

class TopBar : public hometest::Home {};

TEST_F(TopBar, OpenStoreDialogReusesOneDialogWhileItLives) {
    IStoreDialog* first = SceneMainTop::OpenStoreDialog("NoGold", "Home", true);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isMainIconClick);
    first->isMainIconClick = true;
    // The number of reports per opening is measured, not assumed, and must not be zero, or the
    // doubled count below would hold trivially.
    const size_t perOpen = world.analytics().OfEvent("Pop_Store_Open").size();
    ASSERT_GT(perOpen, 0u);
    IStoreDialog* second = SceneMainTop::OpenStoreDialog("NoGold", "Level", false);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(second->isMainIconClick);
    auto* popups = screens->layers()->GetLayerController(3);
    EXPECT_EQ(popups->ContentCount(), 1);
    const auto opens = world.analytics().OfEvent("Pop_Store_Open");
    ASSERT_EQ(opens.size(), 2 * perOpen) << "each call reports its opening";
    EXPECT_EQ(opens[0]->Properties()["OpenType"], "NoGold");
    // Closed, the next call builds a new one.
    popups->CloseAll();
    Step();
    EXPECT_TRUE(SceneMainTop::OpenStoreDialog("NoGold", "Home", true));
    EXPECT_EQ(popups->ContentCount(), 1);
}

TEST_F(TopBar, TheSettingsDotShowsForAGuestAndFollowsTheSignIn) {
    ASSERT_TRUE(OpenHome());
    Step();
    auto* top = SceneMain::ins()->gameObject()->GetComponentInChildren<SceneMainTop>();
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->_redDot->activeSelf());
    // Sign-in changes the account record; the dot is read after Update_UserData, while the star
    // count below is read after a different event, Update_Account.
    DB::Account->LoginPlatform("facebook");
    DispatcherMgr::Emit("Update_UserData");
    EXPECT_FALSE(top->_redDot->activeSelf());
    EXPECT_EQ(top->_nPlatformID, 0);
    DB::User->SumStar(42);
    DispatcherMgr::Emit("Update_Account");
    EXPECT_EQ(top->_allStarCount->text, "42");
}

}  // namespace
