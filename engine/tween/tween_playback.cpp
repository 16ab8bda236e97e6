// A tween's timeline: delay, loops and callbacks as time moves on or back.
#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <cmath>

namespace engine::detail::tween {

void Manager::Step(uint32_t i, double dt) {
    Record& r = pool_[i];
    if (Gone(r)) {
        Kill(i, true);
        return;
    }
    const uint32_t gen = r.gen;
    Goto(i, r.time + dt);
    if (r.live && r.gen == gen && r.completed) Kill(i, false);
}

bool Manager::Goto(uint32_t i, double t) {
    Record& r = pool_[i];
    const uint32_t gen = r.gen, epoch = r.epoch;
    auto same = [&r, gen, epoch] { return r.gen == gen && r.epoch == epoch; };
    const double full = FullSpan(r);
    t = std::clamp(t, 0.0, full);
    if (Gone(r)) {
        r.time = t;  // silent: only a sequence drives a tween this far
        return true;
    }
    const double before = r.time;
    if (t < r.delay) {
        if (r.started && before >= r.delay) {
            Rewind(i);
            if (!same()) return false;
        }
        r.time = t;
        return true;
    }
    r.time = t;
    if (!r.started) {
        r.started = true;
        if (r.kind == Kind::Sequence) {
            r.loopIndex = 0;
            r.local = 0;
            r.inclusive = true;
        } else {
            Capture(r);
            if (!same()) return false;
        }
        if (r.onStart) {
            r.onStart();
            if (!same()) return false;
        }
    }
    int64_t loop;
    double pos;
    LoopAt(r, t - r.delay, loop, pos);
    if (r.kind == Kind::Sequence) {
        if (!DriveSequence(i, loop, pos)) return false;
    } else {
        Apply(r, loop, r.duration > 0 ? pos / r.duration : 1.0);
        if (!same()) return false;
    }
    if (r.onUpdate) {
        r.onUpdate();
        if (!same()) return false;
    }
    const bool atEnd = t >= full;
    if (atEnd && !r.completed) {
        r.completed = true;
        if (r.onComplete) {
            r.onComplete();
            if (!same()) return false;
        }
    } else if (!atEnd) {
        r.completed = false;
    }
    return true;
}

void Manager::CompleteRoot(uint32_t i) {
    Record& r = pool_[i];
    if (Gone(r)) {
        Kill(i, true);
        return;
    }
    const uint32_t gen = r.gen, epoch = ++r.epoch;
    if (FullSpan(r) == kForever) {
        // Ends with the current loop: as if that had been the last one.
        double played = std::max(0.0, r.time - r.delay);
        double loop = std::floor(played / r.duration) + 1;
        r.loops = static_cast<int>(std::min(loop, static_cast<double>(std::numeric_limits<int>::max())));
    }
    if (!Goto(i, FullSpan(r))) return;
    if (!r.completed) {
        r.completed = true;
        if (r.onComplete) {
            r.onComplete();
            if (r.gen != gen || r.epoch != epoch) return;
        }
    }
    Kill(i, false);
}

void Manager::RestartRoot(uint32_t i) {
    Record& r = pool_[i];
    ++r.epoch;
    const uint32_t gen = r.gen;
    Rewind(i);
    if (r.gen != gen) return;
    r.time = 0;
    r.completed = false;
    r.playing = true;
}

void Manager::LoopAt(const Record& r, double played, int64_t& loop, double& pos) {
    const int loops = Loops(r);
    if (r.duration <= 0) {
        loop = loops > 0 ? loops - 1 : 0;
        pos = 0;
        return;
    }
    double q = std::floor(played / r.duration);
    loop = static_cast<int64_t>(q);
    pos = played - q * r.duration;
    if (loops > 0 && loop >= loops) {
        loop = loops - 1;
        pos = r.duration;
    }
}

void Manager::Rewind(uint32_t i) {
    Record& r = pool_[i];
    if (!r.live) return;
    if (r.kind == Kind::Sequence) {
        for (size_t k = r.items.size(); k-- > 0;) {
            if (r.items[k].child) Rewind(r.items[k].child);
            if (!r.live) return;
        }
        r.loopIndex = 0;
        r.local = 0;
        r.inclusive = true;
    } else if (r.started && !Gone(r)) {
        Apply(r, 0, 0.0);
    }
    r.time = 0;
    r.completed = false;
}

}  // namespace engine::detail::tween
