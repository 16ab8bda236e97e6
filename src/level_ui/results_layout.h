// Small builders the result dialogs' templates share: plain nodes, pictures,
// labels, buttons and panels laid out at the 1080 x 1920 reference.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"
#include "src/ui/tween_mgr.h"

namespace results_layout {

// Colours are red, green, blue and alpha from 0 to 1; kShade is the translucent one, black at 35
// percent.
inline const glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};
inline const glm::vec4 kPanel{1.0f, 0.96f, 0.88f, 1.0f};
inline const glm::vec4 kPanelEdge{0.86f, 0.62f, 0.36f, 1.0f};
inline const glm::vec4 kTitle{0.42f, 0.24f, 0.10f, 1.0f};
inline const glm::vec4 kBody{0.32f, 0.24f, 0.18f, 1.0f};
inline const glm::vec4 kGreen{0.35f, 0.76f, 0.29f, 1.0f};
inline const glm::vec4 kBlue{0.24f, 0.56f, 0.92f, 1.0f};
inline const glm::vec4 kOrange{0.98f, 0.62f, 0.18f, 1.0f};
inline const glm::vec4 kRed{0.93f, 0.39f, 0.31f, 1.0f};
inline const glm::vec4 kGold{1.0f, 0.80f, 0.20f, 1.0f};
inline const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline const glm::vec4 kShade{0.0f, 0.0f, 0.0f, 0.35f};

// Anchors on the parent's opposite corners with zero offsets make the rect cover the parent
// exactly and follow its size.
inline engine::RectTransform& Stretch(engine::GameObject& go) {
    engine::RectTransform& rt = go.UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});
    return rt;
}

// Size and position are in layout units relative to the node's anchors, which stay at their
// defaults here.
inline engine::GameObject* Node(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    engine::RectTransform& rt = go->UseTransform<engine::RectTransform>();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return go;
}

// The image is always sliced, so a sprite with borders keeps its corners when stretched over
// panels and buttons of different sizes. Pass raycast as true only where the picture itself should
// catch the pointer.
inline engine::Image* Picture(engine::GameObject* go, const std::string& sprite, glm::vec4 color, bool raycast) {
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = sprite;
    image->type = engine::Image::Type::Sliced;
    image->color = color;
    image->raycastTarget = raycast;
    return image;
}

// The text shrinks to fit its rect, down to half the asked size: 52 may go down to 26, and it
// never grows above 52. It takes no raycasts, so a caption does not swallow the clicks meant for
// the button below it.
inline engine::Text* Label(engine::GameObject* go, const std::string& text, int size, glm::vec4 color) {
    auto* label = go->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->raycastTarget = false;
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = size / 2;
    label->resizeTextMaxSize = size;
    return label;
}

// A label child named name.
inline engine::Text* TextNode(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos,
                              const std::string& text, int fontSize, glm::vec4 color) {
    return Label(Node(name, parent, size, pos), text, fontSize, color);
}

// Puts the language component on the label's own object, with the key that selects its text.
inline Language::LanguageText* Keyed(engine::Text* label, const std::string& key) {
    auto* lt = label->gameObject()->AddComponent<Language::LanguageText>();
    lt->key = key;
    return lt;
}

// A warm rim with the cream face inset; what is added later draws over both.
inline engine::GameObject* Panel(engine::GameObject& root, glm::vec2 size, glm::vec2 pos) {
    engine::GameObject* panel = Node("Root", &root, size, pos);
    Picture(panel, "ui_panel_rim", kPanelEdge, true);
    // The face is 20 smaller each way and sits 4 higher. With centred anchors that leaves a rim of
    // 10 at the sides, 6 at the top and 14 at the bottom.
    engine::GameObject* face = Node("Face", panel, size - glm::vec2(20.0f), {0, 4});
    Picture(face, "ui_panel", kPanel, false);
    return panel;
}

// A coloured button with a white label child "Text".
inline MButton* Button(engine::GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos,
                       glm::vec4 color, const std::string& text, engine::Text** label = nullptr) {
    engine::GameObject* go = Node(name, parent, size, pos);
    Picture(go, "ui_btn", color, true);
    auto* button = go->AddComponent<MButton>();
    button->m_touchAni = true;
    // The caption keeps a margin inside the button: a 400 x 120 button gets a 360 x 96 caption.
    engine::GameObject* caption = Node("Text", go, size - glm::vec2(40.0f, 24.0f), {0, 4});
    engine::Text* t = Label(caption, text, 52, kWhite);
    caption->AddComponent<Outline>()->effectColor = kShade;
    // The caller may ask for the label to change its text later; null means it is not needed.
    if (label) *label = t;
    return button;
}

// Colours the root itself, so everything placed under it draws above the dimming. An alpha of 0
// leaves it clear and 1 makes it solid black.
inline void Mask(engine::GameObject& root, float alpha) {
    auto* mask = root.AddComponent<engine::RawImage>();
    mask->color = {kBlack.r, kBlack.g, kBlack.b, alpha};
}

}  // namespace results_layout
