// The battle pass's templates: the dialog with its three row kinds, the
// reward tip and its entry, the instructions box, the buy box, the home
// icon and the shop cell.
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "src/level_ui/level_effects.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/liveops/battle_pass/battle_pass_ui.h"
#include "src/ui/hud_parts.h"

namespace {

using namespace HudParts;
using engine::GameObject;
using engine::Ref;

// These paths both register a template and find it again, so a registration and its lookup must
// share one constant. The spelling is part of the key, as in "BattlePassButtomItem".
constexpr const char* kRowPath = "Prefabs/UI/Activity/BattlePass/BattlePassItem";
constexpr const char* kTitlePath = "Prefabs/UI/Activity/BattlePass/BattlePassTitleItem";
constexpr const char* kBottomPath = "Prefabs/UI/Activity/BattlePass/BattlePassButtomItem";
constexpr const char* kRewardBoxPath = "Prefabs/UI/Activity/BattlePass/BattlePassRewardBox";
constexpr const char* kIconPath = "Prefabs/UI/Activity/BattlePass/BattlePassIcon";
constexpr const char* kStoreCellPath = "Prefabs/UI/Store/StoreBattlePassPropGift";

const glm::vec4 kPassPurple{0.55f, 0.3f, 0.85f, 1.0f};
const glm::vec4 kPassDeep{0.32f, 0.18f, 0.55f, 1.0f};
const glm::vec4 kFreeSide{0.98f, 0.93f, 0.8f, 1.0f};
// Also tints the ultimate reward's panel and the shop cell, so a change here recolours all three
// places.
const glm::vec4 kPaidSide{0.95f, 0.82f, 0.98f, 1.0f};

// The image and the button sit on the same object, and callers rely on that: RewardSide and the
// row's badge fetch the engine::Image from the returned button's object. It adds no caption;
// callers that want one put a label on the button's object.
MButton* PictureButton(GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos,
                       const std::string& sprite, glm::vec4 color) {
    GameObject* go = Node(name, parent, size, pos);
    Picture(go, sprite, color, true);
    auto* b = go->AddComponent<MButton>();
    b->m_penetrate = true;
    return b;
}

const engine::TemplateRegistration rewardTip(BattlePassController::BattlePassActivityRewardTipPath, [](GameObject& root) {
    Stretch(root);
    // The whole screen takes the press that closes the tip.
    auto* catcher = root.AddComponent<engine::Image>();
    // Alpha 0 keeps the catcher invisible, while raycastTarget still makes it receive presses.
    // Removing the image as useless would take away the surface that closes the tip.
    catcher->color = {0, 0, 0, 0};
    catcher->raycastTarget = true;
    auto* tip = root.AddComponent<BattlePassActivityRewardTip>();
    GameObject* bg = Node("Bg", &root, {620, 220}, {0, 0});
    Picture(bg, "ui_toast", kPassDeep, false, kSliced);
    tip->_bg = &bg->UseTransform<engine::RectTransform>();
    // The text and the item row below it are both centred in the same panel, so they overlap when
    // both have content. The label starts empty.
    tip->_wordInfo = Label(Node("WordInfo", bg, {580, 180}, {0, 0}), "", 40, kWhite);
    GameObject* items = Node("Items", bg, {600, 180}, {0, 0});
    // The layout group centres the entries whatever their number, 10 units apart, so entries added
    // under it need no positions.
    auto* row = items->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 10;
    row->childAlignment = engine::TextAnchor::MiddleCenter;
    tip->itemParentTran = &items->transform();
    tip->itemObj = engine::Template::Find(BattlePassRewardItem::TemplatePath);
});

// Builds one reward column and stores its parts in the item's cost fields when paid is true,
// otherwise in the normal ones. At x = -300 and 300 the 380-wide panels cover -490 to -110 and 110
// to 490 of the 1000-wide row, leaving the centre free for the 160-wide progress column. Nothing
// is hidden here, so a newly built row has its tick and hand showing, and on the paid side the
// lock and ribbon as well.
void RewardSide(GameObject* row, const std::string& side, float x, glm::vec4 tint, BattlePassItem* item, bool paid) {
    GameObject* panel = Node(side, row, {380, 220}, {x, 0});
    Picture(panel, "ui_cell", tint, false, kSliced);
    MButton* picture = PictureButton(panel, "Picture", {150, 150}, {0, 20}, "ui_slot", kWhite);
    // The picture's own image doubles as the reward icon's anchor; the icon itself is a separate
    // child, so the slot's background stays when the icon's sprite changes.
    engine::Image* anchor = picture->gameObject()->GetComponent<engine::Image>();
    engine::Image* icon = Picture(Node("Icon", picture->gameObject(), {120, 120}, {0, 0}), "ui_slot", kWhite);
    // An empty holder the size of the reward area, separate from the icon, so that a chest can be
    // placed there without disturbing the picture.
    GameObject* boxRoot = Node("BoxRoot", picture->gameObject(), {130, 130}, {0, 0});
    engine::Text* count = Label(Node("Count", picture->gameObject(), {150, 50}, {0, -40}), "", 38, kWhite,
                                engine::TextAnchor::MiddleRight, kOutline);
    // The tick belongs to the panel, not to the picture, so it stays in place when the guide lifts
    // the picture.
    engine::Image* taken = Picture(Node("Taken", panel, {90, 90}, {120, 50}), "ui_tick", kGreen);
    // The claim button and the hand sit inside the picture: the guide lifts
    // the picture above its mask and the claim must go up with it.
    GameObject* pictureGo = picture->gameObject();
    // Placed to end on the panel's lower edge: the picture's centre is at 20, so the button's is
    // at 20 - 98 = -78 and its bottom at -78 - 32 = -110, half the panel's 220. A taller button or
    // a lower picture would stick out of the row.
    MButton* claim = Button(pictureGo, "Claim", {200, 64}, {0, -98}, kGreen, "Claim", nullptr, kDialogButton);
    claim->m_penetrate = true;
    if (paid) {
        item->_costButton = picture;
        item->_costRewardIcon = anchor;
        item->_costPropImage = icon;
        item->_costBoxRoot = &boxRoot->transform();
        item->_costRewardText = count;
        item->_getCostReward = taken;
        item->_getCostRewardButtom = claim;
        // The lock is a child of the panel and so isn't lifted with the picture, unlike the ribbon
        // and the hand below.
        GameObject* lock = Node("Lock", panel, {80, 80}, {-130, 60});
        Picture(lock, "ui_badge_lock", kPassPurple);
        item->_costRewardLock = lock;
        GameObject* pass = Node("PassPicture", pictureGo, {150, 150}, {0, 0});
        Picture(pass, "ui_ribbon", kPassPurple);
        Label(Node("Text", pass, {150, 60}, {0, 0}), "PASS", 40, kWhite);
        item->_battlePassReward = pass;
        item->_costGuid =
            Picture(Node("Hand", pictureGo, {110, 110}, {60, -60}), "ui_tutorial_hand", kWhite)->gameObject();
    } else {
        item->_normalButton = picture;
        item->_normalRewardIcon = anchor;
        item->_normalPropImage = icon;
        item->_normalBoxRoot = &boxRoot->transform();
        item->_normalRewardText = count;
        item->_getNormalReward = taken;
        item->_normalGetRewardButton = claim;
        item->_normalGuid =
            Picture(Node("Hand", pictureGo, {110, 110}, {60, -60}), "ui_tutorial_hand", kWhite)->gameObject();
    }
}

// The rows' chest: one skin for each box the ladder names.
const engine::TemplateRegistration rewardBoxTemplate(kRewardBoxPath, [](GameObject& root) {
    Stretch(root);
    engine::SkeletonAnimation* chest = HudEffects::AddChest(&root);
    // The three skins carry the same two sprites, so the boxes look alike but each name can be
    // selected. A ladder that names another box needs its skin added here.
    for (const char* skin : {"BoxWood", "BoxSilver", "BoxGold"})
        chest->AddSkin(skin, {{"closed", "fx_chest_closed"}, {"open", "fx_chest_open"}});
    // Leaves the chest with no animation playing, so whoever places it chooses the first one.
    chest->ClearTracks();
});

const engine::TemplateRegistration rowTemplate(kRowPath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1000, 240});
    auto* item = root.AddComponent<BattlePassItem>();
    // Repeats the 240 of the size above, and the progress bar below has the same height; the three
    // have to change together. The title and bottom templates repeat their heights in the same
    // way.
    item->height = 240;
    item->_rewardBox = engine::Template::Find(kRewardBoxPath);
    RewardSide(&root, "Free", -300, kFreeSide, item, false);
    RewardSide(&root, "Paid", 300, kPaidSide, item, true);
    GameObject* middle = Node("Middle", &root, {160, 240}, {0, 0});
    // As tall as the row, so the bars of neighbouring rows read as one column, broken only by the
    // list's spacing of 6.
    GameObject* track = Node("Bar", middle, {40, 240}, {0, 0});
    item->_fill = Picture(track, "ui_bar_bg", kPassDeep);
    GameObject* piece = Node("Progress", track, {40, 240}, {0, 0});
    engine::Image* progress = Picture(piece, "ui_bar", kGold);
    // The fill settings take effect only for a Filled image; with another type the whole bar would
    // show whatever the progress.
    progress->type = engine::Image::Type::Filled;
    progress->fillMethod = engine::Image::FillMethod::Vertical;
    progress->fillOrigin = 1;
    item->_progress = progress;
    MButton* badge = PictureButton(middle, "Badge", {120, 120}, {0, 0}, "ui_badge", kPassPurple);
    item->_lockButton = badge;
    // The badge's button and its background image are the same object, so hiding that object hides
    // the level number and the star with it.
    item->_lockIcon = badge->gameObject()->GetComponent<engine::Image>();
    item->_lockText = Label(Node("Level", badge->gameObject(), {110, 80}, {0, 0}), "", 50, kWhite,
                            engine::TextAnchor::MiddleCenter, kOutline);
    item->_star = Picture(Node("Star", badge->gameObject(), {90, 90}, {0, 0}), "ui_star", kYellow)->gameObject();
    // The line lies across the row's lower edge: centred at -118 and 8 high, it covers -122 to
    // -114 while the row ends at -120. It therefore reaches 2 units into the gap before the next
    // row.
    item->_lineLock = Picture(Node("LockLine", &root, {980, 8}, {0, -118}), "ui_bar", kPassPurple)->gameObject();
    item->_battlePassItemStarMarker =
        Picture(Node("NextMarker", middle, {60, 60}, {0, 90}), "ui_arrow", kOrange)->gameObject();
});

const engine::TemplateRegistration titleTemplate(kTitlePath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1000, 200});
    auto* title = root.AddComponent<BattlePassTitleItem>();
    title->infoType = BattlePassManager::BattlePassScrollType::Title;
    title->height = 200;
    // The two headings use the same x positions and width as the Free and Paid panels of
    // RewardSide, so moving a column means changing both. The free heading is a plain picture;
    // only the paid one is a button and is handed to the title component.
    GameObject* free = Node("FreeTitle", &root, {380, 120}, {-300, 0});
    Picture(free, "ui_ribbon", kGreen, false, kSliced);
    Label(Node("Text", free, {340, 90}, {0, 0}), "FREE", 50, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
    MButton* paid = PictureButton(&root, "CostTitle", {380, 120}, {300, 0}, "ui_ribbon", kPassPurple);
    Label(Node("Text", paid->gameObject(), {340, 90}, {0, 0}), "PASS", 50, kWhite, engine::TextAnchor::MiddleCenter,
          kOutline);
    title->_costTitle = paid;
});

const engine::TemplateRegistration bottomTemplate(kBottomPath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1000, 320});
    auto* bottom = root.AddComponent<BattlePassButtomInfoItem>();
    bottom->infoType = BattlePassManager::BattlePassScrollType::Bottom;
    bottom->height = 320;
    // The panel leaves a margin of 20 on each side of the 1000 by 320 entry.
    GameObject* panel = Node("Ultimate", &root, {960, 280}, {0, 0});
    Picture(panel, "ui_cell", kPaidSide, false, kSliced);
    Picture(Node("Chest", panel, {200, 200}, {-280, 0}), "ui_gold_block", kGold);
    Label(Node("Text", panel, {460, 100}, {40, 60}), "Ultimate reward", 46, kTitle);
    GameObject* lock = Node("Lock", panel, {90, 90}, {-180, 80});
    Picture(lock, "ui_badge_lock", kPassPurple);
    bottom->_lock = lock;
    MButton* get = Button(panel, "GetButton", {260, 100}, {40, -60}, kGreen, "Claim", nullptr, kDialogButton);
    get->m_penetrate = true;
    // The claim button starts hidden and the lock visible, so the entry offers nothing before its
    // state has been worked out.
    get->gameObject()->SetActive(false);
    bottom->_getButton = get;
});

// Builds the dialog and hands its parts to BattlePassDialog through its fields. The guide depends
// on the nesting: what must be lifted together sits under ProgressArea, and the full-screen layers
// are children of the root, added after the panel.
const engine::TemplateRegistration dialogTemplate(BattlePassController::BattlePassDialogPath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<BattlePassDialog>();
    GameObject* panel = Panel(root, {1040, 1700}, {0, -40});
    // Head: the level worked toward, its keys and bar, the time left.
    GameObject* head = Node("Head", panel, {1000, 300}, {0, 680});
    Picture(head, "ui_banner", kPassPurple, false, kSliced);
    Label(Node("Title", head, {600, 80}, {0, 100}), "Shelf Pass", 56, kWhite, engine::TextAnchor::MiddleCenter,
          kOutline);
    // The progress area the guide lifts: level, keys, bar, the instructions
    // button and its hand.
    GameObject* progressArea = Node("ProgressArea", head, {1000, 300}, {0, 0});
    dialog->_prograssGuid = progressArea;
    GameObject* badge = Node("LevelBadge", progressArea, {130, 130}, {-380, -30});
    Picture(badge, "ui_badge", kGold);
    dialog->_lockText = Label(Node("Level", badge, {120, 90}, {0, 0}), "", 56, kWhite,
                              engine::TextAnchor::MiddleCenter, kOutline);
    GameObject* bar = Node("ProgressBar", progressArea, {440, 50}, {-60, -30});
    Picture(bar, "ui_bar_bg", kPassDeep, false, kSliced);
    // The fill is 5 units smaller than its bar on each side, which leaves a frame visible, and it
    // starts empty.
    dialog->_prograss = FilledBar(Node("Fill", bar, {430, 40}, {0, 0}), "ui_bar", kGold, 0);
    dialog->_prograssText = Label(Node("Keys", bar, {300, 50}, {0, 0}), "", 36, kWhite,
                                  engine::TextAnchor::MiddleCenter, kOutline);
    GameObject* timer = Node("Timer", head, {300, 60}, {-120, -105});
    Picture(Node("Clock", timer, {50, 50}, {-130, 0}), "ui_clock", kWhite);
    dialog->_timerTxt = Label(Node("Text", timer, {240, 60}, {20, 0}), "", 38, kWhite);
    dialog->_timerLeft = timer;
    dialog->_costButton = Button(head, "BuyButton", {240, 110}, {360, -40}, kOrange, "Unlock", nullptr, kDialogButton);
    dialog->_instructionButton =
        PictureButton(progressArea, "InfoButton", {80, 80}, {-440, 100}, "ui_round", kLightBlue);
    Label(Node("Text", dialog->_instructionButton->gameObject(), {80, 80}, {0, 0}), "?", 50, kWhite);
    dialog->_closeButton = Button(panel, "CloseButton", {100, 100}, {480, 830}, kRed, "X");
    dialog->_fillNumber = root.AddComponent<FillNumber>();

    // The list.
    GameObject* listGo = Node("List", panel, {1000, 1320}, {0, -160});
    // Clips the rows to the list's area; without it, scrolled rows would be drawn beyond the list,
    // over the head.
    listGo->AddComponent<engine::RectMask2D>();
    auto* scroll = listGo->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    GameObject* content = UITemplate::Node("Content", listGo, {0, 0}, {0, 0});
    auto& crt = content->UseTransform<engine::RectTransform>();
    // Both anchors lie on the list's top edge and span its width, and the pivot is at the top. So
    // the zero size means full width and no height, and the content grows downward as its height
    // is set, with the first entry staying at the top.
    crt.SetAnchorMin({0, 1});
    crt.SetAnchorMax({1, 1});
    crt.SetPivot({0.5f, 1});
    crt.SetSizeDelta({0, 0});
    scroll->content = &crt;
    auto* list = listGo->AddComponent<BattlePassScrollView>();
    // One template for each kind of entry that BattlePassList can return: ordinary row, title and
    // bottom.
    list->battlePassItem = engine::Template::Find(kRowPath);
    list->titleItem = engine::Template::Find(kTitlePath);
    list->ButtomItem = engine::Template::Find(kBottomPath);
    list->spacing = 6;
    dialog->_battlePassScrollView = list;

    // An invisible sheet over the whole dialog that takes presses while it is active. It starts
    // off, since otherwise the dialog could not be used from the moment it opens.
    GameObject* blocker = Node("AnimationBlocker", &root, {0, 0}, {0, 0});
    Stretch(*blocker);
    auto* block = blocker->AddComponent<engine::Image>();
    block->color = {0, 0, 0, 0};
    block->raycastTarget = true;
    blocker->SetActive(false);
    dialog->_animationTarget = blocker;
    GameObject* guideBack = Node("GuideBackground", &root, {0, 0}, {0, 0});
    Stretch(*guideBack);
    Picture(guideBack, "ui_mask", {0, 0, 0, 0.35f});
    guideBack->SetActive(false);
    dialog->_guidBackground = guideBack;
    // Unlike the background above, this layer is left active and isn't stored in a dialog field;
    // BattlePassGuidInDialog sits on the layer itself. Without that component a dark sheet would
    // stay over the dialog.
    GameObject* guideMask = Node("GuideMask", &root, {0, 0}, {0, 0});
    Stretch(*guideMask);
    Picture(guideMask, "ui_mask", {0, 0, 0, 0.35f}, true);
    guideMask->AddComponent<BattlePassGuidInDialog>();
    // Attached to the progress area, not to the root, so that it moves and is lifted with what it
    // points at. Hidden at first.
    GameObject* guidePiece = Node("GuidePiece", progressArea, {120, 120}, {-330, 60});
    Picture(guidePiece, "ui_tutorial_hand", kWhite);
    guidePiece->SetActive(false);
    dialog->_guidPiece = guidePiece;
});

const engine::TemplateRegistration guideBoxTemplate(BattlePassController::BattlePassGuideBoxPath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* box = root.AddComponent<BattlePassGuideBox>();
    GameObject* panel = GrowingPanel(root, {900, 760});
    // The box gets the panel, not the root, as tfRoot, so whatever it does to that transform
    // leaves the full-screen mask alone.
    box->tfRoot = &panel->transform();
    Label(Node("Title", panel, {800, 90}, {0, 290}), "How the pass works", 52, kTitle);
    Label(Node("Body", panel, {800, 420}, {0, 20}),
          "Win levels to collect keys. Keys unlock the pass levels one by one. Every level has a free reward; "
          "unlock the pass to take the rewards in the paid column too.",
          40, kBody);
    // The click handler keeps a Ref instead of a bare pointer and tests it on each click, so a
    // click that comes after the box is gone does nothing.
    Ref<BattlePassGuideBox> ref(box);
    MButton* ok = Button(panel, "BtnOk", {320, 110}, {0, -290}, kGreen, "OK", nullptr, kDialogButton);
    ok->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickClose(b);
    });
});

const engine::TemplateRegistration buyBoxTemplate(BattlePassController::BuyBattlePassBoxPath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* box = root.AddComponent<BuyBattlePassBox>();
    GameObject* panel = GrowingPanel(root, {900, 820});
    box->tfRoot = &panel->transform();
    Label(Node("Title", panel, {800, 90}, {0, 320}), "Unlock the Shelf Pass", 54, kTitle);
    GameObject* pass = Node("PassPicture", panel, {260, 260}, {0, 120});
    Picture(pass, "ui_ribbon", kPassPurple);
    Label(Node("Text", pass, {240, 90}, {0, 0}), "PASS", 60, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
    Label(Node("Body", panel, {800, 160}, {0, -90}), "Take every paid reward of this issue and refill energy faster.",
          40, kBody);
    Ref<BuyBattlePassBox> ref(box);
    engine::Text* price = nullptr;
    // The button is made with an empty caption, and its label comes back through price, so the box
    // can write the price later. Other buttons pass nullptr because their captions are fixed.
    MButton* buy = Button(panel, "BtnBuy", {360, 120}, {0, -300}, kGreen, "", &price, kDialogButton);
    box->_priceText = price;
    buy->onClick.Add([ref](MButton*) {
        if (ref) ref->Buy();
    });
    // No handler is added here, unlike for the buy button; the box receives the button through
    // closeBtn.
    box->closeBtn = Button(panel, "BtnClose", {100, 100}, {400, 370}, kRed, "X");
});

const engine::TemplateRegistration iconTemplate(kIconPath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({130, 130});
    auto* entrance = root.AddComponent<BattlePassActivityEntrance>();
    Picture(Node("Picture", &root, {120, 120}, {0, 0}), "ui_ribbon", kPassPurple);
    Label(Node("Caption", &root, {120, 60}, {0, 0}), "PASS", 34, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
    // The time and "Ended" pills share the position below the icon, so they cover each other when
    // both are active. The entrance gets the label of the first but the whole object of the
    // second, and neither is hidden here.
    GameObject* time = Node("TimeLeft", &root, {220, 50}, {0, -60});
    Picture(time, "ui_pill", kPassDeep, false, kSliced);
    entrance->_timeLeft = Label(Node("Text", time, {210, 46}, {0, 0}), "", 30, kWhite);
    GameObject* finish = Node("Finish", &root, {200, 50}, {0, -60});
    Picture(finish, "ui_pill", kRed, false, kSliced);
    Label(Node("Text", finish, {190, 46}, {0, 0}), "Ended", 30, kWhite);
    entrance->_finish = finish;
    // Overlaps the icon's corner: centred at 55 and 40 wide, the dot reaches 75, which is 10
    // beyond the icon's edge at 65.
    entrance->_redDont = Picture(Node("RedDot", &root, {40, 40}, {55, 55}), "ui_round", kRed)->gameObject();
    entrance->_arrow = Picture(Node("Arrow", &root, {90, 90}, {0, 120}), "ui_arrow", kOrange)->gameObject();
    // At 200 across against the icon's 130, the glow shows 35 units beyond each edge.
    entrance->_guidPiece =
        Picture(Node("GuideGlow", &root, {200, 200}, {0, 0}), "ui_guide_glow", kWhite)->gameObject();
});

const engine::TemplateRegistration storeCellTemplate(kStoreCellPath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({1000, 260});
    root.AddComponent<BattlePassStoreItem>();
    Picture(&root, "ui_cell", kPaidSide, true, kSliced);
    GameObject* pass = Node("PassPicture", &root, {200, 200}, {-340, 0});
    Picture(pass, "ui_ribbon", kPassPurple);
    Label(Node("Text", pass, {180, 70}, {0, 0}), "PASS", 46, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
    Label(Node("Name", &root, {460, 80}, {20, 50}), "Shelf Pass", 50, kTitle);
    Label(Node("Body", &root, {460, 90}, {20, -40}), "Every paid reward of this issue", 36, kBody);
    // The button isn't stored in a field, has no handler and starts without a caption. Its name is
    // the handle left for finding it, so renaming it can break a lookup elsewhere.
    Button(&root, "BtnBuy", {240, 110}, {350, 0}, kGreen, "", nullptr, kDialogButton);
});

}  // namespace
