// Cost of a level on the game manager, headless and unthrottled: building
// a stage of 30 shelves and 300 products from the level tables (models
// from a packed bundle) to the first frame of play, and then one playing
// frame of the whole loop (the game manager's view tree and level tick and
// everything else the kernel runs). Targets: under 20 ms to build, under
// 0.1 ms per playing frame.
#include <benchmark/benchmark.h>

#include "bench/level_fixture.h"
#include "engine/core/kernel.h"
#include "src/gameplay/game_manager.h"

namespace {

using namespace Orvel::Tessarine::GamePlay;
using bench_level::kDt;

// 30 shelves and 50 products of two groups each: 100 groups, 300 products.
bench_level::LevelShape Shape() {
    bench_level::LevelShape shape;
    shape.dirName = "level_build_bench";
    shape.shelves = 30;
    shape.productIds = 50;
    return shape;
}

void BM_BuildLevelToFirstPlayingFrame(benchmark::State& state) {
    bench_level::LevelFixture bench;
    if (!bench.Open(Shape())) {
        state.SkipWithError("the bench could not be set up");
        return;
    }
    GameManager* gm = GameManager::Instance();
    int shelves = 0, products = 0;
    for (auto _ : state) {
        if (!bench.BuildToFirstPlayingFrame()) {
            state.SkipWithError("the level did not start");
            break;
        }
        state.PauseTiming();
        shelves = static_cast<int>(gm->Game()->Level()->Shelves().size());
        products = gm->Game()->TotalProductCount();
        gm->EndingGame();  // as the next level's build would begin
        engine::Frame(kDt);
        state.ResumeTiming();
    }
    state.counters["shelves"] = shelves;
    state.counters["products"] = products;
    bench.Close();
}
BENCHMARK(BM_BuildLevelToFirstPlayingFrame)->Unit(benchmark::kMillisecond);

void BM_PlayingFrame(benchmark::State& state) {
    bench_level::LevelFixture bench;
    if (!bench.Open(Shape()) || !bench.BuildToFirstPlayingFrame()) {
        state.SkipWithError("the level did not start");
        return;
    }
    GameManager* gm = GameManager::Instance();
    for (int i = 0; i < 90; ++i) engine::Frame(kDt);  // past the door's opening
    for (auto _ : state) {
        gm->Game()->SetTimer(600);
        engine::Frame(kDt);
    }
    if (!gm->Playing()) state.SkipWithError("the level stopped playing");
    bench.Close();
}
BENCHMARK(BM_PlayingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
