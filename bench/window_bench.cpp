// The window's frame: draw list, upload and draw of a 300-product scene and
// a 300-node UI, and the read-back that makes the GPU finish (no vsync wait).
// Needs a display; scripts/bench gives it Xvfb with Mesa's software renderer
// when there is none. No target: the figure depends on the GL driver.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/kernel.h"
#include "engine/window/window.h"
#include "tests/support/render_scenes.h"

namespace {

void BM_WindowFrameShelvesAndUi(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display");
        return;
    }
    engine::ResetEngine();
    engine::RunResets();
    engine::window::Options o;
    o.audio = false;
    o.vsync = false;
    std::string error;
    auto window = engine::window::SdlWindow::Open(o, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    shelftest::BuildShelfWall(30, 10, true);
    shelftest::BuildCellUi(100);
    engine::Frame(1.0 / 60);
    window->Capture();
    for (auto _ : state) {
        window->Pump();
        engine::Frame(1.0 / 60);
        benchmark::DoNotOptimize(window->Capture().rgba.data());
    }
    state.counters["draw_calls"] = static_cast<double>(window->lastDrawList().drawCalls());
    engine::ResetEngine();
    engine::RunResets();
    window.reset();
}
BENCHMARK(BM_WindowFrameShelvesAndUi)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
