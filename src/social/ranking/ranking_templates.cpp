// The ranking page's screen templates: the page with its top bar, its two
// board toggles, the shared list, the pinned own row, the no-network panel
// and the busy mask; and the row cell.
#include <string>

#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "src/economy/service_boxes.h"
#include "src/social/ranking/ranking_pages.h"
#include "src/ui/hud_parts.h"
#include "src/ui/mesh_effects.h"
#include "src/ui/word_filter.h"

namespace {

using namespace HudParts;
using engine::GameObject;
using engine::Ref;

// The scrolling list and the pinned own row both look this path up, so a change to the cell's
// layout shows in both.
constexpr const char* kCellPath = "Prefabs/UI/Ranking/RankingPersonalItem";
constexpr float kTopHeight = 300.0f;
// Used three times and must agree: the list's bottom inset, the own row's height and, plus 2, the
// position of the line between them.
constexpr float kOwnRowHeight = 145.0f;

const glm::vec4 kPageBack{0.55f, 0.78f, 0.98f, 1.0f};
const glm::vec4 kToggleOn{0.98f, 0.62f, 0.18f, 1.0f};
const glm::vec4 kToggleOff{0.36f, 0.55f, 0.86f, 1.0f};
const glm::vec4 kPassOutline{0.55f, 0.18f, 0.78f, 1.0f};

using UITemplate::StretchInset;

// Static objects of one source file are constructed from top to bottom, so this registration
// stands before pageTemplate, whose builder looks the cell up by path.
const engine::TemplateRegistration cellTemplate(kCellPath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1040, 150});
    auto* cell = root.AddComponent<Ranking::RankingPersonalCellItem>();
    GameObject* bg = UITemplate::Node("Bg", &root, {0, 0}, {0, 0});
    // The insets leave a gap between neighbouring rows: in a 1040 by 150 cell the background is
    // 1000 by 134.
    StretchInset(*bg, {20, 8}, {-20, -8});
    // The player's own row is blue, its texts white.
    cell->bgImage = Picture(bg, "ui_row", kWhite, false, kSliced);
    cell->normalSprite = "ui_row";
    cell->ownSprite = "ui_btn_blue";
    cell->normalSpriteTint = {1.0f, 0.97f, 0.9f, 1.0f};
    cell->ownSpriteTint = kLightBlue;

    cell->rankIcon = Picture(Node("RankIcon", &root, {104, 104}, {90, 0}, kLeft), "ui_badge", kGold);
    // Entry 0 is for place 1, entry 1 for place 2 and entry 2 for place 3. They share one sprite,
    // so only the colour tells them apart.
    cell->rankIcons = {{"ui_badge", {1.0f, 0.78f, 0.16f, 1}},
                       {"ui_badge", {0.78f, 0.82f, 0.88f, 1}},
                       {"ui_badge", {0.86f, 0.55f, 0.3f, 1}}};
    cell->rankText = Label(Node("RankText", &root, {170, 90}, {100, 0}, kLeft), "", 44, kTitle);
    engine::Text* name = Label(Node("NameText", &root, {500, 90}, {450, 0}, kLeft), "", 48, kTitle,
                               engine::TextAnchor::MiddleLeft);
    // Names are chosen by players, so markup typed into one must appear as plain characters and
    // not restyle the row.
    name->supportRichText = false;
    cell->nameText = name;
    cell->nameOutline = AddLabelOutline(name->gameObject(), kOutline);
    cell->nameFilter = name->gameObject()->AddComponent<Orvel::WordBlocker::FilteredText>();
    auto* gradient = name->gameObject()->AddComponent<TextVerticalGradientTwoColor>();
    gradient->colorTop = {1.0f, 0.93f, 0.45f, 1};
    gradient->colorBottom = {1.0f, 0.55f, 0.15f, 1};
    // Starts off so that a name has its flat colour by default; the gradient belongs to the battle
    // pass look.
    gradient->SetEnabled(false);
    Picture(Node("Star", &root, {72, 72}, {-230, 0}, {1, 0.5f}), "ui_star", kYellow);
    cell->scoreText = Label(Node("ScoreText", &root, {190, 90}, {-100, 0}, {1, 0.5f}), "", 50, kTitle);
    cell->normalColor = kTitle;
    cell->ownColor = kWhite;
    // Zero alpha hides the outline on ordinary names, replacing the field's default of 0.45.
    cell->normalOutline = {0, 0, 0, 0};
    cell->battlePassOutline = kPassOutline;
});

// A board toggle of the top bar; its face follows its state.
engine::Toggle* BoardToggle(GameObject* bar, const std::string& name, glm::vec2 pos, const std::string& caption,
                            engine::ToggleGroup* group) {
    GameObject* go = Node(name, bar, {400, 120}, pos);
    // Starts in the off colour because the handler below recolours the face only when the value
    // changes.
    engine::Image* face = Picture(go, "ui_btn", kToggleOff, true, kSliced);
    Label(Node("Text", go, {360, 90}, {0, 4}), caption, 52, kWhite, engine::TextAnchor::MiddleCenter, kTextShadow);
    auto* toggle = go->AddComponent<engine::Toggle>();
    // The handler holds a Ref and checks it at each call, so a change arriving after the image is
    // gone does nothing.
    Ref<engine::Image> faceRef(face);
    toggle->onValueChanged.Add([faceRef](bool on) {
        if (engine::Image* f = faceRef.get()) f->color = on ? kToggleOn : kToggleOff;
    });
    toggle->SetGroup(group);
    return toggle;
}

const engine::TemplateRegistration pageTemplate(RankingRootControl::TemplatePath, [](GameObject& root) {
    UITemplate::Stretch(root);
    auto* page = root.AddComponent<RankingRootControl>();
    Picture(&root, "ui_panel", kPageBack, false, kSliced);

    // The top bar: the title and the two boards' toggles.
    GameObject* top = Node("Top", &root, {1080, kTopHeight}, {0, -kTopHeight / 2}, kTop);
    top->UseTransform<engine::RectTransform>().SetAnchorMin({0, 1});
    top->UseTransform<engine::RectTransform>().SetAnchorMax({1, 1});
    // With the anchors spread across the parent, the width here is added to the parent's width.
    // Leaving the 1080 given to Node would make the bar 2160 wide on a 1080 wide page; 0 makes it
    // fit exactly.
    top->UseTransform<engine::RectTransform>().SetSizeDelta({0, kTopHeight});
    engine::Text* title = TextNode("Title", top, {800, 110}, {0, 70}, "Star Ranking", 72, kWhite);
    AddLabelOutline(title->gameObject(), kOutline);
    auto* group = top->AddComponent<engine::ToggleGroup>();
    engine::Toggle* all = BoardToggle(top, "AllToggle", {-215, -70}, "All", group);
    engine::Toggle* month = BoardToggle(top, "MonthToggle", {215, -70}, "Monthly", group);
    // Set before the page's handlers are added, so only the button's colour reacts. Moved below
    // them, it would call OnShowAllToggle while the page has no list or boards yet.
    all->SetIsOn(true);
    Ref<RankingRootControl> self(page);
    all->onValueChanged.Add([self](bool on) {
        if (auto* p = self.get()) p->OnShowAllToggle(on);
    });
    month->onValueChanged.Add([self](bool on) {
        if (auto* p = self.get()) p->OnShowMonthToggle(on);
    });
    top->SetActive(false);
    page->tfTop = top;

    // The boards' shared list with the own row pinned under it.
    GameObject* content = UITemplate::Node("Content", &root, {0, 0}, {0, 0});
    StretchInset(*content, {0, 0}, {0, -kTopHeight});
    GameObject* listGo = UITemplate::Node("RankingList", content, {0, 0}, {0, 0});
    // On a 1920 high page the content is 1620 high under the bar, and the list takes the upper
    // 1475, leaving 145 for the own row.
    StretchInset(*listGo, {0, kOwnRowHeight}, {0, 0});
    UITemplate::MakeScrollView(*listGo);
    auto* list = listGo->AddComponent<Ranking::RankingScrollView>();
    list->personalItem = engine::Template::Find(kCellPath);
    list->spacing = 4;
    list->paddingStart = 10;
    page->pScroll = list;

    GameObject* line = Node("ImageLine", content, {1000, 6}, {0, kOwnRowHeight + 2}, kBottom);
    Picture(line, "ui_bar", kWhite);
    // Its parent is the content and not the list, so the row stays put while the list scrolls, yet
    // hides and shows together with it.
    GameObject* own = engine::Instantiate(engine::Template::Find(kCellPath), content);
    own->SetName("OwnItem");
    auto& ort = own->UseTransform<engine::RectTransform>();
    ort.SetAnchorMin({0, 0});
    ort.SetAnchorMax({1, 0});
    // The pivot on the bottom edge lets the row grow upwards from the content's bottom, filling
    // exactly the strip the list leaves free. The size set below replaces the cell's own 1040 by
    // 150.
    ort.SetPivot({0.5f, 0});
    ort.SetAnchoredPosition({0, 0});
    ort.SetSizeDelta({0, kOwnRowHeight});
    // Asked for by base type, which is what a board's pUserItem holds; the component found is the
    // personal cell that the cell template added.
    auto* ownCell = own->GetComponent<Ranking::RankingCellItem>();
    content->SetActive(false);
    page->contentObject = content;

    // Both boards get the same list, own row and line, so they write to the same widgets and only
    // one may be showing at a time. The auto parameter keeps each board's concrete type, which the
    // page's typed fields need.
    auto addBoard = [&](auto* board, const char* name) {
        board->pScroll = list;
        board->pUserItem = ownCell;
        board->ImageLine = line;
        board->gameObject()->SetName(name);
        return board;
    };
    // The boards are children of the page root, not of the content, so hiding the content does not
    // deactivate them.
    page->pRControlStarCtrl = addBoard(
        UITemplate::Node("StarRanking", &root, {0, 0}, {0, 0})->AddComponent<Ranking::StarRankingControl>(),
        "StarRanking");
    page->pRControlStarMonthCtrl = addBoard(
        UITemplate::Node("MonthRanking", &root, {0, 0}, {0, 0})->AddComponent<Ranking::MonthRankingControl>(),
        "MonthRanking");

    // The no-network panel of a failed first load.
    GameObject* tips = Node("NetworkTips", &root, {860, 420}, {0, 0});
    Picture(tips, "ui_panel", kPanel, false, kSliced);
    Picture(Node("Icon", tips, {150, 150}, {0, 80}), "ui_icon_wifi", kBlue);
    Keyed(TextNode("Text", tips, {780, 150}, {0, -100}, "", 48, kBody), "Language124");
    page->networkTips = tips->AddComponent<NetworkTips>();

    // The busy mask while a board loads.
    GameObject* maskGo = UITemplate::Node("RankMask", &root, {0, 0}, {0, 0});
    // Stretched over the whole page and added after the other children, so that it covers the bar
    // and its toggles as well as the list.
    UITemplate::Stretch(*maskGo);
    auto* mask = maskGo->AddComponent<RankMaskCtl>();
    mask->bgImg = Picture(maskGo, "ui_mask", {0, 0, 0, 0.25f}, true);
    GameObject* icon = Node("Loading", maskGo, {160, 160}, {0, 0});
    Picture(icon, "ui_loading", kWhite);
    mask->iconObj = icon;
});

}  // namespace
