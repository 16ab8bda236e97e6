// RectTransform: the transform of a UI element. Besides position, rotation
// and scale it places a rectangle inside its parent's rectangle:
//
//   anchorMin / anchorMax  fractions of the parent's rect; equal anchors pin
//                          a point, different ones stretch with the parent
//   pivot                  the fraction of its own rect it turns and scales
//                          about, and where anchoredPosition is measured
//   anchoredPosition       the pivot's offset from the anchor point
//   sizeDelta              its size minus the anchors' span of the parent
//   offsetMin / offsetMax  its lower-left / upper-right corner relative to
//                          the lower-left / upper-right anchor
//
//   auto& rt = go->UseTransform<engine::RectTransform>();
//   rt.SetAnchorMin({0, 0}); rt.SetAnchorMax({1, 1});      // stretch
//   rt.SetOffsetMin({10, 10}); rt.SetOffsetMax({-10, -10});  // 10 units inset
//   bool hit = rt.Contains(screenPoint);
//
// The local position stays the truth the Transform maths use: moving the
// element through the Transform API (tweens, SetParent keeping the world
// position) moves its anchored position with it, and when the parent's rect
// changes the element keeps its anchored position, so its local position is
// brought up to date the next time the UI reads it (every RectTransform call,
// every hit test and every layout pass does).
//
// Screen points are pixels from the bottom-left corner. Canvases are
// screen-space overlays: a root canvas's world space is the screen, scaled by
// its scale factor, so world corners are screen pixels.
#pragma once

#include <array>
#include <cstddef>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect.h"

namespace engine {

class Graphic;
class CanvasGroup;
class Canvas;

namespace detail {
// Where the UI components of one object sit in its component list, found
// once and trusted until the list changes: a component added or removed
// changes its length or its last entry (the hit test looks at every element
// of a canvas, so it must not search).
struct UiParts {
    size_t count = 0;
    Handle last;
    int graphic = -1, group = -1, canvas = -1, mask = -1;
};
struct UiInternals;
}  // namespace detail

class RectTransform final : public Transform {
public:
    enum class Axis { Horizontal, Vertical };

    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    glm::vec2 pivot() const { return pivot_; }
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    glm::vec2 anchoredPosition() const;
    glm::vec2 offsetMin() const;
    glm::vec2 offsetMax() const;

    // Anchors and pivot keep the anchored position; so the rect moves.
    void SetAnchorMin(const glm::vec2& v);
    void SetAnchorMax(const glm::vec2& v);
    void SetPivot(const glm::vec2& v);
    void SetSizeDelta(const glm::vec2& v);
    void SetAnchoredPosition(const glm::vec2& v);
    // Move one corner, keeping the other where it is.
    void SetOffsetMin(const glm::vec2& v);
    void SetOffsetMax(const glm::vec2& v);
    // Makes the rect that wide (or tall) with the anchors it has.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // In its own local space: the pivot is the origin.
    Rect rect() const;
    // The parent's rect, or an empty rect at the origin when the parent is
    // not a UI element.
    Rect parentRect() const;

    // Lower-left, upper-left, upper-right, lower-right.
    std::array<glm::vec3, 4> WorldCorners() const;
    // The screen-space bounds of the world corners.
    Rect GetScreenRect() const;
    // Where the screen point's ray meets this element's plane, in its local
    // space. False when the plane is edge-on to the screen.
    bool ScreenPointToLocal(const glm::vec2& screenPoint, glm::vec2& local) const;
    bool Contains(const glm::vec2& screenPoint) const;

    void CopyFrom(const Transform& other) override;

private:
    friend struct detail::UiInternals;

    Rect RectIn(const Rect& pr) const {
        glm::vec2 size = pr.size() * (anchorMax_ - anchorMin_) + sizeDelta_;
        return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    }
    glm::vec2 AnchorReference(const Rect& pr) const {
        return pr.min() + pr.size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
    }
    // Brings the local position up to date with the parent's rect (see the
    // header note); const because readers do it.
    void Sync(const Rect& pr) const {
        const glm::vec3& lp = localPosition();
        if (synced_ && lp.x == written_.x && lp.y == written_.y && AnchorReference(pr) == reference_) return;
        Resync(pr);
    }
    void Resync(const Rect& parentRect) const;
    void Place(const Rect& parentRect);
    // Syncs every UI ancestor and itself, from the root down.
    void SyncChain() const;
    const detail::UiParts& parts() const {
        const GameObject* go = gameObject();
        size_t n = go ? go->componentCount() : 0;
        if (n == parts_.count && (n == 0 || go->component(n - 1)->handle() == parts_.last)) return parts_;
        FindParts();
        return parts_;
    }
    void FindParts() const;

    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 sizeDelta_{100.0f};
    mutable glm::vec2 anchored_{0.0f};
    mutable glm::vec2 written_{0.0f};   // the local x, y last written or adopted
    mutable glm::vec2 reference_{0.0f}; // the anchor point they were placed from
    mutable bool synced_ = false;
    mutable detail::UiParts parts_;
};

namespace detail {
// For the engine's UI sources (hit test, layout): the same operations with
// the parent's rect passed down instead of looked up.
struct UiInternals {
    static Rect RectIn(const RectTransform& rt, const Rect& parentRect) { return rt.RectIn(parentRect); }
    static void Sync(const RectTransform& rt, const Rect& parentRect) { rt.Sync(parentRect); }
    static const UiParts& Parts(const RectTransform& rt) { return rt.parts(); }
    static void SyncChain(const RectTransform& rt) { rt.SyncChain(); }
};
}  // namespace detail

}  // namespace engine
