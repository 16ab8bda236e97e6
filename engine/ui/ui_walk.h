// The rect computation the UI walks share: drawing (engine/render) and
// pointer hit tests (EventSystem) descend the same canvases and must see
// each element where the other does.
#pragma once

#include <typeinfo>

#include "engine/ui/rect.h"
#include "engine/ui/rect_transform.h"

namespace engine::detail {

// One node of a walk: its local position brought up to date with the
// parent's rect, then its own rect (in its own space) and its UI parts.
// Null, with rect left as it was, for a node that is not a UI element.
inline const UiParts* WalkNode(const Transform& t, const Rect& parentRect, Rect& rect) {
    // RectTransform is final: an exact type test, cheaper than a cast search.
    if (typeid(t) != typeid(RectTransform)) return nullptr;
    const auto& rt = static_cast<const RectTransform&>(t);
    UiInternals::Sync(rt, parentRect);
    rect = UiInternals::RectIn(rt, parentRect);
    return &UiInternals::Parts(rt);
}

// The parent rect a nested layer's walk starts from, with the elements
// above it brought up to date.
inline Rect WalkLayerParentRect(const RectTransform& layer) {
    UiInternals::SyncChain(layer);
    return layer.parentRect();
}

}  // namespace engine::detail
