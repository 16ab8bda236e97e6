// The screen templates of the team pages and dialogs: the teams, search,
// create, my-team and join-request pages of the team tab, the get-energy
// tab, their rows, and the join, edit, info, badge and kick pop-ups and
// the kick confirmation.
#include <string>

#include "engine/core/template.h"
#include "engine/text/format.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "src/config/cf_const.h"
#include "src/service/data_center_login_mgr.h"
#include "src/social/team/get_energy_layer.h"
#include "src/social/team/my_team.h"
#include "src/social/team/team_create.h"
#include "src/social/team/team_join_request.h"
#include "src/social/team/team_pages.h"
#include "src/ui/hud_parts.h"
#include "src/ui/mbutton.h"
#include "src/ui/word_filter.h"

namespace {

using namespace HudParts;
using engine::GameObject;
using UITemplate::StretchInset;

// The same constant registers a row and looks it up, so the two cannot drift apart. The rows are
// defined above the pages that use them, and objects in one file are initialised from top to
// bottom. The team row serves the list and search pages, the member row the my-team page and the
// join dialog.
constexpr const char* kTeamRow = "Prefabs/UI/Team/TeamItem";
constexpr const char* kMemberRow = "Prefabs/UI/Team/MyTeamMemberItem";
constexpr const char* kApplyRow = "Prefabs/UI/Team/TeamJoinRequestItem";
constexpr const char* kGiftRow = "Prefabs/UI/Team/GetEnergyCellItem";
constexpr const char* kBadgeCell = "Prefabs/DedazAvodu/TeamBadgeCellItem";

// The colours are red, green, blue and alpha from 0 to 1. kRowFace and kCountBox form the ordinary
// look of a member row, kOwnFace and kOwnCountBox the second look at the next index of its tint
// tables.
const glm::vec4 kRowFace{1.0f, 0.97f, 0.9f, 1.0f};
const glm::vec4 kOwnFace{0.80f, 0.92f, 1.0f, 1.0f};
const glm::vec4 kCountBox{0.93f, 0.86f, 0.74f, 1.0f};
const glm::vec4 kOwnCountBox{0.62f, 0.80f, 0.98f, 1.0f};
const glm::vec4 kHint{0.55f, 0.5f, 0.45f, 0.8f};
const glm::vec4 kPageBack{0.55f, 0.78f, 0.98f, 1.0f};

// A label with rich text switched off. Team and player names are typed by people, and markup in
// them should appear as plain characters and not change the size or colour of the row.
engine::Text* PlainLabel(GameObject* go, const std::string& text, int size, glm::vec4 color,
                         engine::TextAnchor anchor = engine::TextAnchor::MiddleCenter) {
    engine::Text* t = Label(go, text, size, color, anchor);
    t->supportRichText = false;
    return t;
}

// A list filling the page below top and above bottom.
GameObject* ListArea(GameObject& root, const std::string& name, float top, float bottom) {
    // Created with no size because the insets set its edges: bottom lifts the lower edge and top,
    // negated, lowers the upper one. The search page passes 170 and 0, which leaves the upper 170
    // units for its bar. The caller adds its own list component after MakeScrollView.
    GameObject* go = UITemplate::Node(name, &root, {0, 0}, {0, 0});
    StretchInset(*go, {0, bottom}, {0, -top});
    UITemplate::MakeScrollView(*go);
    return go;
}

// The cell of a list: an outer object the list sizes, the row itself on
// its child "Root".
GameObject* CellRoot(GameObject& root, float height) {
    // height has to agree with the itemHeight of every list that uses the row: 200 for teams, 170
    // for members and applications, 180 for gifts.
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1040, height});
    GameObject* inner = UITemplate::Node("Root", &root, {0, 0}, {0, 0});
    // The stretched child follows whatever size the outer cell gets. The row component is added to
    // this child, so code that fills a cell has to look for it below the outer object.
    UITemplate::Stretch(*inner);
    return inner;
}

engine::InputField* Field(GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos,
                          const std::string& hint, int limit) {
    GameObject* field = Node(name, parent, size, pos);
    Picture(field, "ui_slot", kWhite, true, kSliced);
    // Typed text and hint share one centred area, 40 narrower and 20 lower than the frame. A field
    // of 520 by 110 gives 480 by 90, so 20 stay free at each side and 10 above and below.
    engine::Text* typed = PlainLabel(Node("Typed", field, size - glm::vec2(40, 20), {0, 0}), "", 44, kBody,
                                     engine::TextAnchor::MiddleLeft);
    engine::Text* placeholder =
        Label(Node("Placeholder", field, size - glm::vec2(40, 20), {0, 0}), hint, 40, kHint, engine::TextAnchor::MiddleLeft);
    auto* input = field->AddComponent<engine::InputField>();
    input->textComponent = typed;
    input->placeholder = placeholder;
    // Caps the typed length: 16 for a team's name, 60 for its description and 32 for the search
    // text.
    input->characterLimit = limit;
    return input;
}

MaskCtl* DialogMask(GameObject& root) {
    GameObject* maskGo = UITemplate::Node("Busy", &root, {0, 0}, {0, 0});
    UITemplate::Stretch(*maskGo);
    auto* mask = maskGo->AddComponent<MaskCtl>();
    mask->bgImg = Picture(maskGo, "ui_mask", {0, 0, 0, 0.25f}, true);
    GameObject* icon = Node("Loading", maskGo, {160, 160}, {0, 0});
    Picture(icon, "ui_loading", kWhite);
    mask->iconObj = icon;
    return mask;
}

// Comes without a click handler. The badge picker adds one in its builder, while the other dialogs
// receive the button in their closeBtn field.
MButton* CloseButton(GameObject* panel, glm::vec2 pos) {
    return Button(panel, "CloseBtn", {112, 112}, pos, kRed, "X", nullptr, ShopButton("ui_btn_round"));
}

// ---- the three blocks ----

TeamBaseInfoUI* BaseBlock(GameObject* parent, glm::vec2 pos, bool editable) {
    // One component serves two forms, and editable decides which of its fields are filled. The
    // create page and edit dialog get nameField, descField and SelectedBtn; the join and info
    // dialogs get nameTex, memberTex and descTex. The other group stays unset, so code shared by
    // both forms has to check before using a field. Only iconImg is filled in both.
    GameObject* go = Node("BaseInfo", parent, {860, 520}, pos);
    auto* ui = go->AddComponent<TeamBaseInfoUI>();
    GameObject* badge = Node("Badge", go, {200, 200}, {-300, 140});
    ui->iconImg = Picture(badge, TeamUtils::SpriteOf(TeamUtils::BadgeSprite("")), kWhite, editable);
    if (editable) {
        ui->SelectedBtn = Button(go, "SelectedBtn", {200, 70}, {-300, -10}, kBlue, "Badge", nullptr, kDialogButton);
        engine::InputField* name = Field(go, "NameInput", {520, 110}, {130, 180}, "Team name", 16);
        // The checker sits on the same object as the input it watches and reports its result to
        // OnTeamNameValidation of this block.
        auto* check = name->gameObject()->AddComponent<Orvel::WordBlocker::BlockedTextInput>();
        check->_inputField = name;
        check->_onValidation.Add(engine::Bind(ui, &TeamBaseInfoUI::OnTeamNameValidation));
        ui->nameField = name;
        ui->descField = Field(go, "DescInput", {520, 110}, {130, 50}, "About the team", 60);
    } else {
        ui->nameTex = PlainLabel(Node("Name", go, {520, 90}, {130, 190}), "", 56, kTitle, engine::TextAnchor::MiddleLeft);
        ui->memberTex = PlainLabel(Node("Members", go, {520, 60}, {130, 120}), "", 40, kBody, engine::TextAnchor::MiddleLeft);
        GameObject* desc = Node("Desc", go, {800, 120}, {0, -20});
        engine::Text* text = PlainLabel(desc, "", 38, kBody, engine::TextAnchor::UpperLeft);
        // descTex holds the filter component and not the label under it. A description written
        // straight to the label would go past the filter.
        auto* filtered = desc->AddComponent<Orvel::WordBlocker::FilteredText>();
        filtered->_text = text;
        ui->descTex = filtered;
    }
    return ui;
}

// One row of arrows around a value.
engine::Text* Stepper(GameObject* parent, const std::string& name, float y, const std::string& caption,
                      MButton** left, MButton** right) {
    // Both out-pointers must be valid, as they are written without a check. The arrows carry
    // "Left" and "Right" in sMsg, so a handler that receives the button can tell the direction. In
    // x the left arrow covers -10 to 90, the value 100 to 300 and the right arrow 310 to 410,
    // which keeps a gap of 10 on either side of the value and stays inside the row's half width of
    // 430.
    GameObject* row = Node(name, parent, {860, 120}, {0, y});
    Label(Node("Caption", row, {300, 90}, {-270, 0}), caption, 44, kTitle, engine::TextAnchor::MiddleLeft);
    *left = Button(row, "Left", {100, 100}, {40, 0}, kBlue, "<", nullptr, ShopButton("ui_btn_round"));
    (*left)->sMsg = "Left";
    engine::Text* value = PlainLabel(Node("Value", row, {200, 90}, {200, 0}), "", 48, kBody);
    *right = Button(row, "Right", {100, 100}, {360, 0}, kBlue, ">", nullptr, ShopButton("ui_btn_round"));
    (*right)->sMsg = "Right";
    return value;
}

TeamLimitInfoUI* LimitBlock(GameObject* parent, glm::vec2 pos) {
    GameObject* go = Node("LimitInfo", parent, {860, 260}, pos);
    auto* ui = go->AddComponent<TeamLimitInfoUI>();
    MButton *l = nullptr, *r = nullptr;
    ui->teamTypeTex = Stepper(go, "Type", 65, "Type", &l, &r);
    // l and r are reused for the second row, so this pair has to be stored before the next Stepper
    // call overwrites it. The rows are 120 high and centred at 65 and -65, which leaves 10 between
    // them.
    ui->typeLiftBtn = l;
    ui->typeRightBtn = r;
    ui->requiredLvTex = Stepper(go, "RequiredLevel", -65, "Required level", &l, &r);
    ui->requiredLvLiftBtn = l;
    ui->requiredLvRightBtn = r;
    return ui;
}

TeamDataInfoUI* DataBlock(GameObject* parent, glm::vec2 pos) {
    GameObject* go = Node("DataInfo", parent, {860, 200}, pos);
    auto* ui = go->AddComponent<TeamDataInfoUI>();
    struct Cell {
        const char* name;
        const char* caption;
        glm::vec2 at;
        // A pointer to member: it names the label of the block that this cell fills, so the loop
        // below can assign four different fields with one statement.
        engine::Ref<engine::Text> TeamDataInfoUI::*field;
    };
    // A grid of two by two. Cells 410 wide at -215 and 215 leave 20 between the columns, and cells
    // 90 high at 50 and -50 leave 10 between the rows. A new entry needs its own label field and a
    // free place in the block of 860 by 200.
    const Cell cells[] = {{"Level", "Total level", {-215, 50}, &TeamDataInfoUI::lvTex},
                          {"Helps", "Total helps", {215, 50}, &TeamDataInfoUI::helpsTex},
                          {"RequiredLevel", "Required level", {-215, -50}, &TeamDataInfoUI::requiredLvTex},
                          {"Type", "Type", {215, -50}, &TeamDataInfoUI::teamTypeTex}};
    for (const Cell& c : cells) {
        GameObject* box = Node(c.name, go, {410, 90}, c.at);
        Picture(box, "ui_bar", kCountBox, false, kSliced);
        Label(Node("Caption", box, {240, 80}, {-70, 0}), c.caption, 34, kBody, engine::TextAnchor::MiddleLeft);
        ui->*c.field = PlainLabel(Node("Value", box, {150, 80}, {120, 0}), "", 40, kTitle);
    }
    return ui;
}

// ---- rows ----

const engine::TemplateRegistration teamRow(kTeamRow, [](GameObject& root) {
    // The visible face is 1000 by 180 inside a cell of 1040 by 200, so 20 stay free at each side
    // and 10 above and below.
    GameObject* inner = CellRoot(root, 200);
    auto* row = inner->AddComponent<DedazAvodu::TeamItem>();
    GameObject* bg = Node("Bg", inner, {1000, 180}, {0, 0});
    Picture(bg, "ui_row", kRowFace, false, kSliced);
    row->iconImg = Picture(Node("Badge", bg, {140, 140}, {-400, 0}), TeamUtils::SpriteOf(TeamUtils::BadgeSprite("")), kWhite);
    row->nameTex = PlainLabel(Node("Name", bg, {480, 80}, {-60, 30}), "", 50, kTitle, engine::TextAnchor::MiddleLeft);
    Picture(Node("MemberIcon", bg, {50, 50}, {-275, -40}), "ui_badge", kBlue);
    row->membersTex = PlainLabel(Node("Members", bg, {400, 60}, {-40, -40}), "", 40, kBody, engine::TextAnchor::MiddleLeft);
    engine::Text* caption = nullptr;
    // Button hands its label back through caption. The label is tied to its language key and also
    // kept in textJoinBtn, where the row can reach it.
    row->joinBtn = Button(bg, "JoinBtn", {240, 110}, {350, 0}, kGreen, "Join", &caption, kDialogButton);
    Keyed(caption, "Language163");
    row->textJoinBtn = caption;
});

const engine::TemplateRegistration memberRow(kMemberRow, [](GameObject& root) {
    GameObject* inner = CellRoot(root, 170);
    auto* row = inner->AddComponent<DedazAvodu::MyTeamMemberItem>();
    GameObject* bg = Node("Bg", inner, {1000, 150}, {0, 0});
    row->itemBg = Picture(bg, "ui_row", kWhite, true, kSliced);
    // The sprite and tint tables run in parallel: index 0 is the ordinary row, index 1 the second
    // look. Both indexes name the same sprite, so only the tint tells the rows apart. Keep all
    // four tables at the same length.
    row->itemBgs = {"ui_row", "ui_row"};
    row->itemBgTints = {kRowFace, kOwnFace};
    row->_itemTextBgs = {"ui_bar", "ui_bar"};
    row->_itemTextBgTints = {kCountBox, kOwnCountBox};
    // Placed on the background object, so the whole face of the row acts as the button and not
    // just a part of it.
    row->button = bg->AddComponent<MButton>();
    row->imageIndex = Picture(Node("RankIcon", bg, {100, 100}, {-420, 0}), "ui_badge", kGold);
    // Three entries, so an index into this table has to stay between 0 and 2.
    row->indexIcons = {"ui_badge", "ui_badge", "ui_badge"};
    // Shares the centre of the rank icon and is created after it, so the number is drawn on top of
    // the picture.
    row->textIndex = PlainLabel(Node("Index", bg, {100, 90}, {-420, 0}), "", 50, kTitle);
    row->textName = PlainLabel(Node("Name", bg, {400, 70}, {-130, 0}), "", 44, kTitle, engine::TextAnchor::MiddleLeft);
    row->textLeader = PlainLabel(Node("Leader", bg, {400, 50}, {-130, -36}), "Leader", 32, kOrange,
                                 engine::TextAnchor::MiddleLeft);
    // Builds one captioned counter and fills three fields of the row through the references. The
    // two calls give boxes 170 wide at 220 and 400, that is 135 to 305 and 315 to 485, just inside
    // the face's right edge at 500.
    auto count = [&](const char* name, const char* caption, float x, engine::Ref<engine::Text>& label,
                     engine::Ref<engine::Text>& value, engine::Ref<engine::Image>& box) {
        GameObject* go = Node(name, bg, {170, 120}, {x, 0});
        label = Label(Node("Caption", go, {170, 40}, {0, 36}), caption, 30, kBody);
        GameObject* b = Node("Box", go, {150, 64}, {0, -18});
        box = Picture(b, "ui_bar", kCountBox, false, kSliced);
        value = PlainLabel(Node("Count", b, {140, 60}, {0, 0}), "0", 40, kTitle);
    };
    count("Helps", "Helps", 220, row->_textHelp, row->textHelpCnt, row->_helpBg);
    count("Level", "Level", 400, row->_textLevel, row->textLevelCnt, row->_levelBg);
    row->_textColors = {kTitle, {0.10f, 0.28f, 0.55f, 1}, {0.10f, 0.28f, 0.55f, 1}, kOrange, {0.85f, 0.35f, 0.1f, 1}};
});

// The buttons cover 110 to 290 and 310 to 490 in x, and the name ends at 60, so a long name has 50
// to spare before Accept. The row component carries the matching click methods, and nothing is
// attached to the buttons here.
const engine::TemplateRegistration applyRow(kApplyRow, [](GameObject& root) {
    GameObject* inner = CellRoot(root, 170);
    auto* row = inner->AddComponent<DedazAvodu::TeamJoinRequestItem>();
    GameObject* bg = Node("Bg", inner, {1000, 150}, {0, 0});
    Picture(bg, "ui_row", kRowFace, false, kSliced);
    row->TextName = PlainLabel(Node("Name", bg, {520, 80}, {-200, 0}), "", 46, kTitle, engine::TextAnchor::MiddleLeft);
    row->BtnYes = Button(bg, "BtnYes", {180, 110}, {200, 0}, kGreen, "Accept", nullptr, kDialogButton);
    row->BtnNo = Button(bg, "BtnNo", {180, 110}, {400, 0}, kRed, "Reject", nullptr, kDialogButton);
});

const engine::TemplateRegistration giftRow(kGiftRow, [](GameObject& root) {
    GameObject* inner = CellRoot(root, 180);
    auto* row = inner->AddComponent<DedazAvodu::GetEnergyCellItem>();
    GameObject* bg = Node("Bg", inner, {1000, 160}, {0, 0});
    Picture(bg, "ui_row", kRowFace, false, kSliced);
    row->ImageIcon = Picture(Node("Icon", bg, {110, 110}, {-410, 0}), TeamUtils::SpriteOf("Sprites/Icon/prop2"), kWhite);
    row->TextName = PlainLabel(Node("Name", bg, {520, 70}, {-80, 24}), "", 46, kTitle, engine::TextAnchor::MiddleLeft);
    // A fixed sentence that the row keeps no reference to. Only the name above it changes, so the
    // two read together as "Ann sent you a life".
    Label(Node("Text", bg, {520, 50}, {-80, -36}), "sent you a life", 34, kBody, engine::TextAnchor::MiddleLeft);
    row->BtnGet = Button(bg, "BtnGet", {220, 110}, {370, 0}, kGreen, "Get", nullptr, kDialogButton);
});

// Unlike the list rows this one has no Root child: picture, button and component all sit on the
// root. Its size of 130 matches the cellSize of the grid in the badge picker, which places it.
const engine::TemplateRegistration badgeCell(kBadgeCell, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({130, 130});
    auto* cell = root.AddComponent<DedazAvodu::TeamBadgeCellItem>();
    cell->ImageIcon = Picture(&root, TeamUtils::SpriteOf(TeamUtils::BadgeSprite("")), kWhite, true);
    auto* b = root.AddComponent<MButton>();
    b->onClick.Add(engine::Bind(cell, &DedazAvodu::TeamBadgeCellItem::OnClickSelect));
});

// ---- pages of the team tab ----

const engine::TemplateRegistration listPage(DedazAvodu::TeamList::TemplatePath, [](GameObject& root) {
    UITemplate::Stretch(root);
    GameObject* listGo = ListArea(root, "TeamList", 10, 0);
    auto* list = listGo->AddComponent<DedazAvodu::TeamListScrollView>();
    list->rowTemplate = engine::Template::Find(kTeamRow);
    // Equal to the height given to CellRoot for this row. With the spacing of 10 the rows start
    // 210 apart, so the third one begins 420 below the first.
    list->itemHeight = 200;
    list->spacing = 10;
    auto* page = root.AddComponent<DedazAvodu::TeamList>();
    page->pScroll = list;
});

const engine::TemplateRegistration searchPage(DedazAvodu::TeamSearch::TemplatePath, [](GameObject& root) {
    UITemplate::Stretch(root);
    // Centred 85 below the top edge with a height of 150, the bar covers 10 to 160. The list
    // starts at 170, so a taller bar needs a larger top value there as well.
    GameObject* bar = Node("SearchBar", &root, {1040, 150}, {0, -85}, kTop);
    engine::InputField* input = Field(bar, "InputName", {760, 120}, {-130, 0}, "Team name", 32);
    MButton* search = Button(bar, "SearchBtn", {240, 120}, {390, 0}, kBlue, "Search", nullptr, kDialogButton);
    GameObject* listGo = ListArea(root, "SearchList", 170, 0);
    auto* list = listGo->AddComponent<DedazAvodu::TeamSearchScrollView>();
    list->rowTemplate = engine::Template::Find(kTeamRow);
    list->itemHeight = 200;
    list->spacing = 10;
    engine::Text* tip = TextNode("TextTip", &root, {900, 200}, {0, 200}, "", 48, kBody);
    // Starts hidden; the page holds it in textTip and can switch it on.
    tip->gameObject()->SetActive(false);
    auto* page = root.AddComponent<DedazAvodu::TeamSearch>();
    page->inputName = input;
    page->searchBtn = search;
    page->pScroll = list;
    page->textTip = tip;
});

const engine::TemplateRegistration createPage(TeamCreate::TemplatePath, [](GameObject& root) {
    UITemplate::Stretch(root);
    GameObject* panel = Panel(root, {960, 1080}, {0, 120});
    TextNode("Title", panel, {800, 90}, {0, 460}, "Found a team", 60, kTitle);
    TeamBaseInfoUI* base = BaseBlock(panel, {0, 150}, true);
    // The frames of the two blocks overlap between -40 and -110, but their contents do not. The
    // lowest part of the editable base block is the badge button, which ends at 105 on the panel,
    // well above the limit block's upper edge at -40. Anything added low in BaseBlock would run
    // into the arrows.
    TeamLimitInfoUI* limit = LimitBlock(panel, {0, -170});
    engine::Text* caption = nullptr;
    MButton* create = Button(panel, "CreateBtn", {460, 150}, {0, -420}, kGreen, "", &caption, kDialogButton);
    // The button's own caption is switched off because the group below takes its place with a
    // word, a coin and a price.
    caption->gameObject()->SetActive(false);
    GameObject* price = Node("Price", create->gameObject(), {400, 120}, {0, 4});
    Label(Node("Text", price, {220, 100}, {-60, 0}), "Create", 52, kWhite, engine::TextAnchor::MiddleCenter, kTextShadow);
    Picture(Node("Coin", price, {64, 64}, {80, 0}), TeamUtils::SpriteOf("Sprites/Icon/prop0"), kWhite);
    // Takes the number from the configuration, so the price on the button follows the constant.
    // Left alignment keeps the gap to the coin the same for short and long numbers.
    Label(Node("Cost", price, {120, 100}, {185, 0}), std::to_string(cf_const::costOfCreateTeam), 48, kWhite,
          engine::TextAnchor::MiddleLeft, kTextShadow);
    auto* page = root.AddComponent<TeamCreate>();
    page->baseInfoUI = base;
    page->limitInfoUI = limit;
    page->createBtn = create;
});

const engine::TemplateRegistration myTeamPage(DedazAvodu::MyTeam::TemplatePath, [](GameObject& root) {
    UITemplate::Stretch(root);
    // The header covers 10 to 230 below the top edge, and the member list starts at 250.
    GameObject* header = Node("Header", &root, {1040, 220}, {0, -120}, kTop);
    Picture(header, "ui_panel", kPanel, false, kSliced);
    auto* page = root.AddComponent<DedazAvodu::MyTeam>();
    page->teamObj = header;
    page->teamIcon = Picture(Node("TeamIcon", header, {170, 170}, {-400, 0}), TeamUtils::SpriteOf(TeamUtils::BadgeSprite("")), kWhite);
    page->teamName = PlainLabel(Node("TeamName", header, {560, 90}, {-20, 35}), "", 56, kTitle, engine::TextAnchor::MiddleLeft);
    Picture(Node("MemberIcon", header, {56, 56}, {-270, -50}), "ui_badge", kBlue);
    page->memberCount = PlainLabel(Node("MemberCount", header, {400, 60}, {-20, -50}), "", 42, kBody, engine::TextAnchor::MiddleLeft);
    page->BtnInfo = Button(header, "BtnInfo", {180, 110}, {390, 0}, kBlue, "Info", nullptr, kDialogButton);
    GameObject* listGo = ListArea(root, "MemberList", 250, 0);
    auto* list = listGo->AddComponent<DedazAvodu::MyTeamScrollView>();
    list->rowTemplate = engine::Template::Find(kMemberRow);
    list->itemHeight = 170;
    list->spacing = 6;
    page->pScroll = list;
});

const engine::TemplateRegistration joinRequestPage(DedazAvodu::TeamJoinRequest::TemplatePath, [](GameObject& root) {
    UITemplate::Stretch(root);
    engine::Text* title =
        Label(Node("Title", &root, {900, 90}, {0, -60}, kTop), "Players asking to join", 52, kWhite);
    AddLabelOutline(title->gameObject(), kOutline);
    GameObject* listGo = ListArea(root, "ApplyList", 120, 0);
    auto* list = listGo->AddComponent<DedazAvodu::TeamJoinRequestScrollView>();
    // Rows of 170 with a spacing of 6 start 176 apart. The title above ends 105 below the top
    // edge, so the list's inset of 120 leaves it 15 clear.
    list->rowTemplate = engine::Template::Find(kApplyRow);
    list->itemHeight = 170;
    list->spacing = 6;
    auto* page = root.AddComponent<DedazAvodu::TeamJoinRequest>();
    page->pScroll = list;
});

// ---- the get-energy tab ----

const engine::TemplateRegistration getEnergyPage(DedazAvodu::GetEnergyLayer::TemplatePath, [](GameObject& root) {
    UITemplate::Stretch(root);
    root.AddComponent<GuestLoginControl>();
    Picture(&root, "ui_panel", kPageBack, false, kSliced);
    GameObject* top = Node("Top", &root, {1080, 150}, {0, -75}, kTop);
    engine::Text* title = TextNode("Title", top, {800, 110}, {0, 0}, "Lives from your team", 64, kWhite);
    AddLabelOutline(title->gameObject(), kOutline);

    // Wraps the list in a parent of its own. The page receives this wrapper as _tips2 and the hint
    // panel as objTips, so it can switch either group as a whole. The inset of 150 equals the
    // height of the title bar.
    GameObject* withList = UITemplate::Node("Tips2", &root, {0, 0}, {0, 0});
    StretchInset(*withList, {0, 0}, {0, -150});
    GameObject* listGo = ListArea(*withList, "GiftList", 0, 0);
    auto* list = listGo->AddComponent<DedazAvodu::GetEnergyScrollView>();
    list->cellTemplate = engine::Template::Find(kGiftRow);
    list->itemHeight = 180;
    list->spacing = 10;
    list->paddingStart = 10;

    GameObject* tips = Node("Tips", &root, {900, 620}, {0, 100});
    Picture(tips, "ui_panel_rim", kPanelEdge, true, kSliced);
    // Slightly smaller than the rim and raised by 4, which leaves 10 of the edge visible at the
    // sides, 6 at the top and 14 at the bottom, so the panel looks thicker below.
    Picture(Node("Face", tips, {880, 600}, {0, 4}), "ui_panel", kPanel, false, kSliced);
    Picture(Node("Heart", tips, {200, 200}, {0, 160}), TeamUtils::SpriteOf("Sprites/Icon/prop2"), kWhite);
    engine::Text* tipText = TextNode("TextTips", tips, {800, 160}, {0, -20}, "", 44, kBody);
    Keyed(tipText, "Language249");
    engine::Text* btnWord = nullptr;
    // Built without a word of its own; the key set on the next line belongs to the label handed
    // back in btnWord, which the page also keeps.
    MButton* join = Button(tips, "BtnJoin", {420, 140}, {0, -200}, kGreen, "", &btnWord, kDialogButton);
    Keyed(btnWord, "Language167");

    // Created after the list and the hint panel, so it is drawn over both.
    GameObject* netTip = Node("NetworkTip", &root, {860, 420}, {0, 0});
    Picture(netTip, "ui_panel", kPanel, false, kSliced);
    Picture(Node("Icon", netTip, {150, 150}, {0, 80}), "ui_icon_wifi", kBlue);
    Keyed(TextNode("Text", netTip, {780, 150}, {0, -100}, "", 48, kBody), "Language124");
    netTip->AddComponent<GetEnergyNetworkTip>();

    // The last visible child, which puts it over the list, the hint and the network tip while a
    // request runs.
    GameObject* maskGo = UITemplate::Node("GetEnergyMask", &root, {0, 0}, {0, 0});
    UITemplate::Stretch(*maskGo);
    auto* mask = maskGo->AddComponent<GetEnergyMaskCtl>();
    mask->bgImg = Picture(maskGo, "ui_mask", {0, 0, 0, 0.25f}, true);
    GameObject* icon = Node("Loading", maskGo, {160, 160}, {0, 0});
    Picture(icon, "ui_loading", kWhite);
    mask->iconObj = icon;

    // Last: its creation step finds the parts above.
    auto* page = root.AddComponent<DedazAvodu::GetEnergyLayer>();
    page->pScroll = list;
    page->objTips = tips;
    page->_tips2 = withList;
    page->BtnJoin = join;
    page->textTips = tipText;
    page->textBtnWord = btnWord;
    page->loginControl = root.GetComponent<GuestLoginControl>();
});

// ---- pop-ups ----

const engine::TemplateRegistration joinDialog(DedazAvodu::TeamJoinDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    // The dimming layer is created before the panel, so it darkens the screen behind and leaves
    // the panel bright.
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<DedazAvodu::TeamJoinDialog>();
    GameObject* panel = Panel(root, {980, 1500}, {0, 20});
    // Points to the panel and not to the dialog's root, so whatever the dialog does to tfRoot
    // leaves the dimming layer and the busy mask alone.
    dialog->tfRoot = &panel->transform();
    dialog->baseInfoUI = BaseBlock(panel, {0, 480}, false);
    dialog->dataInfoUI = DataBlock(panel, {0, 160});
    // With a height of 640 at -260 the member list covers 60 down to -580. It meets the data
    // block's lower edge at 60 and the join button's upper edge at -580 exactly, so a change to
    // one of these heights means moving the neighbours.
    GameObject* listGo = UITemplate::Node("Members", panel, {920, 640}, {0, -260});
    UITemplate::MakeScrollView(*listGo);
    auto* list = listGo->AddComponent<DedazAvodu::TeamJoinDialogScrollView>();
    list->rowTemplate = engine::Template::Find(kMemberRow);
    list->itemHeight = 170;
    list->spacing = 6;
    dialog->pScroll = list;
    dialog->joinBtn = Button(panel, "JoinBtn", {420, 140}, {0, -650}, kGreen, "Join", nullptr, kDialogButton);
    dialog->closeBtn = CloseButton(panel, {450, 710});
    dialog->maskCtl = DialogMask(root);
});

const engine::TemplateRegistration editDialog(ModifyTeamDialog::TemplatePath, [](GameObject& root) {
    // Has the panel size and block positions of the create page. Both use BaseBlock and
    // LimitBlock, so a change in either function shows in both places and should be checked in
    // both.
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<ModifyTeamDialog>();
    GameObject* panel = Panel(root, {960, 1080}, {0, 40});
    dialog->tfRoot = &panel->transform();
    TextNode("Title", panel, {800, 90}, {0, 460}, "Edit team", 60, kTitle);
    dialog->baseInfoUI = BaseBlock(panel, {0, 150}, true);
    dialog->limitInfoUI = LimitBlock(panel, {0, -170});
    dialog->saveBtn = Button(panel, "SaveBtn", {420, 140}, {0, -420}, kGreen, "Save", nullptr, kDialogButton);
    dialog->closeBtn = CloseButton(panel, {440, 500});
    dialog->maskCtl = DialogMask(root);
});

const engine::TemplateRegistration infoDialog(MyTeamInfoDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<MyTeamInfoDialog>();
    GameObject* panel = Panel(root, {980, 1000}, {0, 40});
    dialog->tfRoot = &panel->transform();
    dialog->baseInfoUI = BaseBlock(panel, {0, 200}, false);
    dialog->dataInfoUI = DataBlock(panel, {0, -140});
    // Leave and Edit are both built for every player; the dialog gets them in separate fields, and
    // nothing here decides who may see which. At 360 wide and centred at -210 and 210 they keep 60
    // between them.
    dialog->leaveBtn = Button(panel, "LeaveBtn", {360, 140}, {-210, -380}, kRed, "Leave", nullptr, kDialogButton);
    dialog->updateBtn = Button(panel, "UpdateBtn", {360, 140}, {210, -380}, kBlue, "Edit", nullptr, kDialogButton);
    dialog->closeBtn = CloseButton(panel, {450, 460});
    dialog->maskCtl = DialogMask(root);
});

const engine::TemplateRegistration kickTips(DedazAvodu::KickTipsDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<DedazAvodu::KickTipsDialog>();
    // This dialog has no busy mask of its own, unlike the join, edit and info dialogs, and its
    // message and title are filled by language key.
    GameObject* panel = Panel(root, {900, 620}, {0, 40});
    dialog->tfRoot = &panel->transform();
    dialog->textTitle = TextNode("Title", panel, {800, 90}, {0, 220}, "", 60, kTitle);
    Keyed(dialog->textTitle.get(), "Language202");
    dialog->textMsg = PlainLabel(Node("Msg", panel, {800, 220}, {0, 40}), "", 44, kBody);
    Keyed(dialog->textMsg.get(), "Language157");
    dialog->yesBtn = Button(panel, "YesBtn", {340, 130}, {190, -200}, kRed, "Yes", nullptr, kDialogButton);
    dialog->noBtn = Button(panel, "NoBtn", {340, 130}, {-190, -200}, kBlue, "No", nullptr, kDialogButton);
});

const engine::TemplateRegistration badgePicker(DedazAvodu::TeamSelectBadge::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* picker = root.AddComponent<DedazAvodu::TeamSelectBadge>();
    GameObject* panel = Panel(root, {1000, 1400}, {0, 20});
    picker->tfRoot = &panel->transform();
    TextNode("Title", panel, {800, 90}, {0, 630}, "Choose a badge", 56, kTitle);
    // Stays empty here. The picker receives it as tfItemRoot together with the cell template, and
    // the layout places whatever is put under it.
    GameObject* grid = Node("Items", panel, {940, 1200}, {0, -40});
    auto* layout = grid->AddComponent<engine::GridLayoutGroup>();
    // A cell and its gap take 152. Six columns end at 900 with the left padding of 10, inside the
    // width of 940, while a seventh would need 1052. Seven rows end at 1052, and an eighth would
    // end at 1204, just past the height of 1200. So 42 badges fit, and more need smaller cells or
    // a scroll view.
    layout->cellSize = {130, 130};
    layout->spacing = {22, 22};
    layout->padding.left = 10;
    layout->padding.top = 10;
    picker->tfItemRoot = grid;
    picker->cellItem = engine::Template::Find(kBadgeCell);
    MButton* close = CloseButton(panel, {460, 660});
    // The button's handler keeps a Ref and tests it, so a click that arrives when the picker is
    // already gone does nothing.
    engine::Ref<DedazAvodu::TeamSelectBadge> self(picker);
    close->onClick.Add([self](MButton*) {
        if (auto* p = self.get()) p->Close();
    });
});

const engine::TemplateRegistration kickPopup(DedazAvodu::TeamMemberKick::TemplatePath, [](GameObject& root) {
    // No dimming layer here: the page behind stays fully visible while the small panel is open.
    Stretch(root);
    auto* kick = root.AddComponent<DedazAvodu::TeamMemberKick>();
    // A tap beside the panel dismisses it.
    GameObject* backdrop = UITemplate::Node("Backdrop", &root, {0, 0}, {0, 0});
    UITemplate::Stretch(*backdrop);
    // Almost invisible at an alpha of 0.01, but still a picture over the whole screen that gives
    // the button its area. It is created before the panel, so the panel lies above it and the
    // Remove button stays within reach.
    Picture(backdrop, "ui_mask", {0, 0, 0, 0.01f}, true);
    MButton* away = backdrop->AddComponent<MButton>();
    engine::Ref<DedazAvodu::TeamMemberKick> self(kick);
    away->onClick.Add([self](MButton*) {
        if (auto* k = self.get()) k->Close();
    });
    GameObject* panel = Node("ImaggeBg", &root, {320, 140}, {0, 0});
    Picture(panel, "ui_panel", kPanel, true, kSliced);
    kick->kickBtn = Button(panel, "KickBtn", {280, 110}, {0, 0}, kRed, "Remove", nullptr, kDialogButton);
    kick->ImaggeBg = panel;
});

}  // namespace
