// The tween records and the manager that owns and drives them, shared by the
// files of engine/tween: the pool and its frame update (tween_manager.cpp), a
// tween's timeline (tween_playback.cpp), the values it reads and writes
// (tween_values.cpp), a sequence's timeline (sequence_playback.cpp). Not for
// game code: it uses the handles of engine/tween/tween.h.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/kernel.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

namespace engine::detail::tween {

inline constexpr double kForever = std::numeric_limits<double>::infinity();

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

inline bool IsAdditive(Kind k) { return k == Kind::LocalMoveBy || k == Kind::ScaleBy; }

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

inline Transform* TransformOf(const Record& r) { return static_cast<Transform*>(detail::ObjectTable::Get(r.subject)); }

inline bool Gone(const Record& r) {
    if (r.subject.index != 0 && !detail::ObjectTable::Get(r.subject)) return true;
    return r.target.index != 0 && !detail::ObjectTable::Get(r.target);
}

inline int Loops(const Record& r) {
    // A zero-length tween cannot loop for ever: it would never finish a frame.
    if (r.loops < 0 && r.duration <= 0) return 1;
    return r.loops;
}

inline double FullSpan(const Record& r) {
    if (r.duration <= 0) return r.delay;
    int loops = Loops(r);
    return loops < 0 ? kForever : r.delay + r.duration * loops;
}

inline double EaseOf(const Record& r, double x) {
    if (r.curve) return r.curve->Evaluate(static_cast<float>(x));
    return EaseValue(r.ease, x);
}

// Exact at both ends, and constant when a == b.
inline glm::vec4 Lerp(const glm::vec4& a, const glm::vec4& b, float e) {
    const glm::vec4 d = b - a;
    return e < 0.5f ? a + d * e : b - d * (1 - e);
}

class Manager {
public:
    Manager();
    ~Manager();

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

    TweenSlot Alloc(Kind kind);
    void Reserve(size_t n);

    void Step(uint32_t i, double dt);
    // Moves a tween to time t (delay included), applying its value and
    // firing its callbacks. False when a callback killed, restarted or
    // completed it, so the caller must stop driving it.
    bool Goto(uint32_t i, double t);
    void Kill(uint32_t i, bool quiet);
    void CompleteRoot(uint32_t i);
    void RestartRoot(uint32_t i);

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

    int ActiveCount();

    void Adopt(Record& seq, TweenSlot childSlot, double at);
    static void Insert(Record& seq, Item item);

private:
    // Reads the start and end values; From and relative apply here.
    void Capture(Record& r);
    static glm::vec4 Read(const Record& r);
    static void Write(const Record& r, const glm::vec4& v);
    // Loop number and position in it for a time past the delay.
    static void LoopAt(const Record& r, double played, int64_t& loop, double& pos);
    // x: position in the loop, 0 to 1.
    void Apply(Record& r, int64_t loop, double x);

    // Back to the start values, children latest first; no callbacks.
    void Rewind(uint32_t i);

    double LocalOf(const Record& r, int64_t loop, double pos) const;
    bool DriveSequence(uint32_t i, int64_t loop, double pos);
    void RewindChildren(Record& r);
    // Moves the timeline from its position to local: children in time order
    // going forward, in reverse going back; callbacks fire as they are passed.
    bool Sweep(uint32_t i, double local);

    void Reclaim();

    std::deque<Record> pool_;  // a deque: records stay put while callbacks add more
    std::vector<uint32_t> free_;
    std::vector<TweenSlot> roots_;  // in creation order, which is update order
    std::vector<uint32_t> dead_;
    int depth_ = 0;
    int poller_ = 0;
    bool reclaiming_ = false;
};

// The manager, made on first use; the engine reset drops it.
Manager& M();
// For calls on a handle: no manager means no live tween.
Manager* Peek();
Record* RootOf(TweenSlot s);
Record* LiveOf(TweenSlot s);

}  // namespace engine::detail::tween
