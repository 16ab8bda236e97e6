// ScrollRect: a viewport onto a larger content rect that a drag moves.
// The content follows the pointer along the enabled axes and stops at its
// edges: it never uncovers the viewport on an axis where it is larger
// (and does not move on an axis where it is not). A drag that pulls past an
// edge is reported through onOverPull.
//
//   auto* scroll = viewportGo->AddComponent<engine::ScrollRect>();
//   scroll->content = &contentGo->UseTransform<engine::RectTransform>();
//   scroll->horizontal = false;
//   scroll->SetNormalizedPosition({0, 1});   // scrolled to the top
//
// The normalised position runs from 0 to 1 on each axis: x 0 shows the
// content's left edge and 1 its right edge; y 0 its bottom and 1 its top.
// It reads 0 on an axis where the content does not overflow the viewport.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/rect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

class ScrollRect : public Selectable,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: its own rect
    bool horizontal = true;
    bool vertical = true;

    // Raised with the normalised position whenever the content moves.
    Event<glm::vec2> onValueChanged;
    // Raised on each drag step that pulls the content past an edge on an
    // enabled axis, with the normalised position the pointer asked for (below
    // 0 or above 1 on that axis). The content itself stays at the edge.
    Event<glm::vec2> onOverPull;

    glm::vec2 normalizedPosition() const;
    void SetNormalizedPosition(const glm::vec2& position);
    bool dragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

private:
    struct Bounds {
        Rect view, content;  // in the content's parent space
    };
    bool GetBounds(Bounds& b) const;
    // Moves the content's anchored position by delta, held inside the
    // viewport's edges on the axes allowed.
    void MoveContent(glm::vec2 delta);
    // The normalised position the content would have if moved by delta
    // without the edges; false when it would stay within them.
    bool PastEdge(glm::vec2 delta, glm::vec2& pulled) const;
    bool PointerInContentParent(const glm::vec2& screen, glm::vec2& local) const;

    bool dragging_ = false;
    glm::vec2 pointerStart_{0.0f};
    glm::vec2 contentStart_{0.0f};
};

}  // namespace engine
