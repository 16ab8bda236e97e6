#include "engine/ui/event_system.h"

#include <algorithm>
#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/kernel.h"
#include "engine/core/kernel_detail.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_frame.h"
#include "engine/ui/ui_walk.h"

namespace engine {
namespace {

// A line through the screen point along the view axis, in some local space.
struct Ray {
    glm::vec3 o, d;
};

// Into the child's space through its local position, rotation and scale.
// Written component by component: the walk hands rays down by reference,
// and whole-struct copies of just-written floats stall on store forwarding.
bool IntoLocal(const Transform& t, const Ray& in, Ray& out) {
    const glm::vec3& s = t.localScale();
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return false;
    const glm::vec3& p = t.localPosition();
    glm::vec3 o(in.o.x - p.x, in.o.y - p.y, in.o.z - p.z);
    glm::vec3 d(in.d.x, in.d.y, in.d.z);
    const glm::quat& q = t.localRotation();
    if (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f) {
        glm::quat inv = glm::inverse(q);
        o = inv * o;
        d = inv * d;
    }
    if (s.x != 1.0f || s.y != 1.0f || s.z != 1.0f) {
        o /= s;
        d /= s;
    }
    out.o.x = o.x;
    out.o.y = o.y;
    out.o.z = o.z;
    out.d.x = d.x;
    out.d.y = d.y;
    out.d.z = d.z;
    return true;
}

bool OnPlane(const Ray& r, glm::vec2& p) {
    if (glm::abs(r.d.z) < 1e-6f) return false;
    float t = -r.o.z / r.d.z;
    p = glm::vec2(r.o) + t * glm::vec2(r.d);
    return true;
}

// Reverse drawing order: children last to first, then the node itself, so
// the first hit is the topmost.
GameObject* Walk(GameObject* go, const Ray& parentRay, const Rect& parentRect, bool blocks, bool layerRoot) {
    if (!go->activeSelf()) return nullptr;
    const Transform& t = go->transform();
    Rect r;
    const detail::UiParts* parts = detail::WalkNode(t, parentRect, r);
    Ray ray;
    if (!IntoLocal(t, parentRay, ray)) return nullptr;
    if (parts) {
        if (parts->canvas >= 0) {
            const auto* c = static_cast<const Canvas*>(go->component(static_cast<size_t>(parts->canvas)));
            if (!c->enabled()) return nullptr;                      // hides what it holds
            if (!layerRoot && c->overrideSorting) return nullptr;  // a layer of its own
        }
        if (parts->group >= 0) {
            const auto* g = static_cast<const CanvasGroup*>(go->component(static_cast<size_t>(parts->group)));
            if (g->enabled()) blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
        }
    }
    bool clipped = false;
    if (parts && parts->mask >= 0 && go->component(static_cast<size_t>(parts->mask))->enabled()) {
        glm::vec2 p;
        clipped = !OnPlane(ray, p) || !r.Contains(p);  // what lies below is clipped away here
    }
    for (size_t i = go->childCount(); !clipped && i-- > 0;)
        if (GameObject* hit = Walk(go->child(i), ray, r, blocks, false)) return hit;
    if (!parts || !blocks || parts->graphic < 0) return nullptr;
    const auto* g = static_cast<const Graphic*>(go->component(static_cast<size_t>(parts->graphic)));
    if (!g->enabled() || !g->raycastTarget || !g->registeredCanvas()) return nullptr;
    glm::vec2 p;
    if (OnPlane(ray, p) && r.Contains(p) && g->IsRaycastLocationValid(p, r)) return go;
    return nullptr;
}

float ScaleAt(GameObject* go) {
    for (GameObject* g = go; g; g = g->parent())
        if (auto* c = g->GetComponent<Canvas>()) return c->scaleFactor();
    return 1.0f;
}

}  // namespace

bool detail::Deliver(GameObject* go, const char* hook, bool (*accepts)(Component*), void (*call)(Component*, void*),
                     void* context) {
    if (!go || !go->activeInHierarchy()) return false;
    // One reused list; a handler that sends another event appends past our
    // part and takes its entries off again.
    static std::vector<Ref<Component>> targets;
    const size_t base = targets.size();
    for (size_t i = 1; i < go->componentCount(); ++i) {
        Component* c = go->component(i);
        if (c->enabled() && accepts(c)) targets.emplace_back(c);
    }
    const size_t end = targets.size();
    for (size_t i = base; i < end; ++i) {
        Component* c = targets[i].get();
        if (!c || !c->isActiveAndEnabled()) continue;
        detail::Kernel::Guard(c, hook, [call, c, context] { call(c, context); });
    }
    targets.resize(base);
    return end > base;
}

void EventSystem::Queue(Input in) {
    queue_.push_back(in);
    ui::EnsureFramePollers();
}

void EventSystem::QueuePointerDown(int id, const glm::vec2& p) { Queue({Input::Down, id, p, {}}); }
void EventSystem::QueuePointerMove(int id, const glm::vec2& p) { Queue({Input::Move, id, p, {}}); }
void EventSystem::QueuePointerUp(int id, const glm::vec2& p) { Queue({Input::Up, id, p, {}}); }
void EventSystem::QueueScroll(const glm::vec2& p, const glm::vec2& delta) { Queue({Input::Scroll, -1, p, delta}); }
void EventSystem::QueueCancel() { Queue({Input::Cancel, -1, {}, {}}); }

const PointerEventData* EventSystem::pointer(int id) const {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

GameObject* EventSystem::Raycast(const glm::vec2& screen) const {
    std::vector<Canvas*> layers;
    CanvasesInDrawOrder(layers);
    std::reverse(layers.begin(), layers.end());  // topmost first
    for (Canvas* canvas : layers) {
        GameObject* go = canvas->gameObject();
        Ray ray{{screen, 0.0f}, {0.0f, 0.0f, 1.0f}};
        Rect parentRect;
        bool blocks = true;
        if (GameObject* parent = go->parent()) {
            parentRect = detail::WalkLayerParentRect(canvas->rectTransform());
            glm::mat4 inv = parent->transform().worldToLocalMatrix();
            ray.o = glm::vec3(inv * glm::vec4(ray.o, 1.0f));
            ray.d = glm::vec3(inv * glm::vec4(ray.d, 0.0f));
            blocks = CanvasGroup::AllowsRaycasts(parent);
        }
        if (GameObject* hit = Walk(go, ray, parentRect, blocks, true)) return hit;
    }
    return nullptr;
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (selecting_) {
        LogError("SetSelectedGameObject: the selection is already changing; ignored");
        return;
    }
    Ref<GameObject> next(go);
    if (selected_ == next) return;
    selecting_ = true;
    BaseEventData e;
    e.selectedObject = selected_;
    if (GameObject* old = selected_.get()) Execute<IDeselectHandler>(old, e, &IDeselectHandler::OnDeselect, "OnDeselect");
    selected_ = next;
    e.Reset();
    e.selectedObject = next;
    if (GameObject* g = next.get()) Execute<ISelectHandler>(g, e, &ISelectHandler::OnSelect, "OnSelect");
    selecting_ = false;
}

void EventSystem::Hover(PointerEventData& e, GameObject* target) {
    std::vector<Ref<GameObject>> chain;
    for (GameObject* g = target; g; g = g->parent()) chain.emplace_back(g);
    std::vector<Ref<GameObject>> old = std::move(e.hovered);
    e.hovered = chain;
    e.pointerEnter = target;
    for (auto& r : old)
        if (std::find(chain.begin(), chain.end(), r) == chain.end())
            if (GameObject* g = r.get()) Execute<IPointerExitHandler>(g, e, &IPointerExitHandler::OnPointerExit, "OnPointerExit");
    for (auto& r : chain)
        if (std::find(old.begin(), old.end(), r) == old.end())
            if (GameObject* g = r.get())
                Execute<IPointerEnterHandler>(g, e, &IPointerEnterHandler::OnPointerEnter, "OnPointerEnter");
}

void EventSystem::Down(Pointer& p, const glm::vec2& pos) {
    PointerEventData& e = p.data;
    if (p.down) Up(p, e.position);  // a lost release ends the earlier press first
    p.down = true;
    e.Reset();
    e.position = e.pressPosition = pos;
    e.delta = e.scrollDelta = glm::vec2(0.0f);
    e.dragging = false;
    e.eligibleForClick = true;

    Ref<GameObject> hit(Raycast(pos));
    e.hit = e.pressHit = hit;
    lastPressPath_.clear();
    for (GameObject* g = hit.get(); g; g = g->parent()) lastPressPath_.emplace_back(g);
    Hover(e, hit.get());

    if (GetEventHandler<ISelectHandler>(hit.get()) != selected_.get()) SetSelectedGameObject(nullptr);
    e.selectedObject = selected_;

    Ref<GameObject> press(GetEventHandler<IPointerDownHandler>(hit.get()));
    Ref<GameObject> click(GetEventHandler<IPointerClickHandler>(hit.get()));
    Ref<GameObject> drag(GetEventHandler<IDragHandler>(hit.get()));
    e.pointerPress = press ? press : click;
    e.pointerClick = click;
    e.pointerDrag = drag;
    p.dragThreshold = pixelDragThreshold * ScaleAt(hit.get());
    if (GameObject* g = press.get()) Execute<IPointerDownHandler>(g, e, &IPointerDownHandler::OnPointerDown, "OnPointerDown");
    if (GameObject* g = e.pointerDrag.get())
        Execute<IInitializePotentialDragHandler>(g, e, &IInitializePotentialDragHandler::OnInitializePotentialDrag,
                                                 "OnInitializePotentialDrag");
}

void EventSystem::Move(Pointer& p, const glm::vec2& pos) {
    PointerEventData& e = p.data;
    e.Reset();
    e.delta = pos - e.position;
    if (e.delta == glm::vec2(0.0f)) return;
    e.position = pos;
    Ref<GameObject> hit(Raycast(pos));
    e.hit = hit;
    Hover(e, hit.get());

    if (e.pointerDrag && !e.dragging && glm::length(pos - e.pressPosition) >= p.dragThreshold) {
        Execute<IBeginDragHandler>(e.pointerDrag.get(), e, &IBeginDragHandler::OnBeginDrag, "OnBeginDrag");
        e.dragging = true;
        e.eligibleForClick = false;
        // The drag takes the pointer over: a press held elsewhere is let go.
        if (e.pointerPress && !(e.pointerPress == e.pointerDrag)) {
            Ref<GameObject> press = e.pointerPress;
            e.pointerPress = nullptr;
            Execute<IPointerUpHandler>(press.get(), e, &IPointerUpHandler::OnPointerUp, "OnPointerUp");
        }
    }
    if (e.dragging)
        if (GameObject* g = e.pointerDrag.get()) Execute<IDragHandler>(g, e, &IDragHandler::OnDrag, "OnDrag");
}

void EventSystem::Up(Pointer& p, const glm::vec2& pos) {
    PointerEventData& e = p.data;
    Move(p, pos);
    e.Reset();
    e.delta = glm::vec2(0.0f);
    Ref<GameObject> hit(Raycast(pos));  // the press handlers may have changed what is there
    e.hit = hit;

    if (GameObject* g = e.pointerPress.get()) Execute<IPointerUpHandler>(g, e, &IPointerUpHandler::OnPointerUp, "OnPointerUp");
    Ref<GameObject> clickTarget = e.pointerClick;
    GameObject* clickHere = GetEventHandler<IPointerClickHandler>(hit.get());
    if (e.eligibleForClick && clickTarget && clickHere == clickTarget.get()) {
        double now = Time::unscaledTime();
        bool again = p.lastClicked == clickTarget && e.clickCount > 0 && now - e.clickTime < 0.3;
        e.clickCount = again ? e.clickCount + 1 : 1;
        e.clickTime = now;
        p.lastClicked = clickTarget;
        Execute<IPointerClickHandler>(clickTarget.get(), e, &IPointerClickHandler::OnPointerClick, "OnPointerClick");
    } else if (e.dragging) {
        ExecuteHierarchy<IDropHandler>(hit.get(), e, &IDropHandler::OnDrop, "OnDrop");
    }
    if (e.dragging)
        if (GameObject* g = e.pointerDrag.get()) Execute<IEndDragHandler>(g, e, &IEndDragHandler::OnEndDrag, "OnEndDrag");

    e.dragging = false;
    e.eligibleForClick = false;
    e.pointerPress = nullptr;
    e.pointerClick = nullptr;
    e.pointerDrag = nullptr;
    p.down = false;
    Hover(e, nullptr);
}

void EventSystem::ScrollAt(const glm::vec2& pos, const glm::vec2& delta) {
    PointerEventData e;
    e.pointerId = -1;
    e.position = pos;
    e.scrollDelta = delta;
    e.selectedObject = selected_;
    Ref<GameObject> hit(Raycast(pos));
    e.hit = hit;
    ExecuteHierarchy<IScrollHandler>(hit.get(), e, &IScrollHandler::OnScroll, "OnScroll");
}

void EventSystem::Process() {
    processing_.swap(queue_);  // input queued by handlers waits for the next frame
    wheelAxis_ = 0.0f;
    for (const Input& in : processing_) {
        if (in.kind == Input::Scroll) {
            wheelAxis_ += in.delta.y * kWheelAxisPerNotch;
            ScrollAt(in.position, in.delta);
            continue;
        }
        if (in.kind == Input::Cancel) {
            if (GameObject* g = selected_.get()) {
                BaseEventData e;
                e.selectedObject = selected_;
                Execute<ICancelHandler>(g, e, &ICancelHandler::OnCancel, "OnCancel");
            }
            continue;
        }
        if (in.kind == Input::Down) {
            Pointer& p = pointers_[in.pointerId];
            p.data.pointerId = in.pointerId;
            Down(p, in.position);
            continue;
        }
        auto it = pointers_.find(in.pointerId);
        if (it == pointers_.end() || !it->second.down) continue;  // moves and ups need a press
        if (in.kind == Input::Move) Move(it->second, in.position);
        else Up(it->second, in.position);
    }
    processing_.clear();
    if (GameObject* g = selected_.get(); g && g->activeInHierarchy()) {
        BaseEventData e;
        e.selectedObject = selected_;
        Execute<IUpdateSelectedHandler>(g, e, &IUpdateSelectedHandler::OnUpdateSelected, "OnUpdateSelected");
    }
}

}  // namespace engine
