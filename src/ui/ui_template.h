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

namespace UITemplate {

// Anchored to the parent's corners with no offsets: covers the parent.
engine::RectTransform& Stretch(engine::GameObject& go);
// A UI child of the given size, centred in its parent and moved by pos.
engine::GameObject* Node(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos);

}  // namespace UITemplate
