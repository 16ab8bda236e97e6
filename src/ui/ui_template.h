// Building blocks of the code-built UI templates, laid out at the 1080 x 1920
// reference.
//
//   UITemplate::Stretch(root);                                   // fills its layer
//   GameObject* title = UITemplate::Node("Title", &root, {780, 96}, {0, 244});
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace UITemplate {

// Anchored to the parent's corners with no offsets: covers the parent.
engine::RectTransform& Stretch(engine::GameObject& go);
// Stretch with the edges moved in by min (lower left) and max (upper right).
engine::RectTransform& StretchInset(engine::GameObject& go, glm::vec2 min, glm::vec2 max);
// A UI child of the given size, centred in its parent and moved by pos.
engine::GameObject* Node(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos);
// Makes view a vertical scroll view: masked, its "Content" pinned to the top
// (a list view places the cells itself).
struct VerticalScroll {
    engine::ScrollRect* scroll;
    engine::GameObject* content;
};
VerticalScroll MakeScrollView(engine::GameObject& view);
// The same with the content growing with its rows, laid out one under the
// other.
VerticalScroll MakeVerticalScroll(engine::GameObject& view, float spacing);

}  // namespace UITemplate
