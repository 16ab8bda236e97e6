// Frame cost of running tweens. Target: 500 running tweens update in under
// 0.2 ms per frame, with no heap allocation in the tween update.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/log/log.h"
#include "engine/tween/tween.h"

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

enum Mix { kTransforms, kValues, kSequences };

void Fresh() {
    engine::ResetEngine();
    engine::RunResets();
}

// n tweens that never finish: transform moves, getter/setter values, or
// sequences of ten steps (n counts the steps).
void Build(Mix mix, int n, std::vector<float>& values) {
    engine::Tweens::SetCapacity(500, 50);
    values.assign(static_cast<size_t>(n), 0.0f);
    if (mix == kSequences) {
        for (int s = 0; s < n / 10; ++s) {
            auto* go = engine::GameObject::Create("S");
            engine::Sequence seq = engine::Sequence::Create();
            for (int k = 0; k < 10; ++k) seq.Append(engine::Tween::LocalMove(&go->transform(), {float(k), 0, 0}, 0.5f));
            seq.SetLoops(-1, engine::LoopType::Yoyo);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (mix == kTransforms) {
            auto* go = engine::GameObject::Create("T");
            engine::Tween::LocalMove(&go->transform(), {1, 2, 3}, 1.0f).SetLoops(-1, engine::LoopType::Yoyo);
        } else {
            float* v = &values[static_cast<size_t>(i)];
            engine::Tween::To<float>([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0f)
                .SetEase(engine::Ease::InOutSine)
                .SetLoops(-1);
        }
    }
}

void BM_FrameWithTweens(benchmark::State& state) {
    Fresh();
    std::vector<float> values;
    const int n = static_cast<int>(state.range(1));
    Build(static_cast<Mix>(state.range(0)), n, values);
    engine::Frame(1.0 / 60.0);  // every tween has started
    long before = g_allocs.load();
    for (auto _ : state) engine::Frame(1.0 / 60.0);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(g_allocs.load() - before) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * n);
    Fresh();
}
BENCHMARK(BM_FrameWithTweens)
    ->ArgNames({"mix", "n"})
    ->Args({kTransforms, 0})  // the bare frame, for comparison
    ->Args({kTransforms, 500})
    ->Args({kValues, 500})
    ->Args({kSequences, 500})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
