// What the event system hands to UI handlers, and the handler interfaces a
// component implements to receive one kind of event:
//
//   class Slot : public engine::Component, public engine::IPointerClickHandler {
//       void OnPointerClick(engine::PointerEventData& e) override { ... }
//   };
//
// Pointer events go to the topmost element under the pointer and bubble up
// to the nearest object (itself or an ancestor) with an active, enabled
// component of that handler kind; every such component on that object
// receives it. Select, deselect, update-selected and cancel go to the
// selected object only, with plain event data.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {

class PointerEventData;

class BaseEventData {
public:
    virtual ~BaseEventData() = default;

    // A handler marks the event as dealt with; later handlers can see it.
    void Use() { used_ = true; }
    bool used() const { return used_; }
    void Reset() { used_ = false; }

    // Null for events that carry no pointer.
    virtual PointerEventData* AsPointer() { return nullptr; }

    // The event system's selection when the event was sent.
    Ref<GameObject> selectedObject;

private:
    bool used_ = false;
};

class PointerEventData : public BaseEventData {
public:
    PointerEventData* AsPointer() override { return this; }

    int pointerId = 0;
    // Screen pixels from the bottom-left corner.
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};  // since the pointer's last event
    glm::vec2 pressPosition{0.0f};
    glm::vec2 scrollDelta{0.0f};

    Ref<GameObject> hit;           // topmost raycast target under the pointer now
    Ref<GameObject> pressHit;      // what was under it when it went down
    Ref<GameObject> pointerEnter;  // the element it is over
    Ref<GameObject> pointerPress;  // took the press (or will take the click)
    Ref<GameObject> pointerClick;  // will take the click if released over it
    Ref<GameObject> pointerDrag;   // takes the drag, if one begins
    std::vector<Ref<GameObject>> hovered;  // pointerEnter and the ancestors it entered

    bool eligibleForClick = false;
    bool dragging = false;
    int clickCount = 0;     // 2 for a double tap
    double clickTime = 0;   // unscaled time of the last click
};

struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IDropHandler {
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& e) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(BaseEventData& e) = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& e) = 0;
};
struct IUpdateSelectedHandler {
    virtual ~IUpdateSelectedHandler() = default;
    virtual void OnUpdateSelected(BaseEventData& e) = 0;
};
struct ICancelHandler {
    virtual ~ICancelHandler() = default;
    virtual void OnCancel(BaseEventData& e) = 0;
};

}  // namespace engine
