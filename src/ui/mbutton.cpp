#include "src/ui/mbutton.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/scene3d/physics.h"
#include "engine/ui/event_system.h"
#include "src/core/dispatcher_mgr.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/input_helpers.h"

using engine::Tween;

void MButton::Awake() {
    m_graphic = GetComponent<engine::Graphic>();
    m_collider2d = GetComponent<engine::BoxCollider>();
    if (m_penetrate) {
        for (engine::GameObject* g = gameObject()->parent(); g; g = g->parent()) {
            engine::IPointerDownHandler* handler = g->GetComponent<engine::IPointerDownHandler>();
            if (!handler) continue;
            m_anotherPointDown = dynamic_cast<engine::Component*>(handler);
            break;
        }
    }
    SubscribeInteractableEffects(gameObject(), eventInteractable);
}

void MButton::OnDestroy() {
    colorTw.Kill(false);
    scaleDownTw.Kill(false);
    scaleUpTw.Kill(false);
    colorTw = scaleDownTw = scaleUpTw = Tween();
}

void MButton::SetInteractable(bool value) {
    m_interactable = value;
    if (engine::BoxCollider* c = m_collider2d.get()) c->SetEnabled(value);
    eventInteractable.Invoke(value);
}

namespace {

// Heard on every tap, enabled or not; the tutorial listens for it.
void Touched(MButton* b) {
    DispatcherMgr::Emit("TutorialsTouchButton", b);
    if (b->bPlaySound) {
        if (AudioMgr* audio = AudioMgr::I()) audio->PlaySound(b->sSoundName);
    }
}

}  // namespace

bool MButton::ClickSelf() {
    if (!m_interactable) return false;
    Touched(this);
    onClick.Invoke(this);
    return true;
}

void MButton::UnClickSelf() {
    if (m_interactable) return;
    Touched(this);
    onUnClick.Invoke(this);
}

void MButton::SetGraphicColor(glm::vec4 color, float delay) {
    engine::Graphic* g = m_graphic.get();
    if (!g) return;
    if (delay == 0.0f) {
        g->color = color;
        return;
    }
    engine::Ref<engine::Graphic> ref(g);
    colorTw = Tween::To<glm::vec4>([ref] { return ref ? ref->color : glm::vec4(0.0f); },
                                   [ref](glm::vec4 c) {
                                       if (ref) ref->color = c;
                                   },
                                   color, delay)
                  .SetTarget(ref)
                  .SetId("MButton_Color");
}

void MButton::OnPointerClick(engine::PointerEventData&) {
    if (!ClickSelf()) UnClickSelf();
}

void MButton::OnPointerDown(engine::PointerEventData& e) {
    scaleDownTw.Kill(false);
    scaleUpTw.Kill(false);
    scaleDownTw = scaleUpTw = Tween();
    if (m_touchAni) {
        transform().SetLocalScale(glm::vec3(1.0f));
        scaleDownTw = Tween::ScaleBy(&transform(), glm::vec3(m_TAScale), m_TADelay).SetId("MButton_Down_Scale");
    }
    if (m_interactable) onDown.Invoke(this);
    if (auto* target = dynamic_cast<engine::IPointerDownHandler*>(m_anotherPointDown.get())) target->OnPointerDown(e);
}

void MButton::Release() {
    scaleDownTw.Kill(false);
    scaleUpTw.Kill(false);
    // Starts from the full press scale, so it always lands on 1.
    if (m_touchAni) {
        transform().SetLocalScale(glm::vec3(1.0f + m_TAScale));
        scaleUpTw = Tween::ScaleBy(&transform(), glm::vec3(-m_TAScale), m_TADelay).SetId("MButton_Up_Scale");
    }
    if (m_interactable) onUp.Invoke(this);
}

void MButton::OnPointerUp(engine::PointerEventData&) { Release(); }

void MButton::OnCancel(engine::BaseEventData&) { Release(); }

void IrregularBtnClick::Awake() {
    if (auto* image = GetComponent<engine::Image>()) image->alphaHitTestMinimumThreshold = 0.5f;
}

EventTriggerListener* EventTriggerListener::Get(engine::GameObject* go) {
    if (!go) return nullptr;
    if (auto* l = go->GetComponent<EventTriggerListener>()) return l;
    return go->AddComponent<EventTriggerListener>();
}

void EventTriggerListener::OnPointerClick(engine::PointerEventData&) {
    if (!onClick) return;
    if (AudioMgr* audio = AudioMgr::I()) audio->PlaySound("button");
    onClick(gameObject());
}

void EventTriggerListener::OnPointerDown(engine::PointerEventData&) {
    if (onDown) onDown(gameObject());
}
void EventTriggerListener::OnPointerEnter(engine::PointerEventData&) {
    if (onEnter) onEnter(gameObject());
}
void EventTriggerListener::OnPointerExit(engine::PointerEventData&) {
    if (onExit) onExit(gameObject());
}
void EventTriggerListener::OnPointerUp(engine::PointerEventData&) {
    if (onUp) onUp(gameObject());
}
void EventTriggerListener::OnSelect(engine::BaseEventData&) {
    if (onSelect) onSelect(gameObject());
}
void EventTriggerListener::OnUpdateSelected(engine::BaseEventData&) {
    if (onUpdateSelect) onUpdateSelect(gameObject());
}
void EventTriggerListener::OnBeginDrag(engine::PointerEventData&) {
    if (onBeginDrag) onBeginDrag(gameObject());
}
void EventTriggerListener::OnEndDrag(engine::PointerEventData&) {
    if (onEndDrag) onEndDrag(gameObject());
}
void EventTriggerListener::OnDrag(engine::PointerEventData& e) {
    if (onDrag) onDrag(e);
}
