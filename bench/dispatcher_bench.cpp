// Cost of one DispatcherMgr::Emit. Target: a string-keyed event with one int
// argument to 10 listeners well under 1 µs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/log/log.h"
#include "src/core/dispatcher_mgr.h"

namespace {

struct Counter {
    long total = 0;
    void Add(int v) { total += v; }
};

class CounterComponent : public engine::Component {
public:
    long total = 0;
    void Add(int v) { total += v; }
};

// Ten listeners bound to plain receivers: (receiver, method) delegates.
void BM_EmitIntTo10Listeners(benchmark::State& state) {
    engine::RunResets();
    std::vector<Counter> counters(10);
    for (Counter& c : counters) DispatcherMgr::On("Update_Money", engine::Bind(&c, &Counter::Add));
    for (auto _ : state) DispatcherMgr::Emit("Update_Money", 1);
    benchmark::DoNotOptimize(counters[0].total);
    state.SetItemsProcessed(state.iterations() * 10);
    engine::RunResets();
}
BENCHMARK(BM_EmitIntTo10Listeners);

// The same with receivers that are engine objects (each call checks that its
// object still lives).
void BM_EmitIntTo10ComponentListeners(benchmark::State& state) {
    engine::ResetEngine();
    engine::RunResets();
    for (int i = 0; i < 10; ++i) {
        auto* c = engine::GameObject::Create("L")->AddComponent<CounterComponent>();
        DispatcherMgr::On("Update_Money", engine::Bind(c, &CounterComponent::Add));
    }
    for (auto _ : state) DispatcherMgr::Emit("Update_Money", 1);
    state.SetItemsProcessed(state.iterations() * 10);
    engine::RunResets();
    engine::ResetEngine();
}
BENCHMARK(BM_EmitIntTo10ComponentListeners);

// Two arguments, one of them text (boxed into a heap-held std::string).
void BM_EmitFlagAndTextTo10Listeners(benchmark::State& state) {
    engine::RunResets();
    long total = 0;
    std::vector<engine::Delegate<void(bool, const std::string&)>> ls;
    for (int i = 0; i < 10; ++i) {
        ls.emplace_back([&total](bool pause, const std::string& who) { total += pause ? who.size() : 0; });
        DispatcherMgr::On("GamePause", ls.back());
    }
    for (auto _ : state) DispatcherMgr::Emit("GamePause", true, "PropNotEnough");
    benchmark::DoNotOptimize(total);
    engine::RunResets();
}
BENCHMARK(BM_EmitFlagAndTextTo10Listeners);

// An event nobody listens to: three failed lookups.
void BM_EmitUnheard(benchmark::State& state) {
    engine::RunResets();
    for (auto _ : state) DispatcherMgr::Emit("Update_Money", 1);
}
BENCHMARK(BM_EmitUnheard);

}  // namespace
