/*
 * Holds three keyed registries: stopwatches, counters that run a callback on coming down to zero,
 * and chains that run one step per call. Each registry lives in a reset slot, outside the classes
 * that work on it, and Resolve turns an empty key into an automatic one. Apart from Create, a call
 * on a key that is not registered does nothing, or returns 0 or false. Callbacks run inside the
 * caller's Del, Finish or Next and may change the registry they came from.
 */
#include "src/core/time_triggers.h"

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "src/core/dispatcher_mgr.h"

using Orvel::Time::TimeTriggerOne;
using Orvel::Time::TimeUtils;

namespace {

template <class T>
struct Registry {
    engine::OrderedMap<std::string, T> stream;
    // Last automatic number of this registry. An explicit key leaves it alone: after Create("")
    // and then Create("level"), an empty key still means "1".
    int sign = 0;
};

// A null or empty key: a fresh automatic key when creating, else the last one made.
template <class T>
std::string Resolve(Registry<T>& r, const std::string& key, bool creating) {
    if (!key.empty()) return key;
    if (creating) ++r.sign;
    return std::to_string(r.sign);
}

struct TriggerState {
    // The stopwatches are kept beside the component, not in it, so a replacement made by I() still
    // finds them.
    engine::Ref<GameTimeTriggerMono> instance;
    Registry<TimeTriggerOne> reg;
};
TriggerState& Triggers() {
    static engine::ResetSlot<TriggerState> slot;
    return *slot;
}

Registry<CounterMgr::StructCounterOne>& Counters() {
    static engine::ResetSlot<Registry<CounterMgr::StructCounterOne>> slot;
    return *slot;
}

Registry<std::unique_ptr<LinearTriggerOne>>& Chains() {
    static engine::ResetSlot<Registry<std::unique_ptr<LinearTriggerOne>>> slot;
    return *slot;
}

}  // namespace

// ---- GameTimeTriggerMono ----

GameTimeTriggerMono* GameTimeTriggerMono::I() {
    if (auto* t = Triggers().instance.get(); t && !t->IsDestroying()) return t;
    auto* go = engine::GameObject::Create("TimeTriggerMono");
    auto* t = go->AddComponent<GameTimeTriggerMono>();
    Triggers().instance = t;
    return t;
}

void GameTimeTriggerMono::Awake() {
    DispatcherMgr::OnG("GamePause", this, &GameTimeTriggerMono::OnGamePause);
    gameObject()->SetParent(nullptr);
    engine::DontDestroyOnLoad(gameObject());
}

void GameTimeTriggerMono::OnDestroy() { DispatcherMgr::OffG("GamePause", this, &GameTimeTriggerMono::OnGamePause); }

std::string GameTimeTriggerMono::KeyFor(const std::string& key) { return Resolve(Triggers().reg, key, false); }

// Reusing a key restarts its stopwatch from zero, even one that has ended.
TimeTriggerOne* GameTimeTriggerMono::Create(const std::string& key) {
    auto& reg = Triggers().reg;
    std::string k = Resolve(reg, key, true);
    TimeTriggerOne& one = reg.stream[k];
    one.key = k;
    one.Init();
    return &one;
}

void GameTimeTriggerMono::Clear(const std::string& key) { Triggers().reg.stream.erase(KeyFor(key)); }

void GameTimeTriggerMono::Clear(const TimeTriggerOne* one) {
    if (one) Clear(std::string(one->key));
}

// Reads the stored seconds without bringing them up to date: a stopwatch that has run 40 s without
// a pause still reads 0 here, while EndTime returns 40.
int GameTimeTriggerMono::GetTime(const std::string& key) const {
    auto& s = Triggers().reg.stream;
    auto it = s.find(KeyFor(key));
    return it == s.end() ? 0 : it->second.nTime;
}

int GameTimeTriggerMono::EndTime(const std::string& key) {
    auto& s = Triggers().reg.stream;
    auto it = s.find(KeyFor(key));
    if (it == s.end()) return 0;
    TimeTriggerOne& one = it.value();
    // Must come before bEnd is set, since Update ignores an ended stopwatch. A second EndTime
    // therefore returns the same total.
    one.Update(TimeUtils::LocalNow());
    one.bEnd = true;
    return one.nTime;
}

// Pausing adds the stretch so far; resuming only moves the starting point, which leaves the gap
// out. Started at 12:00:00, paused at 12:00:10, resumed at 12:01:00 and ended at 12:01:05, a
// stopwatch holds 10 + 5 = 15.
void GameTimeTriggerMono::PauseAll(bool paused) {
    auto now = TimeUtils::LocalNow();
    for (auto it = Triggers().reg.stream.begin(); it != Triggers().reg.stream.end(); ++it) {
        if (paused)
            it.value().Update(now);
        else
            it.value().dateTime = now;
    }
}

void GameTimeTriggerMono::OnGamePause(bool paused, std::string /*source*/) { PauseAll(paused); }

void GameTimeTriggerMono::OnApplicationFocus(bool focused) { PauseAll(!focused); }

// ---- CounterMgr ----

std::string CounterMgr::Create(std::function<void()> func, const std::string& key, bool destroy) {
    auto& r = Counters();
    std::string k = Resolve(r, key, true);
    StructCounterOne& one = r.stream[k];
    one.func = std::move(func);
    one.count = 0;
    one.destroy = destroy;
    return k;
}

void CounterMgr::Add(const std::string& key) {
    auto& r = Counters();
    auto it = r.stream.find(Resolve(r, key, false));
    if (it != r.stream.end()) it.value().count += 1;
}

// Add, Add, Del, Del takes the count through 1, 2, 1, 0 and runs the callback at the end. A Del
// with no Add before it gives -1 and runs nothing.
void CounterMgr::Del(const std::string& key) {
    auto& r = Counters();
    std::string k = Resolve(r, key, false);
    auto it = r.stream.find(k);
    if (it == r.stream.end()) return;
    StructCounterOne& one = it.value();
    one.count -= 1;
    if (one.count != 0) return;
    // Copied out because the erase destroys the entry. Erasing before the call lets the callback
    // create the same key anew.
    std::function<void()> func = one.func;
    if (one.destroy) r.stream.erase(k);
    if (func) func();
}

// Serves a counter that already stands at zero, such as one nothing was added to: Del would take
// it to -1, while this runs the callback at once.
bool CounterMgr::Finish(const std::string& key) {
    auto& r = Counters();
    std::string k = Resolve(r, key, false);
    auto it = r.stream.find(k);
    if (it == r.stream.end() || it->second.count != 0) return false;
    std::function<void()> func = it->second.func;
    bool destroy = it->second.destroy;
    if (func) func();
    if (destroy) r.stream.erase(k);
    return true;
}

int CounterMgr::Count(const std::string& key) {
    auto& r = Counters();
    auto it = r.stream.find(Resolve(r, key, false));
    return it == r.stream.end() ? 0 : it->second.count;
}

void CounterMgr::Init(const std::string& key) {
    auto& r = Counters();
    auto it = r.stream.find(key);
    if (it != r.stream.end()) it.value().count = 0;
}

void CounterMgr::Clear(const std::string& key) {
    auto& r = Counters();
    r.stream.erase(Resolve(r, key, false));
}

// ---- LinearTrigger ----

LinearTriggerOne& LinearTriggerOne::Push(std::function<void()> func) {
    _methods.push_back(std::move(func));
    return *this;
}

LinearTriggerOne& LinearTriggerOne::Prepend(std::function<void()> func) {
    // The steps shift by one while _index stays, so before the first Next the new step is the one
    // to run first.
    _methods.insert(_methods.begin(), std::move(func));
    return *this;
}

void LinearTriggerOne::Next() {
    if (_index < 0 || static_cast<size_t>(_index) >= _methods.size()) return;
    // A copy: the callback may clear or extend this chain.
    std::function<void()> f = _methods[static_cast<size_t>(_index)];
    // Advanced before the call, so a callback that calls Next itself reaches the following step
    // and not itself again.
    ++_index;
    if (f) f();
}

// A reused key keeps its LinearTriggerOne object, so a pointer from an earlier Create still holds.
// The registry owns it through a unique_ptr, so adding other keys does not move it either.
LinearTriggerOne* LinearTrigger::Create(const std::string& key) {
    auto& r = Chains();
    std::string k = Resolve(r, key, true);
    auto& slot = r.stream[k];
    if (slot) {
        slot->Clear();
    } else {
        slot = std::make_unique<LinearTriggerOne>();
        slot->key = k;
    }
    return slot.get();
}

void LinearTrigger::Push(std::function<void()> func, const std::string& key) {
    auto& r = Chains();
    auto it = r.stream.find(Resolve(r, key, false));
    if (it != r.stream.end()) it->second->Push(std::move(func));
}

void LinearTrigger::Prepend(std::function<void()> func, const std::string& key) {
    auto& r = Chains();
    auto it = r.stream.find(Resolve(r, key, false));
    if (it != r.stream.end()) it->second->Prepend(std::move(func));
}

void LinearTrigger::Next(const std::string& key) {
    auto& r = Chains();
    auto it = r.stream.find(Resolve(r, key, false));
    if (it != r.stream.end()) it->second->Next();
}

void LinearTrigger::Clear(const std::string& key) {
    auto& r = Chains();
    r.stream.erase(Resolve(r, key, false));
}

void LinearTrigger::Clear(const LinearTriggerOne* one) {
    if (one) Clear(std::string(one->key));
}
