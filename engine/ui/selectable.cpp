#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// ---- Selectable ----

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::AllowsInteraction(gameObject()); }

RectTransform& Selectable::rectTransform() const { return gameObject()->UseTransform<RectTransform>(); }

void Selectable::Awake() { rectTransform(); }

void Selectable::Select() {
    if (IsInteractable()) Service<EventSystem>::Get().SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData&) { Select(); }
void Selectable::OnSelect(BaseEventData&) { hasSelection_ = true; }
void Selectable::OnDeselect(BaseEventData&) { hasSelection_ = false; }

// ---- Button ----

void Button::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

// ---- Toggle ----

ToggleGroup* Toggle::group() const { return group_.get(); }

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    ToggleGroup* g = group_.get();
    if (!on && g && !g->allowSwitchOff) {
        bool another = false;
        for (Toggle* t : g->Members()) another = another || (t != this && t->isOn_);
        if (!another) return;  // the group keeps one on
    }
    isOn_ = on;
    Ref<Toggle> self(this);
    if (on && g) g->TurnOthersOff(this);
    if (notify && self) onValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group_.get()) {
        Ref<Toggle> self(this);
        auto& list = old->toggles_;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    }
    group_ = g;
    if (!g) return;
    g->toggles_.emplace_back(this);
    if (isOn_) g->TurnOthersOff(this);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnDestroy() { SetGroup(nullptr); }

// ---- ToggleGroup ----

std::vector<Toggle*> ToggleGroup::Members() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (Toggle* t = r.get()) out.push_back(t);
    return out;
}

void ToggleGroup::TurnOthersOff(Toggle* on) {
    std::vector<Ref<Toggle>> list = toggles_;
    for (auto& r : list)
        if (Toggle* t = r.get(); t && t != on && t->isOn_) {
            t->isOn_ = false;
            t->onValueChanged.Invoke(false);
        }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : Members())
        if (t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : Members())
        if (t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    std::vector<Ref<Toggle>> list = toggles_;
    for (auto& r : list)
        if (Toggle* t = r.get(); t && t->isOn_) {
            t->isOn_ = false;
            t->onValueChanged.Invoke(false);
        }
}

}  // namespace engine
