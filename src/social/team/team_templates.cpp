// The team tab's screen templates: the layer with its page buttons, page
// area, locked tip, busy mask and network tip; the board page with its
// header, list and chat bar; the board's cells; and the
// flying prop of the team rewards.
#include <string>

#include "engine/core/template.h"
#include "engine/text/format.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/service/data_center_login_mgr.h"
#include "src/social/team/team_board.h"
#include "src/social/team/team_layer.h"
#include "src/social/team/team_join_request.h"
#include "src/social/team/team_pages.h"
#include "src/ui/fly_item.h"
#include "src/ui/hud_parts.h"
#include "src/ui/mbutton.h"
#include "src/ui/word_filter.h"

namespace {

using namespace HudParts;
using engine::GameObject;

constexpr const char* kChatCell = "Prefabs/UI/Team/Board/ChatItem";
constexpr const char* kNoticeCell = "Prefabs/UI/Team/Board/JoinOrLeaveItem";
constexpr const char* kRequestCell = "Prefabs/UI/Team/Board/RequestItem";
// The title band and the button band stack from the top, so the page area starts 150 + 150 = 300
// below the layer's top edge. The layer builder insets the area by the sum of these two constants,
// so a changed height moves it along.
constexpr float kTopHeight = 150.0f;
constexpr float kButtonsHeight = 150.0f;
constexpr float kHeaderHeight = 210.0f;
constexpr float kChatBarHeight = 170.0f;
// Width of the message column in a chat bubble. The bubble is built 60 wider, 740 + 60 = 800,
// which leaves a margin of 30 on each side.
constexpr float kContentWidth = 740.0f;

const glm::vec4 kPageBack{0.55f, 0.78f, 0.98f, 1.0f};
const glm::vec4 kOwnBubble{0.80f, 0.92f, 1.0f, 1.0f};
const glm::vec4 kOtherBubble{1.0f, 0.97f, 0.9f, 1.0f};
const glm::vec4 kPassName{0.55f, 0.18f, 0.78f, 1.0f};
const glm::vec4 kTimeColor{0.45f, 0.40f, 0.36f, 1.0f};

using UITemplate::StretchInset;

// A node spanning its parent's width at the top (or bottom), height h.
GameObject* Band(const std::string& name, GameObject* parent, float h, float y, bool top) {
    // A top band has its pivot on its upper edge, so y counts from the parent's top and is
    // negative downwards: height 150 at y = -150 covers 150 to 300 below the top. A bottom band
    // sits on the parent's lower edge and a positive y lifts it.
    GameObject* go = Node(name, parent, {0, h}, {0, y}, top ? kTop : kBottom, top ? glm::vec2{0.5f, 1} : kBottom);
    auto& rt = go->UseTransform<engine::RectTransform>();
    // With anchors at 0 and 1 across, the width in the size delta is added to the parent's width,
    // so 0 means exactly as wide as the parent. The height stays absolute because both anchors
    // share one y.
    rt.SetAnchorMin({0, top ? 1.0f : 0.0f});
    rt.SetAnchorMax({1, top ? 1.0f : 0.0f});
    rt.SetSizeDelta({0, h});
    return go;
}

// Meant for text filled in at run time, such as player names and messages: with rich text off, a
// markup tag in it shows as plain characters instead of changing the style.
engine::Text* PlainLabel(GameObject* go, int size, glm::vec4 color, engine::TextAnchor anchor) {
    engine::Text* t = Label(go, "", size, color, anchor);
    t->supportRichText = false;
    return t;
}

// One layout of a chat message: the bubble on its side, the name above the
// message, the time under it. The message keeps its width and grows down.
ChatItemInBoard::ChatItemUI ChatLayout(GameObject* root, const std::string& name, bool own) {
    ChatItemInBoard::ChatItemUI ui;
    GameObject* side = UITemplate::Node(name, root, {0, 0}, {0, 0});
    UITemplate::Stretch(*side);
    // Anchor and pivot are the same point, so the bubble hangs from its own edge and dir moves it
    // 30 inwards. In a cell 1040 wide the own bubble spans 210 to 1010 and the other one 30 to
    // 830.
    const glm::vec2 anchor = own ? glm::vec2{1, 0.5f} : glm::vec2{0, 0.5f};
    const float dir = own ? -1.0f : 1.0f;
    GameObject* bubble = Node("Bubble", side, {kContentWidth + 60, 0}, {dir * 30, 0}, anchor, anchor);
    auto& brt = bubble->UseTransform<engine::RectTransform>();
    // The vertical anchors stretch from 0 to 1 with a height delta of 0, so the bubble follows the
    // cell's height as the message grows. Across, both anchors meet in one point and the width
    // stays at 800.
    brt.SetAnchorMin({anchor.x, 0});
    brt.SetAnchorMax({anchor.x, 1});
    brt.SetSizeDelta({kContentWidth + 60, 0});
    Picture(bubble, "ui_row", own ? kOwnBubble : kOtherBubble, false, kSliced);
    const engine::TextAnchor nameAnchor = own ? engine::TextAnchor::MiddleRight : engine::TextAnchor::MiddleLeft;
    GameObject* nameGo = Band("Name", bubble, 50, -8, true);
    StretchInset(*nameGo, {30, 0}, {-30, 0});
    // Pins the name to the bubble's top edge: 30 in from each side and from 8 to 58 below the top,
    // 50 high. Offsets count from the anchors, so they are set after them.
    nameGo->UseTransform<engine::RectTransform>().SetAnchorMin({0, 1});
    nameGo->UseTransform<engine::RectTransform>().SetOffsetMin({30, -58});
    nameGo->UseTransform<engine::RectTransform>().SetOffsetMax({-30, -8});
    ui.nameTex = PlainLabel(nameGo, 38, kTitle, nameAnchor);
    // Takes the same rectangle as the plain name and differs in colour. It starts hidden, so a
    // fresh cell shows the plain name; with both active the two texts would lie on top of each
    // other.
    GameObject* passGo = UITemplate::Node("BattlePassName", bubble, {0, 0}, {0, 0});
    auto& prt = passGo->UseTransform<engine::RectTransform>();
    prt.SetAnchorMin({0, 1});
    prt.SetAnchorMax({1, 1});
    prt.SetOffsetMin({30, -58});
    prt.SetOffsetMax({-30, -8});
    ui._battlePassName = PlainLabel(passGo, 38, kPassName, nameAnchor);
    passGo->SetActive(false);

    GameObject* content = Node("Content", bubble, {kContentWidth, 0}, {0, -10}, {0.5f, 0.5f});
    auto& crt = content->UseTransform<engine::RectTransform>();
    crt.SetAnchorMin({0.5f, 0});
    crt.SetAnchorMax({0.5f, 1});
    // Keeps 60 at the top for the name and 40 at the bottom for the time; the message gets the
    // rest. A cell 200 high leaves it 100, so a message that needs 250 needs a cell of 350.
    crt.SetOffsetMin({-kContentWidth / 2, 40});
    crt.SetOffsetMax({kContentWidth / 2, -60});
    engine::Text* text = PlainLabel(content, 42, kBody, own ? engine::TextAnchor::UpperRight : engine::TextAnchor::UpperLeft);
    // The font must stay at 42: best fit would shrink a long message into the present height, and
    // the cell would have no reason to grow.
    text->resizeTextForBestFit = false;
    ui.contentTex = text;
    auto* filter = content->AddComponent<Orvel::WordBlocker::FilteredText>();
    ui.contentFilteredTex = filter;

    GameObject* timeGo = Band("Time", bubble, 36, 6, false);
    StretchInset(*timeGo, {30, 6}, {-30, 0});
    // Pins the time to the bubble's bottom edge, from 6 to 42 above it. Its text is aligned to the
    // side opposite the name.
    timeGo->UseTransform<engine::RectTransform>().SetAnchorMax({1, 0});
    timeGo->UseTransform<engine::RectTransform>().SetOffsetMax({-30, 42});
    ui.timeTex = PlainLabel(timeGo, 28, kTimeColor, own ? engine::TextAnchor::MiddleLeft : engine::TextAnchor::MiddleRight);
    return ui;
}

const engine::TemplateRegistration chatCell(kChatCell, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1040, 200});
    auto* cell = root.AddComponent<ChatItemInBoard>();
    // The order counts: the own layout becomes child 0 and entry 0 of itemsUI, the other one child
    // 1 and entry 1. The ownItem and otherItem lines below pick the children by these indexes.
    cell->itemsUI.push_back(ChatLayout(&root, "Own", true));
    cell->itemsUI.push_back(ChatLayout(&root, "Other", false));
    cell->ownItem = root.child(0);
    cell->otherItem = root.child(1);
});

const engine::TemplateRegistration noticeCell(kNoticeCell, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1040, 90});
    auto* cell = root.AddComponent<JoinOrLeaveItemInBoard>();
    GameObject* bg = Node("Bg", &root, {760, 70}, {0, 0});
    cell->imageBg = Picture(bg, "ui_bar", {0.86f, 0.96f, 0.84f, 1}, false, kSliced);
    // Both entries name the same picture, so the two kinds of notice differ by text colour alone:
    // greenish for the first entry of textColors, reddish for the second.
    cell->spriteBgs = {"ui_bar", "ui_bar"};
    cell->msgTex = PlainLabel(Node("Msg", bg, {720, 60}, {0, 0}), 36, kBody, engine::TextAnchor::MiddleCenter);
    cell->textColors = {{0.20f, 0.50f, 0.18f, 1}, {0.62f, 0.26f, 0.18f, 1}};
    // Equals the root height set above; change the two together. The chat cell sets no such value,
    // since its height depends on the message.
    cell->height = 90;
});

const engine::TemplateRegistration requestCell(kRequestCell, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1040, 170});
    auto* cell = root.AddComponent<RequestItemInBoard>();
    GameObject* bg = Node("Bg", &root, {900, 150}, {0, 0});
    cell->_imageHeSay = Picture(bg, "ui_row", kOtherBubble, false, kSliced);
    // Covers the whole background with the own-message colour. It is created before the heart,
    // labels and button, so as the earlier sibling it lies beneath them.
    GameObject* mine = Node("MeSay", bg, {900, 150}, {0, 0});
    cell->_imageMeSay = Picture(mine, "ui_row", kOwnBubble, false, kSliced);
    cell->_normalSprite = "ui_row";
    cell->_battlePassSprite = "ui_row";
    Picture(Node("Heart", bg, {80, 80}, {-380, 10}), TeamUtils::SpriteOf("Sprites/Icon/prop2"), kWhite);
    cell->_normalName = PlainLabel(Node("Name", bg, {440, 56}, {-110, 36}), 38, kTitle, engine::TextAnchor::MiddleLeft);
    // Shares its place with the normal name and starts hidden, as in the chat bubble. Both request
    // sprites above are the same picture, so the name's colour is what marks a battle-pass
    // request.
    cell->_battlePassName =
        PlainLabel(Node("BattlePassName", bg, {440, 56}, {-110, 36}), 38, kPassName, engine::TextAnchor::MiddleLeft);
    cell->_battlePassName->gameObject()->SetActive(false);
    TextNode("Ask", bg, {440, 44}, {-110, -10}, "asks for lives", 30, kBody)->alignment =
        engine::TextAnchor::MiddleLeft;
    GameObject* bar = Node("HeartBar", bg, {440, 36}, {-110, -50});
    Picture(bar, "ui_bar", {0.85f, 0.80f, 0.74f, 1}, false, kSliced);
    cell->_cellHeartProgress = FilledBar(Node("Fill", bar, {440, 36}, {0, 0}), "ui_bar", kRed, 0);
    // Created after the fill, so the numbers stay readable on top of the bar.
    cell->_cellHeartProgressText =
        PlainLabel(Node("Progress", bar, {200, 36}, {0, 0}), 30, kWhite, engine::TextAnchor::MiddleCenter);
    cell->helpBtn = Button(bg, "HelpBtn", {220, 100}, {310, 0}, kGreen, "Help", nullptr, kDialogButton);
    cell->height = 170;
});

const engine::TemplateRegistration boardPage(TeamBoard::TemplatePath, [](GameObject& root) {
    UITemplate::Stretch(root);
    auto* page = root.AddComponent<TeamBoard>();

    GameObject* header = Band("Header", &root, kHeaderHeight, 0, true);
    Picture(header, "ui_panel", kPanel, false, kSliced);
    page->TeamIcon = Picture(Node("TeamIcon", header, {170, 170}, {110, 0}, kLeft), TeamUtils::SpriteOf(TeamUtils::BadgeSprite("")), kWhite);
    page->TeamName = PlainLabel(Node("TeamName", header, {600, 90}, {530, 30}, kLeft), 56, kTitle,
                                engine::TextAnchor::MiddleLeft);
    Picture(Node("MemberIcon", header, {60, 60}, {260, -50}, kLeft), "ui_badge", kBlue);
    page->OnlineMemberCount =
        PlainLabel(Node("OnlineMemberCount", header, {300, 60}, {460, -50}, kLeft), 40, kBody,
                   engine::TextAnchor::MiddleLeft);
    // Centred 170 in from the header's right edge and 300 wide, so a gap of 20 remains at the
    // edge.
    GameObject* askGo = Node("RequestEnergyBtn", header, {300, 150}, {-170, 0}, glm::vec2{1, 0.5f});
    auto* ask = askGo->AddComponent<RequestEnergyBtn>();
    ask->askBtn = Button(askGo, "AskBtn", {300, 130}, {0, 0}, kRed, "", nullptr, kDialogButton);
    // The button has two faces of equal size, the offer to ask and the waiting time. Both are
    // children of the button, so they move with it, and the waiting face is switched off below so
    // that a new page starts with the offer.
    GameObject* canAsk = Node("CanAsk", ask->askBtn->gameObject(), {280, 110}, {0, 0});
    Picture(Node("Heart", canAsk, {70, 70}, {-95, 4}), TeamUtils::SpriteOf("Sprites/Icon/prop2"), kWhite);
    Label(Node("Text", canAsk, {180, 90}, {35, 4}), "Ask lives", 40, kWhite, engine::TextAnchor::MiddleCenter, kTextShadow);
    ask->canAskObj = canAsk;
    GameObject* waiting = Node("NoCanAsk", ask->askBtn->gameObject(), {280, 110}, {0, 0});
    ask->timeTex = Label(Node("Time", waiting, {260, 90}, {0, 4}), "", 44, kWhite, engine::TextAnchor::MiddleCenter,
                         kTextShadow);
    ask->noCanAskObj = waiting;
    waiting->SetActive(false);
    page->requestEnergyBtn = ask;

    GameObject* listGo = UITemplate::Node("BoardList", &root, {0, 0}, {0, 0});
    // The list fills what the header and the chat bar leave: a page 1500 high gives it 1500 - 210
    // - 170 = 1120.
    StretchInset(*listGo, {0, kChatBarHeight}, {0, -kHeaderHeight});
    UITemplate::MakeScrollView(*listGo);
    auto* list = listGo->AddComponent<DedazAvodu::TeamBoardScrollView>();
    // The cells are found by the constants they are registered under above, so a changed path
    // needs editing in one place.
    list->pwp.chatItem = engine::Template::Find(kChatCell);
    list->pwp.requestItem = engine::Template::Find(kRequestCell);
    list->pwp.leaveOrJoinItem = engine::Template::Find(kNoticeCell);
    // A battle-pass notice shows as a message in the battle-pass style.
    list->pwp.BattlePassItem = engine::Template::Find(kChatCell);
    list->spacing = 16;
    list->paddingStart = 12;
    list->paddingEnd = 12;
    page->pScroll = list;

    GameObject* bar = Band("ChatBar", &root, kChatBarHeight, 0, false);
    Picture(bar, "ui_panel", kPanel, false, kSliced);
    // The field spans -500 to 260 around the bar's centre and the send button 285 to 515, which
    // leaves a gap of 25 between them.
    GameObject* field = Node("ChatInput", bar, {760, 120}, {-120, 0});
    Picture(field, "ui_slot", kWhite, true, kSliced);
    // Typed text and hint share one rectangle, 25 in from the field's sides, so the first typed
    // letter appears where the hint began.
    engine::Text* typed = PlainLabel(Node("Typed", field, {710, 100}, {0, 0}), 42, kBody, engine::TextAnchor::MiddleLeft);
    engine::Text* hint = Label(Node("Placeholder", field, {710, 100}, {0, 0}), "Say something to your team", 38,
                               {0.55f, 0.5f, 0.45f, 0.8f}, engine::TextAnchor::MiddleLeft);
    auto* input = field->AddComponent<engine::InputField>();
    input->textComponent = typed;
    input->placeholder = hint;
    input->characterLimit = 120;
    page->chatInput = input;
    page->chatBtn = Button(bar, "ChatBtn", {230, 120}, {400, 0}, kGreen, "Send", nullptr, kDialogButton);
});

// The layer: title, page buttons, the page area and the shared pieces.
const engine::TemplateRegistration layerTemplate(DedazAvodu::TeamLayer::TemplatePath, [](GameObject& root) {
    UITemplate::Stretch(root);
    root.AddComponent<GuestLoginControl>();
    Picture(&root, "ui_panel", kPageBack, false, kSliced);

    GameObject* top = Band("Top", &root, kTopHeight, 0, true);
    engine::Text* title = TextNode("Title", top, {800, 110}, {0, 0}, "Team", 72, kWhite);
    AddLabelOutline(title->gameObject(), kOutline);

    GameObject* buttons = Band("Buttons", &root, kButtonsHeight, -kTopHeight, true);
    // The row places its children, so the buttons below are created at 0, 0. Without forced
    // expansion they keep their width and stand centred as a group; hidden ones take no room.
    // Three shown buttons need 3 * 320 + 2 * 16 = 992.
    auto* row = buttons->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 16;
    row->padding.left = 30;
    row->padding.right = 30;
    row->childAlignment = engine::TextAnchor::MiddleCenter;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    struct Spec {
        const char* name;
        const char* caption;
        const char* path;
    };
    // The order is fixed by the assignments at the end of this builder, which read made[0] to
    // made[5]. A new entry also needs a larger array, a higher loop limit and its own assignment.
    const Spec specs[] = {{"TeamsBtn", "Teams", DedazAvodu::TeamList::TemplatePath},
                          {"CreateTeamBtn", "Create", "Prefabs/UI/Team/TeamCreate"},
                          {"SearchBtn", "Search", "Prefabs/UI/Team/TeamSearch"},
                          {"MyTeamBtn", "My Team", "Prefabs/UI/Team/MyTeam"},
                          {"JoinRequestBtn", "Requests", "Prefabs/UI/Team/TeamJoinRequest"},
                          {"BoardBtn", "Board", TeamBoard::TemplatePath}};
    MButton* made[6] = {};
    for (int i = 0; i < 6; ++i) {
        MButton* b = Button(buttons, specs[i].name, {320, 120}, {0, 0}, kBlue, specs[i].caption, nullptr,
                            kDialogButton);
        // The button carries the template path of its page, so each path in the table must match
        // the one that page is registered under.
        b->sMsg = specs[i].path;
        // Every button starts hidden and nothing in this builder shows one; the layer receives the
        // pointers to do so.
        b->gameObject()->SetActive(false);
        made[i] = b;
    }

    GameObject* area = UITemplate::Node("LayerRoot", &root, {0, 0}, {0, 0});
    // Leaves the top 300 to the title and the buttons, so a layer 1800 high gives its pages 1500.
    StretchInset(*area, {0, 0}, {0, -(kTopHeight + kButtonsHeight)});

    GameObject* tip = Node("UnlockTip", &root, {860, 360}, {0, 0});
    Picture(tip, "ui_panel", kPanel, false, kSliced);
    Picture(Node("Lock", tip, {120, 120}, {0, 80}), "ui_badge_lock", kWhite);
    TextNode("Text", tip, {780, 120}, {0, -80},
             engine::text::Format("Teams open at level {0}.", cf_const::teamUnlockLv), 48, kBody);
    tip->SetActive(false);

    // Created after the page area, so it lies above the open page. No layer field below points to
    // this tip or to the mask; each has a component of its own.
    GameObject* netTip = Node("NetworkTip", &root, {860, 420}, {0, 0});
    Picture(netTip, "ui_panel", kPanel, false, kSliced);
    Picture(Node("Icon", netTip, {150, 150}, {0, 80}), "ui_icon_wifi", kBlue);
    Keyed(TextNode("Text", netTip, {780, 150}, {0, -100}, "", 48, kBody), "Language124");
    netTip->AddComponent<TeamNetworkTip>();

    GameObject* maskGo = UITemplate::Node("TeamMask", &root, {0, 0}, {0, 0});
    UITemplate::Stretch(*maskGo);
    auto* mask = maskGo->AddComponent<TeamMaskCtl>();
    // Black at a quarter of full opacity: the page stays visible under the mask while it is up.
    mask->bgImg = Picture(maskGo, "ui_mask", {0, 0, 0, 0.25f}, true);
    GameObject* icon = Node("Loading", maskGo, {160, 160}, {0, 0});
    Picture(icon, "ui_loading", kWhite);
    mask->iconObj = icon;

    // Last: its creation step finds the parts above.
    auto* layer = root.AddComponent<DedazAvodu::TeamLayer>();
    // The same component that was added to the root at the start of this builder, not a second
    // one.
    layer->loginControl = root.GetComponent<GuestLoginControl>();
    layer->tfLayerRoot = area;
    layer->unlockTipObj = tip;
    // These indexes follow the rows of specs; reordering the table without these lines would
    // attach a field to the wrong page's button.
    layer->teamsBtn = made[0];
    layer->createTeamBtn = made[1];
    layer->searchBtn = made[2];
    layer->myTeamBtn = made[3];
    layer->joinRequestBtn = made[4];
    layer->boardBtn = made[5];
});

// The root itself carries the picture, so moving or scaling it moves the whole prop.
const engine::TemplateRegistration flyingProp("Effect/Prop", [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({100, 100});
    Picture(&root, TeamUtils::SpriteOf("Sprites/Icon/prop0"), kWhite);
    root.AddComponent<FlyItem>();
});

}  // namespace
