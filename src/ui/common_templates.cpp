// The templates of the common boxes, tips and overlays, laid out at the
// 1080 x 1920 reference: full-screen roots (stretched over their layer),
// panels centred. Button labels carry their language key and, until the
// table is read, the English word.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/ui/common_boxes.h"
#include "src/ui/dialog_base.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"
#include "src/ui/tween_mgr.h"
#include "src/ui/ui_template.h"

using engine::GameObject;
using UITemplate::Node;
using UITemplate::Stretch;

namespace {

const glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 kPanel{1.0f, 0.96f, 0.88f, 1.0f};
const glm::vec4 kPanelEdge{0.86f, 0.62f, 0.36f, 1.0f};
const glm::vec4 kTitle{0.42f, 0.24f, 0.10f, 1.0f};
const glm::vec4 kBody{0.32f, 0.24f, 0.18f, 1.0f};
const glm::vec4 kGreen{0.35f, 0.76f, 0.29f, 1.0f};
const glm::vec4 kRed{0.93f, 0.39f, 0.31f, 1.0f};
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kToast{0.0f, 0.0f, 0.0f, 0.78f};
const glm::vec4 kLabelOutline{0.0f, 0.0f, 0.0f, 0.35f};

// Adds a sliced image. raycast is true where a surface must catch the touch itself (panel rims,
// buttons) and false for decoration, which would otherwise block what lies behind it.
engine::Image* Picture(GameObject* go, const std::string& sprite, glm::vec4 color, bool raycast) {
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = sprite;
    image->type = engine::Image::Type::Sliced;
    image->color = color;
    image->raycastTarget = raycast;
    return image;
}

// The text shrinks to fit its box, between half the size and the full size: 52 gives 26 to 52. The
// label takes no touches, so a tap on a caption reaches the button behind it. Builders with long
// texts set their own lower limit afterwards.
engine::Text* Label(GameObject* go, const std::string& text, int size, glm::vec4 color) {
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

// A warm rim with the cream face inset on it; what is added to the panel
// later draws over both.
GameObject* Panel(GameObject& root, glm::vec2 size, glm::vec2 pos) {
    GameObject* panel = Node("Root", &root, size, pos);
    Picture(panel, "ui_panel_rim", kPanelEdge, true);
    // The face is 20 smaller both ways and raised by 4. On a 900 x 660 panel it is 880 x 640,
    // which leaves a rim of 10 at the sides, 6 at the top and 14 at the bottom.
    GameObject* face = Node("Face", panel, size - glm::vec2(20.0f), {0, 4});
    Picture(face, "ui_panel", kPanel, false);
    return panel;
}

// A coloured button with a white label child "Text".
MButton* Button(GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos,
                const std::string& sprite, glm::vec4 color, const std::string& text, engine::Text** label) {
    GameObject* go = Node(name, parent, size, pos);
    Picture(go, sprite, color, true);
    auto* button = go->AddComponent<MButton>();
    button->m_touchAni = true;
    // The caption box stays inside the button's edge: a 340 x 132 button gets 300 x 108 for its
    // text, raised by 4.
    GameObject* caption = Node("Text", go, size - glm::vec2(40.0f, 24.0f), {0, 4});
    engine::Text* t = Label(caption, text, 52, kWhite);
    AddLabelOutline(caption, kLabelOutline);
    // label may be null, as for the close button, whose caption nobody needs again.
    if (label) *label = t;
    return button;
}

// The LanguageText must sit on the same object as the Text it serves. It is returned so that a box
// can hold on to it.
Language::LanguageText* Keyed(engine::Text* label, const std::string& key) {
    auto* lt = label->gameObject()->AddComponent<Language::LanguageText>();
    lt->key = key;
    return lt;
}

// The mask the dialog base fades: black over the whole screen, taking
// every touch below the dialog.
void Mask(GameObject& root, float alpha) {
    // The image goes on the root itself because DialogBase::CreateMaskLayer looks for it on the
    // dialog's own object and adds another only when it finds none.
    DialogBase::DressMask(*root.AddComponent<engine::RawImage>(), alpha);
}

void BuildMsgBoxDialog(GameObject& root) {
    Stretch(root);
    // Placed before the dialog component is added, so the image is already there when the
    // component looks for its mask.
    Mask(root, 0.94f);
    auto* box = root.AddComponent<MsgBoxDialog>();
    GameObject* panel = Panel(root, {900, 660}, {0, 40});
    // DialogBase moves only tfRoot. The mask is on the root, outside this panel, so it fades in
    // place while the panel moves.
    box->tfRoot = &panel->transform();

    // Heights count from the panel's centre, with its edges at 330 and -330. The title covers 292
    // to 196, the content 190 to -110 and the two buttons -158 to -290, so nothing overlaps.
    GameObject* title = Node("Title", panel, {780, 96}, {0, 244});
    box->TextTitle = Label(title, "", 60, kTitle);
    GameObject* content = Node("Content", panel, {780, 300}, {0, 40});
    engine::Text* body = Label(content, "", 46, kBody);
    // Label would allow 46 / 2 = 23; long messages stop shrinking at 28 instead.
    body->resizeTextMinSize = 28;
    box->contens = body;

    engine::Text* noLabel = nullptr;
    box->noBtn = Button(panel, "BtnNo", {340, 132}, {-200, -224}, "ui_btn_red", kRed, "No", &noLabel);
    Keyed(noLabel, "Language28");
    engine::Text* yesLabel = nullptr;
    box->yesBtn = Button(panel, "BtnYes", {340, 132}, {200, -224}, "ui_btn_green", kGreen, "OK", &yesLabel);
    // The OK caption gets no LanguageText. The box holds the plain label and can set its words
    // directly, while the No caption goes by its key.
    box->yesTex = yesLabel;
    // At 414 + 56 = 470 across and 294 + 56 = 350 up, the button sticks out 20 past the panel's
    // top right corner. As a child of the panel it still moves with it.
    box->_closeButton = Button(panel, "BtnClose", {112, 112}, {414, 294}, "ui_btn_round", kRed, "X", nullptr);
}

// Shared body of both tips. The caller must have added the matching component to the root first,
// since the pointer from GetComponent is used without a check: TipView when keyed, MsgTip
// otherwise.
void BuildTip(GameObject& root, bool keyed) {
    Stretch(root);
    GameObject* bg = Node("Bg", &root, {920, 150}, {0, 240});
    Picture(bg, "ui_toast", kToast, false);
    GameObject* text = Node("Text", bg, {860, 126}, {0, 0});
    engine::Text* label = Label(text, "", 46, kWhite);
    label->resizeTextMinSize = 26;
    // A keyed tip hands its view the LanguageText, so it is set by key; the other hands over the
    // Text, so it is set by finished words.
    if (keyed) {
        auto* lt = Keyed(label, "");
        root.GetComponent<TipView>()->_text = lt;
    } else {
        root.GetComponent<MsgTip>()->_text = label;
    }
}

void BuildMsgTip(GameObject& root) {
    auto* tip = root.AddComponent<MsgTip>();
    tip->_group = root.AddComponent<engine::CanvasGroup>();
    // Touches pass through the whole tip to the screen below it, whatever is later put under the
    // root.
    tip->_group->blocksRaycasts = false;
    BuildTip(root, false);
}

void BuildTipView(GameObject& root) {
    // Must come before BuildTip, which looks the component up to fill in _text.
    root.AddComponent<TipView>();
    BuildTip(root, true);
}

void BuildWaitTip(GameObject& root) {
    Stretch(root);
    root.AddComponent<WaitTip>();
    GameObject* bg = Node("Bg", &root, {300, 300}, {0, 0});
    // There is no mask here and neither picture takes touches, so what is built here leaves the
    // screen below usable.
    Picture(bg, "ui_toast", {0.0f, 0.0f, 0.0f, 0.6f}, false);
    GameObject* icon = Node("Icon", bg, {140, 140}, {0, 0});
    Picture(icon, "ui_loading", kWhite, false);
    icon->AddComponent<TweenRotate>()->fDelay = 1.2f;
}

void BuildMakeSureBox(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* box = root.AddComponent<MakeSureBox>();
    GameObject* panel = Panel(root, {880, 580}, {0, 40});
    GameObject* description = Node("Description", panel, {780, 280}, {0, 70});
    engine::Text* text = Label(description, "", 48, kBody);
    text->resizeTextMinSize = 28;
    // The box keeps the LanguageText, not the Text, so the question is chosen by key.
    box->_description = Keyed(text, "");
    engine::Text* red = nullptr;
    // Two buttons 330 wide at -195 and 195 leave a gap of 60 between them and 80 to each side of
    // the 880 panel.
    box->_redButton = Button(panel, "BtnRed", {330, 128}, {-195, -180}, "ui_btn_red", kRed, "No", &red);
    Keyed(red, "Language28");
    engine::Text* green = nullptr;
    box->_greeMButton = Button(panel, "BtnGreen", {330, 128}, {195, -180}, "ui_btn_green", kGreen, "Yes", &green);
    Keyed(green, "Language50");
}

void BuildWaitingDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* dialog = root.AddComponent<WaitingDialog>();
    GameObject* spinner = Node("Root", &root, {160, 160}, {0, 40});
    Picture(spinner, "ui_loading", kWhite, false);
    // The spinner stands in for the panel here, so the dialog motion acts on it alone.
    dialog->tfRoot = &spinner->transform();
    // A child of the root and not of the spinner, so the text does not follow the spinner's
    // motion. The label hangs under valueObj, so switching that node off hides it too.
    GameObject* value = Node("Value", &root, {640, 80}, {0, -120});
    dialog->valueObj = value;
    GameObject* text = Node("Text", value, {640, 80}, {0, 0});
    dialog->valueTex = Label(text, "", 40, kWhite);
}

// These objects register their builders while the program's statics are set up; no other call is
// needed. Three paths lie under Prefabs/UI and three directly under Prefabs, so a path cannot be
// worked out from the template's name.
const engine::TemplateRegistration msgBox("Prefabs/UI/MsgBoxDialog", BuildMsgBoxDialog);
const engine::TemplateRegistration msgTip("Prefabs/UI/MsgTip", BuildMsgTip);
const engine::TemplateRegistration tipView("Prefabs/TipView", BuildTipView);
const engine::TemplateRegistration waitTip("Prefabs/WaitTip", BuildWaitTip);
const engine::TemplateRegistration makeSure("Prefabs/MakeSureBox", BuildMakeSureBox);
const engine::TemplateRegistration waiting("Prefabs/UI/WaitingDialog", BuildWaitingDialog);

}  // namespace
