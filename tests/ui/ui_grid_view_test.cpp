/*
 * Drives UIGridView through a stub controller and checks which cells it fills, where it puts them
 * and when it reports the end of the list. Each test builds a GridRig, sets the layout fields it
 * needs and only then calls SetController, after which the expectations read the grid. Cells
 * tallies fills per index and cells built from the template, so a recycled cell shows up as a fill
 * without a creation.
 */
#include "src/ui/ui_grid_view.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

engine::RectTransform& RT(GameObject* go) { return go->UseTransform<engine::RectTransform>(); }

GameObject* Box(GameObject* parent, const char* name, float w, float h) {
    auto* go = GameObject::Create(name, parent);
    auto& rt = RT(go);
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetPivot({0, 0});
    rt.SetSizeDelta({w, h});
    return go;
}

struct Cells : engine::Component, UIGridViewController {
    int count = 0;
    bool slow = false;  // each fill takes a frame
    std::map<int, int> shown;
    int created = 0;
    // The build lambda captures this, so the component must stay alive for as long as the template
    // can be instantiated.
    engine::Template cell{"Cell", [this](GameObject& root) {
                              root.UseTransform<engine::RectTransform>();
                              ++created;
                          }};
    engine::Template GetItemPrefab() override { return cell; }
    int GetItemCount() override { return count; }
    // The tally goes up before the wait, so a slow fill is already counted while its routine is
    // suspended.
    engine::Routine OnItemShown(GameObject* /*item*/, int index) override {
        ++shown[index];
        if (slow) co_await engine::NextFrame{};
    }
};

struct GridRig {
    shelftest::World w;
    UIGridView* grid;
    Cells* cells;
    GameObject* content;

    // A 300 x 200 viewport of 100 x 100 cells: 3 per row, 2 rows visible.
    explicit GridRig(int count, bool flip = false, bool slow = false) {
        auto* canvas = GameObject::Create("C");
        canvas->AddComponent<engine::Canvas>();
        GameObject* view = Box(canvas, "Grid", 300, 200);
        // Inactive until the content, item size and flip are set, so activation finds every field
        // in place.
        view->SetActive(false);
        grid = view->AddComponent<UIGridView>();
        content = Box(view, "Content", 300, 0);
        grid->content = &RT(content);
        grid->_itemSize = {100, 100};
        grid->_flipY = flip;
        view->SetActive(true);
        cells = GameObject::Create("Cells")->AddComponent<Cells>();
        cells->count = count;
        cells->slow = slow;
    }
    // Sums repeats too: filling the same index again raises the total.
    int TotalShown() const {
        int n = 0;
        for (auto& [i, c] : cells->shown) n += c;
        return n;
    }
};

TEST(UiGridView, ContentSizeFollowsTheItemsAndMargins) {
    GridRig empty(0);
    empty.grid->_padding = {5, 7, 11, 13};
    empty.grid->SetController(empty.cells);
    // With no items only the vertical margins are left. The first two padding values are
    // horizontal, the last two vertical, so the height is 24.
    EXPECT_FLOAT_EQ(empty.grid->ContentHeight, 11 + 13);
    EXPECT_EQ(empty.cells->created, 0);

    GridRig ten(10);
    ten.grid->_itemAdapter = UIGridView::ItemAdpter::FixedCount;
    ten.grid->_constraintCount = 3;
    ten.grid->_spacing = {4, 6};
    ten.grid->_padding = {10, 10, 20, 30};
    ten.grid->SetController(ten.cells);
    EXPECT_EQ(ten.grid->maxLineCount(), 4);
    // Ten items at 3 per row need 4 lines, the last with one cell: 400 of cells, 18 of gaps and 50
    // of padding make 468.
    EXPECT_FLOAT_EQ(ten.grid->ContentHeight, 20 + 30 + 4 * 100 + 3 * 6);
    // The cell width follows from 3 per row: (280 - 2 * 4) / 3.
    EXPECT_FLOAT_EQ(ten.grid->ItemSize().x, (280.0f - 8.0f) / 3.0f);
    EXPECT_FLOAT_EQ(RT(ten.content).rect().height, ten.grid->ContentHeight);
}

TEST(UiGridView, AOneLineScrollRecyclesTheLineThatLeft) {
    GridRig r(30);
    r.grid->SetController(r.cells);
    // Centre line 1, one line either side: lines 0..2.
    EXPECT_EQ(r.grid->startIndex(), 0);
    EXPECT_EQ(r.grid->endIndex(), 8);
    EXPECT_EQ(r.TotalShown(), 9);
    EXPECT_EQ(r.cells->created, 9);
    engine::RectTransform* kept = r.grid->VisibleItem(4);

    // Position 1 is the top and 0 the bottom. Ten lines are 1000 high, less the 200 of viewport
    // leaves 800 to scroll, so 100 / 800 is one line.
    r.grid->SetNormalizedPosition({0, 1.0f - 100.0f / 800.0f});  // one line down
    EXPECT_EQ(r.grid->startIndex(), 3);
    EXPECT_EQ(r.grid->endIndex(), 11);
    EXPECT_EQ(r.TotalShown(), 12);  // only 9, 10, 11 were filled
    EXPECT_EQ(r.cells->created, 9);  // from the recycled cells
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.grid->VisibleItem(i), nullptr);
    EXPECT_EQ(r.grid->VisibleItem(4), kept);
    EXPECT_EQ(RT(r.grid->VisibleItem(10)->gameObject()).anchoredPosition(), glm::vec2(100, -300));

    r.grid->ReloadContent(false);  // same data: every visible cell afresh
    // One fill from the first load and one from the reload; the scroll between them kept the cell
    // as it was.
    EXPECT_EQ(r.cells->shown[4], 2);
    EXPECT_EQ(r.grid->pooledCount(), 0u);
}

TEST(UiGridView, ConcurrentLoadRoutinesNeverLoadAnIndexTwice) {
    GridRig r(30, false, true);
    r.grid->SetController(r.cells);
    // Every scroll event starts another routine on the same queue.
    r.grid->SetNormalizedPosition({0, 0.99f});
    // 0.02 of the 800 range is 16 units, less than a line, so the wanted cells are still 0 to 8.
    r.grid->SetNormalizedPosition({0, 0.98f});
    r.w.Step(20);
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(r.cells->shown[i], 1) << i;
    EXPECT_EQ(r.TotalShown(), 9);
    EXPECT_EQ(r.cells->created, 9);
}

TEST(UiGridView, FlipYPlacesLinesUpwardFromTheBottom) {
    GridRig r(6, true);
    r.grid->_spacing = {0, 10};
    r.grid->_padding = {0, 0, 5, 0};
    r.grid->SetController(r.cells);
    auto& cell = RT(r.grid->VisibleItem(4)->gameObject());
    EXPECT_EQ(cell.pivot(), glm::vec2(0, 0));
    EXPECT_EQ(cell.anchoredPosition(), glm::vec2(100, 5 + 110));
    EXPECT_EQ(RT(r.content).pivot(), glm::vec2(0, 0));
}

TEST(UiGridView, ALineAlwaysHoldsOneCell) {
    GridRig narrow(4);  // cells wider than the viewport
    narrow.grid->_itemSize = {500, 100};
    narrow.grid->SetController(narrow.cells);
    // 300 / 500 would fit no cell at all; taking one per line gives 4 lines, with item 3 at -300.
    EXPECT_EQ(narrow.grid->maxLineCount(), 4);
    EXPECT_EQ(narrow.grid->GetItemPosition(3), glm::vec2(0, -300));

    GridRig zero(4);
    zero.grid->_itemAdapter = UIGridView::ItemAdpter::FixedCount;
    zero.grid->_constraintCount = 0;
    zero.grid->SetController(zero.cells);
    EXPECT_EQ(zero.grid->maxLineCount(), 4);
    // A count of zero is taken as one, so the single cell spans the whole width.
    EXPECT_FLOAT_EQ(zero.grid->ItemSize().x, 300.0f);
}

TEST(UiGridView, ADragPastTheEndRaisesTheEndEventOncePerDrag) {
    GridRig r(30);  // 1000 high in a 200 high viewport
    r.grid->gameObject()->AddComponent<engine::Image>();  // takes the pointer
    r.grid->SetController(r.cells);
    int ended = 0;
    r.grid->OnScrollToBottom().Add([&ended] { ++ended; });
    // Presses at y 50, visits each y and releases at the last one, so the list must not be empty.
    auto drag = [&r](std::initializer_list<float> ys) {
        r.w.PointerDown(150, 50);
        for (float y : ys) r.w.PointerMove(150, y);
        r.w.PointerUp(150, *(ys.end() - 1));
    };

    drag({150, 250});  // within the list
    EXPECT_EQ(ended, 0);
    // The moves to 900 and 1400 both overshoot, yet they belong to one drag and raise one event.
    drag({400, 900, 1400});  // to the end and on past it
    EXPECT_EQ(r.grid->normalizedPosition().y, 0.0f);
    EXPECT_EQ(ended, 1);
    drag({100, 200});  // already at the end: each drag past it counts once
    EXPECT_EQ(ended, 2);

    r.grid->SetNormalizedPosition({0, 1});
    drag({-400});  // past the top
    EXPECT_EQ(ended, 2);
}

}  // namespace
