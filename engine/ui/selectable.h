// Selectables: the UI elements a player operates. A Selectable is
// interactable while its own flag is on and no CanvasGroup on it or above
// it (up to one that ignores its parents) says otherwise; a press on an
// interactable one makes it the event system's selection.
//
//   auto* ok = go->AddComponent<engine::Button>();
//   ok->onClick.Add([] { ... });
//
//   auto* group = tabs->AddComponent<engine::ToggleGroup>();
//   toggle->SetGroup(group);              // one toggle of the group is on
//   toggle->onValueChanged.Add([](bool on) { ... });
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/event_data.h"

namespace engine {

class RectTransform;
class ToggleGroup;

class Selectable : public Component, public IPointerDownHandler, public ISelectHandler, public IDeselectHandler {
public:
    bool interactable = true;

    bool IsInteractable() const;
    bool hasSelection() const { return hasSelection_; }
    RectTransform& rectTransform() const;
    // Makes it the selection, when interactable.
    void Select();

    void OnPointerDown(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

protected:
    void Awake() override;

private:
    bool hasSelection_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    // Raised by a click while interactable.
    Event<> onClick;

    void OnPointerClick(PointerEventData& e) override;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    // Raised with the new value whenever isOn changes, except through
    // SetIsOnWithoutNotify.
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // In a group that does not allow switching off, the toggle that is on
    // stays on; turning one on turns the others of its group off (they
    // report off before it reports on).
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const;
    // Null leaves the group. Joining while on turns the group's others off.
    void SetGroup(ToggleGroup* group);

    // A click flips it, while interactable.
    void OnPointerClick(PointerEventData& e) override;

protected:
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);

    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    // The toggles that are on; pointers valid for the call only.
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff();

private:
    friend class Toggle;
    std::vector<Toggle*> Members() const;
    void TurnOthersOff(Toggle* on);

    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
