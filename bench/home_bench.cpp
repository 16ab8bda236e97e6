// The home screen, headless. Targets: opening the home (the scene built,
// its tab bar's first page in, then the first frame drawn) under 10 ms of
// CPU; an idle home frame under 50 us with no allocation.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_frame.h"
#include "src/data/db.h"
#include "src/home/scene_main.h"
#include "src/home/scene_main_bottom.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"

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

constexpr double kDt = 1.0 / 64.0;
using Orvel::UI::Layer::LayerManager;

// The root canvas with its layers, as the start-up makes it.
bool Setup() {
    engine::ResetEngine();
    engine::RunResets();
    if (!DB::Init()) return false;
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->UseTransform<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 0.0f;
    LayerManager* lm = root->AddComponent<LayerManager>();
    lm->AddLayerLoader(&SceneMgr::LayerLoader);
    lm->CreateLayer(0);
    lm->CreateLayer(3, std::make_unique<Orvel::UI::Layer::StackLayerController>());
    engine::Canvas::UpdateRootCanvases();
    SceneMgr::SetBasicValues(&root->transform());
    engine::Frame(kDt);
    return true;
}

// What a renderer asks of the home's graphics in a drawn frame.
void Draw() {
    engine::ui::Refresh();
    if (SceneMain* home = SceneMain::ins().get())
        for (engine::Graphic* g : home->gameObject()->GetComponentsInChildren<engine::Graphic>())
            benchmark::DoNotOptimize(g->GetMesh());
}

bool PageIn() {
    SceneMainBottom* bar = SceneMainBottom::instance().get();
    return bar && bar->tfLayer;
}

void BM_HomeOpen(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("no records");
        return;
    }
    long frames = 0;
    bool missing = false;
    for (auto _ : state) {
        SceneMgr::LoadMainScene();
        for (int i = 0; i < 64 && !PageIn(); ++i) {
            engine::Frame(kDt);
            ++frames;
        }
        engine::Frame(kDt);
        Draw();
        state.PauseTiming();
        missing = missing || !PageIn();
        LayerManager::Instance()->GetLayerController(0)->CloseAll();
        engine::Frame(kDt);
        state.ResumeTiming();
    }
    if (missing) state.SkipWithError("the home page did not come");
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    engine::ResetEngine();
    engine::RunResets();
}
BENCHMARK(BM_HomeOpen)->Unit(benchmark::kMillisecond);

void BM_IdleHomeFrame(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("no records");
        return;
    }
    SceneMgr::LoadMainScene();
    for (int i = 0; i < 128; ++i) engine::Frame(kDt);  // the page in, the arrow and the first alerts done
    Draw();
    if (!PageIn()) state.SkipWithError("the home page did not come");
    long allocs = 0;
    for (auto _ : state) {
        const long before = g_allocs.load(std::memory_order_relaxed);
        engine::Frame(kDt);
        engine::ui::Refresh();
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    engine::ResetEngine();
    engine::RunResets();
}
BENCHMARK(BM_IdleHomeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
