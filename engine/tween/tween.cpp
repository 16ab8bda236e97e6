#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

#include "engine/core/kernel.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {
namespace {

using detail::TweenSlot;
using detail::tween::Hook;

constexpr double kForever = std::numeric_limits<double>::infinity();

enum class Kind : uint8_t {
    Value,
    Move,
    LocalMove,
    LocalMoveBy,
    LocalScale,
    ScaleBy,
    Rotate,
    LocalRotate,
    Bezier,
    LocalBezier,
    Sequence,
};

bool IsAdditive(Kind k) { return k == Kind::LocalMoveBy || k == Kind::ScaleBy; }

template <class T>
struct Access {
    std::function<T()> get;
    std::function<void(T)> set;
};
using AnyAccess =
    std::variant<std::monostate, Access<float>, Access<int>, Access<glm::vec2>, Access<glm::vec3>, Access<glm::vec4>>;

// One step of a sequence: a child tween (span 0 for a zero-length one) or a callback.
struct Item {
    double start = 0;
    double span = 0;
    uint32_t child = 0;
    std::function<void()> callback;
};

enum class IdKind : uint8_t { None, Int, String };

struct Record {
    uint32_t gen = 1;
    // Bumped by Restart and Complete so a drive in progress knows to stop.
    uint32_t epoch = 0;
    Kind kind = Kind::Value;
    bool live = false;
    bool nested = false;
    bool playing = true;
    bool started = false;
    bool completed = false;
    bool from = false;
    bool relative = false;
    bool unscaled = false;
    // Sequences: the next forward sweep includes its start point.
    bool inclusive = true;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    IdKind idKind = IdKind::None;
    int loops = 1;
    int intId = 0;
    double delay = 0;
    double duration = 0;  // one loop; a sequence's timeline length
    double time = 0;      // from the start of the delay to the end of the last loop
    Handle subject;       // the transform written, for transform tweens
    Handle target;
    // Given by the caller, and the start and end read when the tween starts.
    glm::vec4 given{0}, start{0}, end{0}, applied{0};
    glm::vec3 givenControl{0}, control{0};
    std::shared_ptr<const AnimationCurve> curve;
    AnyAccess access;
    std::function<void()> onStart, onUpdate, onComplete, onKill;
    std::string strId;
    // Sequences
    std::vector<Item> items;  // by start time, then by insertion
    double lastStart = 0;
    double local = 0;  // timeline position after the sequence's ease
    int64_t loopIndex = 0;
};

Transform* TransformOf(const Record& r) { return static_cast<Transform*>(detail::ObjectTable::Get(r.subject)); }

bool Gone(const Record& r) {
    if (r.subject.index != 0 && !detail::ObjectTable::Get(r.subject)) return true;
    return r.target.index != 0 && !detail::ObjectTable::Get(r.target);
}

int Loops(const Record& r) {
    // A zero-length tween cannot loop for ever: it would never finish a frame.
    if (r.loops < 0 && r.duration <= 0) return 1;
    return r.loops;
}

double FullSpan(const Record& r) {
    if (r.duration <= 0) return r.delay;
    int loops = Loops(r);
    return loops < 0 ? kForever : r.delay + r.duration * loops;
}

double EaseOf(const Record& r, double x) {
    if (r.curve) return r.curve->Evaluate(static_cast<float>(x));
    return EaseValue(r.ease, x);
}

// Exact at both ends, and constant when a == b.
glm::vec4 Lerp(const glm::vec4& a, const glm::vec4& b, float e) {
    const glm::vec4 d = b - a;
    return e < 0.5f ? a + d * e : b - d * (1 - e);
}

class Manager {
public:
    Manager() {
        pool_.emplace_back();  // slot 0 is the null handle
        poller_ = AddFramePoller(FramePhase::Tweens, [] { Update(); });
    }
    ~Manager() { RemoveFramePoller(poller_); }

    static void Update();

    // Keeps freed records out of reuse while any drive is on the stack.
    struct Busy {
        Manager& m;
        explicit Busy(Manager& mgr) : m(mgr) { ++m.depth_; }
        ~Busy() {
            if (--m.depth_ == 0) m.Reclaim();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    };

    Record* Live(TweenSlot s) {
        if (s.index == 0 || s.index >= pool_.size()) return nullptr;
        Record& r = pool_[s.index];
        return r.live && r.gen == s.gen ? &r : nullptr;
    }
    // Live and not inside a sequence: the handle may be controlled.
    Record* Root(TweenSlot s) {
        Record* r = Live(s);
        return r && !r->nested ? r : nullptr;
    }
    Record& At(uint32_t i) { return pool_[i]; }

    TweenSlot Alloc(Kind kind) {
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

    void Reserve(size_t n) {
        while (pool_.size() < n + 1) {
            free_.push_back(static_cast<uint32_t>(pool_.size()));
            pool_.emplace_back();
        }
        free_.reserve(n);
        roots_.reserve(n);
        dead_.reserve(n);
    }

    void Step(uint32_t i, double dt) {
        Record& r = pool_[i];
        if (Gone(r)) {
            Kill(i, true);
            return;
        }
        const uint32_t gen = r.gen;
        Goto(i, r.time + dt);
        if (r.live && r.gen == gen && r.completed) Kill(i, false);
    }

    // Moves a tween to time t (delay included), applying its value and
    // firing its callbacks. False when a callback killed, restarted or
    // completed it, so the caller must stop driving it.
    bool Goto(uint32_t i, double t) {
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

    void Kill(uint32_t i, bool quiet) {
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

    void CompleteRoot(uint32_t i) {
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

    void RestartRoot(uint32_t i) {
        Record& r = pool_[i];
        ++r.epoch;
        const uint32_t gen = r.gen;
        Rewind(i);
        if (r.gen != gen) return;
        r.time = 0;
        r.completed = false;
        r.playing = true;
    }

    template <class Pred>
    int KillWhere(Pred pred, bool complete) {
        Busy busy(*this);
        int n = 0;
        const size_t count = roots_.size();
        for (size_t k = 0; k < count; ++k) {
            TweenSlot s = roots_[k];
            Record* r = Root(s);
            if (!r || !pred(*r)) continue;
            ++n;
            if (complete)
                CompleteRoot(s.index);
            else
                Kill(s.index, false);
        }
        return n;
    }

    int ActiveCount() {
        int n = 0;
        for (TweenSlot s : roots_)
            if (Root(s)) ++n;
        return n;
    }

    void Adopt(Record& seq, TweenSlot childSlot, double at) {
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

    static void Insert(Record& seq, Item item) {
        auto pos = std::upper_bound(seq.items.begin(), seq.items.end(), item.start,
                                    [](double s, const Item& it) { return s < it.start; });
        seq.lastStart = item.start;
        seq.duration = std::max(seq.duration, item.start + item.span);
        seq.items.insert(pos, std::move(item));
    }

private:
    // Reads the start and end values; From and relative apply here.
    void Capture(Record& r) {
        if (IsAdditive(r.kind)) {
            r.start = glm::vec4(0);
            r.end = r.given;
            r.applied = glm::vec4(0);
            return;
        }
        glm::vec4 cur = Read(r);
        glm::vec4 to = r.given;
        glm::vec3 ctrl = r.givenControl;
        if (r.relative) {
            to += cur;
            ctrl += glm::vec3(cur);
        }
        r.control = ctrl;
        r.start = r.from ? to : cur;
        r.end = r.from ? cur : to;
    }

    static glm::vec4 Read(const Record& r) {
        if (r.kind == Kind::Value) {
            if (auto* a = std::get_if<Access<float>>(&r.access)) return {a->get(), 0, 0, 0};
            if (auto* a = std::get_if<Access<int>>(&r.access)) return {static_cast<float>(a->get()), 0, 0, 0};
            if (auto* a = std::get_if<Access<glm::vec2>>(&r.access)) return {a->get(), 0, 0};
            if (auto* a = std::get_if<Access<glm::vec3>>(&r.access)) return {a->get(), 0};
            if (auto* a = std::get_if<Access<glm::vec4>>(&r.access)) return a->get();
            return glm::vec4(0);
        }
        Transform* tf = TransformOf(r);
        switch (r.kind) {
            case Kind::Move:
            case Kind::Bezier:
                return {tf->position(), 0};
            case Kind::LocalMove:
            case Kind::LocalMoveBy:
            case Kind::LocalBezier:
                return {tf->localPosition(), 0};
            case Kind::LocalScale:
            case Kind::ScaleBy:
                return {tf->localScale(), 0};
            case Kind::Rotate:
                return {tf->eulerAngles(), 0};
            case Kind::LocalRotate:
                return {tf->localEulerAngles(), 0};
            default:
                return glm::vec4(0);
        }
    }

    static void Write(const Record& r, const glm::vec4& v) {
        if (r.kind == Kind::Value) {
            if (auto* a = std::get_if<Access<float>>(&r.access))
                a->set(v.x);
            else if (auto* ai = std::get_if<Access<int>>(&r.access))
                ai->set(static_cast<int>(std::lround(v.x)));
            else if (auto* a2 = std::get_if<Access<glm::vec2>>(&r.access))
                a2->set(glm::vec2(v));
            else if (auto* a3 = std::get_if<Access<glm::vec3>>(&r.access))
                a3->set(glm::vec3(v));
            else if (auto* a4 = std::get_if<Access<glm::vec4>>(&r.access))
                a4->set(v);
            return;
        }
        Transform* tf = TransformOf(r);
        const glm::vec3 p(v);
        switch (r.kind) {
            case Kind::Move:
            case Kind::Bezier:
                tf->SetPosition(p);
                break;
            case Kind::LocalMove:
            case Kind::LocalMoveBy:
            case Kind::LocalBezier:
                tf->SetLocalPosition(p);
                break;
            case Kind::LocalScale:
            case Kind::ScaleBy:
                tf->SetLocalScale(p);
                break;
            case Kind::Rotate:
                tf->SetEulerAngles(p);
                break;
            case Kind::LocalRotate:
                tf->SetLocalEulerAngles(p);
                break;
            default:
                break;
        }
    }

    // Loop number and position in it for a time past the delay.
    static void LoopAt(const Record& r, double played, int64_t& loop, double& pos) {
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

    // x: position in the loop, 0 to 1.
    void Apply(Record& r, int64_t loop, double x) {
        if (r.loopType == LoopType::Yoyo && (loop & 1)) x = 1 - x;
        const float e = static_cast<float>(EaseOf(r, x));
        const float inc = r.loopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
        if (IsAdditive(r.kind)) {
            glm::vec4 v = r.end * (inc + e);
            glm::vec4 delta = v - r.applied;
            r.applied = v;
            Write(r, Read(r) + delta);
            return;
        }
        glm::vec4 v;
        if (r.kind == Kind::Bezier || r.kind == Kind::LocalBezier) {
            const float u = 1 - e;
            v = r.start * (u * u) + glm::vec4(r.control, 0) * (2 * u * e) + r.end * (e * e);
        } else {
            v = Lerp(r.start, r.end, e);
        }
        if (inc != 0) v += (r.end - r.start) * inc;
        Write(r, v);
    }

    // Back to the start values, children latest first; no callbacks.
    void Rewind(uint32_t i) {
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

    double LocalOf(const Record& r, int64_t loop, double pos) const {
        const double d = r.duration;
        if (d <= 0) return 0;
        const bool back = r.loopType == LoopType::Yoyo && (loop & 1);
        // Linear timelines keep positions exact.
        if (!r.curve && r.ease == Ease::Linear) return back ? d - pos : pos;
        double x = pos / d;
        return d * EaseOf(r, back ? 1 - x : x);
    }

    bool DriveSequence(uint32_t i, int64_t loop, double pos) {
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

    void RewindChildren(Record& r) {
        for (size_t k = r.items.size(); k-- > 0;) {
            if (r.items[k].child) Rewind(r.items[k].child);
            if (!r.live) return;
        }
    }

    // Moves the timeline from its position to local: children in time order
    // going forward, in reverse going back; callbacks fire as they are passed.
    bool Sweep(uint32_t i, double local) {
        Record& r = pool_[i];
        const uint32_t gen = r.gen, epoch = r.epoch;
        auto same = [&r, gen, epoch] { return r.gen == gen && r.epoch == epoch; };
        const double prev = r.local;
        const bool inclusive = r.inclusive;
        const size_t n = r.items.size();
        if (local > prev || (local == prev && inclusive)) {
            for (size_t k = 0; k < n; ++k) {
                const Item& it = r.items[k];
                if (it.span <= 0) {
                    bool hit = (inclusive ? it.start >= prev : it.start > prev) && it.start <= local;
                    if (!hit) continue;
                    if (it.child)
                        Goto(it.child, 0);
                    else if (it.callback)
                        it.callback();
                } else {
                    double target = std::clamp(local - it.start, 0.0, it.span);
                    if (target == pool_[it.child].time) continue;
                    Goto(it.child, target);
                }
                if (!same()) return false;
            }
        } else if (local < prev) {
            for (size_t k = n; k-- > 0;) {
                const Item& it = r.items[k];
                if (it.span <= 0) {
                    if (!(it.start >= local && it.start < prev)) continue;
                    if (it.child)
                        Rewind(it.child);
                    else if (it.callback)
                        it.callback();
                } else {
                    double target = std::clamp(local - it.start, 0.0, it.span);
                    if (target == pool_[it.child].time) continue;
                    Goto(it.child, target);
                }
                if (!same()) return false;
            }
        }
        r.local = local;
        r.inclusive = false;
        return true;
    }

    void Reclaim() {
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

    std::deque<Record> pool_;  // a deque: records stay put while callbacks add more
    std::vector<uint32_t> free_;
    std::vector<TweenSlot> roots_;  // in creation order, which is update order
    std::vector<uint32_t> dead_;
    int depth_ = 0;
    int poller_ = 0;
    bool reclaiming_ = false;
};

std::unique_ptr<Manager> g_manager;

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

// For calls on a handle: no manager means no live tween.
Manager* Peek() { return g_manager.get(); }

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

Record* RootOf(TweenSlot s) {
    Manager* m = Peek();
    return m ? m->Root(s) : nullptr;
}

Record* LiveOf(TweenSlot s) {
    Manager* m = Peek();
    return m ? m->Live(s) : nullptr;
}

Record* Buildable(TweenSlot s) {
    Record* r = LiveOf(s);
    if (!r) return nullptr;
    if (r->kind != Kind::Sequence || r->nested || r->started || r->time > 0) {
        LogError("Sequence: steps can be added only before it starts, and not once it is nested");
        return nullptr;
    }
    return r;
}

TweenSlot MakeTransformTween(Kind kind, Transform* tf, glm::vec3 given, float duration, glm::vec3 control = {}) {
    if (!tf) {
        LogError("Tween: no transform given");
        return {};
    }
    Manager& m = M();
    TweenSlot s = m.Alloc(kind);
    Record& r = m.At(s.index);
    r.subject = tf->handle();
    r.target = tf->handle();
    r.given = glm::vec4(given, 0);
    r.givenControl = control;
    r.duration = std::max(0.0f, duration);
    return s;
}

}  // namespace

// ---- handle operations ----

namespace detail::tween {

bool IsActive(TweenSlot s) { return LiveOf(s) != nullptr; }

bool IsPlaying(TweenSlot s) {
    Record* r = LiveOf(s);
    return r && r->playing;
}

void SetEase(TweenSlot s, Ease ease) {
    if (Record* r = LiveOf(s)) {
        r->ease = ease;
        r->curve.reset();
    }
}

void SetCurve(TweenSlot s, AnimationCurve curve) {
    if (Record* r = LiveOf(s)) r->curve = std::make_shared<const AnimationCurve>(std::move(curve));
}

void SetDelay(TweenSlot s, float seconds) {
    if (Record* r = RootOf(s)) r->delay = std::max(0.0f, seconds);
}

void SetLoops(TweenSlot s, int loops, LoopType type) {
    if (Record* r = RootOf(s)) {
        r->loops = loops < 0 ? -1 : std::max(1, loops);
        r->loopType = type;
    }
}

void SetId(TweenSlot s, int id) {
    if (Record* r = LiveOf(s)) {
        r->idKind = IdKind::Int;
        r->intId = id;
        r->strId.clear();
    }
}

void SetId(TweenSlot s, std::string id) {
    if (Record* r = LiveOf(s)) {
        r->idKind = IdKind::String;
        r->strId = std::move(id);
    }
}

void SetTarget(TweenSlot s, Handle target) {
    if (Record* r = LiveOf(s)) r->target = target;
}

void SetUnscaled(TweenSlot s, bool unscaled) {
    if (Record* r = LiveOf(s)) r->unscaled = unscaled;
}

void SetHook(TweenSlot s, Hook hook, std::function<void()> fn) {
    Record* r = LiveOf(s);
    if (!r) return;
    switch (hook) {
        case Hook::Start:
            r->onStart = std::move(fn);
            break;
        case Hook::Update:
            r->onUpdate = std::move(fn);
            break;
        case Hook::Complete:
            r->onComplete = std::move(fn);
            break;
        case Hook::Kill:
            r->onKill = std::move(fn);
            break;
    }
}

void Pause(TweenSlot s) {
    if (Record* r = RootOf(s)) r->playing = false;
}

void Play(TweenSlot s) {
    if (Record* r = RootOf(s)) r->playing = true;
}

void Restart(TweenSlot s) {
    if (!RootOf(s)) return;
    Manager::Busy busy(*Peek());
    Peek()->RestartRoot(s.index);
}

void Complete(TweenSlot s) {
    if (!RootOf(s)) return;
    Manager::Busy busy(*Peek());
    Peek()->CompleteRoot(s.index);
}

void Kill(TweenSlot s, bool complete) {
    if (!RootOf(s)) return;
    Manager::Busy busy(*Peek());
    if (complete)
        Peek()->CompleteRoot(s.index);
    else
        Peek()->Kill(s.index, false);
}

}  // namespace detail::tween

// ---- Tween ----

Tween& Tween::From() {
    if (Record* r = LiveOf(slot_)) r->from = true;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (Record* r = LiveOf(slot_)) r->relative = relative;
    return *this;
}

template <class T>
requires detail::TweenValue<T> Tween Tween::To(std::type_identity_t<std::function<T()>> getter,
                                               std::type_identity_t<std::function<void(T)>> setter, T end,
                                               float duration) {
    if (!getter || !setter) {
        LogError("Tween: a value tween needs a getter and a setter");
        return {};
    }
    Manager& m = M();
    TweenSlot s = m.Alloc(Kind::Value);
    Record& r = m.At(s.index);
    r.access = Access<T>{std::move(getter), std::move(setter)};
    if constexpr (std::is_same_v<T, float>)
        r.given = {end, 0, 0, 0};
    else if constexpr (std::is_same_v<T, int>)
        r.given = {static_cast<float>(end), 0, 0, 0};
    else if constexpr (std::is_same_v<T, glm::vec2>)
        r.given = {end, 0, 0};
    else if constexpr (std::is_same_v<T, glm::vec3>)
        r.given = {end, 0};
    else
        r.given = end;
    r.duration = std::max(0.0f, duration);
    return Tween(s);
}

template Tween Tween::To<float>(std::function<float()>, std::function<void(float)>, float, float);
template Tween Tween::To<int>(std::function<int()>, std::function<void(int)>, int, float);
template Tween Tween::To<glm::vec2>(std::function<glm::vec2()>, std::function<void(glm::vec2)>, glm::vec2, float);
template Tween Tween::To<glm::vec3>(std::function<glm::vec3()>, std::function<void(glm::vec3)>, glm::vec3, float);
template Tween Tween::To<glm::vec4>(std::function<glm::vec4()>, std::function<void(glm::vec4)>, glm::vec4, float);

Tween Tween::Move(Transform* tf, glm::vec3 end, float d) { return Tween(MakeTransformTween(Kind::Move, tf, end, d)); }
Tween Tween::LocalMove(Transform* tf, glm::vec3 end, float d) {
    return Tween(MakeTransformTween(Kind::LocalMove, tf, end, d));
}
Tween Tween::Scale(Transform* tf, float end, float d) { return Scale(tf, glm::vec3(end), d); }
Tween Tween::Scale(Transform* tf, glm::vec3 end, float d) {
    return Tween(MakeTransformTween(Kind::LocalScale, tf, end, d));
}
Tween Tween::Rotate(Transform* tf, glm::vec3 euler, float d) {
    return Tween(MakeTransformTween(Kind::Rotate, tf, euler, d));
}
Tween Tween::LocalRotate(Transform* tf, glm::vec3 euler, float d) {
    return Tween(MakeTransformTween(Kind::LocalRotate, tf, euler, d));
}
Tween Tween::LocalMoveBy(Transform* tf, glm::vec3 offset, float d) {
    return Tween(MakeTransformTween(Kind::LocalMoveBy, tf, offset, d));
}
Tween Tween::ScaleBy(Transform* tf, glm::vec3 offset, float d) {
    return Tween(MakeTransformTween(Kind::ScaleBy, tf, offset, d));
}
Tween Tween::BezierMove(Transform* tf, glm::vec3 control, glm::vec3 end, float d) {
    return Tween(MakeTransformTween(Kind::Bezier, tf, end, d, control));
}
Tween Tween::LocalBezierMove(Transform* tf, glm::vec3 control, glm::vec3 end, float d) {
    return Tween(MakeTransformTween(Kind::LocalBezier, tf, end, d, control));
}

// ---- Sequence ----

Sequence Sequence::Create() { return Sequence(M().Alloc(Kind::Sequence)); }

Sequence& Sequence::Append(Tween tween) {
    if (Record* r = Buildable(slot_)) Peek()->Adopt(*r, tween.slot_, r->duration);
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    if (Record* r = Buildable(slot_)) Peek()->Adopt(*r, tween.slot_, r->lastStart);
    return *this;
}

Sequence& Sequence::Insert(float at, Tween tween) {
    if (Record* r = Buildable(slot_)) Peek()->Adopt(*r, tween.slot_, std::max(0.0f, at));
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (Record* r = Buildable(slot_)) r->duration += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    Record* r = Buildable(slot_);
    if (!r) return *this;
    const double d = std::max(0.0f, seconds);
    for (Item& it : r->items) it.start += d;
    r->lastStart += d;
    r->duration += d;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (Record* r = Buildable(slot_)) {
        Item item;
        item.start = r->duration;
        item.callback = std::move(fn);
        Manager::Insert(*r, std::move(item));
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
    if (Record* r = Buildable(slot_)) {
        Item item;
        item.start = std::max(0.0f, at);
        item.callback = std::move(fn);
        Manager::Insert(*r, std::move(item));
    }
    return *this;
}

// ---- Tweens ----

int Tweens::Kill(int id, bool complete) {
    Manager* m = Peek();
    if (!m) return 0;
    return m->KillWhere([id](const Record& r) { return r.idKind == IdKind::Int && r.intId == id; }, complete);
}

int Tweens::Kill(std::string_view id, bool complete) {
    Manager* m = Peek();
    if (!m) return 0;
    return m->KillWhere([id](const Record& r) { return r.idKind == IdKind::String && r.strId == id; }, complete);
}

int Tweens::KillTarget(Ref<Object> target, bool complete) {
    Manager* m = Peek();
    const Handle h = target.handle();
    if (!m || h.index == 0) return 0;
    return m->KillWhere([h](const Record& r) { return r.target == h; }, complete);
}

int Tweens::KillAll(bool complete) {
    Manager* m = Peek();
    if (!m) return 0;
    return m->KillWhere([](const Record&) { return true; }, complete);
}

void Tweens::SetCapacity(int tweens, int sequences) {
    M().Reserve(static_cast<size_t>(std::max(0, tweens) + std::max(0, sequences)));
}

int Tweens::ActiveCount() {
    Manager* m = Peek();
    return m ? m->ActiveCount() : 0;
}

}  // namespace engine
