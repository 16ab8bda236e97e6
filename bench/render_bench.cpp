// Render costs. Target: building the draw list of a 300-product scene (real
// meshes with labels) and a 300-node UI takes under 0.3 ms a frame, in at
// most 60 draw calls. The second case gives every product a cap as well.
#include <benchmark/benchmark.h>

#include "engine/core/kernel.h"
#include "engine/render/draw_list.h"
#include "engine/screen/screen.h"
#include "tests/support/render_scenes.h"

namespace {

// state.range(0): 1 when every product also has a cap (630 meshes).
void BM_DrawListShelvesAndUi(benchmark::State& state) {
    engine::ResetEngine();
    engine::RunResets();
    engine::Screen::SetDevice(std::make_unique<engine::DesktopScreen>(engine::DesktopScreen::Options{540, 960, 160}));
    shelftest::BuildShelfWall(30, 10, true, state.range(0) != 0);
    shelftest::BuildCellUi(100);
    engine::Frame(1.0 / 60);
    engine::render::DrawList list;
    engine::render::Build(list);  // the first build makes every mesh
    for (auto _ : state) {
        engine::render::Build(list);
        benchmark::DoNotOptimize(list.uiIndices.data());
    }
    state.counters["draw_calls"] = static_cast<double>(list.drawCalls());
    state.counters["mesh_instances"] = static_cast<double>(list.meshInstances());
    state.counters["ui_vertices"] = static_cast<double>(list.uiVertices.size());
    engine::ResetEngine();
    engine::RunResets();
}
BENCHMARK(BM_DrawListShelvesAndUi)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
