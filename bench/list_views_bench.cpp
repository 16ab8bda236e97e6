// Virtualised lists. Target: under 0.3 ms per frame while a 1000-item grid
// view, or a 1000-entry list of three entry kinds, is scrolled through
// once (20 units a frame, one frame per iteration; at the end it starts
// over from the top).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/list_view.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/ui/ui_grid_view.h"

namespace {

using engine::GameObject;
using engine::RectTransform;

// Content units the offset gains before each timed frame. Both benchmarks build their view under a
// fresh canvas, run one untimed frame before they read the content's size, then move the offset
// and run one frame per iteration.
constexpr float kStep = 20;

// Anchors and pivot all sit at the parent's lower-left corner, so the size delta is the box's full
// size whatever the parent measures.
GameObject* Box(GameObject* parent, const char* name, float w, float h) {
    GameObject* go = GameObject::Create(name, parent);
    auto& rt = go->UseTransform<RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetPivot({0, 0});
    rt.SetSizeDelta({w, h});
    return go;
}

// A cell as the screens build them: a background, an icon and a label.
engine::Template CellTemplate(const char* name) {
    return engine::Template(name, [](GameObject& root) {
        root.UseTransform<RectTransform>();
        root.AddComponent<engine::Image>();
        Box(&root, "Icon", 40, 40)->AddComponent<engine::Image>();
        Box(&root, "Label", 200, 30)->AddComponent<engine::Text>();
    });
}

// Relies on the child name CellTemplate gives; an item without a "Label" is left alone. Both views
// call this for shown items, so the cost of new label text counts in the timed frames.
void Fill(GameObject* item, int index) {
    if (GameObject* label = item->Find("Label")) label->GetComponent<engine::Text>()->text = std::to_string(index);
}

struct Cells : engine::Component, UIGridViewController {
    engine::Template cell = CellTemplate("Cell");
    engine::Template GetItemPrefab() override { return cell; }
    int GetItemCount() override { return 1000; }
    engine::Routine OnItemShown(GameObject* item, int index) override {
        Fill(item, index);
        co_return;
    }
};

// The resets come first because the benchmark library may call a benchmark several times with
// growing iteration counts, and each call must start without the last one's objects.
GameObject* Canvas() {
    engine::ResetEngine();
    engine::RunResets();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    return canvas;
}

void BM_GridViewScroll1000(benchmark::State& state) {
    GameObject* view = Box(Canvas(), "Grid", 540, 960);
    // Kept inactive until content, item size and spacing are set, so the grid first becomes active
    // with its layout values in place.
    view->SetActive(false);
    auto* grid = view->AddComponent<UIGridView>();
    grid->content = &Box(view, "Content", 540, 0)->UseTransform<RectTransform>();
    // Three cells and two gaps take 3 * 170 + 2 * 10 = 530 of the 540 width; a fourth would not
    // fit.
    grid->_itemSize = {170, 120};
    grid->_spacing = {10, 10};
    view->SetActive(true);
    auto* cells = GameObject::Create("Cells")->AddComponent<Cells>();
    grid->SetController(cells);
    engine::Frame(1.0 / 60.0);
    float range = grid->ContentHeight - 960;
    float offset = 0;
    for (auto _ : state) {
        offset += kStep;
        if (offset > range) offset = 0;
        // 1 is the top and 0 the bottom, so the offset is turned round: 0 gives 1, and an offset
        // equal to range gives 0.
        grid->SetNormalizedPosition({0, 1 - offset / range});
        engine::Frame(1.0 / 60.0);
    }
    state.counters["frames/pass"] = range / kStep;
    engine::ResetEngine();
    engine::RunResets();
}
BENCHMARK(BM_GridViewScroll1000)->Unit(benchmark::kMicrosecond);

void BM_ListViewScroll1000Mixed(benchmark::State& state) {
    GameObject* view = Box(Canvas(), "List", 540, 960);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = &Box(view, "Content", 540, 0)->UseTransform<RectTransform>();
    auto* list = view->AddComponent<engine::ListView>();
    list->templates = {CellTemplate("Row"), CellTemplate("Header"), CellTemplate("Banner")};
    // The test for 10 wins: 50 is kind 1, 25 is kind 2, 7 is kind 0. sizeOf must test in the same
    // order, or an entry would get another kind's height.
    list->kindOf = [](int i) { return i % 10 == 0 ? 1 : (i % 25 == 0 ? 2 : 0); };
    list->sizeOf = [](int i) { return i % 10 == 0 ? 60.0f : (i % 25 == 0 ? 240.0f : 120.0f); };
    list->spacing = 8;
    list->onItemShown = Fill;
    list->Reset(1000);
    engine::Frame(1.0 / 60.0);
    float range = list->contentSize() - 960;
    float offset = 0;
    for (auto _ : state) {
        offset += kStep;
        if (offset > range) offset = 0;
        scroll->SetNormalizedPosition({0, 1 - offset / range});
        engine::Frame(1.0 / 60.0);
    }
    state.counters["frames/pass"] = range / kStep;
    // Adds up the three kinds; a total far below 1000 shows that items are reused while scrolling.
    state.counters["made"] = list->CreatedCount(0) + list->CreatedCount(1) + list->CreatedCount(2);
    engine::ResetEngine();
    engine::RunResets();
}
BENCHMARK(BM_ListViewScroll1000Mixed)->Unit(benchmark::kMicrosecond);

}  // namespace
