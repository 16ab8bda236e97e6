// The account panels' templates.
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "src/social/account_panels.h"
#include "src/ui/hud_parts.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"

namespace {

using namespace HudParts;
using engine::GameObject;

const glm::vec4 kFacebook{0.23f, 0.35f, 0.6f, 1.0f};
const glm::vec4 kGoogle{0.86f, 0.27f, 0.22f, 1.0f};
const glm::vec4 kApple{0.1f, 0.1f, 0.1f, 1.0f};

// Callers pass half the panel's size less 36 on each axis, which puts the button at the top right
// corner: a 900 by 760 panel gives {414, 344}. A panel that changes size needs a new position here
// too.
MButton* CloseX(GameObject* panel, glm::vec2 pos) {
    return Button(panel, "BtnClose", {112, 112}, pos, kRed, "X", nullptr, ShopButton("ui_btn_round"));
}

void BuildLoginBox(GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* box = root.AddComponent<LoginBox>();
    GameObject* panel = Panel(root, {900, 900}, {0, 40});
    // tfRoot is the panel, not the stretched root that carries the mask.
    box->tfRoot = &panel->transform();
    TextNode("Title", panel, {760, 90}, {0, 360}, "Save your progress", 56, kTitle);
    TextNode("Body", panel, {760, 160}, {0, 230}, "Sign in to keep your levels and purchases on every device.", 40,
             kBody);
    // The buttons get nullptr as their handler because LoginBox::Awake attaches the taps through
    // these fields. A field left unset here is skipped there without a message.
    box->_faceBook = Button(panel, "BtnFacebook", {620, 130}, {0, 60}, kFacebook, "Facebook", nullptr, kDialogButton);
    box->_google = Button(panel, "BtnGoogle", {620, 130}, {0, -100}, kGoogle, "Google", nullptr, kDialogButton);
    // Shares its position with the Google button; LoginBox::Awake hides this one and shows the
    // other.
    box->_apple = Button(panel, "BtnApple", {620, 130}, {0, -100}, kApple, "Apple", nullptr, kDialogButton);
    GameObject* again = Node("OpenAgain", panel, {620, 80}, {0, -280});
    GameObject* check = Node("Check", again, {64, 64}, {-270, 0});
    Picture(check, "ui_panel_rim", kPanelEdge, true);
    GameObject* mark = Node("Mark", check, {40, 40}, {0, 0});
    Picture(mark, "ui_tick", kGreen);
    auto* toggle = check->AddComponent<engine::Toggle>();
    // This listener only switches the tick picture; the one added in LoginBox::Awake stores the
    // choice in the account. The Ref covers a mark destroyed before the toggle.
    toggle->onValueChanged.Add([m = engine::Ref<GameObject>(mark)](bool on) {
        if (GameObject* g = m.get()) g->SetActive(on);
    });
    mark->SetActive(false);
    box->_openAgain = toggle;
    Label(Node("Text", again, {520, 70}, {40, 0}), "Don't show again", 36, kBody, engine::TextAnchor::MiddleLeft);
    box->_close = CloseX(panel, {414, 414});
}

void BuildLoginDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<LoginDialog>();
    GameObject* panel = Panel(root, {900, 760}, {0, 40});
    dialog->tfRoot = &panel->transform();
    TextNode("Title", panel, {760, 90}, {0, 290}, "Sign in", 56, kTitle);
    engine::Text* level = TextNode("TextLevel", panel, {760, 80}, {0, 190}, "", 44, kDialogBlue);
    // The text starts empty under its language key; LoginDialog::Awake supplies the level number.
    Keyed(level, "Language29");
    dialog->ttLevel = level;
    dialog->btnFaceBook = Button(panel, "BtnFacebook", {620, 130}, {0, 40}, kFacebook, "Facebook", nullptr, kDialogButton);
    dialog->btnGoogle = Button(panel, "BtnGoogle", {620, 130}, {0, -120}, kGoogle, "Google", nullptr, kDialogButton);
    // Overlaps the Google button as in the login box, and is likewise hidden in Awake.
    dialog->btnApple = Button(panel, "BtnApple", {620, 130}, {0, -120}, kApple, "Apple", nullptr, kDialogButton);
    dialog->btnClose = CloseX(panel, {414, 344});
}

void BuildLogoutDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<LogoutDialog>();
    GameObject* panel = Panel(root, {900, 560}, {0, 40});
    dialog->tfRoot = &panel->transform();
    TextNode("Title", panel, {760, 90}, {0, 190}, "Account", 56, kTitle);
    // The tap is wired in LogoutDialog::Awake, which asks for confirmation before anything is
    // signed out.
    dialog->_logout = Button(panel, "BtnLogout", {520, 140}, {0, -60}, kRed, "Log out", nullptr, kDialogButton);
    dialog->_close = CloseX(panel, {414, 244});
}

// One side of the comparison: a card the player taps to choose it.
GameObject* SideCard(GameObject* panel, const char* name, const char* title, float x, glm::vec4 color,
                     engine::Ref<GameObject>& selMark) {
    GameObject* card = Node(name, panel, {400, 600}, {x, 10});
    Picture(card, "ui_panel_rim", color, true, kSliced);
    // Must sit on the card object itself: InitUserInfoComparisonSet::Awake looks for the MButton
    // on tfOnline and tfLocal, not on their children.
    auto* button = card->AddComponent<MButton>();
    button->m_touchAni = true;
    // 30 smaller than the card each way, so 15 of the coloured rim shows on every side.
    GameObject* face = Node("Face", card, {370, 570}, {0, 0});
    Picture(face, "ui_panel", kWhite, false, kSliced);
    TextNode("ImageTitle", card, {360, 70}, {0, 245}, title, 40, color);
    // The label is a child called "Text" because Init looks for "ImageLevel/Text"; the name below
    // follows the same pattern with "NameNode/Text".
    TextNode("Text", Node("ImageLevel", card, {360, 70}, {0, 160}), {360, 70}, {0, 0}, "", 44, kTitle);
    TextNode("Text", Node("NameNode", card, {360, 60}, {0, 90}), {360, 60}, {0, 0}, "", 34, kBody);
    GameObject* rows = Node("StarAndGold", card, {360, 300}, {0, -110});
    // The three arrays are read by the same index, so their order must agree. These names are also
    // part of the paths Init uses, such as "StarAndGold/Gold/Text"; after a rename the row would
    // stay at its initial "0".
    const char* kinds[] = {"Star", "Gold", "Hint", "Back"};
    const char* sprites[] = {"ui_star", "ui_coin", "ui_prop_hint", "ui_arrow"};
    const glm::vec4 tints[] = {kGold, kYellow, kLightBlue, kOrange};
    for (int i = 0; i < 4; ++i) {
        // Rows step down by 72 from 110, giving 110, 38, -34 and -106; at a height of 66 this
        // leaves a gap of 6 between them.
        GameObject* row = Node(kinds[i], rows, {340, 66}, {0, 110 - i * 72.0f});
        Picture(Node("Icon", row, {56, 56}, {-120, 0}), sprites[i], tints[i]);
        Label(Node("Text", row, {200, 60}, {40, 0}), "0", 40, kBody, engine::TextAnchor::MiddleLeft);
    }
    // A green tick badge on the chosen card's corner.
    GameObject* sel = Node("Selected", card, {96, 96}, {178, 278});
    Picture(sel, "ui_round", kGreen);
    Picture(Node("Tick", sel, {60, 60}, {0, 0}), "ui_tick", kWhite);
    // Returned through the reference so the dialog can switch the mark. It is left visible here,
    // and the dialog's Awake hides it.
    selMark = sel;
    return card;
}

void BuildComparison(GameObject& root) {
    Stretch(root);
    Mask(root, 0.75f);
    auto* dialog = root.AddComponent<InitUserInfoComparisonSet>();
    GameObject* panel = Panel(root, {980, 1040}, {0, 40});
    dialog->tfRoot = &panel->transform();
    TextNode("Title", panel, {800, 90}, {0, 440}, "Choose your progress", 54, kTitle);
    // Empty until Init writes the name of the signed-in platform's account.
    dialog->_languageText = TextNode("Account", panel, {800, 60}, {0, 370}, "", 36, kBody);
    // The cards stand at -215 and 215 and are 400 wide, so 430 - 400 = 30 stays free between them.
    // Each call also fills the field for its own selection mark.
    dialog->tfOnline = SideCard(panel, "Online", "Saved online", -215, kDialogBlue, dialog->tfOnlineSel);
    dialog->tfLocal = SideCard(panel, "Local", "This device", 215, kOrange, dialog->tfLocalSel);
    dialog->btnSure = Button(panel, "BtnSure", {460, 140}, {0, -410}, kGreen, "Confirm", nullptr, kDialogButton);
    dialog->btnClose = CloseX(panel, {454, 484});
}

// These objects register their builders during static initialisation, so the templates can be
// found by path without any code calling the builders by name.
const engine::TemplateRegistration loginBox(LoginBox::TemplatePath, BuildLoginBox);
const engine::TemplateRegistration loginDialog(LoginDialog::TemplatePath, BuildLoginDialog);
// The same builder under a second path, so the summary and the badge get identical dialogs and a
// layout change reaches both.
const engine::TemplateRegistration loginDialogOfSummary(LoginDialog::SummaryTemplatePath, BuildLoginDialog);
const engine::TemplateRegistration logoutDialog(LogoutDialog::TemplatePath, BuildLogoutDialog);
const engine::TemplateRegistration comparison(InitUserInfoComparisonSet::TemplatePath, BuildComparison);

}  // namespace
