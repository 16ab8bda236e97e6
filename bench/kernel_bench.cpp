// Frame cost of the kernel's two hot walks: per-component updates and
// waiting routines. Target: under 0.5 ms per frame for 10 000 of each.
#include <benchmark/benchmark.h>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace {

class Spinner : public engine::Component {
public:
    float angle = 0;

protected:
    void Update() override { angle += static_cast<float>(engine::Time::deltaTime()); }
};

class Waiter : public engine::Component {
public:
    engine::Routine Wait() {
        for (;;) co_await engine::WaitForSeconds{3600.0};
    }
};

void BM_FrameWithUpdatingComponents(benchmark::State& state) {
    engine::ResetEngine();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) engine::GameObject::Create("S")->AddComponent<Spinner>();
    engine::Frame(1.0 / 60.0);  // starts them
    for (auto _ : state) engine::Frame(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * n);
    engine::ResetEngine();
}
BENCHMARK(BM_FrameWithUpdatingComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    engine::ResetEngine();
    const int n = static_cast<int>(state.range(0));
    const int hosts = static_cast<int>(state.range(1));
    std::vector<Waiter*> ws;
    for (int i = 0; i < hosts; ++i) ws.push_back(engine::GameObject::Create("W")->AddComponent<Waiter>());
    for (int i = 0; i < n; ++i) ws[static_cast<size_t>(i % hosts)]->StartRoutine(ws[static_cast<size_t>(i % hosts)]->Wait());
    engine::Frame(1.0 / 60.0);
    for (auto _ : state) engine::Frame(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * n);
    engine::ResetEngine();
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Args({10000, 1})->Args({10000, 10000})->Unit(benchmark::kMicrosecond);

}  // namespace
