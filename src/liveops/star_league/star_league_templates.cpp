// The star league's templates: the home entrance, the join and rules
// boxes, the board dialog with its three cell kinds, the reward tip, the
// ending box and the rank change box.
#include <string>

#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "src/liveops/star_league/star_league_ui.h"
#include "src/ui/hud_parts.h"
#include "src/ui/ui_template.h"

namespace {

using namespace HudParts;
using engine::GameObject;

// Each cell path is used twice, once to register the cell and once in the dialog's builder to find
// it, so both places must go through these constants.
constexpr const char* kRowPath = "Prefabs/UI/Activity/StarActivity/StarRankItem";
constexpr const char* kUpTipPath = "Prefabs/UI/Activity/StarActivity/StarRankUpItem";
constexpr const char* kLowerTipPath = "Prefabs/UI/Activity/StarActivity/StarRankLowerItem";

const glm::vec4 kLeague{0.20f, 0.30f, 0.62f, 1.0f};
const glm::vec4 kLeagueDeep{0.13f, 0.18f, 0.40f, 1.0f};
const glm::vec4 kRowOther{1.0f, 0.97f, 0.90f, 1.0f};
const glm::vec4 kRowOwn{0.78f, 0.90f, 1.0f, 1.0f};
const glm::vec4 kNameOther{0.32f, 0.24f, 0.18f, 1.0f};
const glm::vec4 kNameOwn{0.10f, 0.30f, 0.70f, 1.0f};

// The picture and the MButton sit on the same object. PlayerRow relies on this when it fetches the
// reward box's Image from the button's own game object.
MButton* PictureButton(GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos,
                       const std::string& sprite, glm::vec4 color) {
    GameObject* go = Node(name, parent, size, pos);
    Picture(go, sprite, color, true);
    return go->AddComponent<MButton>();
}

// The medal with its stars in a row under it.
StarRankInfo* Badge(GameObject* parent, glm::vec2 pos, float scale) {
    // The scale is multiplied into each size and offset instead of being set on the transform, so
    // a part added here must be multiplied by it too.
    GameObject* root = Node("StarRankInfo", parent, glm::vec2(300, 300) * scale, pos);
    auto* badge = root->AddComponent<StarRankInfo>();
    badge->_bigRankIcon = Picture(Node("Medal", root, glm::vec2(220, 220) * scale, glm::vec2(0, 40) * scale),
                                  "StarMedal1", kWhite);
    constexpr int kStars = 5;
    for (int i = 0; i < kStars; ++i) {
        // Centres the row of stars on the badge: at scale 1 the five stars land at x = -112, -56,
        // 0, 56 and 112.
        const float x = (static_cast<float>(i) - (kStars - 1) / 2.0f) * 56.0f * scale;
        GameObject* star = Node("Star" + std::to_string(i + 1), root, glm::vec2(54, 54) * scale, {x, -110 * scale});
        Picture(star, "ui_star", kYellow);
        // Stars are stored from left to right. StarRankInfo lights them by index from the front,
        // so star n of the small rank is _stars[n - 1].
        badge->_stars.push_back(engine::Ref<GameObject>(star));
    }
    // The effect is a sibling of the stars, so a star's local position can be copied onto it
    // directly. It starts hidden over the middle star, and PlayAddStarAnimation moves it and
    // switches it on.
    GameObject* effect = Node("StarEffect", root, glm::vec2(90, 90) * scale, {0, -110 * scale});
    Picture(effect, "ui_guide_glow", kWhite);
    effect->SetActive(false);
    badge->_skeletonData = effect;
    return badge;
}

// One player row; the ending box's cells are the same.
StarRankItemInfo* PlayerRow(GameObject& root) {
    auto* row = root.AddComponent<StarRankItemInfo>();
    // The list reserves this same constant for a player row, so the cell and the space kept for it
    // agree.
    row->height = StarRankScrollView::kRowHeight;
    // Init indexes this list and _colors with 0 for other players and 1 for the player's own row,
    // and skips the change when the index is past the end. Both lists therefore need two entries
    // in that order.
    row->_backGroundSprite = {"ui_cell", "ui_cell"};
    // Gold, silver and bronze for the first three places.
    row->_rankIcon = {"StarMedal3", "StarMedal2", "StarMedal1"};
    row->_colors = {kNameOther, kNameOwn};
    GameObject* bg = Node("BackGround", &root, {980, 140}, {0, 0});
    row->_backGround = Picture(bg, "ui_cell", kRowOther, false, kSliced);
    // The rank icon and the place number share one spot; Init leaves one of the two visible for a
    // player row.
    row->_rankImage = Picture(Node("RankImage", &root, {104, 104}, {-410, 0}), "StarMedal3", kWhite);
    row->_rankLevel = Label(Node("RankLevel", &root, {110, 90}, {-410, 0}), "", 52, kNameOther);
    row->_name = Label(Node("Name", &root, {380, 90}, {-130, 0}), "", 46, kNameOther, engine::TextAnchor::MiddleLeft);
    row->_starIcon = Picture(Node("StarIcon", &root, {64, 64}, {130, 0}), "ui_star", kYellow)->gameObject();
    row->_starCount = Label(Node("StarCount", &root, {150, 80}, {240, 0}), "", 46, kNameOther,
                            engine::TextAnchor::MiddleLeft);
    // The single prop and the reward box also share one spot. Init shows the prop for exactly one
    // reward, the box for several, and neither when the place earns nothing.
    GameObject* prop = Node("PropItemHolder", &root, {120, 140}, {410, 0});
    PropItem* item = PropItem::Build(prop, "PropItem", {0, 0});
    item->transform().SetLocalScale({0.7f, 0.7f, 1.0f});
    row->_propItem = item;
    MButton* box = PictureButton(&root, "RewardBox", {120, 120}, {410, 0}, "StarLeagueGift1_1", kWhite);
    box->m_penetrate = true;
    row->_rewardBox = box;
    // This is the Image that PictureButton put on the button. Init swaps its sprite for the gift
    // of the current big rank and place.
    row->_rewardBoxIcon = box->gameObject()->GetComponent<engine::Image>();
    return row;
}

// The root is the cell itself, so PlayerRow adds its component there, and the list finds it with
// GetComponent on the shown item.
const engine::TemplateRegistration rowTemplate(kRowPath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1000, StarRankScrollView::kRowHeight});
    PlayerRow(root);
});

// Builds both divider rows; the flag picks the component class and the matching scroll type, while
// the caption is fixed here and not touched by Init.
void TipRow(GameObject& root, const std::string& text, glm::vec4 color, bool up) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1000, StarRankScrollView::kTipHeight});
    // The two component classes are siblings, so one branch is cast to the base to give the
    // conditional a common pointer type.
    StarActivityItemInBoard* cell = up ? static_cast<StarActivityItemInBoard*>(root.AddComponent<StarRankUpItem>())
                                       : root.AddComponent<StarRankLowerItem>();
    // A starting value only: Init overwrites it with the type of the row it is given, and leaves
    // it alone when that row is null.
    cell->infoType = up ? StarActivityManager::ScrollType::UpTip : StarActivityManager::ScrollType::LowerTip;
    cell->height = StarRankScrollView::kTipHeight;
    Picture(Node("Line", &root, {960, 70}, {0, 0}), "ui_ribbon", color, false, kSliced);
    Label(Node("Text", &root, {900, 64}, {0, 0}), text, 40, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
}

const engine::TemplateRegistration upTipTemplate(kUpTipPath, [](GameObject& root) {
    TipRow(root, "Promotion zone", kGreen, true);
});

const engine::TemplateRegistration lowerTipTemplate(kLowerTipPath, [](GameObject& root) {
    TipRow(root, "Demotion zone", kRed, false);
});

const engine::TemplateRegistration entranceTemplate(StarActivityManager::EntrancePath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({170, 170});
    Picture(&root, "ui_btn_round", kLeague, true);
    auto* entrance = root.AddComponent<StarActivityButton>();
    // The button goes on the root beside the entrance component, so the round picture itself is
    // what the player presses.
    entrance->_openButton = root.AddComponent<MButton>();
    Picture(Node("Icon", &root, {120, 120}, {0, 10}), "StarMedal1", kWhite);
    GameObject* time = Node("Time", &root, {230, 54}, {0, -100});
    Picture(time, "ui_pill", kLeagueDeep, false, kSliced);
    entrance->_timeText = Label(Node("Text", time, {220, 50}, {0, 0}), "", 32, kWhite);
    GameObject* place = Node("Place", &root, {70, 70}, {62, 62});
    Picture(place, "ui_round", kRed);
    entrance->_playerLevel = Label(Node("Text", place, {64, 60}, {0, 0}), "", 34, kWhite);
});

const engine::TemplateRegistration activationTemplate(StarActivityManager::ActivationBoxPath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* box = root.AddComponent<StarActivityActivationBox>();
    GameObject* panel = GrowingPanel(root, {900, 900});
    Label(Node("Title", panel, {800, 100}, {0, 350}), "Star League", 60, kTitle);
    // The returned badge is not kept, so nothing calls SetInfo on this one and it keeps the first
    // medal as built, whatever the player's rank.
    Badge(panel, {0, 110}, 1.0f);
    Label(Node("Body", panel, {780, 170}, {0, -130}),
          "Win new levels to earn stars and climb the board against other players. The best move up a rank.", 40,
          kBody);
    box->_playerButton = Button(panel, "BtnJoin", {380, 130}, {0, -340}, kGreen, "Join", nullptr, kDialogButton);
    box->_closeButton = Button(panel, "BtnClose", {100, 100}, {400, 400}, kRed, "X");
});

const engine::TemplateRegistration descriptionTemplate(StarActivityManager::DescriptionBoxPath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* box = root.AddComponent<StarActivityDescriptionBox>();
    GameObject* panel = GrowingPanel(root, {900, 760});
    Label(Node("Title", panel, {800, 100}, {0, 290}), "How the league works", 54, kTitle);
    // The three rule lines stay blank here because their numbers come from the league's
    // configuration; the box fills them in when it wakes.
    box->_text1 = Label(Node("Text1", panel, {780, 120}, {0, 140}), "", 42, kBody);
    box->_text2 = Label(Node("Text2", panel, {780, 120}, {0, 0}), "", 42, kBody);
    box->_text3 = Label(Node("Text3", panel, {780, 120}, {0, -140}), "", 42, kBody);
    box->_closeButton = Button(panel, "BtnOk", {320, 110}, {0, -290}, kGreen, "OK", nullptr, kDialogButton);
});

const engine::TemplateRegistration dialogTemplate(StarActivityManager::StarActivityDialogPath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<StarActivityDialog>();
    GameObject* panel = Panel(root, {1040, 1720}, {0, -30});
    GameObject* head = Node("Head", panel, {1000, 360}, {0, 650});
    Picture(head, "ui_banner", kLeague, false, kSliced);
    Label(Node("Title", head, {600, 90}, {90, 110}), "Star League", 60, kWhite, engine::TextAnchor::MiddleCenter,
          kOutline);
    // The badge is kept this time, since the dialog paints it with the player's current rank in
    // Start.
    dialog->_starRankInfo = Badge(head, {-340, 10}, 0.95f);
    GameObject* timer = Node("Timer", head, {360, 70}, {90, 10});
    Picture(timer, "ui_pill", kLeagueDeep, false, kSliced);
    Picture(Node("Clock", timer, {54, 54}, {-140, 0}), "ui_clock", kWhite);
    dialog->_timeText = Label(Node("Text", timer, {280, 64}, {30, 0}), "", 40, kWhite);
    dialog->_activityDescriptionButton = PictureButton(head, "InfoButton", {90, 90}, {400, -110}, "ui_round", kLightBlue);
    // PictureButton makes no caption, so the question mark is added as a child of the button's
    // object.
    Label(Node("Text", dialog->_activityDescriptionButton->gameObject(), {90, 90}, {0, 0}), "?", 54, kWhite);
    dialog->_closeButton = Button(panel, "CloseButton", {100, 100}, {480, 840}, kRed, "X");

    // Measured from the centres, the list spans y = 445 down to -665. The head above ends at 470
    // and the pinned row below starts at -685, so changing one height means moving its neighbours.
    GameObject* listGo = Node("List", panel, {1000, 1110}, {0, -110});
    UITemplate::MakeScrollView(*listGo);
    auto* list = listGo->AddComponent<StarRankScrollView>();
    // StarRankScrollView::Awake copies these three templates into the list's own array, so they
    // have to be assigned before the list wakes.
    list->starItem = engine::Template::Find(kRowPath);
    list->UpItem = engine::Template::Find(kUpTipPath);
    list->lowerItem = engine::Template::Find(kLowerTipPath);
    list->spacing = 4;
    dialog->_list = list;

    // The player's own row, pinned under the list.
    GameObject* mine = Node("MyRow", panel, {1000, StarRankScrollView::kRowHeight}, {0, -760});
    // The pinned row is built by the same function as the cells but is not part of the list: the
    // dialog gives it its data in Start, and scrolling does not move it.
    dialog->_starRankItemInfo = PlayerRow(*mine);
});

const engine::TemplateRegistration tipTemplate(StarActivityManager::RewardsTipPath, [](GameObject& root) {
    Stretch(root);
    // The whole screen takes the press that closes the tip.
    auto* catcher = root.AddComponent<engine::Image>();
    // Alpha zero keeps the board behind visible, while raycastTarget still lets the invisible
    // image receive the press.
    catcher->color = {0, 0, 0, 0};
    catcher->raycastTarget = true;
    auto* tip = root.AddComponent<StarActivityRewardsTip>();
    tip->offset = {285.0f, 215.0f};
    GameObject* bg = Node("Bg", &root, {620, 300}, {0, 0});
    Picture(bg, "ui_toast", kLeagueDeep, false, kSliced);
    tip->_bg = &bg->UseTransform<engine::RectTransform>();
    tip->_languageText = Label(Node("Title", bg, {580, 80}, {0, 95}), "", 38, kWhite);
    GameObject* items = Node("Items", bg, {600, 180}, {0, -40});
    // The layout group keeps the rewards centred under the title however many there are, so no
    // item needs a position of its own.
    auto* row = items->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 10;
    row->childAlignment = engine::TextAnchor::MiddleCenter;
    tip->itemParentTran = &items->transform();
    // Reward items reuse the battle pass cell, so a change to that template shows in this tip as
    // well.
    tip->itemObj = engine::Template::Find(BattlePassRewardItem::TemplatePath);
});

const engine::TemplateRegistration endingTemplate(StarActivityManager::EndingBoxPath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* box = root.AddComponent<StarActivityEndingBox>();
    GameObject* panel = Panel(root, {1040, 1560}, {0, 0});
    GameObject* head = Node("Head", panel, {1000, 320}, {0, 590});
    Picture(head, "ui_banner", kLeague, false, kSliced);
    Label(Node("Title", head, {600, 90}, {100, 70}), "League ended", 60, kWhite, engine::TextAnchor::MiddleCenter,
          kOutline);
    Label(Node("Subtitle", head, {600, 70}, {100, -40}), "The final board", 42, kWhite);
    box->_starRankInfo = Badge(head, {-340, 0}, 0.9f);
    constexpr int kTopRows = 5;
    for (int k = 0; k < kTopRows; ++k) {
        // Steps down by a row height plus a gap of 6, which is 156: the five cells sit at y = 340,
        // 184, 28, -128 and -284. The last one ends at -359, above the caption at -440, so a sixth
        // would run into it.
        GameObject* cell = Node("Item" + std::to_string(k + 1), panel, {1000, StarRankScrollView::kRowHeight},
                                {0, 340 - k * (StarRankScrollView::kRowHeight + 6)});
        // Stored from the top down, because Start gives cell k the row k of the board. Cells
        // beyond the end of a short board are hidden there.
        box->_Items.push_back(engine::Ref<StarRankItemInfo>(PlayerRow(*cell)));
    }
    Label(Node("YouLabel", panel, {900, 60}, {0, -440}), "Your place", 40, kTitle);
    GameObject* mine = Node("MyRow", panel, {1000, StarRankScrollView::kRowHeight}, {0, -530});
    box->_myInfo = PlayerRow(*mine);
    // Claim and OK are placed on the same spot on purpose: Start shows Claim when the player's row
    // has rewards and OK otherwise.
    box->_getRewards = Button(panel, "BtnGetRewards", {420, 130}, {0, -680}, kGreen, "Claim", nullptr, kDialogButton);
    box->_buttonOk = Button(panel, "BtnOk", {420, 130}, {0, -680}, kBlue, "OK", nullptr, kDialogButton);
});

const engine::TemplateRegistration rankChangeTemplate(StarActivityManager::RankChangeBoxPath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* box = root.AddComponent<StarActivityRankChangeBox>();
    GameObject* panel = GrowingPanel(root, {860, 800});
    Label(Node("Title", panel, {760, 90}, {0, 300}), "Your league rank", 52, kTitle);
    GameObject* levelUp = Node("LevelUp", panel, {520, 100}, {0, 200});
    Picture(levelUp, "ui_ribbon", kOrange, false, kSliced);
    Label(Node("Text", levelUp, {480, 90}, {0, 0}), "New rank!", 50, kWhite, engine::TextAnchor::MiddleCenter,
          kOutline);
    // Stays hidden while the badge still shows the old rank; ChangeRank switches it on when the
    // rank turns out to differ.
    levelUp->SetActive(false);
    box->_levelUp = levelUp;
    box->_starRankInfo = Badge(panel, {0, -20}, 1.1f);
    // Built visible, then hidden by the box's Awake until the change has had time to play.
    box->_close = Button(panel, "BtnClose", {320, 110}, {0, -300}, kGreen, "OK", nullptr, kDialogButton);
});

}  // namespace
