// Building blocks of the level screens' templates, laid out at the 1080 x
// 1920 reference: nodes with a size and a place, pictures, labels, buttons
// with a label child "Text", and the warm dialog panel of the common boxes.
//
//   GameObject* bar = HudParts::Node("TopBar", &root, {1080, 200}, {0, -100}, HudParts::kTop);
//   MButton* ok = HudParts::Button(panel, "BtnOk", {340, 130}, {0, -200}, HudParts::kGreen, "OK");
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"

namespace HudParts {

inline constexpr glm::vec2 kCentre{0.5f, 0.5f};
inline constexpr glm::vec2 kTop{0.5f, 1.0f};
inline constexpr glm::vec2 kBottom{0.5f, 0.0f};
inline constexpr glm::vec2 kLeft{0.0f, 0.5f};

inline const glm::vec4 kWhite{1, 1, 1, 1};
inline const glm::vec4 kShade{0.08f, 0.1f, 0.16f, 0.72f};
inline const glm::vec4 kPanel{1.0f, 0.96f, 0.88f, 1.0f};
inline const glm::vec4 kPanelEdge{0.86f, 0.62f, 0.36f, 1.0f};
inline const glm::vec4 kTitle{0.42f, 0.24f, 0.10f, 1.0f};
inline const glm::vec4 kBody{0.32f, 0.24f, 0.18f, 1.0f};
inline const glm::vec4 kGreen{0.35f, 0.76f, 0.29f, 1.0f};
inline const glm::vec4 kRed{0.93f, 0.39f, 0.31f, 1.0f};
inline const glm::vec4 kBlue{0.27f, 0.56f, 0.93f, 1.0f};
inline const glm::vec4 kGold{1.0f, 0.8f, 0.2f, 1.0f};

inline engine::RectTransform& Stretch(engine::GameObject& go) {
    auto& rt = go.UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});
    return rt;
}

// anchor is both anchors; the pivot is the centre unless told.
inline engine::GameObject* Node(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos,
                                glm::vec2 anchor = kCentre, glm::vec2 pivot = kCentre) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    auto& rt = go->UseTransform<engine::RectTransform>();
    rt.SetAnchorMin(anchor);
    rt.SetAnchorMax(anchor);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return go;
}

inline engine::Image* Picture(engine::GameObject* go, const std::string& sprite, glm::vec4 color, bool raycast = false) {
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = sprite;
    image->color = color;
    image->raycastTarget = raycast;
    return image;
}

// A horizontal bar filled from the left.
inline engine::Image* FilledBar(engine::GameObject* go, const std::string& sprite, glm::vec4 color, float fill) {
    engine::Image* image = Picture(go, sprite, color);
    image->type = engine::Image::Type::Filled;
    image->fillMethod = engine::Image::FillMethod::Horizontal;
    image->fillOrigin = 0;
    image->SetFillAmount(fill);
    return image;
}

inline engine::Text* Label(engine::GameObject* go, const std::string& text, int size, glm::vec4 color,
                           engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter) {
    auto* label = go->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->alignment = alignment;
    label->raycastTarget = false;
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = size / 2;
    label->resizeTextMaxSize = size;
    return label;
}

inline engine::Text* Keyed(engine::Text* label, const std::string& key) {
    label->gameObject()->AddComponent<Language::LanguageText>()->key = key;
    return label;
}

// A coloured button with a white label child "Text"; label gets that label.
inline MButton* Button(engine::GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos,
                       glm::vec4 color, const std::string& text, engine::Text** label = nullptr,
                       glm::vec2 anchor = kCentre) {
    engine::GameObject* go = Node(name, parent, size, pos, anchor);
    Picture(go, "ui_btn", color, true);
    auto* button = go->AddComponent<MButton>();
    button->m_touchAni = true;
    engine::GameObject* caption = Node("Text", go, size - glm::vec2(30.0f, 20.0f), {0, 0});
    engine::Text* t = Label(caption, text, static_cast<int>(std::min(size.y * 0.45f, 56.0f)), kWhite);
    if (label) *label = t;
    return button;
}

// The warm rim with the cream face of the common dialogs; children go on the rim.
inline engine::GameObject* Panel(engine::GameObject& root, glm::vec2 size, glm::vec2 pos) {
    engine::GameObject* panel = Node("Root", &root, size, pos);
    Picture(panel, "ui_panel_rim", kPanelEdge, true);
    engine::GameObject* face = Node("Face", panel, size - glm::vec2(20.0f), {0, 4});
    Picture(face, "ui_panel", kPanel);
    return panel;
}

// The dimming mask the dialog base fades, over the whole screen.
inline void Mask(engine::GameObject& root, float alpha) {
    auto* mask = root.AddComponent<engine::RawImage>();
    mask->color = {0, 0, 0, alpha};
}

}  // namespace HudParts
