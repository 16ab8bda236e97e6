// The tween pool: records made, killed and reclaimed once no drive is on
// the stack, and the frame update that steps every playing root.
#include "engine/tween/tween_manager.h"

#include <algorithm>

#include "engine/time/time.h"

namespace engine::detail::tween {
namespace {

std::unique_ptr<Manager> g_manager;

}  // namespace

Manager& M() {
    static bool resetRegistered = false;
    if (!resetRegistered) {
        resetRegistered = true;
        // Dropping the manager frees every tween without running a callback.
        RegisterReset([] { g_manager.reset(); });
    }
    if (!g_manager) g_manager = std::make_unique<Manager>();
    return *g_manager;
}

Manager* Peek() { return g_manager.get(); }

Record* RootOf(TweenSlot s) {
    Manager* m = Peek();
    return m ? m->Root(s) : nullptr;
}

Record* LiveOf(TweenSlot s) {
    Manager* m = Peek();
    return m ? m->Live(s) : nullptr;
}

Manager::Manager() {
    pool_.emplace_back();  // slot 0 is the null handle
    poller_ = AddFramePoller(FramePhase::Tweens, [] { Update(); });
}

Manager::~Manager() { RemoveFramePoller(poller_); }

void Manager::Update() {
    if (!g_manager) return;
    Manager& m = *g_manager;
    Busy busy(m);
    const double scaled = Time::deltaTime(), real = Time::unscaledDeltaTime();
    const size_t n = m.roots_.size();  // tweens made during this update wait for the next
    for (size_t k = 0; k < n; ++k) {
        TweenSlot s = m.roots_[k];
        Record* r = m.Root(s);
        if (!r || !r->playing) continue;
        m.Step(s.index, r->unscaled ? real : scaled);
    }
}

TweenSlot Manager::Alloc(Kind kind) {
    uint32_t i;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        i = static_cast<uint32_t>(pool_.size());
        pool_.emplace_back();
    }
    Record& r = pool_[i];
    r.live = true;
    r.kind = kind;
    r.ease = kind == Kind::Sequence ? Ease::Linear : kDefaultEase;
    roots_.push_back({i, r.gen});
    return {i, r.gen};
}

void Manager::Reserve(size_t n) {
    while (pool_.size() < n + 1) {
        free_.push_back(static_cast<uint32_t>(pool_.size()));
        pool_.emplace_back();
    }
    free_.reserve(n);
    roots_.reserve(n);
    dead_.reserve(n);
}

void Manager::Kill(uint32_t i, bool quiet) {
    Record& r = pool_[i];
    if (!r.live) return;
    r.live = false;
    ++r.gen;
    r.playing = false;
    dead_.push_back(i);
    if (r.kind == Kind::Sequence)
        for (const Item& it : r.items)
            if (it.child) Kill(it.child, quiet);
    if (!quiet && r.onKill) r.onKill();
}

int Manager::ActiveCount() {
    int n = 0;
    for (TweenSlot s : roots_)
        if (Root(s)) ++n;
    return n;
}

void Manager::Reclaim() {
    if (reclaiming_) return;
    reclaiming_ = true;
    ++depth_;
    while (!dead_.empty()) {
        uint32_t i = dead_.back();
        dead_.pop_back();
        Record& r = pool_[i];
        Record old = std::move(r);
        r = Record{};
        r.gen = old.gen;
        free_.push_back(i);
        // old's captures die here, after the slot is consistent again.
    }
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [this](TweenSlot s) { return !Root(s); }),
                 roots_.end());
    --depth_;
    reclaiming_ = false;
}

}  // namespace engine::detail::tween
