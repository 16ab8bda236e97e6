// Tween helpers: the UI motions every screen reuses, on the engine's tweens.
//
// TweenMgr holds the dialog entrance and exit (0.3 s each), timers, number
// counters, fades and pops; TweenFade, TweenScale and TweenRotate are
// self-starting components that screen templates carry; EngineExtend sets
// one coordinate, size or flag of a scene object at a time.
//
//   auto seq = TweenMgr::DialogIn(&root->transform(), restPos);
//   seq.OnComplete([] { ... }).SetId("Dialog_In");
//   auto timer = TweenMgr::DelayCall(2.0f, [] { ... });
//   TweenMgr::NumberTo(3.0f, 3, 0, [](int n) { ... }).SetEase(engine::Ease::Linear);
//   EngineExtend::SetAnchorPosY(&rt, 40);
//
// Every tween runs in scaled game time. Main thread only.
#pragma once
#include <functional>
#include <string>
#include <glm/glm.hpp>
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/shadow.h"
#include "engine/ui/text.h"

// Text effects: a shadow drawn behind a label, and an outline (a shadow on
// every side); the engine's mesh effects.
using Shadow = engine::Shadow;
using Outline = engine::Outline;

// The outline the game's labels carry: 2.5 reference units out, so that it
// still shows a pixel wide in a half-size window.
inline Outline* AddLabelOutline(engine::GameObject* go, glm::vec4 color) {
    auto* o = go->AddComponent<Outline>();
    o->effectColor = color;
    o->effectDistance = {2.5f, -2.5f};
    return o;
}

class TweenMgr {
public:
    static glm::vec3 vTempVec3;
    static glm::vec3 SetVec3(float x, float y, float z);

    // Dialog root motion about its rest position; only orign.y is used, x
    // stays where the root is. The returned sequence is already playing.
    static engine::Sequence DialogIn(engine::Transform* tf, glm::vec2 orign);
    static engine::Sequence DialogOut(engine::Transform* tf, glm::vec2 orign);

    // A timer: callback when delay seconds of game time have passed. Kill
    // it (OwnKill, or by id) to cancel.
    static engine::Tween DelayCall(float delay, std::function<void()> callback);
    // Counts from n_start to n_end over delay seconds; each whole number is
    // reported once in a row. callback may be null.
    static engine::Tween NumberTo(float delay, int n_start, int n_end, std::function<void(int)> callback);
    // The same with every interpolated value.
    static engine::Tween NumberTo(float delay, float f_start, float f_end, std::function<void(float)> callback);
    // Kills without completing; an inactive handle is ignored.
    static void OwnKill(engine::Tween tween);

    static engine::Sequence FadeMove(engine::Transform* tf, glm::vec3 pos, bool b_from, float time, float f_alpha_s,
                                     float f_alpha_e, engine::Sequence* sequence = nullptr);
    static engine::Sequence FadeInMoveTo(engine::Transform* tf, glm::vec3 pos, float time, bool b_from,
                                         engine::Sequence* sequence = nullptr);
    static engine::Sequence FadeInMoveBy(engine::Transform* tf, glm::vec3 off, float time, bool b_from,
                                         engine::Sequence* sequence = nullptr);
    static engine::Sequence FadeOutMoveTo(engine::Transform* tf, glm::vec3 pos, float time, bool b_from,
                                          engine::Sequence* sequence = nullptr);
    static engine::Sequence FadeOutMoveBy(engine::Transform* tf, glm::vec3 off, float time, bool b_from,
                                          engine::Sequence* sequence = nullptr);
    static engine::Tween FadeTo(engine::Component* self, float start, float end, float time);
    static engine::Sequence ScaleMinToMax(engine::Transform* tf, float min, float max, float time);
    static engine::Sequence ScaleMaxToMin(engine::Transform* tf, float max, float min, float time);
    static engine::Tween MoveToOff(engine::Transform* tf, glm::vec2 orign, glm::vec2 off, float time);
    static engine::Tween MoveByOff(engine::Transform* tf, glm::vec2 orign, glm::vec2 off, float time);
    static engine::Tween DOWidth(engine::Transform* tf, float f_start, float f_end, float time);
    static engine::Tween DOHeight(engine::Transform* tf, float f_start, float f_end, float time);

    // The alpha group of the object, added when it has none.
    static engine::CanvasGroup* AlphaGroup(engine::GameObject* go);
    // The group's alpha to end over time; the tween stops with the group.
    static engine::Tween FadeGroup(engine::CanvasGroup* group, float end, float time);

private:
    static int _n_call_value;
};

// Fades its object's alpha group once, when started.
class TweenFade : public engine::Component {
public:
    float fDelay = 0.3f;
    float fAlphaStart = 0.0f;
    float fAlphaEnd = 1.0f;
    engine::Tween tween;

protected:
    void Start() override;
    void OnDisable() override;
};

// Pops its object's scale up to fEnd each time it is enabled.
class TweenScale : public engine::Component {
public:
    float fDelay = 0.3f;
    float fWait = 0.3f;
    float fStart = 0.0f;
    float fEnd = 1.0f;
    bool bLoop = false;
    engine::Sequence sequence;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A steady spinner while enabled.
class TweenRotate : public engine::Component {
public:
    engine::Tween tween;
    glm::vec3 vRotate{0.0f, 0.0f, -360.0f};
    float fDelay = 3.0f;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// One-line setters and lookups on scene objects and UI rects. The UI ones
// log an error and do nothing when the transform is not a UI element.
namespace EngineExtend {

engine::RectTransform* RT(engine::Component* component);
engine::Rect Rect(engine::Component* component);
void SetWidth(engine::Transform* tf, float w);
void SetHeight(engine::Transform* tf, float h);
void SetSize(engine::Transform* tf, float w, float h);
void SetPivot(engine::Transform* tf, float x, float y);
float GetDistance(engine::Transform* a, engine::Transform* b);
void SetLocPos(engine::Transform* tf, float x, float y);
void SetLocPos(engine::Transform* tf, glm::vec2 xy);
void SetLocPosX(engine::Transform* tf, float x);
void SetLocPosY(engine::Transform* tf, float y);
// UI units to world units.
void Set3DLocPosX(engine::Transform* tf, float x);
void SetPos(engine::Transform* tf, float x, float y);
void SetAnchorPos(engine::Transform* tf, float x, float y);
void SetAnchorPos(engine::Transform* tf, glm::vec2 xy);
void SetAnchorPosX(engine::Transform* tf, float x);
void SetAnchorPosY(engine::Transform* tf, float y);
void SetRotation(engine::Transform* tf, float z);
void SetLocRotation(engine::Transform* tf, float z);
void SetScale(engine::Transform* tf, float v);
void SetScale3(engine::Transform* tf, float v);
engine::Graphic* SetAlpha(engine::Graphic* graphic, float a);
void SetColors(engine::Component* self, glm::vec4 color);
void SetShadowColors(engine::Text* self, glm::vec4 color);
glm::vec3 ConvertToWorld(engine::Component* component);
glm::vec3 ConvertToWorld(glm::vec3 position);
engine::Transform* Find(engine::Component* self, const std::string& name);
template <class T>
T* FindC(engine::Component* self, const std::string& name) {
    engine::Transform* t = Find(self, name);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
void DestroySelf(engine::Component* component);
void DestroysInChildren(engine::Transform* tf);
bool IsActive(engine::Component* component);
void Show(engine::Component* component);
void Hide(engine::Component* component);
std::string GetFullName(engine::Transform* tf);
// Degrees about the transform: 0 below, 90 right, 180 above, 270 left.
float ToAngle(engine::Transform* tf, glm::vec3 point);

}  // namespace EngineExtend
