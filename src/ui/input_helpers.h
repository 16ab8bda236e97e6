// Helpers that screen templates attach to text inputs and buttons.
//
// Input filters: InputDelEmoji refuses emoji and similar characters as they
// are typed; LimitStringLengthByByteCount cuts the text to a weighted length
// (ASCII 1, other characters 2, an emoji 4); InputHidePlaceholder hides the
// hint as soon as the field is tapped.
//
// Interactable-state effects: each InteractableSetBase records the template
// look when created and restyles its object when a button's interactable
// flag changes. MButton and InteractableSwitch subscribe the effects on
// their object and its active descendants when they are created.
//
//   go->AddComponent<InteractableSetColor>();   // greys its texts when disabled
//   auto* sw = go->AddComponent<InteractableSwitch>();
//   sw->Switch(false);
//
// MouseTouchListening turns the raw pointer events on its area into
// gestures for a screen to listen to: a tap (down, then click), a drag of
// one finger (down, moves, up), a pinch of two fingers and the mouse wheel
// (scale, positive when the fingers close or the wheel turns towards the
// user):
//
//   auto* touch = area->AddComponent<MouseTouchListening>();
//   touch->FunTouchOptScale += MouseTouchListening::FunScale::Handler([](glm::vec3, float d) { Zoom(d); });
//
// Main thread only.
#pragma once
#include <map>
#include <string>
#include <vector>
#include <glm/glm.hpp>
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/event_data.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/ui/tween_mgr.h"

class InputDelEmoji : public engine::Component {
public:
    // Regular expressions (ICU syntax); a typed character matching any is refused.
    std::vector<std::string> patterns;
    engine::Ref<engine::InputField> inputField;

    bool IsEmoji(const std::string& str) const;
    char32_t OnValidateInput(const std::string& text, int charIndex, char32_t addedChar) const;

protected:
    void Awake() override;
};

class LimitStringLengthByByteCount : public engine::Component {
public:
    int maxLen = 79;
    engine::Ref<engine::InputField> inf;

    // The text without leading white space, cut to maxLen by weight.
    static std::string Limit(const std::string& text, int maxLen);

protected:
    void Awake() override;

private:
    void OnValueChanged(const std::string& text);
};

class InputHidePlaceholder : public engine::InputField {
public:
    void OnPointerClick(engine::PointerEventData& e) override;
};

class InteractableSetBase : public engine::Component {
public:
    virtual void Interactable(bool b_interactable) = 0;
    // Records the template look as the interactable one.
    virtual void InitSet() = 0;

protected:
    void Awake() override { InitSet(); }
    void Start() override {}
};

class InteractableSetImageBase : public InteractableSetBase {
public:
    using VoidDelegate = engine::Event<InteractableSetImageBase*>;

    engine::Ref<engine::Image> _image;
    // After an image or size change.
    VoidDelegate onLoadCompleted;

    engine::Image* GetGraphic() const { return _image.get(); }
};

inline constexpr glm::vec4 kInteractableGrey{0.5f, 0.5f, 0.5f, 1.0f};

class InteractableSetColor : public InteractableSetBase {
public:
    std::vector<engine::Ref<engine::Text>> _texts;
    std::vector<glm::vec4> _colors_old;
    glm::vec4 color = kInteractableGrey;

    void Interactable(bool b_interactable) override;
    void InitSet() override;
};

class InteractableSetText : public InteractableSetBase {
public:
    engine::Ref<engine::Text> _text;
    glm::vec4 _text_color_old{1.0f};
    glm::vec4 color = kInteractableGrey;

    void Interactable(bool b_interactable) override;
    void InitSet() override;
};

class InteractableSetOutLine : public InteractableSetBase {
public:
    std::vector<engine::Ref<Outline>> _outlines;
    std::vector<glm::vec4> _colors_old;
    glm::vec4 color = kInteractableGrey;

    void Interactable(bool b_interactable) override;
    void InitSet() override;
};

// Outlines count as shadows here.
class InteractableSetShadow : public InteractableSetBase {
public:
    std::vector<engine::Ref<Shadow>> _shadows;
    std::vector<glm::vec4> _colors_old;
    glm::vec4 color = kInteractableGrey;

    void Interactable(bool b_interactable) override;
    void InitSet() override;
};

class InteractableSetImage : public InteractableSetImageBase {
public:
    std::string _sprite_old;
    std::string sprite;

    void Interactable(bool b_interactable) override;
    void InitSet() override;
};

class InteractableSetSize : public InteractableSetImageBase {
public:
    glm::vec2 _size_old{0.0f};
    glm::vec2 size{0.0f};
    // The object's own rect; null when it is not a UI element.
    engine::RectTransform* myRectTransform = nullptr;

    void Interactable(bool b_interactable) override;
    void InitSet() override;
};

class InteractableSetPos : public InteractableSetBase {
public:
    glm::vec2 pos{0.0f};
    glm::vec2 oldPos{0.0f};

    void Interactable(bool b_interactable) override;
    void InitSet() override;
};

class InteractableSetShow : public InteractableSetBase {
public:
    engine::Ref<engine::GameObject> objOn;
    engine::Ref<engine::GameObject> objOff;

    void Interactable(bool b_interactable) override;
    void InitSet() override {}
};

class InteractableSetSingleShow : public InteractableSetBase {
public:
    engine::Ref<engine::GameObject> obj;

    void Interactable(bool b_interactable) override;
    void InitSet() override {}
};

class InteractableSetSHowOrHide : public InteractableSetBase {
public:
    void Interactable(bool b_interactable) override;
    void InitSet() override {}
};

// Drives the effects of a part that is not a button.
class InteractableSwitch : public engine::Component {
public:
    engine::Event<bool> eventInteractable;

    void Switch(bool b_sure) { eventInteractable.Invoke(b_sure); }

protected:
    void Awake() override;
};

// Subscribes every effect on go and its active descendants to ev.
void SubscribeInteractableEffects(engine::GameObject* go, engine::Event<bool>& ev);

class MouseTouchListening : public engine::Component {
public:
    using FunTouch = engine::Event<glm::vec3>;
    using FunScale = engine::Event<glm::vec3, float>;

    // Pointer id -> its last screen position, from its down to its up.
    std::map<int, glm::vec2> dictTouchs;
    // The current touch has dragged.
    bool bMove = false;
    // The first finger down, at (x, y, 0).
    FunTouch FunTouchOptDown;
    // The last finger up after a drag, at (x, y, 0).
    FunTouch FunTouchOptUp;
    // The last finger up without a drag, at (x, y, 0).
    FunTouch FunTouchOptClick;
    // One finger dragged by (dx, dy, 0) since its last event.
    FunTouch FunTouchOptMove;
    // A pinch (centre of the two fingers, old minus new distance) or the
    // wheel (centre (0, 0, 0), wheel axis x -500).
    FunScale FunTouchOptScale;

protected:
    // Takes the event trigger on its object (adding one) and registers
    // pointer down, pointer up, drag and cancel.
    void Awake() override;
    void Update() override;

private:
    void OnDown(engine::BaseEventData& e);
    void OnUp(engine::BaseEventData& e);
    void OnDrag(engine::BaseEventData& e);
};
