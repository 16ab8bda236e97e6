// Small helpers screen and effect templates carry: fitting a panel below
// the notch, spinning, cover-scaling, an invisible hit area, taking graphics
// that never take hits out of the hit test, particle effects played with a
// computed duration, and text-style data.
//
//   float seconds = ParticleSystemExtend::GetParticleDuration(effect, true, false, false);
//   hitEffect->GetComponent<ParticleSystemStop>()->Play(worldPos);   // hides itself after
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/fx/particle_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

// Moves a panel's top edge below the notch (and, when asked, its bottom
// edge above the home bar) when it is created.
class AreaFitMono : public engine::Component {
public:
    bool bUpOffset = true;
    bool bDownOffset = false;

    static bool IsIPad();

protected:
    void Awake() override;
};

class AutoRotate : public engine::Component {
public:
    glm::vec3 rotateAxis{0, -1, 0};
    float rotateSpeed = 100;  // degrees per second

protected:
    void Update() override;
};

// Scales itself so that it covers screenRectTransform.
class AutoScale : public engine::Component {
public:
    engine::Ref<engine::RectTransform> screenRectTransform;

protected:
    void Start() override;
};

// Takes pointer hits and draws nothing.
class UIRaycastTarget : public engine::Graphic {
protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }
};

// Takes the graphics it found when created that do not take pointer hits
// out of their canvas's hit-test registry when shown.
class UnregisterGraphicRaycast : public engine::Component {
public:
    std::vector<engine::Ref<engine::Graphic>> _allGraphics;

    void onShow();

protected:
    void Awake() override;
};

// An image that keeps itself out of its canvas's hit-test registry while it
// does not take pointer hits; checked again whenever it would join one.
class MImage : public engine::Image {
protected:
    void OnEnable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

private:
    void UnregisterIfNoHits();
};

class ParticleSystemExtend {
public:
    ParticleSystemExtend() = delete;
    // Seconds an effect runs; -1 when unknown (a loop not allowed).
    static float GetDuration(const engine::ParticleSystem* particle, bool allowLoop);
    static float GetParticleDuration(const engine::GameObject* gameObject, bool includeChildren, bool includeInactive,
                                     bool allowLoop);
};

class ParticleSystemControl : public engine::Component {
public:
    bool bDestroySelf = false;

    void Play();

protected:
    void Start() override;

private:
    engine::Routine DestroyAfter(float seconds);
};

// Plays an effect once at a place and hides it when it is over; reusable.
class ParticleSystemStop : public engine::Component {
public:
    bool isStop = false;
    engine::Ref<engine::Transform> self;
    engine::Ref<engine::ParticleSystem> particle;
    float stopTime = 0;

    void Play(glm::vec3 pos);

private:
    engine::Routine HideAfter(float seconds, int play);
    bool cached_ = false;
    int plays_ = 0;
    engine::RoutineHandle hide_;
};

enum class TextStyleEnum { Defult = 0, TitleText = 1, ButtonText = 2, TipText = 3 };

// Text-style data; nothing applies it at run time.
struct TextStyle {
    int _fontSize = 0;
    glm::vec4 _color{1}, _color2{1}, _outlineColor{1}, _shadowColor{1};
    glm::vec2 _outlineDistance{0}, _shadowDistance{0};

    glm::vec2 OutlineDistance() const { return _outlineDistance; }
    glm::vec2 ShadowDistance() const { return _shadowDistance; }
};

class TextStyleSetting : public engine::Component {
public:
    TextStyleEnum _textStyleEnum = TextStyleEnum::Defult;
    TextStyle _textStyle;

    TextStyleEnum GetTextStyleEnum() const { return _textStyleEnum; }
};
