#include "engine/ui/scroll_rect.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace engine {
namespace {

Rect BoundsIn(const Transform& space, const RectTransform& rt) {
    auto corners = rt.WorldCorners();
    glm::vec2 lo(space.InverseTransformPoint(corners[0])), hi = lo;
    for (auto& c : corners) {
        glm::vec2 p(space.InverseTransformPoint(c));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Rect::MinMax(lo, hi);
}

}  // namespace

bool ScrollRect::GetBounds(Bounds& b) const {
    RectTransform* c = content.get();
    if (!c || !c->parent()) return false;
    const RectTransform* view = viewport ? viewport.get() : &rectTransform();
    b.view = BoundsIn(*c->parent(), *view);
    b.content = BoundsIn(*c->parent(), *c);
    return true;
}

glm::vec2 ScrollRect::normalizedPosition() const {
    Bounds b;
    if (!GetBounds(b)) return glm::vec2(0.0f);
    glm::vec2 out(0.0f);
    for (int i = 0; i < 2; ++i) {
        float range = b.content.size()[i] - b.view.size()[i];
        if (range > 0.0f) out[i] = (b.view.min()[i] - b.content.min()[i]) / range;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(const glm::vec2& position) {
    Bounds b;
    RectTransform* c = content.get();
    if (!GetBounds(b)) return;
    glm::vec2 delta(0.0f);
    for (int i = 0; i < 2; ++i) {
        float range = b.content.size()[i] - b.view.size()[i];
        if (range <= 0.0f) continue;
        float wantMin = b.view.min()[i] - std::clamp(position[i], 0.0f, 1.0f) * range;
        delta[i] = wantMin - b.content.min()[i];
    }
    if (delta == glm::vec2(0.0f)) return;
    c->SetAnchoredPosition(c->anchoredPosition() + delta);
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::MoveContent(glm::vec2 delta) {
    Bounds b;
    RectTransform* c = content.get();
    if (!GetBounds(b)) return;
    const bool axis[2] = {horizontal, vertical};
    for (int i = 0; i < 2; ++i) {
        float range = b.content.size()[i] - b.view.size()[i];
        if (!axis[i] || range <= 0.0f) {
            delta[i] = 0.0f;
            continue;
        }
        // The content's min edge may go from view.min - range up to view.min.
        float min = b.content.min()[i] + delta[i];
        float clamped = std::clamp(min, b.view.min()[i] - range, b.view.min()[i]);
        delta[i] += clamped - min;
    }
    if (delta == glm::vec2(0.0f)) return;
    c->SetAnchoredPosition(c->anchoredPosition() + delta);
    onValueChanged.Invoke(normalizedPosition());
}

bool ScrollRect::PastEdge(glm::vec2 delta, glm::vec2& pulled) const {
    Bounds b;
    if (!GetBounds(b)) return false;
    const bool axis[2] = {horizontal, vertical};
    pulled = normalizedPosition();
    bool past = false;
    for (int i = 0; i < 2; ++i) {
        float range = b.content.size()[i] - b.view.size()[i];
        if (!axis[i] || range <= 0.0f) continue;
        float n = (b.view.min()[i] - (b.content.min()[i] + delta[i])) / range;
        if (n < 0.0f || n > 1.0f) {
            pulled[i] = n;
            past = true;
        }
    }
    return past;
}

bool ScrollRect::PointerInContentParent(const glm::vec2& screen, glm::vec2& local) const {
    RectTransform* c = content.get();
    auto* parent = c ? dynamic_cast<RectTransform*>(c->parent()) : nullptr;
    return parent && parent->ScreenPointToLocal(screen, local);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!IsInteractable() || !content) return;
    // From where the finger went down, so the content sticks to it rather
    // than lagging by the drag threshold.
    if (!PointerInContentParent(e.pressPosition, pointerStart_)) return;
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !IsInteractable() || !content) return;
    glm::vec2 local;
    if (!PointerInContentParent(e.position, local)) return;
    glm::vec2 target = contentStart_ + (local - pointerStart_);
    glm::vec2 delta = target - content->anchoredPosition();
    glm::vec2 pulled;
    bool past = PastEdge(delta, pulled);
    MoveContent(delta);
    if (past) onOverPull.Invoke(pulled);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

}  // namespace engine
