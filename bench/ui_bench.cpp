// UI costs. Target: a hit test over a 300-node UI tree in under 20 us; an
// idle frame's UI catch-up (canvases, layout checks) allocates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

// Counts heap allocations so the frame's own can be reported.
static std::atomic<long> g_allocs{0};
void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using engine::GameObject;
using engine::RectTransform;

GameObject* Box(GameObject* parent, float x, float y, float w, float h) {
    GameObject* go = GameObject::Create("Box", parent);
    auto& rt = go->UseTransform<RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetPivot({0, 0});
    rt.SetSizeDelta({w, h});
    rt.SetAnchoredPosition({x, y});
    return go;
}

// A screen of 7 panels of 7 list rows, each row a background, an icon, a
// label, a button with its own label and a badge: 302 nodes, every graphic
// a raycast target. The top-right corner is left uncovered.
void BuildScreen(bool layouts) {
    engine::ResetEngine();
    engine::RunResets();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
    for (int p = 0; p < 7; ++p) {
        GameObject* panel = Box(canvas, 20, 20 + 250.0f * p, 900, 240);
        panel->AddComponent<engine::Image>();
        if (layouts) panel->AddComponent<engine::VerticalLayoutGroup>()->childForceExpandHeight = false;
        for (int r = 0; r < 7; ++r) {
            GameObject* row = Box(panel, 0, 34.0f * r, 900, 32);
            row->AddComponent<engine::Image>();
            Box(row, 4, 2, 28, 28)->AddComponent<engine::Image>();
            Box(row, 40, 0, 500, 32)->AddComponent<engine::Text>()->text = "Row label";
            GameObject* button = Box(row, 700, 2, 150, 28);
            button->AddComponent<engine::Image>();
            button->AddComponent<engine::Button>();
            Box(button, 0, 0, 150, 28)->AddComponent<engine::Text>()->text = "Go";
            Box(row, 860, 4, 24, 24)->AddComponent<engine::Image>();
        }
    }
    engine::Frame(1.0 / 60.0);  // wakes and lays out everything
}

// Arg 0: a point nothing covers (every node is visited); 1: a row of the
// first panel (the last one drawn is found first, so this is the far end).
void BM_HitTest300(benchmark::State& state) {
    BuildScreen(false);
    const glm::vec2 at = state.range(0) == 0 ? glm::vec2(1000, 1900) : glm::vec2(300, 40);
    auto& es = engine::Service<engine::EventSystem>::Get();
    if ((es.Raycast(at) != nullptr) != (state.range(0) == 1)) state.SkipWithError("the tree is not as intended");
    for (auto _ : state) benchmark::DoNotOptimize(es.Raycast(at));
    engine::ResetEngine();
    engine::RunResets();
}
BENCHMARK(BM_HitTest300)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A frame with nothing to do for the UI but check it: 302 nodes, 7 layout
// groups of 7 rows.
void BM_IdleUiFrame(benchmark::State& state) {
    BuildScreen(true);
    engine::Frame(1.0 / 60.0);
    long allocs = 0;
    for (auto _ : state) {
        long before = g_allocs.load(std::memory_order_relaxed);
        engine::Frame(1.0 / 60.0);
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    engine::ResetEngine();
    engine::RunResets();
}
BENCHMARK(BM_IdleUiFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
