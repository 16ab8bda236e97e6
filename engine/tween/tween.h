// Tweens: a value moves from where it is to where it should be over some
// seconds, and sequences schedule several of them on one timeline. They run
// in the Tweens phase of the frame (after Update and the routines, before
// LateUpdate) in scaled game time, or in unscaled time with SetUpdate(true).
//
//   auto tw = engine::Tween::LocalMove(tf, {0, 40, 0}, 0.3f)
//                 .SetEase(engine::Ease::OutBack)
//                 .SetId("Panel_Show")
//                 .OnComplete([] { ... });
//   engine::Sequence seq = engine::Sequence::Create();
//   seq.Append(engine::Tween::Scale(tf, 1.2f, 0.1f))
//      .Join(engine::Tween::To<float>(getAlpha, setAlpha, 1.0f, 0.1f))
//      .AppendInterval(0.5f)
//      .AppendCallback([] { ... })
//      .SetLoops(-1);
//   engine::Tweens::Kill("Panel_Show");        // by id, target or handle
//
// Rules:
// - A tween plays from the next tween update after it is made (pause it at
//   once to keep it waiting). It reads its start value when it starts, after
//   its delay; From() and SetRelative() are applied at that moment too.
// - A zero-length tween completes on the next update, never synchronously.
// - A killed tween fires OnKill but never OnComplete, unless it was killed
//   with complete = true (it jumps to its end, completes, then is killed).
// - A tween whose target (or transform) has been destroyed stops silently:
//   no callbacks, no writes.
// - Once added to a sequence a tween is driven by the sequence only: its own
//   controls are ignored, kills by id or target skip it, and it dies with
//   the sequence. A tween looping for ever plays once inside a sequence.
// - Callbacks may make, kill, complete or restart tweens, their own included.
// - Handles are weak: a handle of a finished or killed tween reads inactive
//   and every call on it does nothing.
//
// Transform tweens target their transform. Rotations tween Euler angles in
// degrees, so 0 to 720 turns twice. Values of generic tweens: float, int
// (rounded to the nearest whole number), glm::vec2, glm::vec3, glm::vec4
// (also colours). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/object.h"
#include "engine/tween/ease.h"

namespace engine {

class Transform;

enum class LoopType : uint8_t {
    Restart,      // each loop starts again from the start value
    Yoyo,         // every other loop plays backwards
    Incremental,  // each loop carries on from where the last ended (sequences: as Restart)
};

namespace detail {
struct TweenSlot {
    uint32_t index = 0;
    uint32_t gen = 0;
};

namespace tween {
enum class Hook : uint8_t { Start, Update, Complete, Kill };
bool IsActive(TweenSlot s);
bool IsPlaying(TweenSlot s);
void SetEase(TweenSlot s, Ease ease);
void SetCurve(TweenSlot s, AnimationCurve curve);
void SetDelay(TweenSlot s, float seconds);
void SetLoops(TweenSlot s, int loops, LoopType type);
void SetId(TweenSlot s, int id);
void SetId(TweenSlot s, std::string id);
void SetTarget(TweenSlot s, Handle target);
void SetUnscaled(TweenSlot s, bool unscaled);
void SetHook(TweenSlot s, Hook hook, std::function<void()> fn);
void Pause(TweenSlot s);
void Play(TweenSlot s);
void Restart(TweenSlot s);
void Complete(TweenSlot s);
void Kill(TweenSlot s, bool complete);
}  // namespace tween

template <class T>
concept TweenValue = std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, glm::vec2> ||
    std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4>;
}  // namespace detail

// Settings and controls shared by tweens and sequences. Setters return the
// handle so calls chain.
template <class Self>
class TweenControl {
public:
    bool IsActive() const { return detail::tween::IsActive(slot_); }
    // Active and not paused.
    bool IsPlaying() const { return detail::tween::IsPlaying(slot_); }

    Self& SetEase(Ease ease) {
        detail::tween::SetEase(slot_, ease);
        return self();
    }
    Self& SetEase(AnimationCurve curve) {
        detail::tween::SetCurve(slot_, std::move(curve));
        return self();
    }
    Self& SetDelay(float seconds) {
        detail::tween::SetDelay(slot_, seconds);
        return self();
    }
    // loops: how many times it plays; -1 for ever.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        detail::tween::SetLoops(slot_, loops, type);
        return self();
    }
    Self& SetId(int id) {
        detail::tween::SetId(slot_, id);
        return self();
    }
    Self& SetId(std::string id) {
        detail::tween::SetId(slot_, std::move(id));
        return self();
    }
    Self& SetId(const char* id) { return SetId(std::string(id)); }
    Self& SetTarget(Ref<Object> target) {
        detail::tween::SetTarget(slot_, target.handle());
        return self();
    }
    // true: unscaled time (runs while the time scale is 0).
    Self& SetUpdate(bool unscaled) {
        detail::tween::SetUnscaled(slot_, unscaled);
        return self();
    }

    // Once, when it starts playing after its delay.
    Self& OnStart(std::function<void()> fn) { return Hook(detail::tween::Hook::Start, std::move(fn)); }
    // After every update that moved it.
    Self& OnUpdate(std::function<void()> fn) { return Hook(detail::tween::Hook::Update, std::move(fn)); }
    Self& OnComplete(std::function<void()> fn) { return Hook(detail::tween::Hook::Complete, std::move(fn)); }
    // When it dies: completed or killed (not when its target was destroyed).
    Self& OnKill(std::function<void()> fn) { return Hook(detail::tween::Hook::Kill, std::move(fn)); }

    void Pause() { detail::tween::Pause(slot_); }
    void Play() { detail::tween::Play(slot_); }
    // Back to the start (delay included) and playing.
    void Restart() { detail::tween::Restart(slot_); }
    // Jumps to the end, fires OnComplete, and dies. A tween looping for ever
    // ends with its current loop.
    void Complete() { detail::tween::Complete(slot_); }
    void Kill(bool complete = false) { detail::tween::Kill(slot_, complete); }

protected:
    TweenControl() = default;
    explicit TweenControl(detail::TweenSlot slot) : slot_(slot) {}
    detail::TweenSlot slot_;

private:
    Self& self() { return static_cast<Self&>(*this); }
    Self& Hook(detail::tween::Hook hook, std::function<void()> fn) {
        detail::tween::SetHook(slot_, hook, std::move(fn));
        return self();
    }
};

class Tween : public TweenControl<Tween> {
public:
    Tween() = default;

    // Plays from the given value to the current one.
    Tween& From();
    // The given value is an offset from the start value.
    Tween& SetRelative(bool relative = true);

    // A value reached through a getter and a setter; T is taken from end.
    template <class T>
    requires detail::TweenValue<T>
    static Tween To(std::type_identity_t<std::function<T()>> getter,
                    std::type_identity_t<std::function<void(T)>> setter, T end, float duration);

    // Transform tweens; a null transform gives an inactive handle.
    static Tween Move(Transform* tf, glm::vec3 end, float duration);
    static Tween LocalMove(Transform* tf, glm::vec3 end, float duration);
    static Tween Scale(Transform* tf, float end, float duration);
    static Tween Scale(Transform* tf, glm::vec3 end, float duration);
    static Tween Rotate(Transform* tf, glm::vec3 eulerDegrees, float duration);
    static Tween LocalRotate(Transform* tf, glm::vec3 eulerDegrees, float duration);
    // Additive: adds its own progress to whatever the position or scale is,
    // so several on one transform add up.
    static Tween LocalMoveBy(Transform* tf, glm::vec3 offset, float duration);
    static Tween ScaleBy(Transform* tf, glm::vec3 offset, float duration);
    // Along the quadratic Bezier curve from the current position through
    // control to end (world or local space).
    static Tween BezierMove(Transform* tf, glm::vec3 control, glm::vec3 end, float duration);
    static Tween LocalBezierMove(Transform* tf, glm::vec3 control, glm::vec3 end, float duration);

private:
    friend class Sequence;
    explicit Tween(detail::TweenSlot slot) : TweenControl(slot) {}
};

// A timeline of tweens, pauses and callbacks. Build it before its first
// update; a sequence that has started (or sits inside another) takes no more
// steps. Its ease (Linear unless set) bends the whole timeline.
class Sequence : public TweenControl<Sequence> {
public:
    Sequence() = default;
    static Sequence Create();

    // At the end of the timeline.
    Sequence& Append(Tween tween);
    // Together with the step added last.
    Sequence& Join(Tween tween);
    Sequence& Insert(float at, Tween tween);
    Sequence& AppendInterval(float seconds);
    // Pushes everything later by seconds.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float at, std::function<void()> fn);

    // A sequence can be nested in another, kept or killed as a Tween.
    operator Tween() const { return Tween(slot_); }

private:
    explicit Sequence(detail::TweenSlot slot) : TweenControl(slot) {}
};

// The whole set of running tweens.
class Tweens {
public:
    // Each returns how many tweens it killed.
    static int Kill(int id, bool complete = false);
    static int Kill(std::string_view id, bool complete = false);
    static int Kill(const char* id, bool complete = false) { return Kill(std::string_view(id), complete); }
    static int KillTarget(Ref<Object> target, bool complete = false);
    static int KillAll(bool complete = false);
    // Room reserved for this many tweens and sequences; not a limit.
    static void SetCapacity(int tweens, int sequences);
    // Live tweens and sequences, not counting those inside sequences.
    static int ActiveCount();
};

}  // namespace engine
