/*
 * Checks where two layout components put their children: GridLayoutCenter wraps rows centred on
 * zero, and MHorizontalLayout centres a single row. Each test adds the layout to an inactive
 * parent, sets its fields and activates it. Activation only asks for a refresh, which the next
 * Step carries out, while SetWidth takes effect at once.
 */
#include "src/ui/ui_layouts.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

engine::RectTransform& RT(GameObject* go) { return go->UseTransform<engine::RectTransform>(); }

GameObject* Box(GameObject* parent, const char* name, float w, float h) {
    auto* go = GameObject::Create(name, parent);
    RT(go).SetSizeDelta({w, h});
    return go;
}

TEST(UiLayouts, GridLayoutCenterWrapsCentredRows) {
    shelftest::World w;
    auto* canvas = GameObject::Create("C");
    canvas->AddComponent<engine::Canvas>();
    GameObject* grid = Box(canvas, "Grid", 330, 10);
    grid->SetActive(false);
    for (int i = 0; i < 4; ++i) Box(grid, "Item", 100, 50);
    auto* layout = grid->AddComponent<GridLayoutCenter>();
    layout->spacing = {10, 20};
    grid->SetActive(true);
    w.Step();
    // 3 x 110 = 330 <= 340: three in the first row, centred on 0.
    EXPECT_EQ(RT(grid->child(0)).anchoredPosition(), glm::vec2(-160, -10));
    // Three items and two gaps are 320 wide, so the row starts at -160 and two steps of 110 lead
    // to 60.
    EXPECT_EQ(RT(grid->child(2)).anchoredPosition(), glm::vec2(60, -10));
    // The fourth opens a row one (height + spacing.y) lower.
    EXPECT_EQ(RT(grid->child(3)).anchoredPosition(), glm::vec2(-50, -80));
    // Each of the two rows counts its height and one gap: 2 x (50 + 20).
    EXPECT_FLOAT_EQ(RT(grid).rect().height, 140.0f);
    EXPECT_FALSE(layout->bRefresh);

    auto* extra = Box(canvas, "Extra", 100, 50);
    layout->AddItem(&extra->transform());
    EXPECT_EQ(extra->parent(), grid);
    w.Step();
    // The last row now holds two items, 210 wide, so it starts at -105 and the second follows at
    // 5.
    EXPECT_EQ(RT(grid->child(3)).anchoredPosition(), glm::vec2(-105, -80));
    EXPECT_EQ(RT(extra).anchoredPosition(), glm::vec2(5, -80));
}

TEST(UiLayouts, GridLayoutCenterSetWidth) {
    // A width of -1 means SetWidth leaves the grid at its starting width of 1.
    struct Case {
        int items;
        float width, spacing;
    };
    // Four columns of 100 with spacing 10.
    for (Case c : {Case{3, 370, 35}, Case{5, 370, 35}, Case{6, 370, 35}, Case{7, 430, 10}, Case{9, -1, 10}}) {
        shelftest::World w;
        GameObject* grid = Box(nullptr, "Grid", 1, 1);
        grid->SetActive(false);
        for (int i = 0; i < c.items; ++i) Box(grid, "Item", 100, 50);
        auto* layout = grid->AddComponent<GridLayoutCenter>();
        layout->spacing = {10, 0};
        grid->SetActive(true);
        // Three, five and six items end up in three columns: 3 x 100 + 2 x 35 = 370. Seven keep
        // four: 4 x 100 + 3 x 10 = 430.
        layout->SetWidth(4);
        EXPECT_FLOAT_EQ(RT(grid).rect().width, c.width < 0 ? 1.0f : c.width) << c.items;
        EXPECT_FLOAT_EQ(layout->spacing.x, c.spacing) << c.items;
    }
}

TEST(UiLayouts, MHorizontalLayoutCentresActiveChildren) {
    shelftest::World w;
    GameObject* row = GameObject::Create("Row");
    row->SetActive(false);
    GameObject* a = Box(row, "A", 100, 10);
    GameObject* hidden = Box(row, "Hidden", 100, 10);
    GameObject* b = Box(row, "B", 100, 10);
    hidden->SetActive(false);
    auto* layout = row->AddComponent<MHorizontalLayout>();
    layout->spacing = 20;
    int refreshed = 0;
    layout->func_refresh = [&refreshed] { ++refreshed; };
    row->SetActive(true);
    EXPECT_TRUE(layout->bRefresh);
    w.Step();
    // The hidden child takes no room: 100 + 20 + 100 is 220, which puts the two centres 60 either
    // side of zero.
    EXPECT_FLOAT_EQ(a->transform().localPosition().x, -60.0f);
    EXPECT_FLOAT_EQ(b->transform().localPosition().x, 60.0f);
    EXPECT_EQ(layout->items.size(), 2u);
    EXPECT_EQ(refreshed, 1);
}

}  // namespace
