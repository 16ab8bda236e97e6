/*
 * Checks when dialogs close and call back, that a popup announces its close, and how the queue of
 * dialog openers orders its entries. Dialogs are opened on layer 3 from templates registered here,
 * and a shared trace records the close and the callbacks in the order they happen. A dialog with a
 * panel finishes a motion before it closes, one without a panel closes within the call, so only
 * the first kind needs frames stepped.
 */
#include "src/ui/dialog_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/rect_transform.h"
#include "src/core/dispatcher_mgr.h"
#include "src/ui/mbutton.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

using Orvel::UI::Layer::LayerContent;
using shelftest::Screens;
using shelftest::World;

namespace {

// Global because the dialogs are built by templates, which have no access to the fixture. SetUp
// clears it for each test.
std::vector<std::string> g_trace;

// Records the moment of closing before passing it on to the base, so a callback logged after
// "closed" is known to have run later.
class TracedDialog : public DialogShow {
public:
    void OnClose() override {
        g_trace.push_back("closed");
        DialogShow::OnClose();
    }
};

// Without the panel tfRoot and closeBtn stay unset, which gives a dialog that has nothing to move.
// The panel rests at y 50 so that its place can be told apart from 0.
void Build(engine::GameObject& root, bool withPanel) {
    auto& rt = root.UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    auto* dialog = root.AddComponent<TracedDialog>();
    if (!withPanel) return;
    engine::GameObject* panel = engine::GameObject::Create("Panel", &root);
    panel->UseTransform<engine::RectTransform>().SetAnchoredPosition({0, 50});
    dialog->tfRoot = &panel->transform();
    engine::GameObject* close = engine::GameObject::Create("Close", panel);
    close->UseTransform<engine::RectTransform>().SetSizeDelta({120, 120});
    close->AddComponent<engine::Image>();
    dialog->closeBtn = close->AddComponent<MButton>();
}

const engine::TemplateRegistration withPanel("Prefabs/UI/TestPanelDialog",
                                             [](engine::GameObject& root) { Build(root, true); });
const engine::TemplateRegistration noPanel("Prefabs/UI/TestBareDialog",
                                           [](engine::GameObject& root) { Build(root, false); });
const engine::TemplateRegistration popup("Prefabs/UI/TestPopup", [](engine::GameObject& root) {
    root.UseTransform<engine::RectTransform>();
    root.AddComponent<PopupContent>();
});

struct DialogFixture : ::testing::Test {
    void SetUp() override { g_trace.clear(); }
    World w;
    Screens screens{w};
};

TEST_F(DialogFixture, CloseWithAPanelCallsBackAfterTheMotionAndTheClose) {
    auto* d = screens.Open<TracedDialog>("Prefabs/UI/TestPanelDialog", 3);
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->vecOrign.y, 50.0f) << "the panel's rest place, taken when created";
    EXPECT_FLOAT_EQ(d->imgMask->color.a, 0.94f);
    EXPECT_EQ(d->imgMask->color.r, 0.0f) << "a black mask is added";
    // After 24 frames, 0.375 s, the opening motion must have brought the panel back to its rest
    // place.
    w.Step(24);  // opened by itself when started
    EXPECT_NEAR(d->tfRoot->localPosition().y, 50.0f, 1e-3);

    d->_Close([] { g_trace.push_back("callback"); });
    w.Step(19);  // 0.297 s
    EXPECT_TRUE(g_trace.empty());
    // 21 frames, 0.328 s: the motion ended within these two frames, and the close comes before the
    // callback.
    w.Step(2);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"closed", "callback"}));
    // One more frame passes before the layer is counted, as the count is about the removal and not
    // about the callback.
    w.Step();
    EXPECT_EQ(screens.layers()->GetLayerController(3)->ContentCount(), 0);
}

TEST_F(DialogFixture, CloseWithoutAPanelClosesThenCallsBackAtOnce) {
    auto* d = screens.Open<TracedDialog>("Prefabs/UI/TestBareDialog", 3);
    ASSERT_NE(d, nullptr);
    int opened = 0;
    // No Step is needed: without a panel the callback runs inside the call, and the same holds for
    // _Close below.
    d->_Open([&] { ++opened; });
    EXPECT_EQ(opened, 1);
    d->_Close([] { g_trace.push_back("callback"); });
    EXPECT_EQ(g_trace, (std::vector<std::string>{"closed", "callback"}));
}

TEST_F(DialogFixture, OnlyTheLastCloseActionRunsAndTheCloseButtonLocksFirst) {
    auto* d = screens.Open<TracedDialog>("Prefabs/UI/TestPanelDialog", 3);
    d->func_callback_close = [] { g_trace.push_back("handler"); };
    d->closeBtn->onClick.Add([d](MButton* b) { d->ClickClose(b); });
    w.Step(24);
    EXPECT_TRUE(screens.Click(d, "Close"));
    // The button locks with the first tap, while the close motion is still running.
    EXPECT_FALSE(d->closeBtn->interactable());
    EXPECT_TRUE(screens.Click(d, "Close")) << "heard, but only as a disabled tap";
    // Asked to close again in mid-motion, the dialog keeps only this action: "handler" never runs,
    // and "closed" appears once.
    d->_Close([] { g_trace.push_back("last"); });
    w.Step(24);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"closed", "last"}));
}

TEST_F(DialogFixture, APopupAnnouncesItsClose) {
    int closed = 0;
    DispatcherMgr::On("Popup_Closed", [&] { ++closed; });
    LayerContent* p = screens.Open("Prefabs/UI/TestPopup", 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(closed, 0);
    p->Close();
    EXPECT_EQ(closed, 1);
}

// Queue entries are compared by object and method: two separate Bind calls on the same opener
// count as equal.
struct Opener {
    std::vector<std::string>* trace;
    std::string name;
    void Open() { trace->push_back(name); }
};

TEST(PopDialogManager, FrontPushesAndEqualOpenersKeepTheirPlace) {
    World w;
    int added = 0;
    DispatcherMgr::On("Popup_Added", [&] { ++added; });
    std::vector<std::string> opened;
    Opener a{&opened, "A"}, b{&opened, "B"}, c{&opened, "C"};
    PopDialogManager::Push(engine::Bind(&a, &Opener::Open), false);
    PopDialogManager::Push(engine::Bind(&b, &Opener::Open), true);
    PopDialogManager::Push(engine::Bind(&c, &Opener::Open), false);
    // The queue grew as A, then B A, then B A C. This push asks for the front but changes nothing
    // and announces nothing, so added stays at 3.
    PopDialogManager::Push(engine::Bind(&a, &Opener::Open), true);  // already queued: stays where it is
    EXPECT_EQ(added, 3);
    EXPECT_TRUE(PopDialogManager::Instance().IsContains(engine::Bind(&c, &Opener::Open)));

    // Pop runs the front opener and returns false once none is left, which ends the loop.
    while (PopDialogManager::Pop()) {
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_FALSE(PopDialogManager::Pop());

    PopDialogManager::Push(engine::Bind(&a, &Opener::Open), false);
    // Clear drops the waiting opener without running it, so opened still has three names.
    PopDialogManager::Clear();
    EXPECT_FALSE(PopDialogManager::Pop());
    EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
