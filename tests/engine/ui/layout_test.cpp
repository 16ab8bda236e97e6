/*
 * Runs the layout groups and the content size fitter on small trees and compares the resulting
 * rectangles with sums worked out by hand. Layout happens within a stepped frame, or at once
 * through LayoutRebuilder, so a rectangle read before that still has its old value. Screen y grows
 * upwards, which is why stacks are counted down from the top of their parent. The two table-driven
 * tests build a fresh World for each case.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/rect_expect.h"
#include "tests/support/world.h"

using engine::GameObject;
using engine::Rect;
using shelftest::ExpectRect;
using uitest::MakeBox;
using uitest::MakeCanvas;
using uitest::RT;

namespace {

// Sets no size on the label, so the height a group gives it comes from the text: one line gives
// 24, two lines give 48.
engine::Text* AddLabel(GameObject* parent, const std::string& text) {
    auto* go = GameObject::Create("L", parent);
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = 20;  // 24 per line
    return t;
}

TEST(UiLayout, VerticalGroupStacksChildrenAtTheFramesEnd) {
    shelftest::World w;
    GameObject* list = MakeBox(MakeCanvas("C"), "List", 0, 0, 300, 500, false);
    auto* v = list->AddComponent<engine::VerticalLayoutGroup>();
    // Left, right, top, bottom: 10 on each side leaves 280 of the 300 width, and 20 at the top
    // starts the stack at 480.
    v->padding = {10, 10, 20, 20};
    v->spacing = 5;
    v->childControlWidth = v->childControlHeight = true;
    v->childForceExpandHeight = false;
    engine::Text* a = AddLabel(list, "a");
    engine::Text* b = AddLabel(list, "b\nc");
    AddLabel(list, "hidden")->gameObject()->SetActive(false);
    engine::Text* d = AddLabel(list, "d");

    Rect before = RT(a->gameObject()).GetScreenRect();
    EXPECT_EQ(before.width, 100.0f);  // not laid out yet
    w.Step();
    // Each y is the bottom edge: 480 - 24 = 456, then 456 - 5 - 48 = 403, then 403 - 5 - 24 = 374.
    ExpectRect(RT(a->gameObject()).GetScreenRect(), {10, 456, 280, 24});
    ExpectRect(RT(b->gameObject()).GetScreenRect(), {10, 403, 280, 48});
    ExpectRect(RT(d->gameObject()).GetScreenRect(), {10, 374, 280, 24});  // the inactive one takes no room
    EXPECT_FLOAT_EQ(v->preferredHeight(), 20 + 24 + 5 + 48 + 5 + 24 + 20);

    b->text = "b";  // a label's new size is laid out by the frame's end
    w.Step();
    // With b down to one line at 427, d moves up by 24: 427 - 5 - 24 = 398.
    ExpectRect(RT(d->gameObject()).GetScreenRect(), {10, 398, 280, 24});
}

TEST(UiLayout, HorizontalGroupSpreadsOrAlignsChildrenItDoesNotSize) {
    struct Case {
        bool expand;
        float x[3];
    };
    // Three boxes and two gaps take 170 of the 400. The other 230, split three ways, makes each
    // slot about 126.7 wide, and a box of 50 centred in it starts about 38.3 in. Without expansion
    // the block is centred as a whole: 230 / 2 = 115, then steps of 60.
    const float slot = (400 - 170) / 3.0f + 50;
    const Case cases[] = {
        {true, {(slot - 50) / 2, slot + 10 + (slot - 50) / 2, 2 * (slot + 10) + (slot - 50) / 2}},
        {false, {115, 175, 235}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expand);
        shelftest::World w;
        GameObject* row = MakeBox(MakeCanvas("C"), "Row", 0, 0, 400, 100, false);
        auto* h = row->AddComponent<engine::HorizontalLayoutGroup>();
        h->spacing = 10;
        h->childAlignment = engine::TextAnchor::MiddleCenter;
        h->childForceExpandWidth = k.expand;
        GameObject* kids[3];
        for (auto& kid : kids) kid = MakeBox(row, "K", 0, 0, 50, 50);
        w.Step();
        for (int i = 0; i < 3; ++i) ExpectRect(RT(kids[i]).GetScreenRect(), {k.x[i], 25, 50, 50});
    }
}

TEST(UiLayout, GridFillsRowsByItsConstraint) {
    using C = engine::GridLayoutGroup::Constraint;
    struct Case {
        C constraint;
        int count;
        int lastCol, lastRow;  // where the seventh cell goes
    };
    // Three columns put index 6 at column 0, row 2. Flexible ends up there too: three cells with
    // their gaps take 320 of the 390 inside the padding, and a fourth would need 430. Two fixed
    // rows need four columns for seven cells, so index 6 lands at column 2, row 1.
    const Case cases[] = {{C::FixedColumnCount, 3, 0, 2}, {C::Flexible, 0, 0, 2}, {C::FixedRowCount, 2, 2, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.constraint));
        shelftest::World w;
        GameObject* grid = MakeBox(MakeCanvas("C"), "Grid", 0, 0, 400, 300, false);
        auto* g = grid->AddComponent<engine::GridLayoutGroup>();
        g->cellSize = {100, 50};
        g->spacing = {10, 5};
        g->padding = {5, 5, 5, 0};
        g->constraint = k.constraint;
        g->constraintCount = k.count;
        GameObject* last = nullptr;
        for (int i = 0; i < 7; ++i) last = MakeBox(grid, "Cell", 0, 0, 10, 10);
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(RT(grid));  // no frame needed
        // A step is cell plus gap, 110 across and 55 down. Column 2, row 1 gives x = 225 and top =
        // 240, so the cell's bottom edge is at 190.
        float x = 5.0f + 110.0f * k.lastCol, top = 300 - 5.0f - 55.0f * k.lastRow;
        ExpectRect(RT(last).GetScreenRect(), {x, top - 50, 100, 50});
    }
}

TEST(UiLayout, ContentSizeFitterGrowsWithNewChildren) {
    shelftest::World w;
    GameObject* content = MakeBox(MakeCanvas("C"), "Content", 0, 1000, 300, 10, false);
    RT(content).SetPivot({0, 1});  // grows downwards from its top
    auto* v = content->AddComponent<engine::VerticalLayoutGroup>();
    v->spacing = 10;
    v->childForceExpandHeight = false;
    content->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 3; ++i) MakeBox(content, "Row", 0, 0, 300, 100);
    w.Step();
    // 3 * 100 + 2 * 10; a fourth row brings its own gap and makes it 430.
    EXPECT_FLOAT_EQ(RT(content).rect().height, 320);

    GameObject* added = MakeBox(content, "Row", 0, 0, 300, 100);  // nothing marks it: the frame notices
    EXPECT_FLOAT_EQ(RT(content).rect().height, 320);
    w.Step();
    EXPECT_FLOAT_EQ(RT(content).rect().height, 430);
    ExpectRect(RT(added).GetScreenRect(), {0, 1000 - 430, 300, 100});

    added->SetActive(false);
    w.Step();
    EXPECT_FLOAT_EQ(RT(content).rect().height, 320);
}

}  // namespace
