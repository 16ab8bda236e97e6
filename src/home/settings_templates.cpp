// The settings screens' templates: the tab bar's dialog (plain and festival
// dress), the top bar's dialog, and the account summary the first one
// opens. Laid out at the 1080 x 1920 reference.
#include "engine/core/template.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "src/home/settings_screens.h"
#include "src/social/account_panels.h"
#include "src/ui/hud_parts.h"
#include "src/ui/input_helpers.h"
#include "src/ui/language.h"

namespace {

using engine::GameObject;
using namespace HudParts;

// This grey serves more than the OFF pill: the toggle's slot and the GM and Pass buttons take it
// too, so a change shows in all of them.
const glm::vec4 kOff{0.62f, 0.62f, 0.64f, 1.0f};
const glm::vec4 kFestive{0.78f, 0.18f, 0.20f, 1.0f};
const glm::vec4 kRowFace{0.98f, 0.90f, 0.76f, 1.0f};

ButtonStyle Round() {
    ButtonStyle style;
    style.sprite = "ui_btn_round";
    return style;
}

// A labelled row that is itself the on/off switch: green "ON" while
// interactable, grey "OFF" while not; hiding the switch hides its caption.
MButton* SwitchRow(GameObject* panel, const std::string& name, const std::string& caption, float y) {
    GameObject* row = Node(name, panel, {760, 110}, {0, y});
    Picture(row, "ui_row", kRowFace, true, kSliced);
    auto* button = row->AddComponent<MButton>();
    button->m_touchAni = true;
    TextNode("Caption", row, {420, 90}, {-150, 0}, caption, 48, kTitle)->alignment = engine::TextAnchor::MiddleLeft;
    // Both pills stand on the same spot, 150 to 350 from the row's centre, so only one may be
    // active at a time. The caption ends at 60, which leaves a gap between them.
    GameObject* on = Node("On", row, {200, 86}, {250, 0});
    Picture(on, "ui_pill", kGreen, false, kSliced);
    TextNode("Text", on, {180, 70}, {0, 0}, "ON", 40, kWhite);
    GameObject* off = Node("Off", row, {200, 86}, {250, 0});
    Picture(off, "ui_pill", kOff, false, kSliced);
    TextNode("Text", off, {180, 70}, {0, 0}, "OFF", 40, kWhite);
    off->SetActive(false);
    auto* show = row->AddComponent<InteractableSetShow>();
    show->objOn = on;
    show->objOff = off;
    return button;
}

// One language cell: the name and a check toggle; the line under it only
// matters to the lists that show their separators.
engine::Template LanguageCell(float width, float height) {
    // The sizes are captured by value because the builder can run after the function that made the
    // template has returned, when InitLanguageList instantiates the cells.
    return engine::Template("LanguageCell", [width, height](GameObject& root) {
        root.UseTransform<engine::RectTransform>().SetSizeDelta({width, height});
        Picture(&root, "ui_cell", kWhite, true, kSliced);
        auto* button = root.AddComponent<MButton>();
        button->m_penetrate = true;
        // The font size follows the cell height and is cut to a whole number: 60 gives 33, 69
        // gives 37.
        Label(Node("Value", &root, {width - 140, height - 8}, {-40, 0}), "", static_cast<int>(height * 0.55f), kBody,
              engine::TextAnchor::MiddleLeft);
        // Sits at the right end: in a 460 x 60 cell the centre is 230 - 30 - 10 = 190 and the
        // 46-unit box ends at 213 of 230, clear of the text, which ends at 120. CellToggle finds
        // it by the name "Toggle".
        GameObject* toggleGo = Node("Toggle", &root, {height - 14, height - 14}, {width / 2 - height / 2 - 10, 0});
        Picture(toggleGo, "ui_slot", kOff);
        auto* toggle = toggleGo->AddComponent<engine::Toggle>();
        GameObject* tick = Node("Tick", toggleGo, {height - 20, height - 20}, {0, 0});
        Picture(tick, "ui_tick", kGreen);
        tick->SetActive(false);
        engine::Ref<GameObject> tickRef(tick);
        toggle->onValueChanged.Add([tickRef](bool on) {
            if (GameObject* t = tickRef.get()) t->SetActive(on);
        });
        // Half the height down and 2 up again: -28 in a 60-unit cell, so the 3-unit line stays
        // just inside the lower edge at -30.
        GameObject* line = Node("Line", &root, {width - 20, 3}, {0, -height / 2 + 2});
        Picture(line, "ui_bar", kPanelEdge);
        // SettingsControl::OnLanguageCell looks this component up on the cell's root and
        // subscribes it to the list's open state; SettingView does not.
        auto* item = root.AddComponent<LanguageItem>();
        item->toggle = toggle;
        item->lineObject = line;
    });
}

struct LanguageList {
    engine::ScrollRect* scroll;
    GameObject* bar;
};

// The list: a masked scroll view whose top edge stays put while it grows.
LanguageList BuildLanguageList(GameObject* parent, glm::vec2 pos, float width, float height) {
    // pos gives the top edge, not the centre: at y 30 a 60-unit list covers 30 to -30, and opened
    // to 240 it covers 30 to -210. SetListHeight therefore only has to change the height.
    GameObject* go = Node("LanguageList", parent, {width, height}, pos, kCentre, kTop);
    Picture(go, "ui_panel", {1, 1, 1, 0.9f}, true, kSliced);
    auto [scroll, content] = UITemplate::MakeVerticalScroll(*go, 0);
    // InitLanguageList looks for the group on the scroll content. Without it the cells join none,
    // and since ClickBtnItem only switches toggles on, the old tick would stay beside the new one.
    content->AddComponent<engine::ToggleGroup>();
    GameObject* bar = Node("Scrollbar", go, {12, 0}, {-8, 0}, {1, 0.5f});
    auto& brt = bar->UseTransform<engine::RectTransform>();
    // Anchored along the full right edge, so the bar grows with the list: the -12 keeps it 12
    // shorter than its parent, 48 at height 60 and 228 at 240.
    brt.SetAnchorMin({1, 0});
    brt.SetAnchorMax({1, 1});
    brt.SetSizeDelta({12, -12});
    Picture(bar, "ui_bar", kPanelEdge);
    return {scroll, bar};
}

// Builds both dresses of the dialog; festive only adds the ribbon. Start and Setup read the Refs
// filled here and bind the switches, the close button and the GM button themselves, so those get
// no handler in this function.
void BuildSettingView(GameObject& root, bool festive) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* view = root.AddComponent<SettingView>();
    GameObject* panel = Panel(root, {920, 1420}, {0, 20});
    view->tfRoot = &panel->transform();
    if (festive) Picture(Node("Festive", panel, {920, 60}, {0, 690}), "ui_ribbon", kFestive);
    TextNode("Title", panel, {700, 110}, {0, 610}, "Settings", 68, kTitle);
    view->closeButton = Button(panel, "BtnClose", {112, 112}, {414, 654}, kRed, "X", nullptr, ShopButton("ui_btn_round"));

    // Rows are 110 high and stand 125 apart (470, 345, 220, 95), which leaves 15 between them.
    view->btnSound = SwitchRow(panel, "BtnSound", "Sound", 470);
    view->_btnMusic = SwitchRow(panel, "BtnMusic", "Music", 345);
    view->btnVibrate = SwitchRow(panel, "BtnVibrate", "Vibration", 220);
    view->_btnTheme = SwitchRow(panel, "BtnTheme", "Festival theme", 95);
    // A child of the theme row, so it hides with the row. At x 100 it fills 70 to 130, between the
    // caption and the pill.
    GameObject* using_ = Node("UsingTheme", view->_btnTheme->gameObject(), {60, 60}, {100, 0});
    Picture(using_, "ui_star", kGold);
    view->_usingTheme = using_;

    // The language row with its list; other rows sit below the opened list.
    GameObject* langRow = Node("LanguageRow", panel, {760, 80}, {0, -10});
    TextNode("Caption", langRow, {300, 70}, {-230, 0}, "Language", 44, kTitle)->alignment = engine::TextAnchor::MiddleLeft;
    // Opened to 240, the list reaches 220 below the panel's centre. The buttons' top edge is at
    // -330 + 60 = -270, so 50 units stay free.
    LanguageList list = BuildLanguageList(langRow, {90, 30}, 480, 60);
    view->pScroll = list.scroll;
    view->verticalScrollbar = list.bar;
    // The cell height equals the list's closed height, and the 240 and 60 in
    // SettingView::ClickBtnExpand count on it; change them together.
    view->pCell = LanguageCell(460, 60);
    MButton* expand = Button(langRow, "BtnExpand", {70, 60}, {365, 0}, kBlue, "", nullptr, Round());
    view->btnExpand = expand;
    view->expandImage = Picture(Node("Arrow", expand->gameObject(), {44, 30}, {0, 0}), view->spBtnExpand[1], kWhite);
    expand->onClick.Add(engine::Delegate<void(MButton*)>(view, &SettingsScreen::ClickBtnExpand));

    engine::Ref<SettingView> ref(view);
    MButton* rename = Button(panel, "BtnReName", {360, 120}, {-190, -330}, kOrange, "Rename", nullptr, kDialogButton);
    view->btnReName = rename;
    // ShowReNameDialog takes a bool, not a button, so it is wrapped; true asks for the close
    // callback that rewrites the name "Me".
    rename->onClick.Add([ref](MButton*) {
        if (SettingView* v = ref.get()) v->ShowReNameDialog(true);
    });
    MButton* account = Button(panel, "BtnAccount", {360, 120}, {190, -330}, kBlue, "Account", nullptr, kDialogButton);
    account->onClick.Add(engine::Delegate<void(MButton*)>(view, &SettingView::ClickLogin));
    MButton* contact = Button(panel, "BtnContactUs", {360, 120}, {-190, -470}, kGreen, "Contact us", nullptr, kDialogButton);
    contact->onClick.Add(engine::Delegate<void(MButton*)>(view, &SettingsScreen::ClickBtnContactUs));
    MButton* quit = Button(panel, "BtnQuit", {360, 120}, {190, -470}, kRed, "Quit", nullptr, kDialogButton);
    quit->onClick.Add(engine::Delegate<void(MButton*)>(view, &SettingsScreen::ClickQuitBtn));
    view->ttVersion = TextNode("Version", panel, {800, 60}, {0, -600}, "", 36, kBody);
    view->_gMButton = Button(panel, "BtnGM", {100, 70}, {-390, -640}, kOff, "GM", nullptr);
}

// Follows the plan of BuildSettingView on a panel 80 units taller. There is no separate theme
// marker here: ClickBtnTheme flips the row, so its ON and OFF pills show the state.
void BuildSettingsControl(GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* control = root.AddComponent<SettingsControl>();
    GameObject* panel = Panel(root, {920, 1500}, {0, 20});
    control->tfRoot = &panel->transform();
    TextNode("Title", panel, {700, 110}, {0, 650}, "Settings", 68, kTitle);
    control->closeButton =
        Button(panel, "BtnClose", {112, 112}, {414, 694}, kRed, "X", nullptr, ShopButton("ui_btn_round"));
    control->_userId = TextNode("UserId", panel, {800, 56}, {0, 575}, "", 38, kBody);
    // Stays hidden until Setup finds a non-empty user id to write into it.
    control->_userId->gameObject()->SetActive(false);

    control->btnSound = SwitchRow(panel, "BtnSound", "Sound", 470);
    control->_btnMusic = SwitchRow(panel, "BtnMusic", "Music", 345);
    control->btnVibrate = SwitchRow(panel, "BtnVibrate", "Vibration", 220);
    control->_btnTheme = SwitchRow(panel, "BtnTheme", "Festival theme", 95);

    GameObject* langRow = Node("LanguageRow", panel, {760, 80}, {0, -10});
    TextNode("Caption", langRow, {300, 70}, {-230, 0}, "Language", 44, kTitle)->alignment = engine::TextAnchor::MiddleLeft;
    // The face seen while the list is closed. Its centre matches the list's: the top edge at 40
    // minus half of 69 is 5.5, so the two swap in place.
    GameObject* closedFace = Node("LanguageImage", langRow, {480, 69}, {90, 5.5f});
    Picture(closedFace, "ui_pill", kRowFace, false, kSliced);
    control->languageImage = closedFace;
    // The list and its cells both take _languageCellHeight, the value ClickBtnExpand multiplies by
    // 5. The closed face and the expand button carry 69 as a literal and have to be changed by
    // hand.
    LanguageList list = BuildLanguageList(langRow, {90, 40}, 480, control->_languageCellHeight);
    control->pScroll = list.scroll;
    control->verticalScrollbar = list.bar;
    control->pCell = LanguageCell(460, control->_languageCellHeight);
    MButton* expand = Button(langRow, "BtnExpand", {70, 69}, {365, 5.5f}, kBlue, "", nullptr, Round());
    control->btnExpand = expand;
    control->expandImage = Picture(Node("Arrow", expand->gameObject(), {44, 30}, {0, 0}), control->spBtnExpand[1], kWhite);
    expand->onClick.Add(engine::Delegate<void(MButton*)>(control, &SettingsScreen::ClickBtnExpand));

    engine::Ref<SettingsControl> ref(control);
    MButton* rename = Button(panel, "BtnReName", {360, 120}, {-190, -370}, kOrange, "Rename", nullptr, kDialogButton);
    control->btnReName = rename;
    rename->onClick.Add([ref](MButton*) {
        if (SettingsControl* c = ref.get()) c->ShowReNameDialog(true);
    });
    control->_clearAccount =
        Button(panel, "BtnClearAccount", {360, 120}, {190, -370}, kRed, "Delete account", nullptr, kDialogButton);
    MButton* contact = Button(panel, "BtnContactUs", {360, 120}, {-190, -510}, kGreen, "Contact us", nullptr, kDialogButton);
    contact->onClick.Add(engine::Delegate<void(MButton*)>(control, &SettingsScreen::ClickBtnContactUs));
    MButton* quit = Button(panel, "BtnQuit", {360, 120}, {190, -510}, kRed, "Quit", nullptr, kDialogButton);
    quit->onClick.Add(engine::Delegate<void(MButton*)>(control, &SettingsScreen::ClickQuitBtn));
    MButton* terms = Button(panel, "BtnTerms", {360, 70}, {-190, -615}, kBlue, "Terms of use", nullptr);
    terms->onClick.Add([ref](MButton*) {
        if (SettingsControl* c = ref.get()) c->ClickUrlTermsOfUse();
    });
    MButton* privacy = Button(panel, "BtnPrivacy", {360, 70}, {190, -615}, kBlue, "Privacy policy", nullptr);
    privacy->onClick.Add([ref](MButton*) {
        if (SettingsControl* c = ref.get()) c->ClickUrlPrivacyPolicy();
    });
    control->ttVersion = TextNode("Version", panel, {800, 56}, {0, -690}, "", 34, kBody);
    control->_gMButton = Button(panel, "BtnGM", {100, 70}, {-390, -690}, kOff, "GM", nullptr);
    // Setup hides this button whatever the debug setting says.
    control->_passLevel = Button(panel, "BtnPassLevel", {100, 70}, {390, -690}, kOff, "Pass", nullptr);
}

// The account summary: the player's name, id and progress, with sign-in
// and sign-out.
void BuildUserDetailInfo(GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<DialogShow>();
    GameObject* panel = Panel(root, {900, 1000}, {0, 20});
    dialog->tfRoot = &panel->transform();
    TextNode("Title", panel, {700, 100}, {0, 420}, "Account", 64, kTitle);
    dialog->closeBtn = Button(panel, "BtnClose", {112, 112}, {404, 454}, kRed, "X", nullptr, ShopButton("ui_btn_round"));
    auto* info = panel->AddComponent<InitUserDetailInfoSet>();
    const char* names[] = {"Name", "Uid", "MaxLv", "Star", "Gold"};
    // Runs in step with names: entry i there names the node, and entry i here says which Ref
    // receives its text. The array holds pointers to the Refs, so the assignment in the loop fills
    // info's own members.
    engine::Ref<engine::Text>* fields[] = {&info->textName, &info->textUid, &info->textMaxLv, &info->textStar,
                                           &info->textGold};
    // The rows step down by 95 from 300: 205, 110, 15 and -80, each 80 high with 15 between them.
    for (int i = 0; i < 5; ++i)
        *fields[i] = TextNode(std::string("Text") + names[i], panel, {760, 80}, {0, 300.0f - 95.0f * i}, "", 44, kBody);
    info->btnSignIn = Button(panel, "BtnSignIn", {360, 120}, {-190, -380}, kGreen, "Sign in", nullptr, kDialogButton);
    info->btnSignOut = Button(panel, "BtnSignOut", {360, 120}, {190, -380}, kRed, "Sign out", nullptr, kDialogButton);
    engine::Ref<InitUserDetailInfoSet> ref(info);
    info->btnSignIn->onClick.Add([ref](MButton*) {
        if (InitUserDetailInfoSet* i = ref.get()) i->ClickSignIn();
    });
    info->btnSignOut->onClick.Add([ref](MButton*) {
        if (InitUserDetailInfoSet* i = ref.get()) i->ClickSignOut();
    });
}

// Namespace-scope objects, so the paths are registered during static initialisation and not by a
// call. The lambda fixes the festive flag, as a builder receives just the root.
const engine::TemplateRegistration settingView("Prefabs/SettingsDialog",
                                               [](GameObject& root) { BuildSettingView(root, false); });
const engine::TemplateRegistration settingViewFestive("Prefabs/SettingsDialogChristmas",
                                                      [](GameObject& root) { BuildSettingView(root, true); });
const engine::TemplateRegistration settingsControl(SettingsControl::Path, BuildSettingsControl);
// SettingView::ClickLogin repeats this path as a literal; the two have to stay the same.
const engine::TemplateRegistration userDetail("Prefabs/Login/UserDetailInfoDialog", BuildUserDetailInfo);

}  // namespace
