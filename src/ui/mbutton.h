// The button of every screen and dialog. MButton turns the pointer events on
// its UI element into click, press and release callbacks, plays the click
// sound, animates the press, and keeps an interactable flag that the
// interactable-state effects below it follow. A tap on a disabled button is
// still heard and reaches onUnClick.
//
//   auto* ok = go->AddComponent<MButton>();
//   ok->m_touchAni = true;
//   ok->onClick.Add([](MButton* b) { ... });
//   ok->SetInteractable(false);   // later taps go to onUnClick
//
// IrregularBtnClick makes an image react only where it is opaque;
// EventTriggerListener relays every pointer event to a settable callback.
// Main thread only; callbacks run inside the UI event dispatch.
#pragma once
#include <any>
#include <functional>
#include <string>
#include <glm/glm.hpp>
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_data.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"

namespace engine {
class BoxCollider;
}

class MButton : public engine::Component,
                public engine::IPointerClickHandler,
                public engine::IPointerDownHandler,
                public engine::IPointerUpHandler,
                public engine::ICancelHandler {
public:
    using VoidDelegate = engine::Event<MButton*>;

    engine::Event<bool> eventInteractable;
    // Set on buttons inside scroll views: presses go on to the view.
    bool m_penetrate = false;
    bool m_touchAni = false;
    float m_TADelay = 0.1f;
    float m_TAScale = 0.1f;
    bool bPlaySound = true;
    std::string sSoundName = "button";
    // Free for the owning screen.
    int nTag = 0;
    std::string sMsg;
    std::any param;

    engine::Tween colorTw;
    engine::Tween scaleDownTw;
    engine::Tween scaleUpTw;

    VoidDelegate onClick;
    VoidDelegate onDown;
    VoidDelegate onUp;
    VoidDelegate onUnClick;

    bool interactable() const { return m_interactable; }
    // Raises eventInteractable even when the value does not change.
    void SetInteractable(bool value);

    // A click as if tapped; false (and nothing happens) while disabled.
    bool ClickSelf();
    // The disabled tap: nothing while interactable.
    void UnClickSelf();
    void SetGraphicColor(glm::vec4 color, float delay);
    engine::Graphic* GetGraphic() const { return m_graphic.get(); }
    bool touchani() const { return m_touchAni; }
    engine::Component* anotherPointDown() const { return m_anotherPointDown.get(); }

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnCancel(engine::BaseEventData& e) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Release();

    bool m_interactable = true;
    engine::Ref<engine::Graphic> m_graphic;
    engine::Ref<engine::BoxCollider> m_collider2d;
    engine::Ref<engine::Component> m_anotherPointDown;
};

// Hits on the image count only where it is opaque (alpha 0.5 and above).
class IrregularBtnClick : public engine::Component {
protected:
    void Awake() override;
};

// Relays pointer events on its object to whichever callbacks are set.
class EventTriggerListener : public engine::EventTrigger {
public:
    using VoidDelegate = std::function<void(engine::GameObject*)>;
    using VoidDelegatee = std::function<void(engine::PointerEventData&)>;

    VoidDelegate onClick;
    VoidDelegate onDown;
    VoidDelegate onEnter;
    VoidDelegate onExit;
    VoidDelegate onUp;
    VoidDelegate onSelect;
    VoidDelegate onUpdateSelect;
    VoidDelegate onBeginDrag;
    VoidDelegate onEndDrag;
    VoidDelegatee onDrag;

    // The listener on go, added when it has none.
    static EventTriggerListener* Get(engine::GameObject* go);

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnSelect(engine::BaseEventData& e) override;
    void OnUpdateSelected(engine::BaseEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
};
