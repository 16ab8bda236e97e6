/*
 * Checks a list view that shows only the entries overlapping its viewport, places them by offset
 * and reuses their objects per template. ListRig builds the scroll rect, the content and the list,
 * and records what the callbacks report; the tests then jump, scroll, resize or reset and compare
 * offsets, fill counts and sizes. Jumps and resets are checked at once, and only the smooth scroll
 * needs the World stepped.
 */
#include "engine/ui/list_view.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/world.h"

using engine::GameObject;
using uitest::MakeBox;
using uitest::RT;

namespace {

// The name also ends up on the objects made from the template, which lets a test tell a Row from a
// Header.
engine::Template Cell(const std::string& name) {
    return engine::Template(name, [](GameObject& root) { root.UseTransform<engine::RectTransform>(); });
}

// 1000 entries: every tenth a 60-unit header, the rest 120-unit rows, in a
// 400-unit viewport.
struct ListRig {
    shelftest::World w;
    engine::ScrollRect* scroll;
    engine::ListView* list;
    GameObject* content;
    std::map<int, int> shown;  // index -> times filled
    std::vector<glm::vec2> positions;

    // The callbacks capture this, so a rig must stay at the address where it was built; the tests
    // keep it as a local.
    ListRig() {
        GameObject* view = MakeBox(uitest::MakeCanvas("C"), "View", 0, 0, 300, 400);
        scroll = view->AddComponent<engine::ScrollRect>();
        // Starts with no height; the list sets it to contentSize().
        content = MakeBox(view, "Content", 0, 0, 300, 0, false);
        scroll->content = &RT(content);
        scroll->horizontal = false;
        list = view->AddComponent<engine::ListView>();
        list->templates = {Cell("Row"), Cell("Header")};
        // The result is an index into templates: 0 for Row, 1 for Header.
        list->kindOf = [](int i) { return i % 10 == 0 ? 1 : 0; };
        list->sizeOf = [](int i) { return i % 10 == 0 ? 60.0f : 120.0f; };
        list->spacing = 10;
        list->onItemShown = [this](GameObject*, int i) { ++shown[i]; };
        list->onNormalizedPosition.Add([this](glm::vec2 p) { positions.push_back(p); });
        // Comes last, because it fills the first entries using the templates, sizes and callbacks
        // set above.
        list->Reset(1000);
    }
};

TEST(UiListView, ShowsOnlyWhatOverlapsAndReusesPerKind) {
    ListRig r;
    // 0: header 0..60, 1: 70..190, 2: 200..320, 3: 330..450 -> 4 visible.
    EXPECT_EQ(r.list->firstShown(), 0);
    EXPECT_EQ(r.list->lastShown(), 3);
    EXPECT_EQ(r.list->shownCount(), 4);
    EXPECT_EQ(r.list->ItemAt(0)->name(), "Header");
    EXPECT_EQ(r.list->ItemAt(1)->name(), "Row");
    EXPECT_FLOAT_EQ(RT(r.list->ItemAt(2)).anchoredPosition().y, -200.0f);
    EXPECT_FLOAT_EQ(RT(r.list->ItemAt(2)).rect().height, 120.0f);
    // 100 headers of 60, 900 rows of 120, 999 gaps of 10.
    EXPECT_FLOAT_EQ(r.list->contentSize(), 6000.0f + 108000.0f + 9990.0f);
    EXPECT_FLOAT_EQ(RT(r.content).rect().height, r.list->contentSize());

    // Entry 60 first comes into view at the jump to 57, where it starts 390 below the viewport's
    // top, and it stays through the last three jumps. That is why it counts a single fill.
    for (int k = 1; k <= 60; ++k) r.list->JumpTo(k);
    // Never more objects of a kind than were visible at once.
    EXPECT_LE(r.list->CreatedCount(0), 5);
    EXPECT_LE(r.list->CreatedCount(1), 2);
    EXPECT_EQ(r.list->ItemAt(0), nullptr);
    ASSERT_NE(r.list->ItemAt(60), nullptr);
    EXPECT_EQ(r.list->ItemAt(60)->name(), "Header");
    // Six headers, 54 rows and 60 gaps come before entry 60: 360 + 6480 + 600 = 7440.
    EXPECT_FLOAT_EQ(RT(r.content).anchoredPosition().y, r.list->ItemOffset(60));
    // An entry that stayed in view is not filled again.
    EXPECT_EQ(r.shown[60], 1);
    EXPECT_FALSE(r.positions.empty());
}

TEST(UiListView, JumpAndSmoothScrollStopAtTheEnd) {
    ListRig r;
    r.list->JumpTo(5000);  // clamped to the last entry, then to the content's end
    float maxScroll = r.list->contentSize() - 400;
    EXPECT_FLOAT_EQ(RT(r.content).anchoredPosition().y, maxScroll);
    EXPECT_EQ(r.list->lastShown(), 999);
    // The normalized position runs down to 0 at the content's end.
    EXPECT_NEAR(r.positions.back().y, 0.0f, 1e-5f);

    r.list->ScrollTo(20, 0.25f);
    EXPECT_TRUE(r.list->IsScrolling());
    r.w.Step(8, 1.0 / 64);  // 0.125 s: half way
    float mid = RT(r.content).anchoredPosition().y;
    EXPECT_GT(mid, r.list->ItemOffset(20));
    EXPECT_LT(mid, maxScroll);
    // Eighteen steps in all make about 0.28 s, past the 0.25 s asked for, so the scroll has
    // finished.
    r.w.Step(10, 1.0 / 64);
    EXPECT_FALSE(r.list->IsScrolling());
    EXPECT_FLOAT_EQ(RT(r.content).anchoredPosition().y, r.list->ItemOffset(20));
    EXPECT_EQ(r.list->firstShown(), 20);
}

TEST(UiListView, ResetAndResizeRelayTheEntries) {
    ListRig r;
    r.list->JumpTo(100);
    // Drops the fills of the setup and the jump, so the map compared below holds only those of
    // Reset(3).
    r.shown.clear();
    r.list->Reset(3);
    EXPECT_FLOAT_EQ(RT(r.content).anchoredPosition().y, 0.0f);
    EXPECT_EQ(r.list->shownCount(), 3);
    EXPECT_EQ((std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}), r.shown);

    // Now answers 30 for any index, yet only entry 0 is measured again: 1 and 2 keep their 120 in
    // the sum below.
    r.list->sizeOf = [](int) { return 30.0f; };
    r.list->ResizeItem(0);
    EXPECT_FLOAT_EQ(RT(r.list->ItemAt(1)).anchoredPosition().y, -40.0f);
    EXPECT_FLOAT_EQ(r.list->contentSize(), 30 + 10 + 120 + 10 + 120);

    r.list->Refresh();
    // One fill from Reset and one from Refresh; ResizeItem moved entry 1 without filling it again.
    EXPECT_EQ(r.shown[1], 2);
    r.list->Reset(0);
    EXPECT_EQ(r.list->shownCount(), 0);
    EXPECT_FLOAT_EQ(r.list->contentSize(), 0.0f);
}

}  // namespace

TEST(UiListView, SetCountKeepsTheScrollPositionWithinTheNewContent) {
    ListRig r;
    r.list->JumpTo(60);
    const float at = RT(r.content).anchoredPosition().y;
    r.list->SetCount(2000);  // more entries below: nothing moves
    EXPECT_FLOAT_EQ(RT(r.content).anchoredPosition().y, at);
    EXPECT_EQ(r.list->firstShown(), 60);
    // Three entries take 60 + 10 + 120 + 10 + 120 = 320 of the 400, which leaves nothing to
    // scroll.
    r.list->SetCount(3);  // shorter than the viewport: back at the start
    EXPECT_FLOAT_EQ(RT(r.content).anchoredPosition().y, 0.0f);
    EXPECT_EQ(r.list->count(), 3);
    r.list->Reset(1000);
    EXPECT_FLOAT_EQ(RT(r.content).anchoredPosition().y, 0.0f);
}
