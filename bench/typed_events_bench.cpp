// Dispatching a pooled typed event to 10 handlers. Target: under 1 µs.
#include <benchmark/benchmark.h>

#include "engine/log/log.h"
#include "src/core/event_system.h"

namespace {

using namespace Orvel::EventSystem;

class Moved : public EventBase<int, int> {};
class Sender : public IEventSender {};

struct Sink {
    long total = 0;
    // With the second field fixed at 1, dispatch i adds i + 1: three dispatches leave 1 + 2 + 3 =
    // 6.
    void On(Moved* e) { total += e->Field1() + e->Field2(); }
};

void BM_DispatchTypedEventTo10Handlers(benchmark::State& state) {
    Sink sinks[10];
    EventSubscriber subs;
    // Every handler is bound to its own sink by address, so the sinks must outlive the
    // subscriptions.
    for (auto& s : sinks) subs.Subscribe<Moved>(engine::Bind(&s, &Sink::On));
    Sender sender;
    int i = 0;
    for (auto _ : state) {
        EventDispatcher::DispatchEvent(&sender, Witness<Moved>::_, i, 1);
        ++i;
    }
    benchmark::DoNotOptimize(sinks[0].total);
    // Ends the subscriptions while the sinks still exist.
    subs.Dispose();
}
BENCHMARK(BM_DispatchTypedEventTo10Handlers);

}  // namespace
