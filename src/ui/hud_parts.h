// Building blocks of the code-built screen templates, laid out at the 1080 x
// 1920 reference: nodes with a size and a place, pictures, labels, buttons
// with a label child "Text", and the warm dialog panel of the common boxes.
//
//   GameObject* bar = HudParts::Node("TopBar", &root, {1080, 200}, {0, -100}, HudParts::kTop);
//   MButton* ok = HudParts::Button(panel, "BtnOk", {340, 130}, {0, -200}, HudParts::kGreen, "OK");
//   MButton* buy = HudParts::Button(panel, "BtnBuy", {400, 140}, {0, -250}, HudParts::kGreen, "",
//                                   &price, HudParts::kDialogButton);
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/ui/dialog_base.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"
#include "src/ui/tween_mgr.h"
#include "src/ui/ui_template.h"

namespace HudParts {

inline constexpr glm::vec2 kCentre{0.5f, 0.5f};
inline constexpr glm::vec2 kTop{0.5f, 1.0f};
inline constexpr glm::vec2 kBottom{0.5f, 0.0f};
inline constexpr glm::vec2 kLeft{0.0f, 0.5f};

inline constexpr engine::Image::Type kSliced = engine::Image::Type::Sliced;

inline const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline const glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};
inline const glm::vec4 kShade{0.08f, 0.1f, 0.16f, 0.72f};
inline const glm::vec4 kPanel{1.0f, 0.96f, 0.88f, 1.0f};
inline const glm::vec4 kPanelEdge{0.86f, 0.62f, 0.36f, 1.0f};
inline const glm::vec4 kTitle{0.42f, 0.24f, 0.10f, 1.0f};
inline const glm::vec4 kBody{0.32f, 0.24f, 0.18f, 1.0f};
inline const glm::vec4 kGreen{0.35f, 0.76f, 0.29f, 1.0f};
inline const glm::vec4 kRed{0.93f, 0.39f, 0.31f, 1.0f};
inline const glm::vec4 kBlue{0.27f, 0.56f, 0.93f, 1.0f};
inline const glm::vec4 kDialogBlue{0.24f, 0.56f, 0.92f, 1.0f};
inline const glm::vec4 kLightBlue{0.30f, 0.62f, 0.95f, 1.0f};
inline const glm::vec4 kOrange{0.98f, 0.62f, 0.18f, 1.0f};
inline const glm::vec4 kGold{1.0f, 0.8f, 0.2f, 1.0f};
inline const glm::vec4 kYellow{0.98f, 0.78f, 0.22f, 1.0f};
// Text outlines: the soft one of the result dialogs and the darker one of the shop.
inline const glm::vec4 kTextShadow{0.0f, 0.0f, 0.0f, 0.35f};
inline const glm::vec4 kOutline{0.0f, 0.0f, 0.0f, 0.45f};

using UITemplate::Stretch;

// anchor is both anchors; the pivot is the centre unless told.
inline engine::GameObject* Node(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos,
                                glm::vec2 anchor = kCentre, glm::vec2 pivot = kCentre) {
    engine::GameObject* go = UITemplate::Node(name, parent, size, pos);
    if (anchor == kCentre && pivot == kCentre) return go;
    auto& rt = go->UseTransform<engine::RectTransform>();
    rt.SetAnchorMin(anchor);
    rt.SetAnchorMax(anchor);
    rt.SetPivot(pivot);
    rt.SetAnchoredPosition(pos);
    return go;
}

inline engine::Image* Picture(engine::GameObject* go, const std::string& sprite, glm::vec4 color, bool raycast = false,
                              engine::Image::Type type = engine::Image::Type::Simple) {
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = sprite;
    image->type = type;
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

// Best fit down to half the size; an outline colour adds an Outline after the text.
inline engine::Text* Label(engine::GameObject* go, const std::string& text, int size, glm::vec4 color,
                           engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter,
                           std::optional<glm::vec4> outline = std::nullopt) {
    auto* label = go->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->alignment = alignment;
    label->raycastTarget = false;
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = size / 2;
    label->resizeTextMaxSize = size;
    if (outline) AddLabelOutline(go, *outline);
    return label;
}

// A label child named name.
inline engine::Text* TextNode(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos,
                              const std::string& text, int fontSize, glm::vec4 color) {
    return Label(Node(name, parent, size, pos), text, fontSize, color);
}

inline Language::LanguageText* Keyed(engine::Text* label, const std::string& key) {
    auto* lt = label->gameObject()->AddComponent<Language::LanguageText>();
    lt->key = key;
    return lt;
}

// How a button and its label child "Text" look.
struct ButtonStyle {
    std::string sprite = "ui_btn";
    engine::Image::Type type = engine::Image::Type::Sliced;
    glm::vec2 captionInset{30.0f, 20.0f};  // the caption is the button less this
    glm::vec2 captionPos{0.0f, 0.0f};
    int fontSize = 0;                        // 0: 45% of the height, at most 56
    std::optional<glm::vec4> outline;        // on the caption
};

// The sliced buttons of the result dialogs, soft-outlined captions.
inline const ButtonStyle kDialogButton{"ui_btn", kSliced, {40.0f, 24.0f}, {0.0f, 4.0f}, 52, kTextShadow};

// The shop's buttons: a sprite of their own, dark-outlined captions.
inline ButtonStyle ShopButton(const std::string& sprite) {
    return {sprite, kSliced, {40.0f, 24.0f}, {0.0f, 4.0f}, 52, kOutline};
}

// A coloured button with a white label child "Text"; label gets that label.
inline MButton* Button(engine::GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos,
                       glm::vec4 color, const std::string& text, engine::Text** label = nullptr,
                       const ButtonStyle& style = {}, glm::vec2 anchor = kCentre) {
    engine::GameObject* go = Node(name, parent, size, pos, anchor);
    Picture(go, style.sprite, color, true, style.type);
    auto* button = go->AddComponent<MButton>();
    button->m_touchAni = true;
    engine::GameObject* caption = Node("Text", go, size - style.captionInset, style.captionPos);
    const int fontSize = style.fontSize > 0 ? style.fontSize : static_cast<int>(std::min(size.y * 0.45f, 56.0f));
    engine::Text* t = Label(caption, text, fontSize, kWhite, engine::TextAnchor::MiddleCenter, style.outline);
    if (label) *label = t;
    return button;
}

// The warm rim with the cream face of the common dialogs; children go on the rim.
inline engine::GameObject* Panel(engine::GameObject& root, glm::vec2 size, glm::vec2 pos,
                                 engine::Image::Type type = kSliced) {
    engine::GameObject* panel = Node("Root", &root, size, pos);
    Picture(panel, "ui_panel_rim", kPanelEdge, true, type);
    engine::GameObject* face = Node("Face", panel, size - glm::vec2(20.0f), {0, 4});
    Picture(face, "ui_panel", kPanel, false, type);
    return panel;
}

// The same panel for a root whose height changes: the face follows the rim.
inline engine::GameObject* GrowingPanel(engine::GameObject& root, glm::vec2 size, glm::vec2 pos = {0, 40}) {
    engine::GameObject* panel = Node("Root", &root, size, pos);
    Picture(panel, "ui_panel_rim", kPanelEdge, true, kSliced);
    engine::GameObject* face = Node("Face", panel, {0, 0}, {0, 0});
    auto& rt = Stretch(*face);
    rt.SetOffsetMin({10, 10});
    rt.SetOffsetMax({-10, -10});
    Picture(face, "ui_panel", kPanel, false, kSliced);
    return panel;
}

// The dimming mask the dialog base fades, over the whole screen.
inline void Mask(engine::GameObject& root, float alpha) {
    DialogBase::DressMask(*root.AddComponent<engine::RawImage>(), alpha);
}

}  // namespace HudParts
