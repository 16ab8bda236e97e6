#include "engine/tween/tween.h"

#include <algorithm>
#include <memory>

#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/tween/tween_manager.h"

namespace engine {
namespace {

using detail::TweenSlot;
using detail::tween::Access;
using detail::tween::IdKind;
using detail::tween::Item;
using detail::tween::Kind;
using detail::tween::LiveOf;
using detail::tween::M;
using detail::tween::Manager;
using detail::tween::Peek;
using detail::tween::Record;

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
