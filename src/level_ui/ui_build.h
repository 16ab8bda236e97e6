// Small helpers the level screens' templates are built with, laid out at
// the 1080 x 1920 reference: rect nodes, pictures, labels and buttons.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/ui/mbutton.h"
#include "src/ui/tween_mgr.h"

namespace level_ui_build {

// Components are red, green, blue and alpha from 0 to 1. Being inline, each colour is one object
// shared by the source files that include this header.
inline const glm::vec4 kWhite{1, 1, 1, 1};
inline const glm::vec4 kPanel{1.0f, 0.96f, 0.88f, 1.0f};
inline const glm::vec4 kPanelEdge{0.86f, 0.62f, 0.36f, 1.0f};
inline const glm::vec4 kTitle{0.42f, 0.24f, 0.10f, 1.0f};
inline const glm::vec4 kBody{0.32f, 0.24f, 0.18f, 1.0f};
inline const glm::vec4 kGreen{0.35f, 0.76f, 0.29f, 1.0f};
inline const glm::vec4 kRed{0.93f, 0.39f, 0.31f, 1.0f};
inline const glm::vec4 kBlue{0.30f, 0.62f, 0.95f, 1.0f};
inline const glm::vec4 kYellow{0.98f, 0.78f, 0.22f, 1.0f};
// Black at 45 % opacity, applied by Label when an outline is asked for.
inline const glm::vec4 kOutline{0.0f, 0.0f, 0.0f, 0.45f};

// With the anchors on the parent's opposite corners and no offsets, the rect covers the parent and
// follows its size.
inline engine::RectTransform& Stretch(engine::GameObject& go) {
    engine::RectTransform& rt = go.UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});
    return rt;
}

// The anchors are not touched, so size and pos apply to the default anchors of a new
// RectTransform.
inline engine::GameObject* Node(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    engine::RectTransform& rt = go->UseTransform<engine::RectTransform>();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return go;
}

// Touches are ignored unless asked for, so a decorative picture does not block a control behind
// it. Button passes true because its picture is the touch area.
inline engine::Image* Picture(engine::GameObject* go, const std::string& sprite, glm::vec4 color, bool raycast = false) {
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = sprite;
    image->color = color;
    image->raycastTarget = raycast;
    return image;
}

inline engine::Text* Label(engine::GameObject* go, const std::string& text, int size, glm::vec4 color,
                           bool outline = false) {
    auto* label = go->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->alignment = engine::TextAnchor::MiddleCenter;
    // A label never takes touches, so a press on a button's caption reaches the button.
    label->raycastTarget = false;
    label->resizeTextForBestFit = true;
    // Best fit may shrink a long text down to half the requested size, 52 to 26 for a button, and
    // never enlarges it. Integer division rounds an odd size down.
    label->resizeTextMinSize = size / 2;
    label->resizeTextMaxSize = size;
    if (outline) go->AddComponent<Outline>()->effectColor = kOutline;
    return label;
}

// A coloured button with a white label child "Text" (label may be null).
inline MButton* Button(engine::GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos,
                       const std::string& sprite, glm::vec4 color, const std::string& text, engine::Text** label) {
    engine::GameObject* go = Node(name, parent, size, pos);
    Picture(go, sprite, color, true);
    auto* button = go->AddComponent<MButton>();
    button->m_touchAni = true;
    // The caption is inset by 40 and 24 in all, so a 400 x 120 button leaves 360 x 96 for the
    // text, and its centre sits 4 units above the middle.
    engine::GameObject* caption = Node("Text", go, size - glm::vec2(40.0f, 24.0f), {0, 4});
    engine::Text* t = Label(caption, text, 52, kWhite, true);
    if (label) *label = t;
    return button;
}

}  // namespace level_ui_build
