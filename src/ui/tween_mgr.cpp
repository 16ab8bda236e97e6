/*
 * Builds the shared UI motions from engine tweens and sequences, and sets single properties of
 * scene objects. Fades go through AlphaGroup, which finds or adds the object's canvas group, and
 * FadeGroup, which animates its alpha. The motions put the object into its starting state at the
 * moment of the call and return a handle the caller can extend or kill. Callbacks that outlive the
 * call hold their objects by Ref and do nothing once these are gone. The self-starting components
 * keep their handle so that disabling them stops the motion.
 */
#include "src/ui/tween_mgr.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "engine/core/kernel.h"
#include "engine/core/object.h"
#include "engine/log/log.h"
#include "engine/scene3d/camera.h"

using engine::Ref;
using engine::Sequence;
using engine::Transform;
using engine::Tween;

// Overwritten by every SetVec3 call; callers that need to keep a value should use the returned
// copy.
glm::vec3 TweenMgr::vTempVec3{0.0f};
// Something for DelayCall to animate. All timers share it without disturbing each other, because
// each runs it from 0 to 0.
int TweenMgr::_n_call_value = 0;

glm::vec3 TweenMgr::SetVec3(float x, float y, float z) {
    vTempVec3 = {x, y, z};
    return vTempVec3;
}

engine::CanvasGroup* TweenMgr::AlphaGroup(engine::GameObject* go) {
    if (!go) return nullptr;
    // An existing group is reused, so successive fades of one object drive the same alpha.
    if (auto* g = go->GetComponent<engine::CanvasGroup>()) return g;
    return go->AddComponent<engine::CanvasGroup>();
}

Tween TweenMgr::FadeGroup(engine::CanvasGroup* group, float end, float time) {
    if (!group) return Tween();
    // The lambdas run long after this call, when the group may have been destroyed; the Ref lets
    // them notice that.
    Ref<engine::CanvasGroup> g(group);
    return Tween::To<float>([g] { return g ? g->alpha : 0.0f; },
                            [g](float a) {
                                if (g) g->alpha = a;
                            },
                            end, time)
        .SetTarget(g);
}

namespace {

// Both dialog motions: the root is not interactable until its sequence ends.
engine::CanvasGroup* LockedGroup(Transform* tf) {
    // Takes effect at once, before the sequence's first step. Callers have already ruled out a
    // null tf.
    engine::CanvasGroup* group = TweenMgr::AlphaGroup(tf->gameObject());
    group->interactable = false;
    return group;
}

std::function<void()> Unlock(engine::CanvasGroup* group) {
    Ref<engine::CanvasGroup> g(group);
    // Runs as the last step of the sequence, so a sequence killed earlier leaves the group not
    // interactable.
    return [g] {
        if (g) g->interactable = true;
    };
}

}  // namespace

Sequence TweenMgr::DialogIn(Transform* tf, glm::vec2 orign) {
    if (!tf) return Sequence();
    engine::CanvasGroup* group = LockedGroup(tf);
    float x = tf->localPosition().x;
    // With orign.y = 0 the root starts at 200, drops to -10 in 0.2 s while fading in, then settles
    // at 0 in 0.1 s. The z coordinate is reset to 0.
    tf->SetLocalPosition({x, orign.y + 200.0f, 0.0f});
    group->alpha = 0.0f;
    Sequence seq = Sequence::Create();
    seq.Append(FadeGroup(group, 1.0f, 0.2f))
        .Join(Tween::LocalMove(tf, {x, orign.y - 10.0f, 0.0f}, 0.2f))
        .Append(Tween::LocalMove(tf, {x, orign.y, 0.0f}, 0.1f))
        .AppendCallback(Unlock(group));
    return seq;
}

Sequence TweenMgr::DialogOut(Transform* tf, glm::vec2 orign) {
    if (!tf) return Sequence();
    engine::CanvasGroup* group = LockedGroup(tf);
    float x = tf->localPosition().x;
    // Snapping to the rest position and full alpha makes the exit look the same even if it
    // interrupts an entrance. The root dips 10 for 0.1 s, then rises to 200 above rest while
    // fading out in 0.2 s. It ends there, transparent but still active; DialogIn sets both
    // position and alpha again on reuse.
    tf->SetLocalPosition({x, orign.y, 0.0f});
    group->alpha = 1.0f;
    Sequence seq = Sequence::Create();
    seq.Append(Tween::LocalMove(tf, {x, orign.y - 10.0f, 0.0f}, 0.1f))
        .Append(FadeGroup(group, 0.0f, 0.2f))
        .Join(Tween::LocalMove(tf, {x, orign.y + 200.0f, 0.0f}, 0.2f))
        .AppendCallback(Unlock(group));
    return seq;
}

Tween TweenMgr::DelayCall(float delay, std::function<void()> callback) {
    // The value never changes; only the tween's length matters, and its completion is the timer
    // firing.
    Tween tw = Tween::To<int>([] { return _n_call_value; }, [](int v) { _n_call_value = v; }, 0, delay);
    if (callback) tw.OnComplete(std::move(callback));
    return tw;
}

Tween TweenMgr::NumberTo(float delay, int n_start, int n_end, std::function<void(int)> callback) {
    struct Count {
        int value;
        std::optional<int> last;
    };
    // Shared between the getter and the setter, which are separate closures and must see the same
    // count. An empty last lets the first value through even when it equals n_start.
    auto state = std::make_shared<Count>(Count{n_start, std::nullopt});
    return Tween::To<int>([state] { return state->value; },
                          [state, callback = std::move(callback)](int v) {
                              state->value = v;
                              // Several frames can round to the same number: 3, 3, 2, 2 calls back
                              // with 3 and 2. Only consecutive repeats are dropped, so a number
                              // that comes back later is reported again.
                              if (state->last && *state->last == v) return;
                              state->last = v;
                              if (callback) callback(v);
                          },
                          n_end, delay);
}

Tween TweenMgr::NumberTo(float delay, float f_start, float f_end, std::function<void(float)> callback) {
    auto value = std::make_shared<float>(f_start);
    // The float version has no repeat check, so callback runs on every update, even when the value
    // has not moved.
    return Tween::To<float>([value] { return *value; },
                            [value, callback = std::move(callback)](float v) {
                                *value = v;
                                if (callback) callback(v);
                            },
                            f_end, delay);
}

void TweenMgr::OwnKill(Tween tween) { tween.Kill(false); }

Sequence TweenMgr::FadeMove(Transform* tf, glm::vec3 pos, bool b_from, float time, float f_alpha_s, float f_alpha_e,
                            Sequence* sequence) {
    Sequence seq = sequence ? *sequence : Sequence::Create();
    // The sequence comes back unchanged, so a caller chaining several moves can carry on past a
    // missing object.
    if (!tf) return seq;
    engine::CanvasGroup* group = AlphaGroup(tf->gameObject());
    // Applied now, not when the step is reached: in a sequence with earlier steps the object
    // already shows f_alpha_s while those play.
    group->alpha = f_alpha_s;
    Tween move = Tween::LocalMove(tf, pos, time);
    // Reverses the move: it starts at pos and ends where the object stands now.
    if (b_from) move.From();
    seq.Append(move).Join(FadeGroup(group, f_alpha_e, time));
    return seq;
}

Sequence TweenMgr::FadeInMoveTo(Transform* tf, glm::vec3 pos, float time, bool b_from, Sequence* sequence) {
    return FadeMove(tf, pos, b_from, time, 0.0f, 1.0f, sequence);
}

Sequence TweenMgr::FadeInMoveBy(Transform* tf, glm::vec3 off, float time, bool b_from, Sequence* sequence) {
    // The offset counts from the position at the time of the call: at (100, 0) an off of (0, -50)
    // gives (100, -50). The zero for a null tf is never used, since FadeMove returns early.
    glm::vec3 at = tf ? tf->localPosition() : glm::vec3(0.0f);
    return FadeMove(tf, at + off, b_from, time, 0.0f, 1.0f, sequence);
}

Sequence TweenMgr::FadeOutMoveTo(Transform* tf, glm::vec3 pos, float time, bool b_from, Sequence* sequence) {
    return FadeMove(tf, pos, b_from, time, 1.0f, 0.0f, sequence);
}

Sequence TweenMgr::FadeOutMoveBy(Transform* tf, glm::vec3 off, float time, bool b_from, Sequence* sequence) {
    glm::vec3 at = tf ? tf->localPosition() : glm::vec3(0.0f);
    return FadeMove(tf, at + off, b_from, time, 1.0f, 0.0f, sequence);
}

Tween TweenMgr::FadeTo(engine::Component* self, float start, float end, float time) {
    if (!self) return Tween();
    engine::CanvasGroup* group = AlphaGroup(self->gameObject());
    // Set before the tween is built so that the fade runs from start and not from whatever alpha
    // the group had.
    group->alpha = start;
    return FadeGroup(group, end, time);
}

Sequence TweenMgr::ScaleMinToMax(Transform* tf, float min, float max, float time) {
    if (!tf) return Sequence();
    // For min 0, max 1 and time 0.2 the scale grows to 1.1 in 0.2 s, holds for 0.1 s, dips to 0.95
    // and settles at 1, each in 0.1 s. The whole pop lasts time + 0.3 s.
    tf->SetLocalScale({min, min, 1.0f});
    Sequence seq = Sequence::Create();
    seq.Append(Tween::Scale(tf, glm::vec3(max + 0.1f, max + 0.1f, 1.0f), time))
        .AppendInterval(0.1f)
        .Append(Tween::Scale(tf, glm::vec3(max - 0.05f, max - 0.05f, 1.0f), 0.1f))
        .Append(Tween::Scale(tf, glm::vec3(max, max, 1.0f), 0.1f));
    return seq;
}

Sequence TweenMgr::ScaleMaxToMin(Transform* tf, float max, float min, float time) {
    if (!tf) return Sequence();
    // Swells by 0.1 in 0.05 s, holds for 0.1 s, then shrinks to min over time, so it lasts time +
    // 0.15 s. The object stays active at min; hiding it is up to the caller.
    tf->SetLocalScale({max, max, 1.0f});
    Sequence seq = Sequence::Create();
    seq.Append(Tween::Scale(tf, glm::vec3(max + 0.1f, max + 0.1f, 1.0f), 0.05f))
        .AppendInterval(0.1f)
        .Append(Tween::Scale(tf, glm::vec3(min, min, 1.0f), time));
    return seq;
}

Tween TweenMgr::MoveToOff(Transform* tf, glm::vec2 orign, glm::vec2 off, float time) {
    if (!tf) return Tween();
    // Leaves orign for orign + off, while MoveByOff arrives at orign from there. For orign (0, 0)
    // and off (0, 50) this one ends at y 50 and the other at y 0.
    tf->SetLocalPosition({orign, 0.0f});
    return Tween::LocalMove(tf, {orign + off, 0.0f}, time);
}

Tween TweenMgr::MoveByOff(Transform* tf, glm::vec2 orign, glm::vec2 off, float time) {
    if (!tf) return Tween();
    tf->SetLocalPosition({orign + off, 0.0f});
    return Tween::LocalMove(tf, {orign, 0.0f}, time);
}

namespace {

Tween SizeTween(Transform* tf, float f_start, float f_end, float time, void (*apply)(Transform*, float)) {
    if (!tf) return Tween();
    Ref<Transform> t(tf);
    // The start is the given f_start, whatever size the object has now. The setter passed as apply
    // logs an error on each update if tf is not a UI element.
    return Tween::To<float>([f_start] { return f_start; },
                            [t, apply](float v) {
                                if (t) apply(t.get(), v);
                            },
                            f_end, time)
        .SetTarget(t);
}

}  // namespace

Tween TweenMgr::DOWidth(Transform* tf, float f_start, float f_end, float time) {
    return SizeTween(tf, f_start, f_end, time, &EngineExtend::SetWidth);
}

Tween TweenMgr::DOHeight(Transform* tf, float f_start, float f_end, float time) {
    return SizeTween(tf, f_start, f_end, time, &EngineExtend::SetHeight);
}

// ---- components --------------------------------------------------------

void TweenFade::Start() {
    engine::CanvasGroup* group = TweenMgr::AlphaGroup(gameObject());
    group->alpha = fAlphaStart;
    // fDelay is the length of the fade, not a wait before it.
    tween = TweenMgr::FadeGroup(group, fAlphaEnd, fDelay);
}

// Disabling in mid-fade leaves the alpha where it was, and enabling again does not restart the
// fade, since that is done in Start.
void TweenFade::OnDisable() { tween.Kill(false); }

void TweenScale::OnEnable() {
    Transform& tf = transform();
    // With the defaults the scale goes from 0 to 1.1 in 0.3 s, holds for 0.1 s and returns to 1 in
    // 0.3 s; fDelay is the length of both scalings. The tweens take z to 1, whatever it is here.
    tf.SetLocalScale({fStart, fStart, tf.localScale().z});
    sequence = Sequence::Create();
    sequence.Append(Tween::Scale(&tf, glm::vec3(fEnd + 0.1f, fEnd + 0.1f, 1.0f), fDelay))
        .AppendInterval(0.1f)
        .Append(Tween::Scale(&tf, glm::vec3(fEnd, fEnd, 1.0f), fDelay));
    // The pause is added only when looping, to separate one pop from the next; with the defaults a
    // cycle takes 1 s.
    if (bLoop) sequence.AppendInterval(fWait).SetLoops(-1);
    // Every instance uses this same id, so addressing tweens by it reaches all of them; the
    // sequence field is the way to a single one.
    sequence.SetId("TweenScale_Start");
}

// A looping sequence has no end of its own, and the next OnEnable overwrites the handle, so it has
// to be stopped here.
void TweenScale::OnDisable() { sequence.Kill(false); }

void TweenRotate::OnEnable() {
    // Keeps two spins from adding up if the object is enabled while an earlier tween still runs.
    tween.Kill(false);
    // Relative and incremental, so each loop goes on from where the last one ended, and linear, so
    // there is no slowing at the seam. The defaults turn -360 degrees in 3 s, or 120 degrees a
    // second.
    tween = Tween::LocalRotate(&transform(), vRotate, fDelay)
                .SetRelative()
                .SetLoops(-1, engine::LoopType::Incremental)
                .SetEase(engine::Ease::Linear);
}

void TweenRotate::OnDisable() { tween.Kill(false); }

// ---- EngineExtend ------------------------------------------------------

namespace EngineExtend {

namespace {

engine::RectTransform* UiOnly(Transform* tf, const char* op) {
    // A null transform and one that is not a RectTransform are treated alike: both are logged
    // under the caller's name and return null.
    auto* rt = tf ? dynamic_cast<engine::RectTransform*>(tf) : nullptr;
    if (!rt) engine::LogError(std::string("EngineExtend.") + op + ": not a UI element");
    return rt;
}

}  // namespace

engine::RectTransform* RT(engine::Component* component) {
    // Returns null without logging, which makes it usable as a test for a UI element; Rect logs an
    // error in that case.
    return component ? dynamic_cast<engine::RectTransform*>(&component->transform()) : nullptr;
}

engine::Rect Rect(engine::Component* component) {
    engine::RectTransform* rt = UiOnly(component ? &component->transform() : nullptr, "Rect");
    return rt ? rt->rect() : engine::Rect{};
}

void SetWidth(Transform* tf, float w) {
    // Only the x half of sizeDelta changes; y is read back and written unchanged.
    if (auto* rt = UiOnly(tf, "SetWidth")) rt->SetSizeDelta({w, rt->sizeDelta().y});
}

void SetHeight(Transform* tf, float h) {
    if (auto* rt = UiOnly(tf, "SetHeight")) rt->SetSizeDelta({rt->sizeDelta().x, h});
}

void SetSize(Transform* tf, float w, float h) {
    if (auto* rt = UiOnly(tf, "SetSize")) rt->SetSizeDelta({w, h});
}

void SetPivot(Transform* tf, float x, float y) {
    if (auto* rt = UiOnly(tf, "SetPivot")) rt->SetPivot({x, y});
}

float GetDistance(Transform* a, Transform* b) {
    // A missing object gives 0, the same answer as two objects in one place.
    if (!a || !b) return 0.0f;
    return glm::distance(a->position(), b->position());
}

void SetLocPos(Transform* tf, float x, float y) {
    if (tf) tf->SetLocalPosition({x, y, tf->localPosition().z});
}

void SetLocPos(Transform* tf, glm::vec2 xy) { SetLocPos(tf, xy.x, xy.y); }

void SetLocPosX(Transform* tf, float x) {
    if (!tf) return;
    glm::vec3 p = tf->localPosition();
    tf->SetLocalPosition({x, p.y, p.z});
}

void SetLocPosY(Transform* tf, float y) {
    if (!tf) return;
    glm::vec3 p = tf->localPosition();
    tf->SetLocalPosition({p.x, y, p.z});
}

// Divides by 100, so 250 UI units become 2.5 world units.
void Set3DLocPosX(Transform* tf, float x) { SetLocPosX(tf, x / 100.0f); }

void SetPos(Transform* tf, float x, float y) {
    if (tf) tf->SetPosition({x, y, tf->position().z});
}

void SetAnchorPos(Transform* tf, float x, float y) {
    if (auto* rt = UiOnly(tf, "SetAnchorPos")) rt->SetAnchoredPosition({x, y});
}

void SetAnchorPos(Transform* tf, glm::vec2 xy) { SetAnchorPos(tf, xy.x, xy.y); }

void SetAnchorPosX(Transform* tf, float x) {
    if (auto* rt = UiOnly(tf, "SetAnchorPosX")) rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
}

void SetAnchorPosY(Transform* tf, float y) {
    if (auto* rt = UiOnly(tf, "SetAnchorPosY")) rt->SetAnchoredPosition({rt->anchoredPosition().x, y});
}

void SetRotation(Transform* tf, float z) {
    if (!tf) return;
    // Works on the world angles, so a parent's rotation is included; SetLocRotation below replaces
    // z relative to the parent.
    glm::vec3 e = tf->eulerAngles();
    tf->SetEulerAngles({e.x, e.y, z});
}

void SetLocRotation(Transform* tf, float z) {
    if (!tf) return;
    glm::vec3 e = tf->localEulerAngles();
    tf->SetLocalEulerAngles({e.x, e.y, z});
}

void SetScale(Transform* tf, float v) {
    // Keeps z, unlike SetScale3, which sets all three axes.
    if (tf) tf->SetLocalScale({v, v, tf->localScale().z});
}

void SetScale3(Transform* tf, float v) {
    if (tf) tf->SetLocalScale(glm::vec3(v));
}

engine::Graphic* SetAlpha(engine::Graphic* graphic, float a) {
    if (graphic) graphic->color.a = a;
    return graphic;
}

void SetColors(engine::Component* self, glm::vec4 color) {
    if (!self) return;
    // Replaces the whole colour including alpha, so differing transparencies among the graphics
    // are lost.
    for (engine::Graphic* g : self->gameObject()->GetComponentsInChildren<engine::Graphic>()) g->color = color;
}

void SetShadowColors(engine::Text* self, glm::vec4 color) {
    if (!self) return;
    for (Shadow* s : self->gameObject()->GetComponentsInChildren<Shadow>()) s->effectColor = color;
}

glm::vec3 ConvertToWorld(engine::Component* component) {
    return component ? ConvertToWorld(component->transform().position()) : glm::vec3(0.0f);
}

glm::vec3 ConvertToWorld(glm::vec3 position) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) {
        engine::LogError("EngineExtend.ConvertToWorld: no main camera");
        return position;
    }
    glm::vec3 screen = cam->WorldToScreenPoint(position);
    // The depth for the way back is the plain z distance to the camera: a camera at z -10 and a
    // position at z 5 give 15.
    screen.z = std::fabs(cam->transform().position().z - position.z);
    return cam->ScreenToWorldPoint(screen);
}

Transform* Find(engine::Component* self, const std::string& name) {
    if (!self) return nullptr;
    engine::GameObject* go = self->gameObject()->Find(name);
    return go ? &go->transform() : nullptr;
}

void DestroySelf(engine::Component* component) {
    if (component) engine::Destroy(component->gameObject());
}

void DestroysInChildren(Transform* tf) {
    if (!tf) return;
    engine::GameObject* go = tf->gameObject();
    // Counting up relies on the child list staying as it is while Destroy is called; a child
    // removed at once would make the loop skip the next one.
    for (size_t i = 0; i < go->childCount(); ++i) {
        engine::GameObject* child = go->child(i);
        // Tweens may be registered on the transform or on the object itself, so both are stopped
        // before the child goes away.
        engine::Tweens::KillTarget(Ref<engine::Object>(&child->transform()));
        engine::Tweens::KillTarget(Ref<engine::Object>(child));
        engine::Destroy(child);
    }
}

// Looks at the object's own flag only; it can be true while an inactive parent keeps the object
// hidden.
bool IsActive(engine::Component* component) { return component && component->gameObject()->activeSelf(); }

void Show(engine::Component* component) {
    if (component) component->gameObject()->SetActive(true);
}

void Hide(engine::Component* component) {
    if (component) component->gameObject()->SetActive(false);
}

std::string GetFullName(Transform* tf) {
    if (!tf) return {};
    std::string full;
    // Walks up to the root and puts each parent in front, giving names such as
    // "Canvas.Panel.Button".
    for (engine::GameObject* g = tf->gameObject(); g; g = g->parent())
        full = full.empty() ? g->name() : g->name() + "." + full;
    static const std::string kEnv = "Canvas (Environment).";
    // Turns "Canvas (Environment).Panel" into "Panel". The search resumes at the same index
    // because the erased text has moved the rest down to it.
    for (size_t at = full.find(kEnv); at != std::string::npos; at = full.find(kEnv, at)) full.erase(at, kEnv.size());
    return full;
}

float ToAngle(Transform* tf, glm::vec3 point) {
    if (!tf) return 0.0f;
    glm::vec3 local = tf->InverseTransformPoint({point.x, point.y, 0.0f});
    // atan gives -90 to 90 degrees, so one half-plane needs a different offset from the other.
    // Local (1, 0) gives 0 + 90 = 90, (0, 1) gives 90 + 90 = 180, and (-1, 0) gives 0 + 270 = 270.
    float deg = std::atan(local.y / local.x) * 57.29578f;
    return deg + (local.x >= 0.0f ? 90.0f : 270.0f);
}

}  // namespace EngineExtend
