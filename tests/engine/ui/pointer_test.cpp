/*
 * Checks which UI object a screen point lands on, and how presses, drags, hovers, scrolls and
 * cancels turn into handler calls. Each test makes its World before it creates an object or looks
 * up a service. It then asks the EventSystem for a raycast through HitAt, queries an Image
 * directly, or drives the pointer through the World. Most event tests share one Log among several
 * recorder components and compare it with an exact string, so the order of the calls is checked as
 * well as their presence.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/world.h"

using engine::GameObject;
using uitest::Log;
using uitest::MakeBox;
using uitest::MakeCanvas;
using uitest::RT;

namespace {

// A miss comes back as an empty string instead of a null pointer, so the case tables can write ""
// for a point where nothing may be hit.
std::string HitAt(glm::vec2 p) {
    GameObject* g = engine::Service<engine::EventSystem>::Get().Raycast(p);
    return g ? g->name() : "";
}

// Each case builds a scene, casts at one point and names the expected winner. The scenes overlap
// boxes on purpose, so a broken rule shows up as the name of the wrong box and not just as a miss.
TEST(PointerHitTest, TopmostTargetByCanvasOrderThenHierarchy) {
    struct Case {
        const char* name;
        // Runs after the case's World exists. The World is passed in so that a case can also
        // change the screen size before it builds its canvas.
        std::function<void(shelftest::World&)> build;
        glm::vec2 at;
        const char* expect;
    };
    // Two boxes over the same spot, "First" then "Second", unless a case says otherwise.
    auto pair = [](GameObject* canvas) {
        MakeBox(canvas, "First", 100, 100, 200, 200);
        // The upper box is returned, so a case that turns it off, turns it or lets rays through it
        // expects "First" to show from below.
        return MakeBox(canvas, "Second", 100, 100, 200, 200);
    };
    // Two groups rest on arithmetic. Turning "Second" by 90 degrees about its corner (100, 100)
    // moves it from x 100..300 to x -100..100, so (50, 150) now hits it and (250, 150) falls to
    // "First". On a 540 x 960 screen the canvas scale is one half and the boxes cover 50..150, so
    // (60, 60) is inside and (160, 160) is not, the reverse of what unscaled boxes would give.
    const Case cases[] = {
        {"later sibling on top", [&](auto&) { pair(MakeCanvas("C")); }, {150, 150}, "Second"},
        {"child over its parent",
         [](auto&) { MakeBox(MakeBox(MakeCanvas("C"), "Parent", 100, 100, 200, 200), "Child", 0, 0, 100, 100); },
         {150, 150}, "Child"},
        {"parent around its child",
         [](auto&) { MakeBox(MakeBox(MakeCanvas("C"), "Parent", 100, 100, 200, 200), "Child", 0, 0, 100, 100); },
         {250, 250}, "Parent"},
        {"higher sorting order beats hierarchy",
         [](auto&) {
             // The winner is created first, so creation order alone would pick "B"; only the
             // sorting order can make "A" the answer.
             MakeBox(MakeCanvas("A", 1), "A", 100, 100, 200, 200);
             MakeBox(MakeCanvas("B", 0), "B", 100, 100, 200, 200);
         },
         {150, 150}, "A"},
        {"equal orders: the later canvas",
         [](auto&) {
             MakeBox(MakeCanvas("A", 2), "A", 100, 100, 200, 200);
             MakeBox(MakeCanvas("B", 2), "B", 100, 100, 200, 200);
         },
         {150, 150}, "B"},
        {"raycastTarget off passes through",
         [&](auto&) { pair(MakeCanvas("C"))->GetComponent<engine::Image>()->raycastTarget = false; }, {150, 150},
         "First"},
        {"group not blocking passes through",
         [&](auto&) { pair(MakeCanvas("C"))->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false; },
         {150, 150}, "First"},
        {"group ignoring its parents blocks again",
         [&](auto&) {
             GameObject* c = MakeCanvas("C");
             MakeBox(c, "First", 100, 100, 200, 200);
             // The point (120, 120) lies in "First", "Passed" and "Inner" alike. The panel's group
             // lets rays through "Passed", while "Inner" has a group that cuts itself off from the
             // panel's. If that cut failed, the hit would fall through to "First".
             GameObject* panel = MakeBox(c, "Panel", 0, 0, 1080, 1920, false);
             panel->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
             MakeBox(panel, "Passed", 100, 100, 200, 200);
             MakeBox(panel, "Inner", 100, 100, 50, 50)->AddComponent<engine::CanvasGroup>()->ignoreParentGroups = true;
         },
         {120, 120}, "Inner"},
        {"inactive object ignored", [&](auto&) { pair(MakeCanvas("C"))->SetActive(false); }, {150, 150}, "First"},
        {"disabled image ignored",
         [&](auto&) { pair(MakeCanvas("C"))->GetComponent<engine::Image>()->SetEnabled(false); }, {150, 150}, "First"},
        {"disabled canvas hides its tree",
         [](auto&) {
             MakeBox(MakeCanvas("A", 0), "A", 100, 100, 200, 200);
             GameObject* b = MakeCanvas("B", 5);
             MakeBox(b, "B", 100, 100, 200, 200);
             // "B" has the higher order, 5 against 0, so it would win if a disabled canvas still
             // took part in the raycast.
             b->GetComponent<engine::Canvas>()->SetEnabled(false);
         },
         {150, 150}, "A"},
        {"nested canvas overriding sorting is a layer of its own",
         [](auto&) {
             GameObject* popup = MakeBox(MakeCanvas("Root", 0), "Popup", 0, 0, 1080, 1920, false);
             auto* nested = popup->AddComponent<engine::Canvas>();
             // With the override on, the popup sorts by its own 10 and beats "Top" at 5, even
             // though the root canvas above it has order 0.
             nested->overrideSorting = true;
             nested->sortingOrder = 10;
             MakeBox(popup, "P", 100, 100, 200, 200);
             MakeBox(MakeCanvas("Top", 5), "T", 100, 100, 200, 200);
         },
         {150, 150}, "P"},
        {"nested canvas without override draws with its parent",
         [](auto&) {
             GameObject* popup = MakeBox(MakeCanvas("Root", 0), "Popup", 0, 0, 1080, 1920, false);
             // The override flag is left unset, so this 10 has no effect: the popup sorts with its
             // root at 0 and loses to "Top" at 5.
             popup->AddComponent<engine::Canvas>()->sortingOrder = 10;
             MakeBox(popup, "P", 100, 100, 200, 200);
             MakeBox(MakeCanvas("Top", 5), "T", 100, 100, 200, 200);
         },
         {150, 150}, "T"},
        {"turned element hit where it is drawn",
         [&](auto&) { pair(MakeCanvas("C"))->transform().SetLocalEulerAngles({0, 0, 90}); }, {50, 150}, "Second"},
        {"turned element not hit where it was", [&](auto&) { pair(MakeCanvas("C"))->transform().SetLocalEulerAngles({0, 0, 90}); },
         {250, 150}, "First"},
        {"scaled canvas: inside", [&](auto& w) { w.SetScreenSize(540, 960); pair(MakeCanvas("C")); }, {60, 60}, "Second"},
        {"scaled canvas: outside", [&](auto& w) { w.SetScreenSize(540, 960); pair(MakeCanvas("C")); }, {160, 160}, ""},
        {"nothing there", [&](auto&) { pair(MakeCanvas("C")); }, {900, 1800}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new World for each case keeps the boxes of one scene out of the next raycast.
        shelftest::World w;
        k.build(w);
        EXPECT_EQ(HitAt(k.at), k.expect);
    }
}

// The bar covers x 100..300 and is filled to half from the left, so it draws only x 100..200. The
// threshold decides whether the undrawn half still catches the pointer.
TEST(PointerHitTest, AlphaThresholdHitsOnlyWhereAFilledImageDraws) {
    shelftest::World w;
    GameObject* c = MakeCanvas("C");
    MakeBox(c, "Under", 100, 100, 200, 200);
    auto* img = MakeBox(c, "Bar", 100, 100, 200, 200)->GetComponent<engine::Image>();
    img->type = engine::Image::Type::Filled;
    img->fillMethod = engine::Image::FillMethod::Horizontal;
    img->SetFillAmount(0.5f);
    EXPECT_EQ(HitAt({250, 150}), "Bar");  // no threshold: the whole rect
    img->alphaHitTestMinimumThreshold = 0.5f;
    EXPECT_EQ(HitAt({150, 150}), "Bar");
    // x = 250 is three quarters along the bar, past the half that is drawn, so the ray goes on to
    // the box below.
    EXPECT_EQ(HitAt({250, 150}), "Under");
    img->alphaHitTestMinimumThreshold = 1.5f;  // no pixel is that opaque
    EXPECT_EQ(HitAt({150, 150}), "Under");
}

TEST(PointerHitTest, FillMethodsCoverTheirShare) {
    using M = engine::Image::FillMethod;
    struct Case {
        M method;
        // Its meaning depends on the method: 0 is the left edge for a horizontal fill, but the
        // bottom for a vertical or full radial one.
        int origin;
        bool clockwise;
        float amount;
        glm::vec2 uv;
        bool draws;
    };
    const Case cases[] = {
        {M::Horizontal, 0, true, 0.3f, {0.2f, 0.5f}, true},   {M::Horizontal, 0, true, 0.3f, {0.4f, 0.5f}, false},
        {M::Horizontal, 1, true, 0.3f, {0.8f, 0.5f}, true},   {M::Vertical, 1, true, 0.3f, {0.5f, 0.2f}, false},
        {M::Vertical, 0, true, 0.3f, {0.5f, 0.2f}, true},
        // From the top, clockwise: a quarter is the upper-right quadrant.
        {M::Radial360, 2, true, 0.25f, {0.7f, 0.7f}, true},   {M::Radial360, 2, true, 0.25f, {0.3f, 0.7f}, false},
        {M::Radial360, 2, false, 0.25f, {0.3f, 0.7f}, true},  {M::Radial360, 0, true, 0.5f, {0.3f, 0.3f}, true},
        {M::Radial360, 0, true, 0.5f, {0.7f, 0.3f}, false},
        // About the bottom-left corner: clockwise starts at the left edge.
        {M::Radial90, 0, true, 0.5f, {0.1f, 0.8f}, true},     {M::Radial90, 0, true, 0.5f, {0.8f, 0.1f}, false},
        {M::Radial90, 0, false, 0.5f, {0.8f, 0.1f}, true},
        // About the bottom edge's middle: clockwise from the left.
        {M::Radial180, 0, true, 0.5f, {0.2f, 0.3f}, true},    {M::Radial180, 0, true, 0.5f, {0.8f, 0.3f}, false},
        {M::Radial360, 0, true, 0.0f, {0.5f, 0.1f}, false},   {M::Radial360, 0, true, 1.0f, {0.9f, 0.1f}, true},
    };
    shelftest::World w;
    // One image serves all the cases. That works because the loop sets method, origin, direction
    // and amount every time, leaving nothing over from the case before.
    auto* img = GameObject::Create("I")->AddComponent<engine::Image>();
    img->type = engine::Image::Type::Filled;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(k.method) << " origin " << k.origin << " cw " << k.clockwise
                                        << " amount " << k.amount << " at " << k.uv.x << "," << k.uv.y);
        img->fillMethod = k.method;
        img->fillOrigin = k.origin;
        img->fillClockwise = k.clockwise;
        img->SetFillAmount(k.amount);
        EXPECT_EQ(img->DrawsAt(k.uv), k.draws);
    }
    // An amount below the range is clamped to zero. The next check relies on it: with nothing
    // filled, a simple image still draws everywhere, which shows that the fill counts only for the
    // Filled type.
    img->SetFillAmount(-2.0f);
    EXPECT_EQ(img->fillAmount(), 0.0f);
    img->type = engine::Image::Type::Simple;
    EXPECT_TRUE(img->DrawsAt({0.9f, 0.9f}));
}

TEST(PointerEvents, ATapUnderABlockingMaskDoesNotReachTheButton) {
    shelftest::World w;
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* ok = MakeBox(canvas, "OK", 400, 800, 280, 120);
    int clicks = 0;
    ok->AddComponent<engine::Button>()->onClick.Add([&clicks] { ++clicks; });
    // Order 10 puts the guide canvas above the button's, and the mask spans the full 1080 x 1920
    // area, so it lies over the button.
    GameObject* guide = MakeCanvas("Guide", 10);
    GameObject* mask = MakeBox(guide, "Mask", 0, 0, 1080, 1920);

    // Click takes a path but still respects what lies on top: it returns false when the press does
    // not reach the named object, as it does for a path that names none.
    EXPECT_FALSE(w.Click("Canvas/OK"));
    EXPECT_EQ(clicks, 0);
    mask->GetComponent<engine::Image>()->raycastTarget = false;
    EXPECT_TRUE(w.Click("Canvas/OK"));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(w.Click("Canvas/Missing"));
}

TEST(PointerEvents, EventsBubbleToTheNearestHandlerObject) {
    shelftest::World w;
    Log log;
    GameObject* panel = MakeBox(MakeCanvas("C"), "Panel", 0, 0, 600, 600);
    panel->AddComponent<uitest::Recorder>(&log, "panel");
    GameObject* row = MakeBox(panel, "Row", 0, 0, 600, 100, false);
    auto* r1 = row->AddComponent<uitest::Recorder>(&log, "row");
    auto* r2 = row->AddComponent<uitest::Recorder>(&log, "row2");
    // The icon is what the pointer hits, yet it has no handler of its own, so the events have to
    // climb from it.
    MakeBox(row, "Icon", 0, 0, 100, 100);

    w.Tap(50, 50);
    // Bubbling stops at the first object that has a handler, but every enabled handler on that
    // object runs, in the order added. The panel therefore hears nothing here.
    EXPECT_EQ(uitest::Join(log), "row.down row2.down row.up row2.up row.click row2.click");
    log.clear();
    // With both recorders disabled the row no longer counts as a handler, and the search goes on
    // up to the panel.
    r1->SetEnabled(false);
    r2->SetEnabled(false);
    w.Tap(50, 50);
    EXPECT_EQ(uitest::Join(log), "panel.down panel.up panel.click");
}

TEST(PointerEvents, AClickNeedsTheSameObjectForDownAndUp) {
    shelftest::World w;
    Log log;
    GameObject* c = MakeCanvas("C");
    MakeBox(c, "A", 0, 0, 100, 100)->AddComponent<uitest::Recorder>(&log, "A");
    MakeBox(c, "B", 200, 0, 100, 100)->AddComponent<uitest::Recorder>(&log, "B");
    w.PointerDown(50, 50);
    w.PointerMove(250, 50);  // nothing handles drags: no drag begins
    w.PointerUp(250, 50);
    // The up goes to the object that was pressed, not to the one under the pointer, so "B" logs
    // nothing. The click is dropped because the release was over another object.
    EXPECT_EQ(uitest::Join(log), "A.down A.up");
    log.clear();
    w.PointerDown(50, 50);
    w.PointerMove(250, 50);
    w.PointerUp(60, 50);  // back over A: still a click
    EXPECT_EQ(uitest::Join(log), "A.down A.up A.click");

    auto& es = engine::Service<engine::EventSystem>::Get();
    w.Tap(50, 50);  // a frame after the last click: a double tap
    EXPECT_EQ(es.pointer(0)->clickCount, 2);
    w.Step(20);  // 0.31 s later
    w.Tap(50, 50);
    EXPECT_EQ(es.pointer(0)->clickCount, 1);
}

// Pressing an item inside a draggable list stays a click for small moves and becomes a drag of the
// list for larger ones. The limit follows the canvas scale: 6 pixels start a drag on the half-size
// screen, while 9 do not on the full-size one.
TEST(PointerEvents, ADragPastTheScaledThresholdTakesOverFromTheClick) {
    struct Case {
        int width, height;
        float move;  // screen pixels
        const char* expect;
    };
    const char* kClick = "item.down item.up item.click";
    // When the drag begins, the item gets its up before the first drag call and never gets a
    // click. The list, still under the pointer at release, gets the drop before the end.
    const char* kDrag = "item.down list.begin item.up list.drag list.drop list.end";
    const Case cases[] = {
        {1080, 1920, 9, kClick}, {1080, 1920, 10, kDrag}, {540, 960, 4, kClick}, {540, 960, 6, kDrag},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " moving " << k.move);
        shelftest::World w;
        w.SetScreenSize(k.width, k.height);
        Log log;
        GameObject* list = MakeBox(MakeCanvas("C"), "List", 0, 0, 600, 600);
        list->AddComponent<uitest::DragRecorder>(&log, "list");
        GameObject* item = MakeBox(list, "Item", 0, 0, 600, 100);
        item->AddComponent<uitest::Recorder>(&log, "item");
        // Starting at the item's centre keeps the pointer inside the item for the longest move, so
        // only the distance decides between click and drag.
        glm::vec2 at = RT(item).GetScreenRect().center();
        w.PointerDown(at.x, at.y);
        w.PointerMove(at.x, at.y + k.move);
        w.PointerUp(at.x, at.y + k.move);
        EXPECT_EQ(uitest::Join(log), k.expect);
    }
}

// Adds enter and exit calls to the log under a tag. The log belongs to the test; this component
// only holds a pointer to it.
struct HoverRecorder : engine::Component, engine::IPointerEnterHandler, engine::IPointerExitHandler {
    HoverRecorder(Log* out, std::string name) : log(out), tag(std::move(name)) {}
    void OnPointerEnter(engine::PointerEventData&) override { log->push_back(tag + ".enter"); }
    void OnPointerExit(engine::PointerEventData&) override { log->push_back(tag + ".exit"); }
    Log* log;
    std::string tag;
};

TEST(PointerEvents, EnterAndExitFollowTheTouch) {
    shelftest::World w;
    Log log;
    GameObject* p = MakeBox(MakeCanvas("C"), "P", 0, 0, 400, 100, false);
    p->AddComponent<HoverRecorder>(&log, "P");
    MakeBox(p, "A", 0, 0, 100, 100)->AddComponent<HoverRecorder>(&log, "A");
    MakeBox(p, "B", 200, 0, 100, 100)->AddComponent<HoverRecorder>(&log, "B");
    w.PointerDown(50, 50);
    // Objects are entered from the innermost outwards, so the parent hears of a touch on its
    // child.
    EXPECT_EQ(uitest::Join(log), "A.enter P.enter");
    log.clear();
    w.PointerMove(250, 50);
    // "P" contains both boxes, so moving between them neither leaves nor re-enters it.
    EXPECT_EQ(uitest::Join(log), "A.exit B.enter");
    log.clear();
    w.PointerUp(250, 50);
    // Lifting a touch ends the hover too, again from the innermost object outwards.
    EXPECT_EQ(uitest::Join(log), "B.exit P.exit");
}

TEST(PointerEvents, SelectionFollowsPressesAndReceivesUpdatesAndCancel) {
    shelftest::World w;
    Log log;
    GameObject* c = MakeCanvas("C");
    GameObject* ok = MakeBox(c, "OK", 0, 0, 100, 100);
    auto* button = ok->AddComponent<engine::Button>();
    auto* trigger = ok->AddComponent<engine::EventTrigger>();
    auto note = [&log](const char* what) {
        // The label pointer is captured by value because the returned handler outlives this call;
        // a reference to the parameter would dangle. The suffix marks events that carry pointer
        // data, which here is the click alone.
        return [&log, what](engine::BaseEventData& e) { log.push_back(std::string(what) + (e.AsPointer() ? "(pointer)" : "")); };
    };
    trigger->Add(engine::EventTriggerType::Select, note("select"));
    trigger->Add(engine::EventTriggerType::Deselect, note("deselect"));
    trigger->Add(engine::EventTriggerType::UpdateSelected, note("update"));
    trigger->Add(engine::EventTriggerType::Cancel, note("cancel"));
    trigger->Add(engine::EventTriggerType::PointerClick, note("click"));
    auto& es = engine::Service<engine::EventSystem>::Get();

    w.Tap(50, 50);
    EXPECT_EQ(es.currentSelectedGameObject(), ok);
    EXPECT_TRUE(button->hasSelection());
    es.QueueCancel();
    w.Step();
    EXPECT_EQ(uitest::Join(log), "select click(pointer) update cancel update");
    log.clear();
    w.Tap(800, 800);  // nothing there: the selection goes
    EXPECT_EQ(uitest::Join(log), "deselect");
    EXPECT_EQ(es.currentSelectedGameObject(), nullptr);
    // The selection is already empty at this point, so a press on the disabled button must leave
    // it empty.
    button->interactable = false;
    w.Tap(50, 50);
    EXPECT_EQ(es.currentSelectedGameObject(), nullptr);
}

TEST(PointerEvents, ScrollGoesToTheNearestScrollHandler) {
    shelftest::World w;
    GameObject* list = MakeBox(MakeCanvas("C"), "List", 0, 0, 400, 400, false);
    glm::vec2 got{0.0f};
    list->AddComponent<engine::EventTrigger>()->Add(engine::EventTriggerType::Scroll, [&got](engine::BaseEventData& e) {
        got = e.AsPointer()->scrollDelta;
    });
    // The row covers the scroll point and has no scroll handler, so the event has to climb to the
    // list.
    MakeBox(list, "Row", 0, 0, 400, 100);
    auto& es = engine::Service<engine::EventSystem>::Get();
    es.QueueScroll({50, 50}, {0, -3});
    w.Step();
    EXPECT_EQ(got, glm::vec2(0, -3));

    // The wheel axis is the frame's vertical scroll, wherever the pointer is.
    EXPECT_FLOAT_EQ(es.scrollWheelAxis(), -0.3f);
    w.Step();
    EXPECT_EQ(es.scrollWheelAxis(), 0.0f);
    es.QueueScroll({900, 900}, {0, 1});
    // Scrolls within one frame add up: the queued 1 and this 2 make 3, read as 0.3, although
    // nothing lies under the pointer.
    w.Scroll(900, 900, 2);
    EXPECT_FLOAT_EQ(es.scrollWheelAxis(), 0.3f);
}

struct Thrower : engine::Component, engine::IPointerClickHandler {
    void OnPointerClick(engine::PointerEventData&) override { throw std::runtime_error("handler broke"); }
};

TEST(PointerEvents, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    shelftest::World w;
    Log log;
    GameObject* box = MakeBox(MakeCanvas("C"), "Box", 0, 0, 100, 100);
    // Added before the recorder, so the exception is thrown first and the recorder's click proves
    // that the remaining handlers still ran.
    box->AddComponent<Thrower>();
    box->AddComponent<uitest::Recorder>(&log, "box");
    w.Tap(50, 50);
    EXPECT_EQ(uitest::Join(log), "box.down box.up box.click");
    EXPECT_TRUE(w.Logged("handler broke"));
}

}  // namespace
