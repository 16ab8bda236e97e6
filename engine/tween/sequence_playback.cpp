// A sequence's timeline: its children and callbacks placed by start time,
// swept forward or back as the sequence's own (eased) position moves.
#include "engine/tween/tween_manager.h"

#include <algorithm>

#include "engine/log/log.h"

namespace engine::detail::tween {

void Manager::Adopt(Record& seq, TweenSlot childSlot, double at) {
    Record* c = Live(childSlot);
    if (!c) return;
    if (c->nested || c->started || c->time > 0 || c == &seq) {
        LogError("Sequence: a tween can join one sequence, before it has started");
        return;
    }
    if (c->loops < 0) {
        LogError("Sequence: a tween looping for ever plays once inside a sequence");
        c->loops = 1;
    }
    c->nested = true;
    c->playing = true;
    Item item;
    item.start = at;
    item.span = FullSpan(*c);
    item.child = childSlot.index;
    Insert(seq, std::move(item));
}

void Manager::Insert(Record& seq, Item item) {
    auto pos = std::upper_bound(seq.items.begin(), seq.items.end(), item.start,
                                [](double s, const Item& it) { return s < it.start; });
    seq.lastStart = item.start;
    seq.duration = std::max(seq.duration, item.start + item.span);
    seq.items.insert(pos, std::move(item));
}

double Manager::LocalOf(const Record& r, int64_t loop, double pos) const {
    const double d = r.duration;
    if (d <= 0) return 0;
    const bool back = r.loopType == LoopType::Yoyo && (loop & 1);
    // Linear timelines keep positions exact.
    if (!r.curve && r.ease == Ease::Linear) return back ? d - pos : pos;
    double x = pos / d;
    return d * EaseOf(r, back ? 1 - x : x);
}

bool Manager::DriveSequence(uint32_t i, int64_t loop, double pos) {
    Record& r = pool_[i];
    const uint32_t gen = r.gen, epoch = r.epoch;
    auto same = [&r, gen, epoch] { return r.gen == gen && r.epoch == epoch; };
    if (loop > r.loopIndex) {
        while (r.loopIndex < loop) {
            if (!Sweep(i, LocalOf(r, r.loopIndex, r.duration))) return false;
            ++r.loopIndex;
            if (r.loopType != LoopType::Yoyo) {
                RewindChildren(r);
                if (!same()) return false;
                r.local = 0;
                r.inclusive = true;
            }
        }
    } else if (loop < r.loopIndex) {
        RewindChildren(r);
        if (!same()) return false;
        r.loopIndex = loop;
        r.local = 0;
        r.inclusive = true;
    }
    return Sweep(i, LocalOf(r, loop, pos));
}

void Manager::RewindChildren(Record& r) {
    for (size_t k = r.items.size(); k-- > 0;) {
        if (r.items[k].child) Rewind(r.items[k].child);
        if (!r.live) return;
    }
}

bool Manager::Sweep(uint32_t i, double local) {
    Record& r = pool_[i];
    const uint32_t gen = r.gen, epoch = r.epoch;
    auto same = [&r, gen, epoch] { return r.gen == gen && r.epoch == epoch; };
    const double prev = r.local;
    const bool inclusive = r.inclusive;
    const size_t n = r.items.size();
    // An instant item fires once when the sweep crosses it; a spanning one
    // is set to the sweep's time. False when playing it ended or restarted
    // this sequence.
    auto play = [&](const Item& it, bool crossed, bool forward) {
        if (it.span <= 0) {
            if (!crossed) return true;
            if (it.child) {
                if (forward)
                    Goto(it.child, 0);
                else
                    Rewind(it.child);
            } else if (it.callback) {
                it.callback();
            }
        } else {
            double target = std::clamp(local - it.start, 0.0, it.span);
            if (target == pool_[it.child].time) return true;
            Goto(it.child, target);
        }
        return same();
    };
    if (local > prev || (local == prev && inclusive)) {
        for (size_t k = 0; k < n; ++k) {
            const Item& it = r.items[k];
            bool crossed = (inclusive ? it.start >= prev : it.start > prev) && it.start <= local;
            if (!play(it, crossed, true)) return false;
        }
    } else if (local < prev) {
        for (size_t k = n; k-- > 0;) {
            const Item& it = r.items[k];
            if (!play(it, it.start >= local && it.start < prev, false)) return false;
        }
    }
    r.local = local;
    r.inclusive = false;
    return true;
}

}  // namespace engine::detail::tween
