// Cost of the level model on a full level: 30 shelves (24 common, 6
// single-push) and 300 products, played to the end by calls. A greedy
// player's taps are recorded once and replayed on identical levels, so
// only the model's work is timed. Targets: under 5 us per tap, under
// 1 us per Game.Update.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

#include "bench/model_level.h"
#include "engine/core/kernel.h"

namespace {

using namespace Orvel::Tessarine::GamePlay;
using bench_model::Level;
using bench_model::Tap;

constexpr int kShelves = 30;
constexpr int kGroups = 100;  // 300 products

std::unique_ptr<Level> Build() {
    auto data = std::make_shared<LevelData>();
    data->Id = 1;
    return bench_model::Build({kShelves, kGroups, true}, std::move(data));
}

void BM_TapFullLevel(benchmark::State& state) {
    engine::ResetEngine();
    bool won = false;
    const std::vector<Tap> taps = bench_model::RecordGreedy(*Build(), won);
    int64_t done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Level> level = Build();
        const std::vector<ShelfBase*>& shelves = level->game->Level()->Shelves();
        state.ResumeTiming();
        for (const Tap& t : taps) shelves[static_cast<size_t>(t.shelf)]->HitIndex(t.slot);
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
        done += static_cast<int64_t>(taps.size());
    }
    state.counters["taps_per_level"] = static_cast<double>(taps.size());
    state.counters["won"] = won ? 1 : 0;
    state.counters["per_tap"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::ResetEngine();
}
BENCHMARK(BM_TapFullLevel)->Unit(benchmark::kMicrosecond);

void BM_GameUpdate(benchmark::State& state) {
    engine::ResetEngine();
    std::unique_ptr<Level> level = Build();
    Game& game = *level->game;
    game.SetTimer(1e9f);
    int64_t n = 0;
    for (auto _ : state) {
        // Keeps the combo window running, so both halves of the tick work.
        if ((++n & 255) == 0) game.SetComboCount(game.ComboCount() == 1 ? 2 : 1);
        game.Update(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(game.Timer());
    level.reset();
    engine::ResetEngine();
}
BENCHMARK(BM_GameUpdate)->Unit(benchmark::kNanosecond);

}  // namespace
