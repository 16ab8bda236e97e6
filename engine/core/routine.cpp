#include "engine/core/routine.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel_detail.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {
namespace detail {
namespace {

struct Slot {
    RoutineState* state = nullptr;
    uint32_t gen = 1;
};

struct Routines {
    std::vector<Slot> slots = std::vector<Slot>(1);
    std::vector<uint32_t> free;
    std::vector<RoutineRef> waiters[3];  // frame, end of frame, fixed
};

Routines& R() {
    static Routines* r = new Routines();  // outlives every host
    return *r;
}

uint32_t AllocSlot(RoutineState* s) {
    auto& r = R();
    if (!r.free.empty()) {
        uint32_t i = r.free.back();
        r.free.pop_back();
        r.slots[i].state = s;
        return i;
    }
    r.slots.push_back({s, 1});
    return static_cast<uint32_t>(r.slots.size() - 1);
}

void ReleaseSlot(uint32_t i) {
    auto& r = R();
    r.slots[i].state = nullptr;
    ++r.slots[i].gen;
    r.free.push_back(i);
}

void DestroyFrame(RoutineState* s) {
    if (s->h) s->h.destroy();
    delete s;
}

int ListOf(WaitKind k) {
    switch (k) {
        case WaitKind::EndOfFrame: return 1;
        case WaitKind::Fixed: return 2;
        default: return 0;
    }
}

}  // namespace

RoutineState* Kernel::Get(uint32_t index, uint32_t gen) {
    auto& r = R();
    if (index == 0 || index >= r.slots.size() || r.slots[index].gen != gen) return nullptr;
    return r.slots[index].state;
}

// Unhooks a state from its host, chain and slot, then frees it — unless its
// step is running right now: the drive loop frees it when the step returns.
void Kernel::FreeState(RoutineState* s) {
    if (s->slot == 0) return;
    if (Component* host = s->host) {
        auto& list = host->routines_;
        RoutineState* last = list.back();
        list[s->hostIndex] = last;
        last->hostIndex = s->hostIndex;
        list.pop_back();
        s->host = nullptr;
    }
    ReleaseSlot(s->slot);
    s->slot = 0;
    if (s->parent) s->parent->child = nullptr;
    if (s->child) s->child->parent = nullptr;
    s->parent = s->child = nullptr;
    if (s->running) {
        s->stopRequested = true;
        return;
    }
    if (s->pendingChild) {
        FreeState(s->pendingChild);
        s->pendingChild = nullptr;
    }
    DestroyFrame(s);
}

void Kernel::StopChain(RoutineState* s) {
    while (s->parent) s = s->parent;
    // A frame's destructors may stop other links of the chain: hold handles.
    std::vector<RoutineRef> chain;
    for (RoutineState* c = s; c; c = c->child) chain.push_back({c->slot, R().slots[c->slot].gen});
    for (size_t i = chain.size(); i-- > 0;)
        if (RoutineState* c = Get(chain[i].index, chain[i].gen)) FreeState(c);
}

// Resumes s and keeps going, in a loop, through whatever it hands over to:
// a child's first part, or a parent whose child just finished. The stack
// stays flat however deep the chain.
void Kernel::Drive(RoutineState* s) {
    while (s) {
        s->wait = WaitKind::None;
        s->running = true;
        Ref<Component> host(s->host);
        s->h.resume();
        s->running = false;
        if (s->stopRequested) {
            if (s->pendingChild) FreeState(s->pendingChild);
            DestroyFrame(s);
            return;
        }
        if (std::exception_ptr err = s->h.promise().error) {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            Log(LogType::Exception, what + "\n  in a routine on \"" +
                                        (host ? host->gameObject()->Path() : std::string("(destroyed)")) + "\"");
            StopChain(s);
            return;
        }
        if (RoutineState* c = s->pendingChild) {
            s->pendingChild = nullptr;
            s = c;
            continue;
        }
        if (s->h.done()) {
            // Freeing the frame runs its parameters' destructors, which may stop the parent.
            RoutineRef up = s->parent ? RoutineRef{s->parent->slot, R().slots[s->parent->slot].gen} : RoutineRef{};
            s->progress = 1.0f;
            FreeState(s);
            s = Get(up.index, up.gen);
            continue;
        }
        return;  // parked on a wait
    }
}

RoutineHandle Kernel::StartRoutine(Component* host, Routine r) {
    if (!r) return {};
    GameObject* go = host->gameObject();
    if (!go || !go->activeInHierarchy()) {
        LogError("Routine couldn't be started because \"" + (go ? go->Path() : std::string("?")) +
                 "\" is inactive");
        return {};
    }
    auto* s = new RoutineState();
    s->h = r.Release();
    s->h.promise().state = s;
    s->slot = AllocSlot(s);
    s->host = host;
    s->hostIndex = host->routines_.size();
    host->routines_.push_back(s);
    RoutineHandle handle{s->slot, R().slots[s->slot].gen};
    Drive(s);
    return handle;
}

void Kernel::StartChild(RoutineState* parent, Routine child) {
    if (parent->stopRequested || !parent->host) return;  // child frame dies with the awaiter
    auto* c = new RoutineState();
    c->h = child.Release();
    c->h.promise().state = c;
    c->slot = AllocSlot(c);
    c->host = parent->host;
    c->hostIndex = c->host->routines_.size();
    c->host->routines_.push_back(c);
    c->parent = parent;
    parent->child = c;
    parent->pendingChild = c;
}

void Kernel::Park(RoutineState* s, WaitSpec spec) {
    s->wait = spec.kind;
    s->waitFrame = Time::frameCount();
    if (spec.kind == WaitKind::Seconds) s->until = Time::time() + spec.seconds;
    else if (spec.kind == WaitKind::RealSeconds) s->until = Time::realtimeSinceStartup() + spec.seconds;
    s->predicate = std::move(spec.predicate);
    R().waiters[ListOf(spec.kind)].push_back({s->slot, R().slots[s->slot].gen});
}

void Kernel::RunWaiters(int which) {
    auto& list = R().waiters[which];
    const uint64_t frame = Time::frameCount();
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineRef ref = list[i];
        RoutineState* s = Get(ref.index, ref.gen);
        if (!s || s->wait == WaitKind::None) {
            list[i] = {};
            continue;
        }
        bool due = false;
        switch (s->wait) {
            case WaitKind::Frame: due = s->waitFrame < frame; break;
            case WaitKind::Seconds: due = s->waitFrame < frame && Time::time() >= s->until; break;
            case WaitKind::RealSeconds: due = s->waitFrame < frame && Time::realtimeSinceStartup() >= s->until; break;
            case WaitKind::Predicate:
                if (s->waitFrame < frame) {
                    // The condition may stop this very routine, freeing its state.
                    std::function<bool()> pred = std::move(s->predicate);
                    bool failed = true;
                    std::string failure = "unknown exception";
                    try {
                        due = pred();
                        failed = false;
                    } catch (const std::exception& e) {
                        failure = e.what();
                    } catch (...) {
                    }
                    s = Get(ref.index, ref.gen);
                    if (failed) {
                        Log(LogType::Exception, failure + "\n  in a routine's wait condition");
                        list[i] = {};
                        if (s) StopChain(s);
                        continue;
                    }
                    if (!s) {
                        list[i] = {};
                        continue;
                    }
                    if (!due) s->predicate = std::move(pred);
                }
                break;
            case WaitKind::EndOfFrame:
            case WaitKind::Fixed: due = true; break;
            case WaitKind::None: break;
        }
        if (!due) continue;
        list[i] = {};
        s->predicate = nullptr;
        Drive(s);
    }
    // Drop what was resumed or stopped; keep order, and what was parked meanwhile.
    size_t w = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].index != 0) list[w++] = list[i];
    list.resize(w);
}

void Kernel::StopRoutine(Component* host, RoutineHandle h) {
    RoutineState* s = Get(h.index, h.gen);
    if (s && s->host == host) StopChain(s);
}

void Kernel::StopAllRoutines(Component* host) {
    // A frame's destructor may destroy the host itself: re-check it each time.
    Ref<Component> alive(host);
    while (alive && !host->routines_.empty()) {
        size_t before = host->routines_.size();
        StopChain(host->routines_.back());
        if (alive && host->routines_.size() >= before) break;  // cannot happen; never spin
    }
}

void Kernel::ResetRoutines() {
    auto& r = R();
    for (auto& slot : r.slots) {
        if (RoutineState* s = slot.state) {
            s->host = nullptr;
            s->running = false;
            s->parent = s->child = nullptr;
        }
    }
    for (uint32_t i = 1; i < r.slots.size(); ++i) {
        if (RoutineState* s = r.slots[i].state) {
            ReleaseSlot(i);
            s->slot = 0;
            if (s->h) s->h.destroy();
            delete s;
        }
    }
    for (auto& w : r.waiters) w.clear();
}

void Park(RoutineState* s, WaitSpec spec) { Kernel::Park(s, std::move(spec)); }
void SetProgress(RoutineState* s, float progress) { s->progress = progress; }

void ChildAwaiter::await_suspend(std::coroutine_handle<>) { Kernel::StartChild(parent, std::move(child)); }

}  // namespace detail

bool RoutineHandle::Running() const { return detail::Kernel::Get(index, gen) != nullptr; }

float RoutineHandle::Progress() const {
    detail::RoutineState* s = detail::Kernel::Get(index, gen);
    return s ? s->progress : 1.0f;
}

}  // namespace engine
