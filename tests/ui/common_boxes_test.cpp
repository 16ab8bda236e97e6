/*
 * Drives the message boxes, tips, waiting dialogs, loading mask and scaling widgets in a simulated
 * World and checks what is shown and which callbacks run. Tests open content, advance time with
 * Step, one frame being 1/64 s, then read texts, tap parts or count what a layer holds. The waits
 * are frame counts placed just before or after a deadline, so changing a motion length or a delay
 * means recounting them. Where an object is expected to vanish, a test holds it by engine::Ref,
 * which turns false once the object is gone, while a raw pointer would dangle.
 */
#include "src/ui/common_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/rect_transform.h"
#include "src/economy/global.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"
#include "tests/ui/ui_fixtures.h"

using Orvel::UI::Layer::LayerContent;
using shelftest::Screens;
using shelftest::World;

namespace {

// A layer-filling screen with one 300 by 120 button in it, for tests that need something tappable
// underneath a box. As a namespace-scope object it registers itself before the tests run, so they
// can open it by its path.
const engine::TemplateRegistration buttonScreen("Prefabs/Scenes/TestButtonScreen", [](engine::GameObject& root) {
    auto& rt = root.UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    root.AddComponent<LayerContent>();
    engine::GameObject* go = engine::GameObject::Create("Go", &root);
    go->UseTransform<engine::RectTransform>().SetSizeDelta({300, 120});
    go->AddComponent<engine::Image>();
    go->AddComponent<MButton>();
});

// A new fixture is built for each test, so answers and layers start empty. The World must stay
// declared before Screens, which is constructed from it.
struct Boxes : ::testing::Test {
    World w;
    Screens screens{w};
    std::shared_ptr<uitest::MemoryLanguageSource> languages = uitest::InstallEnglish(uitest::kBoxKeys);
    // One entry for each answer given, in order, so a comparison shows both the value and how
    // often the callback ran.
    std::vector<bool> answers;
    // Boxes opened with this callback append to the same list, which lets one test check the
    // answers of two boxes together.
    std::function<void(bool)> Record() {
        return [this](bool yes) { answers.push_back(yes); };
    }
    // A layer that has no controller counts as empty, so a test may ask about a layer before
    // anything was opened on it.
    int Count(int layer) {
        auto* c = screens.layers()->GetLayerController(layer);
        return c ? c->ContentCount() : 0;
    }
};

TEST_F(Boxes, TwoButtonBoxShowsTheKeysTextsAndAnswersAfterItHasClosed) {
    // The first and last arguments are language keys for content and title, and true asks for both
    // buttons.
    MsgBoxDialog* box = Global::CreateMsgBoxDialog("Language135", Record(), true, "Language202");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Layer, 3);
    EXPECT_EQ(screens.Text(box, "Content"), "No video is ready.\nTry again later.");
    EXPECT_EQ(screens.Text(box, "Title"), "Kick member");
    EXPECT_EQ(screens.Text(box, "BtnYes"), "Yes");
    EXPECT_EQ(screens.Text(box, "BtnNo"), "No");
    EXPECT_TRUE(screens.Active(box, "BtnNo"));
    w.Step(24);  // the dialog-in motion

    EXPECT_TRUE(screens.Click(box, "BtnNo"));
    EXPECT_TRUE(answers.empty()) << "not before the close motion ends";
    // 22 frames are 0.344 s, which covers the close motion and also the removal from the layer
    // checked below.
    w.Step(22);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(Count(3), 0);
}

TEST_F(Boxes, OneButtonBoxCentresYesAndItsCornerButtonAnswersNo) {
    // With false only BtnYes remains: it reads "OK" instead of "Yes" and moves to x 0, while BtnNo
    // is hidden.
    MsgBoxDialog* box = Global::CreateMsgBoxDialog("Nothing to see", Record(), false, "");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(screens.Text(box, "Content"), "Nothing to see") << "not a key: shown as it is";
    EXPECT_EQ(screens.Text(box, "Title"), "");
    EXPECT_EQ(screens.Text(box, "BtnYes"), "OK");
    EXPECT_FALSE(screens.Active(box, "BtnNo"));
    EXPECT_FLOAT_EQ(screens.Part(box, "BtnYes")->transform().localPosition().x, 0.0f);
    w.Step(24);
    // The corner button counts as a no. Its answer is checked at the end, together with the second
    // box's.
    EXPECT_TRUE(screens.Click(box, "BtnClose"));
    w.Step(22);

    // This box writes to the same list, so {false, true} proves that the corner button answered
    // first and yes second.
    MsgBoxDialog* second = Global::CreateMsgBoxDialog("Language27", Record(), false, "");
    w.Step(24);
    EXPECT_TRUE(screens.Click(second, "BtnYes"));
    w.Step(22);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST_F(Boxes, ABoxTakesEveryTapBelowIt) {
    LayerContent* home = screens.Open("Prefabs/Scenes/TestButtonScreen", 0);
    int taps = 0;
    auto* go = screens.Part(home, "Go")->GetComponent<MButton>();
    go->onClick.Add([&](MButton*) { ++taps; });
    Global::CreateMsgBoxDialog("Language135", nullptr, true, "");
    w.Step(24);
    // The button sits on layer 0 and the box above it, so the tap never reaches the button and its
    // counter stays at 0.
    EXPECT_FALSE(screens.Click(home, "Go"));
    EXPECT_EQ(taps, 0);
}

TEST_F(Boxes, ASecondTipReplacesTheFirstAndStaysTwoAndAHalfSecondsPlusItsFade) {
    Global::ShowMsgTip("Language28");
    // The tip is reached through layer 5, since ShowMsgTip is not asked for a pointer here. The
    // cast gives null for content of another type, which the next line catches.
    engine::Ref<MsgTip> first(dynamic_cast<MsgTip*>(screens.layers()->GetLayerController(5)->CurrentContent()));
    ASSERT_TRUE(first);
    EXPECT_EQ(shelftest::World::TextOf(first->gameObject()), "No");
    // 64 frames are 1 s, well inside the first tip's 2.5 s, so its disappearance below comes from
    // the replacement and not from its own timer.
    w.Step(64);
    Global::ShowMsgTip("second");
    w.Step();
    EXPECT_FALSE(first) << "replaced at once";
    auto* second = dynamic_cast<MsgTip*>(screens.layers()->GetLayerController(5)->CurrentContent());
    ASSERT_NE(second, nullptr);
    engine::Ref<MsgTip> tip(second);
    EXPECT_EQ(shelftest::World::TextOf(second->gameObject()), "second");
    // With the single Step above, the second tip is 159 frames old, 2.484 s, just short of the
    // moment its fade begins.
    w.Step(158);  // 2.48 s
    EXPECT_FLOAT_EQ(tip->_group->alpha, 1.0f);
    // 171 frames: alpha must lie strictly between 0 and 1, so a tip that vanished without fading
    // would fail here.
    w.Step(12);  // 2.67 s: fading
    ASSERT_TRUE(tip);
    EXPECT_GT(tip->_group->alpha, 0.0f);
    EXPECT_LT(tip->_group->alpha, 1.0f);
    // 175 frames: the fade is over and the tip is destroyed, not just transparent, which is why
    // the layer is empty too.
    w.Step(4);  // 2.73 s
    EXPECT_FALSE(tip);
    EXPECT_EQ(Count(5), 0);
}

TEST_F(Boxes, ATextTipClosesOnlyItselfTwoSecondsAfterItCame) {
    auto* first = screens.Open<TipView>("Prefabs/TipView", 5);
    ASSERT_NE(first, nullptr);
    first->SetTextInfo("Language27");
    EXPECT_EQ(shelftest::World::TextOf(first->gameObject()), "OK");
    w.Step(96);  // 1.5 s
    engine::Ref<TipView> second(screens.Open<TipView>("Prefabs/TipView", 5));
    // The second tip is only 0.75 s old here. If the first tip's timer closed whatever the layer
    // shows, the second would be gone by now.
    w.Step(48);  // 2.25 s: the first one's time is up
    ASSERT_TRUE(second);
    EXPECT_EQ(Count(5), 1);
    // The second tip has now lived 48 + 84 = 132 frames, 2.06 s, so its own two seconds are over.
    w.Step(84);  // 3.56 s
    EXPECT_FALSE(second);
}

TEST_F(Boxes, AnEarlierWaitingTipsTimerLeavesALaterTipAlone) {
    auto& tips = TipsWaitController::Instance();
    tips.ShowWaitingTips(5);
    // Copied, because the controller's _waitTip is overwritten by the next ShowWaitingTips and the
    // first tip could not be followed any more.
    engine::Ref<WaitTip> first = tips._waitTip;
    ASSERT_TRUE(first);
    w.Step(192);  // 3 s
    tips.ShowWaitingTips(5);
    engine::Ref<WaitTip> second = tips._waitTip;
    w.Step();
    EXPECT_FALSE(first);
    // 192 + 1 + 160 = 353 frames since the first tip, 5.52 s, so its 5 s timer would have fired by
    // now.
    w.Step(160);  // 5.5 s: the first timer's moment
    EXPECT_TRUE(second) << "shown 2.5 s ago for 5 s";
    EXPECT_EQ(tips._waitTip, second);
    // The second tip is now 353 frames old, past its own 5 s. The controller's reference must go
    // empty along with it.
    w.Step(192);  // 8.5 s
    EXPECT_FALSE(second);
    EXPECT_FALSE(tips._waitTip);
}

TEST_F(Boxes, AWaitingTipWithoutTimeStaysUntilHiddenOrReplaced) {
    auto& tips = TipsWaitController::Instance();
    // A time of 0 means no timer: the tip is still there after 640 frames, which is 10 s.
    tips.ShowWaitingTips(0);
    engine::Ref<WaitTip> tip = tips._waitTip;
    w.Step(640);
    ASSERT_TRUE(tip);
    tips.HideWaitingTips();
    w.Step();
    EXPECT_FALSE(tip);

    tips.ShowWaitingTips(0);
    tip = tips._waitTip;
    // Message tips and waiting tips share layer 5, so showing one pushes out the other.
    Global::ShowMsgTip("Language27");
    w.Step();
    EXPECT_FALSE(tip) << "layer 5 shows one tip";
    // The waiting tip is already gone, and this call must not take the message tip with it: the
    // layer still holds one.
    tips.HideWaitingTips();  // nothing left to hide
    EXPECT_EQ(Count(5), 1);
}

TEST_F(Boxes, TheConfirmBoxRunsItsActionsAndStaysOpen) {
    auto* box = screens.Open<MakeSureBox>("Prefabs/MakeSureBox", 3);
    ASSERT_NE(box, nullptr);
    std::vector<std::string> ran;
    // The actions are given as red, then green. They hold ran by reference, so it has to live as
    // long as the box can be tapped.
    box->InitData("Language135", [&] { ran.push_back("red"); }, [&] { ran.push_back("green"); });
    EXPECT_EQ(screens.Text(box, "Description"), "No video is ready.\nTry again later.");
    EXPECT_EQ(screens.Text(box, "BtnGreen"), "Yes");
    EXPECT_TRUE(screens.Click(box, "BtnGreen"));
    EXPECT_TRUE(screens.Click(box, "BtnRed"));
    // A null action leaves the earlier one in place instead of clearing it, which is why the next
    // tap adds a second "green".
    box->InitData("Language27", nullptr, nullptr);  // missing actions are skipped
    EXPECT_TRUE(screens.Click(box, "BtnGreen"));
    EXPECT_EQ(ran, (std::vector<std::string>{"green", "red", "green"}));
    EXPECT_EQ(Count(3), 1);
}

TEST_F(Boxes, AnInvisibleWaitingDialogBlocksTapsThenClosesAndCallsBack) {
    LayerContent* home = screens.Open("Prefabs/Scenes/TestButtonScreen", 0);
    int taps = 0, done = 0;
    screens.Part(home, "Go")->GetComponent<MButton>()->onClick.Add([&](MButton*) { ++taps; });
    // The arguments are the duration in seconds, the delay before the spinner and the callback at
    // the end. A negative delay means that no spinner appears.
    WaitingDialog* dialog = SceneMgr::OpenWaiting(3, -1, [&] { ++done; });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SceneMgr::pWaiting().get(), dialog);
    EXPECT_FALSE(screens.Active(dialog, "Root")) << "no spinner";
    EXPECT_FLOAT_EQ(dialog->imgMask->color.a, 0.0f);
    // Blocking does not depend on being visible: the mask has alpha 0 and still takes the tap.
    EXPECT_FALSE(screens.Click(home, "Go"));
    w.Step(180);  // 2.8 s
    EXPECT_FALSE(screens.Click(home, "Go"));
    EXPECT_EQ(done, 0);
    // 196 frames in all, 3.06 s: the dialog has called back once and gone, and taps reach the
    // button again.
    w.Step(16);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(SceneMgr::pWaiting());
    EXPECT_TRUE(screens.Click(home, "Go"));
    EXPECT_EQ(taps, 1);
}

TEST_F(Boxes, ASecondWaitingDialogReplacesTheFirstWhoseCallbackNeverRuns) {
    int first = 0, second = 0;
    engine::Ref<WaitingDialog> a(SceneMgr::OpenWaiting(3, 0, [&] { ++first; }));
    w.Step(64);
    WaitingDialog* b = SceneMgr::OpenWaiting(3, 0, [&] { ++second; });
    w.Step();
    EXPECT_FALSE(a);
    EXPECT_EQ(Count(6), 1);
    // 257 frames since the second dialog opened, 4.02 s, so both 3 s durations are over and only
    // the second one's callback has run.
    w.Step(256);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    SceneMgr::OpenWaiting(-1, 0, [&] { ++second; });
    SceneMgr::CloseWaiting();
    SceneMgr::CloseWaiting();  // none open: nothing
    w.Step(256);
    EXPECT_EQ(second, 1) << "closing it does not call back";
    EXPECT_EQ(Count(6), 0);
    (void)b;
}

TEST_F(Boxes, ProgressShowsWholePercentsOnceTheSpinnerShows) {
    // Duration -1 and a spinner delay of 1 s, so the dialog has two phases to check: before and
    // after the spinner shows.
    WaitingDialog* dialog = SceneMgr::OpenWaiting(-1, 1);
    ASSERT_NE(dialog, nullptr);
    // Before the spinner shows, progress is not displayed: the label stays hidden and without
    // text.
    SceneMgr::SetWaitingProgress(0.457f);
    EXPECT_FALSE(screens.Active(dialog, "Value"));
    EXPECT_EQ(screens.Text(dialog, "Value"), "");
    w.Step(66);  // past 1 s
    EXPECT_TRUE(screens.Active(dialog, "Root"));
    SceneMgr::SetWaitingProgress(0.457f);
    EXPECT_TRUE(screens.Active(dialog, "Value"));
    // The percentage is cut, not rounded: 0.457 gives 45 and not 46.
    EXPECT_EQ(screens.Text(dialog, "Value"), "45%");
    dialog->Progress(1.0f);
    EXPECT_EQ(screens.Text(dialog, "Value"), "100%");
    float z0 = dialog->tfRoot->localEulerAngles().z;
    w.Step(16);
    float turned = z0 - dialog->tfRoot->localEulerAngles().z;
    // Turning clockwise lowers z, and the angle can wrap at 0: from 10 to 345 the difference is
    // -335, and adding 360 gives the 25 degrees of 16 frames.
    if (turned < 0) turned += 360.0f;
    EXPECT_NEAR(turned, 25.0f, 0.5f) << "100 degrees a second, clockwise";
}

TEST_F(Boxes, ThePurchaseLoadingFormClosesWhenTheStoreIsReady) {
    // The store's answer is switched by the test, which keeps its own pointer to change it after
    // installing.
    struct ReadyStore : IPurchaseService {
        bool ready = false;
        bool IsInitialized() const override { return ready; }
    };
    auto store = std::make_shared<ReadyStore>();
    engine::Service<IPurchaseService>::Install(store);
    int ready = 0, done = 0;
    // The third argument is the callback for the time running out after 10 s, the fourth the one
    // for the store being ready. Exactly one of them should run.
    WaitingDialog* dialog = SceneMgr::OpenWaiting(10, 0, [&] { ++done; }, [&] { ++ready; });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(screens.Text(dialog, "Value"), "LOADING......");
    w.Step(96);
    EXPECT_EQ(ready, 0);
    store->ready = true;
    w.Step(96);  // the next whole second counted
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(Count(6), 0);
    // Another 10 s take the test past the dialog's own 10 s, when a schedule left behind would
    // raise done.
    w.Step(640);
    EXPECT_EQ(done, 0) << "its own schedule ended with it";
}

TEST_F(Boxes, TheMaskShowsItsIconLateAndHides) {
    engine::Template tmpl("Mask", [](engine::GameObject& root) {
        root.UseTransform<engine::RectTransform>();
        auto* mask = root.AddComponent<MaskCtl>();
        mask->bgImg = root.AddComponent<engine::Image>();
        mask->iconObj = engine::GameObject::Create("Icon", &root);
    });
    auto* mask = engine::Instantiate(tmpl)->GetComponent<MaskCtl>();
    EXPECT_FALSE(mask->gameObject()->activeSelf()) << "hidden when created";
    // The first argument is the delay of the icon in seconds, the second decides whether the
    // background takes taps.
    mask->Show(1, true);
    EXPECT_TRUE(mask->gameObject()->activeSelf());
    EXPECT_TRUE(mask->bgImg->raycastTarget);
    EXPECT_FALSE(mask->iconObj->activeSelf());
    w.Step(66);
    EXPECT_TRUE(mask->iconObj->activeSelf());
    // The icon is showing at this point, so the check below also proves that a new Show hides it
    // again.
    mask->Show(-1, false);
    EXPECT_FALSE(mask->bgImg->raycastTarget);
    w.Step(128);
    EXPECT_FALSE(mask->iconObj->activeSelf()) << "a negative time never shows it";
    mask->Hide(true);
    EXPECT_FALSE(mask->gameObject()->activeSelf());
}

TEST_F(Boxes, WidgetsScaleAndResizeByTheCanvasScale) {
    // The four numbers feed the modes below: ScaleX and ScaleMin come out as 1, ScaleY and
    // ScaleMax as 1.25.
    SceneMgr::scale() = {1.0f, 1.25f, 1.0f, 1.25f};
    using Mode = WidgetBase::EnumMode;
    using Rule = WidgetBase::EnumRule;
    struct Case {
        Mode scaleMode, sizeMode;
        Rule rule;
        glm::vec2 scale, size;
    };
    // Each widget starts at 200 by 100. ScaleY with notUniform changes y alone, with Uniform both
    // axes. As a size mode it turns the height from 100 into 125 and leaves the scale at 1.
    for (const Case& c : {Case{Mode::ScaleY, Mode::None, Rule::notUniform, {1, 1.25f}, {200, 100}},
                          Case{Mode::ScaleY, Mode::None, Rule::Uniform, {1.25f, 1.25f}, {200, 100}},
                          Case{Mode::ScaleX, Mode::None, Rule::notUniform, {1, 1}, {200, 100}},
                          Case{Mode::ScaleMax, Mode::ScaleMin, Rule::Uniform, {1.25f, 1.25f}, {200, 100}},
                          Case{Mode::None, Mode::ScaleY, Rule::notUniform, {1, 1}, {200, 125}}}) {
        // The modes are set in the template so that the instance has them from the start. Its
        // scale and size are read right after Instantiate, without a Step.
        engine::Template tmpl("Widget", [c](engine::GameObject& root) {
            root.UseTransform<engine::RectTransform>().SetSizeDelta({200, 100});
            auto* widget = root.AddComponent<WidgetBase>();
            widget->kScaleMode = c.scaleMode;
            widget->kSizeMode = c.sizeMode;
            widget->kScaleRule = c.rule;
        });
        engine::GameObject* go = engine::Instantiate(tmpl);
        auto& rt = static_cast<engine::RectTransform&>(go->transform());
        EXPECT_FLOAT_EQ(rt.localScale().x, c.scale.x);
        EXPECT_FLOAT_EQ(rt.localScale().y, c.scale.y);
        EXPECT_FLOAT_EQ(rt.localScale().z, 1.0f);
        EXPECT_FLOAT_EQ(rt.rect().width, c.size.x);
        EXPECT_FLOAT_EQ(rt.rect().height, c.size.y);
    }
}

}  // namespace
