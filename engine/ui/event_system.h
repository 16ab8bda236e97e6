// EventSystem: turns screen-space pointer input into UI events. Input is
// queued (by the host's window, or the test harness) and delivered in the
// Input phase of the next frame, after the UI has been laid out.
//
//   auto& es = engine::Service<engine::EventSystem>::Get();
//   es.QueuePointerDown(0, {540, 960});
//   es.QueuePointerUp(0, {540, 960});
//   engine::Frame(1.0 / 64);   // the element there is pressed and clicked
//
// Hit test: every canvas that is a layer of its own (root canvases and
// nested ones that override sorting), highest sortingOrder first, ties by
// hierarchy order (later on top); inside a canvas, later siblings and
// children are on top of earlier ones and of their parent. The topmost
// Graphic with raycastTarget on, enabled on an active object, held by its
// canvas's graphic registry (engine/ui/graphic.h), not under a
// CanvasGroup that lets hits through, whose rect (and image threshold, see
// engine/ui/graphic.h) contains the point, is the hit. Below an enabled
// RectMask2D only points inside the mask's rect can hit.
//
// Pointers are touches: a pointer enters what it went down on, follows what
// is under it while down, and leaves everything when it goes up.
//   - down: the selection is cleared unless the nearest select handler
//     under the press is the selected object; the hit's pointer-down
//     handler (bubbling) takes the press (a Selectable selects itself);
//     the nearest drag handler is told a drag may start.
//   - move: once the pointer is pixelDragThreshold x the canvas scale factor
//     (10 px at the reference resolution) from where it went down, the drag
//     handler begins a drag, and the press is released (pointer-up) if
//     another object holds it; no click follows a drag.
//   - up: pointer-up to the press holder; a click when the nearest click
//     handler under the pointer is the one that was under it at the press;
//     otherwise, after a drag, a drop to the nearest drop handler; then end
//     drag.
// Each handler call runs under the kernel's catch: a throwing handler is
// logged and the others still run. Main thread only.
#pragma once

#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/event_data.h"

namespace engine {

namespace detail {
// Calls call(component, context) for every live, enabled component on go
// that accepts, each under the kernel's catch.
bool Deliver(GameObject* go, const char* hook, bool (*accepts)(Component*), void (*call)(Component*, void*),
             void* context);
}  // namespace detail

// The one event system lives in its service slot (engine/core/service.h),
// made on first use; the harness's reset makes a fresh one.
class EventSystem {
public:
    static constexpr bool kQuietDefault = true;  // the default is the real one

    // Reference pixels a pointer must move before a drag begins.
    float pixelDragThreshold = 10.0f;

    void QueuePointerDown(int pointerId, const glm::vec2& screen);
    void QueuePointerMove(int pointerId, const glm::vec2& screen);
    void QueuePointerUp(int pointerId, const glm::vec2& screen);
    // The mouse wheel (or a touchpad's scroll) over a screen point; delta in
    // wheel notches, y positive away from the user.
    void QueueScroll(const glm::vec2& screen, const glm::vec2& delta);
    // The back key: a cancel event to the selected object.
    void QueueCancel();

    // The topmost raycast target at a screen point, or null.
    GameObject* Raycast(const glm::vec2& screen) const;

    // The mouse wheel axis of this frame: the y of the scrolls delivered in
    // this frame's input, 0.1 per notch (a slow turn reads about 0.1, as an
    // input axis does); 0 in a frame without scrolling.
    float scrollWheelAxis() const { return wheelAxis_; }
    static constexpr float kWheelAxisPerNotch = 0.1f;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    // Deselects the old selection and selects go (null: nothing). A call
    // from inside a select or deselect handler is refused and logged.
    void SetSelectedGameObject(GameObject* go);

    // The state of a pointer that has been down, or null.
    const PointerEventData* pointer(int pointerId) const;
    // The object hit by the last press, then its ancestors; kept after the
    // objects are gone (Refs compare by identity).
    const std::vector<Ref<GameObject>>& lastPressPath() const { return lastPressPath_; }

    // Delivers the queued input, then update-selected to the selection. The
    // frame calls it in its Input phase.
    void Process();

    // The nearest object from go upwards with an enabled H component.
    template <class H>
    static GameObject* GetEventHandler(GameObject* go) {
        for (GameObject* g = go; g; g = g->parent())
            if (HasHandler<H>(g)) return g;
        return nullptr;
    }
    // Sends to every enabled H component on go; false when there was none.
    template <class H, class D>
    static bool Execute(GameObject* go, D& data, void (H::*fn)(D&), const char* hook) {
        if (!go) return false;
        struct Call {
            D* data;
            void (H::*fn)(D&);
        } call{&data, fn};
        return detail::Deliver(
            go, hook, [](Component* c) { return dynamic_cast<H*>(c) != nullptr; },
            [](Component* c, void* p) {
                auto* k = static_cast<Call*>(p);
                (dynamic_cast<H*>(c)->*(k->fn))(*k->data);
            },
            &call);
    }
    // Sends to the nearest object from go upwards that handles it; returns
    // that object, or null.
    template <class H, class D>
    static GameObject* ExecuteHierarchy(GameObject* go, D& data, void (H::*fn)(D&), const char* hook) {
        GameObject* target = GetEventHandler<H>(go);
        if (target) Execute<H>(target, data, fn, hook);
        return target;
    }

private:
    struct Input {
        enum Kind { Down, Move, Up, Scroll, Cancel } kind;
        int pointerId;
        glm::vec2 position;
        glm::vec2 delta;
    };
    struct Pointer {
        PointerEventData data;
        bool down = false;
        float dragThreshold = 10.0f;  // screen pixels for this press
        Ref<GameObject> lastClicked;  // for counting double taps
    };

    template <class H>
    static bool HasHandler(GameObject* g) {
        for (size_t i = 1; i < g->componentCount(); ++i) {
            Component* c = g->component(i);
            if (c->isActiveAndEnabled() && dynamic_cast<H*>(c)) return true;
        }
        return false;
    }

    void Queue(Input in);
    void Down(Pointer& p, const glm::vec2& pos);
    void Move(Pointer& p, const glm::vec2& pos);
    void Up(Pointer& p, const glm::vec2& pos);
    void ScrollAt(const glm::vec2& pos, const glm::vec2& delta);
    void Hover(PointerEventData& e, GameObject* target);

    std::vector<Input> queue_;
    std::vector<Input> processing_;
    std::map<int, Pointer> pointers_;
    Ref<GameObject> selected_;
    bool selecting_ = false;
    std::vector<Ref<GameObject>> lastPressPath_;
    float wheelAxis_ = 0.0f;
};

}  // namespace engine
