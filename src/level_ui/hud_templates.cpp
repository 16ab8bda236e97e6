// The templates of the level HUD, its stage markers and star image, the
// pause dialog, the two leave confirmations, the stage guide and the level
// start dialog, laid out at the 1080 x 1920 reference. The HUD keeps its
// middle free (the 3D shelves and tray show through a transparent touch
// area); its bars sit along the top, the prop buttons at the bottom.
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/touch_input_reader.h"
#include "src/level_ui/game_play_layer.h"
#include "src/ui/hud_parts.h"
#include "src/level_ui/level_screens.h"
#include "src/level_ui/pause_control.h"
#include "src/level_ui/prop_guide.h"
#include "src/level_ui/props_item.h"
#include "src/level_ui/revive_controller.h"
#include "src/level_ui/level_effects.h"
#include "src/level_ui/star_effects.h"
#include "src/ui/tween_mgr.h"

using engine::GameObject;
using namespace HudParts;

namespace {

// Markers are built for stage counts from 1 up to this number.
constexpr int kMarkerTemplates = 5;
constexpr float kMarkerRowWidth = 900;
constexpr float kMarkerHeight = 64;
constexpr float kMarkerSpace = 24;

// ---- stage markers ---------------------------------------------------------

void BuildMarker(GameObject& root, int stages) {
    // The gaps are taken off the row before it is divided: one stage gives 900, three give (900 -
    // 48) / 3 = 284, five give 160.8. The count is the divisor, so it must be at least 1.
    const float width = (kMarkerRowWidth - kMarkerSpace * static_cast<float>(stages - 1)) / static_cast<float>(stages);
    auto& rt = root.UseTransform<engine::RectTransform>();
    // With anchor and pivot on the left, a marker's x is its left edge. Three markers at 0, 308
    // and 616 then end exactly at 900.
    rt.SetAnchorMin(kLeft);
    rt.SetAnchorMax(kLeft);
    rt.SetPivot(kLeft);
    rt.SetSizeDelta({width, kMarkerHeight});
    Picture(&root, "ui_bar_bg", kShade, false, kSliced);
    // Twelve units less in both directions leaves a rim of 6 units of the background around the
    // fill.
    GameObject* fill = Node("ImageCompleteProgress", &root, {width - 12, kMarkerHeight - 12}, {0, 0});
    FilledBar(fill, "ui_bar", kGreen, 0);
    GameObject* text = Node("TextCompleteProgress", &root, {width - 100, kMarkerHeight}, {0, 0});
    Label(text, "", 40, kWhite);
    AddLabelOutline(text, {0, 0, 0, 0.5f});
    // Centred 34 units from the left edge, the 56-unit badge covers 6 to 62 and keeps 4 units
    // above and below in the 64-unit marker.
    Picture(Node("NumberBg", &root, {56, 56}, {34, 0}, kLeft), "ui_round", kBlue);
    Label(Node("TextStageNumber", &root, {56, 56}, {34, 0}, kLeft), "", 36, kWhite);
    // An empty node that only marks a spot 24 units inside the right edge, so it follows the
    // marker's width: x = 260 on a 284-unit marker.
    Node("IconPosition", &root, {10, 10}, {-24, 0}, {1.0f, 0.5f});
    // Same place and size as the number badge and created after it, so the tick covers the number
    // once it is switched on.
    GameObject* done = Node("ImageComplete", &root, {56, 56}, {34, 0}, kLeft);
    Picture(done, "ui_tick", kGold);
    auto* doneAnim = done->AddComponent<engine::Animator>();
    doneAnim->AddState("Show", 0.3f);
    done->SetActive(false);
    root.AddComponent<engine::Animator>()->AddState("Show", 0.3f);
    // This is the tick's animator, not the one on the root. Both have a state named Show, so
    // mixing them up would go unnoticed by name.
    root.AddComponent<StageProgressComplete>()->completeImageAnimator = doneAnim;
}

// The count is captured by value because the builder can run after the loop that made the template
// has moved on. It is also part of the name, as in StageProgress3.
engine::Template MarkerTemplate(int stages) {
    return engine::Template("StageProgress" + std::to_string(stages),
                            [stages](GameObject& root) { BuildMarker(root, stages); });
}

engine::Template StarImage() {
    return engine::Template("Star", [](GameObject& root) {
        root.UseTransform<engine::RectTransform>().SetSizeDelta({72, 72});
        Picture(&root, "ui_star", kGold);
        HudEffects::AddSparkTrail(&root);
    });
}

// Same size, sprite and colour as the icon in the HUD's gold pill, so a flying block matches the
// icon it lands on.
engine::Template GoldBlockImage() {
    return engine::Template("GoldBlock", [](GameObject& root) {
        root.UseTransform<engine::RectTransform>().SetSizeDelta({64, 64});
        Picture(&root, "ui_gold_block", {0.98f, 0.72f, 0.12f, 1});
    });
}

// A dark rounded pill behind a top-bar read-out.
GameObject* Pill(const std::string& name, GameObject* parent, glm::vec2 size, glm::vec2 pos) {
    // The position is that of the pill's centre, measured from the top middle of the parent with y
    // pointing up. The timer, 110 high at -100, covers -45 to -155.
    GameObject* pill = Node(name, parent, size, pos, kTop);
    Picture(pill, "ui_pill", kShade, false, kSliced);
    return pill;
}

}  // namespace

// ---- the HUD -----------------------------------------------------------------

void GamePlayLayer::BuildTemplate(GameObject& root) {
    // Creation order matters: later children lie over earlier ones, so the touch area comes first
    // and the collect layers last. The component's fields are filled here directly, so a node that
    // is replaced needs its assignment kept as well.
    Stretch(root);
    auto* hud = root.AddComponent<GamePlayLayer>();

    // Below everything: taps that reach no button go to the shelves.
    GameObject* touch = GameObject::Create("TouchArea", &root);
    Stretch(*touch);
    // The picture is invisible but is what receives the taps; alpha 0 leaves the 3D scene in view.
    Picture(touch, "", {0, 0, 0, 0}, true);
    // GamePlayTutorial::AddTo uses this reader's object as its host, so the tutorial hand is
    // placed in the local space of this stretched area.
    hud->_inputReader = touch->AddComponent<Orvel::Tessarine::GamePlay::TouchInputReader>();

    GameObject* revive = GameObject::Create("ReviveImage", &root);
    Stretch(*revive);
    // Picture leaves raycasts off by default, so the full-screen tint does not keep taps from the
    // touch area below it.
    Picture(revive, "", {0.45f, 0.2f, 0.6f, 0.35f});
    revive->SetActive(false);
    hud->_reviveImage = revive;

    // Top bar.
    GameObject* stop = Node("StopButton", &root, {128, 128}, {-450, -100}, kTop);
    Picture(stop, "ui_btn_round", kBlue, true);
    stop->AddComponent<MButton>()->m_touchAni = true;
    GameObject* bars = Node("Text", stop, {100, 100}, {0, 0});
    Label(bars, "II", 60, kWhite);
    hud->_stopButton = stop;

    // The top bar is tightly packed in x: stop button -514 to -386, level -365 to -135, timer -125
    // to 125, stars 125 to 355, ads button 386 to 514. Widening one of them means moving its
    // neighbours.
    GameObject* level = Pill("Level", &root, {230, 96}, {-250, -100});
    hud->_levelText = Label(Node("LevelText", level, {210, 90}, {0, 0}), "Lv.1", 48, kWhite);

    GameObject* timer = Pill("Timer", &root, {250, 110}, {0, -100});
    Picture(Node("TimerIcon", timer, {60, 60}, {-80, 0}), "ui_clock", kWhite);
    hud->_timerText = Label(Node("TimerText", timer, {160, 96}, {30, 0}), "0:00", 60, kWhite);

    GameObject* stars = Pill("Stars", &root, {230, 96}, {240, -100});
    GameObject* starIcon = Node("StarIcon", stars, {80, 80}, {-70, 0});
    Picture(starIcon, "ui_star", kGold);
    hud->_starCountText = Label(Node("StarCountText", stars, {140, 90}, {40, 0}), "0", 52, kWhite);

    MButton* ads = Button(&root, "AdsBtn", {128, 128}, {450, -100}, kRed, "AD", nullptr, {}, kTop);
    hud->_adsBtnObj = ads;

    // The combo bar under the top bar.
    GameObject* combo = Node("Combo", &root, {620, 40}, {0, -210}, kTop);
    Picture(combo, "ui_bar_bg", kShade, false, kSliced);
    GameObject* comboFill = Node("ComboProgressBar", combo, {608, 28}, {0, 0});
    hud->_comboProgressBar = FilledBar(comboFill, "ui_bar", {1.0f, 0.55f, 0.15f, 1}, 0);
    // In the gap between the combo bar (to -230) and the stage markers (from
    // -338): its pulse doubles it, and at twice 50 units it still fits.
    GameObject* comboText = Node("ComboText", &root, {520, 50}, {0, -284}, kTop);
    hud->_comboText = Label(comboText, "", 46, {1.0f, 0.9f, 0.3f, 1});
    AddLabelOutline(comboText, {0.5f, 0.2f, 0, 0.8f});

    // Stage markers, the progress icon and the stage-pass effect.
    GameObject* markers = Node("StageProgressRoot", &root, {kMarkerRowWidth, kMarkerHeight}, {0, -370}, kTop);
    hud->stageProgressRoot = &markers->transform();
    // The marker for n stages ends up at index n - 1, so the order of this loop matters.
    for (int n = 1; n <= kMarkerTemplates; ++n) hud->stageProgressPrefabs.push_back(MarkerTemplate(n));
    // Must be the same gap BuildMarker used for the widths, or a full row no longer adds up to
    // 900.
    hud->stageProgressSpace = kMarkerSpace;
    GameObject* icon = Node("CompleteIcon", &root, {72, 72}, {0, -370}, kTop);
    Picture(icon, "ui_star", kGold);
    auto* iconAnim = icon->AddComponent<engine::SkeletonAnimation>();
    iconAnim->AddClip("01", 0.5f);
    iconAnim->AddClip("02", 0.8f);
    hud->_completeIconSkeletonGraphic = iconAnim;
    GameObject* pass = Node("StagePassEffect", &root, {600, 300}, {0, 200});
    auto* passAnim = pass->AddComponent<engine::SkeletonAnimation>();
    passAnim->AddClip("next", 1.0f);
    passAnim->AddClip("final", 1.0f);
    HudEffects::DressStagePass(passAnim);
    pass->SetActive(false);
    hud->stagePassSkeletonGraphic = passAnim;
    hud->iconBezierFixY = 0.3f;

    // Gold blocks of the gold-block activity, hidden without any.
    GameObject* gold = Pill("GoldBlock", &root, {230, 90}, {-250, -220});
    Picture(Node("GoldBlockIcon", gold, {64, 64}, {-70, 0}), "ui_gold_block", {0.98f, 0.72f, 0.12f, 1});
    hud->_goldBlockCount = Label(Node("GoldBlockCount", gold, {140, 80}, {40, 0}), "0/0", 44, kWhite);
    // Same offset as the gold icon, so blocks flown to this point arrive on it; move the two
    // together. UseTransform is called again here for its typed reference.
    hud->_goldBlockEndPosition = &Node("GoldBlockEndPosition", gold, {10, 10}, {-70, 0})->UseTransform<engine::RectTransform>();
    auto* goldAnim = gold->AddComponent<engine::Animator>();
    goldAnim->AddState("goldblock_ani", 0.5f);
    hud->_goldBlockAnimation = goldAnim;
    gold->SetActive(false);
    hud->_goldBlock = gold;

    // The prop buttons in the bottom corners, clear of the tray between them.
    GameObject* props = Node("PropBar", &root, {1080, 200}, {0, 110}, kBottom);
    // Each button and its UIPropsItem sit on the same object: the HUD keeps the MButton, and the
    // guide below fetches the item from it. The bar is centred 110 above the bottom edge, so it
    // covers 10 to 210.
    hud->_hintProp = UIPropsItem::Build(props, PropID::Hint, "HintProp", {-420, 0})->gameObject()->GetComponent<MButton>();
    // The same prop goes by two names here: Back in PropID and in the guide, revert in the HUD.
    hud->_revertProp =
        UIPropsItem::Build(props, PropID::Back, "RevertProp", {420, 0})->gameObject()->GetComponent<MButton>();
    // The guide hands over the two prop buttons.
    auto* guide = root.AddComponent<PropGuidController>();
    // Reads the two fields set just above, so the buttons have to be built before the guide is
    // wired.
    guide->_hintPropItem = hud->_hintProp->gameObject()->GetComponent<UIPropsItem>();
    guide->_backPropItem = hud->_revertProp->gameObject()->GetComponent<UIPropsItem>();

    // What a revive adds pops in the middle and flies to the timer.
    ReviveGetPropController::Attach(root, &timer->transform(), &hud->_hintProp->transform(),
                                    &hud->_revertProp->transform());

    // Flying stars and gold blocks over everything; they take no taps.
    GameObject* starLayer = GameObject::Create("StarCollectLayer", &root);
    Stretch(*starLayer);
    auto* starCollect = starLayer->AddComponent<StarCollectLayer>();
    starCollect->_starPrefab = StarImage();
    // The layer shares the HUD's own label, so both refer to one star count on screen.
    starCollect->_starCount = hud->_starCountText;
    // Goes from 0 to 1 with a slope of 2 at the start and 0.5 at the end, so a star leaves fast
    // and slows down as it arrives.
    starCollect->_animationCurve = engine::AnimationCurve({{0, 0, 0, 2}, {1, 1, 0.5f, 0}});
    hud->_starCollectLayer = starCollect;
    // The x is the Stars pill's 240 plus its icon's -70, giving 170, at the same height of -100.
    // The layer is not a child of the pill, so moving the pill or the icon means changing both
    // targets by hand.
    hud->_starTargetPosition =
        &Node("StarTarget", starLayer, {10, 10}, {170, -100}, kTop)->UseTransform<engine::RectTransform>();
    hud->_starTargetPosition2 =
        &Node("StarTarget2", starLayer, {10, 10}, {172, -100}, kTop)->UseTransform<engine::RectTransform>();
    GameObject* goldLayer = GameObject::Create("GoldBlockCollectLayer", &root);
    Stretch(*goldLayer);
    engine::Service<IGoldBlockCollectLayer>::Get().Attach(*goldLayer, GoldBlockImage());
    // Only the object is kept here; the layer's behaviour is reached through the service, which
    // was given the block template.
    hud->_goldBlockCollectLayer = goldLayer;
}

namespace {

// ---- dialogs -----------------------------------------------------------------

// A keyed button label.
MButton* KeyedButton(GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos, glm::vec4 color,
                     const std::string& text, const std::string& key) {
    // Button writes the caption it created into this pointer. Keyed dereferences it, so it has to
    // run after Button.
    engine::Text* label = nullptr;
    MButton* button = Button(parent, name, size, pos, color, text, &label);
    Keyed(label, key);
    return button;
}

engine::Text* KeyedLabel(GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos,
                         const std::string& text, int fontSize, glm::vec4 color, const std::string& key) {
    engine::Text* label = Label(Node(name, parent, size, pos), text, fontSize, color);
    Keyed(label, key);
    return label;
}

// The three buttons are 140 high and 170 apart, which leaves gaps of 30. Continue and the X share
// closeClick, so both leave the dialog the same way.
void BuildPauseDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* dialog = root.AddComponent<DialogShow>();
    GameObject* panel = Panel(root, {820, 900}, {0, 40});
    // The panel is the dialog's root and the mask is not: the mask sits on the template's root, so
    // moving or scaling tfRoot leaves it covering the screen.
    dialog->tfRoot = &panel->transform();
    KeyedLabel(panel, "Title", {700, 110}, {0, 350}, "Paused", 72, kTitle, "Language2401");
    auto* pause = root.AddComponent<GameScene::PauseControl>();
    pause->pDialog = dialog;
    engine::Ref<GameScene::PauseControl> self(pause);
    MButton* go = KeyedButton(panel, "BtnContinue", {560, 140}, {0, 150}, kGreen, "Continue", "Language2402");
    go->onClick.Add(engine::Bind(pause, &GameScene::PauseControl::closeClick));
    MButton* restart = KeyedButton(panel, "BtnRestart", {560, 140}, {0, -20}, kBlue, "Restart", "Language2403");
    restart->onClick.Add(engine::Bind(pause, &GameScene::PauseControl::restartClick));
    MButton* home = KeyedButton(panel, "BtnHome", {560, 140}, {0, -190}, kRed, "Home", "Language2404");
    home->onClick.Add(engine::Bind(pause, &GameScene::PauseControl::homeClick));
    // The 112-unit button is centred 30 units inside the panel's corner, so it sticks out by 26 on
    // both sides.
    MButton* close = Button(panel, "BtnClose", {112, 112}, {380, 420}, kRed, "X");
    close->onClick.Add(engine::Bind(pause, &GameScene::PauseControl::closeClick));
}

// One builder for both confirmations. The flag chooses the wording, the language keys and the
// button colour, and is stored on the box so that it knows which of the two it is.
void BuildMakeSure(GameObject& root, bool restart) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* box = root.AddComponent<MakeSureReturnGame>();
    box->_isRestart = restart;
    GameObject* panel = Panel(root, {860, 720}, {0, 40});
    box->tfRoot = &panel->transform();
    KeyedLabel(panel, "Title", {700, 100}, {0, 260}, restart ? "Restart" : "Home", 68, kTitle,
               restart ? "Language2403" : "Language2404");
    engine::Text* body = KeyedLabel(panel, "Description", {740, 200}, {0, 110},
                                    restart ? "Restarting now loses the gold blocks you collected in this level."
                                            : "Going home now loses the gold blocks you collected in this level.",
                                    44, kBody, restart ? "Language2405" : "Language2406");
    // Label sets the minimum to half the font size, here 22. This raises it, so long translations
    // stop shrinking at 26.
    body->resizeTextMinSize = 26;
    GameObject* group = Node("GoldBlockGroup", panel, {300, 100}, {0, -40});
    Picture(Node("Icon", group, {80, 80}, {-60, 0}), "ui_gold_block", {0.98f, 0.72f, 0.12f, 1});
    box->_goldBlockNumber = Label(Node("GoldBlockNumber", group, {140, 90}, {50, 0}), "0", 56, kTitle);
    // Icon and number hang under one node, so switching that node hides or shows them together.
    box->_glodBlockRoot = group;
    engine::Text* confirm = nullptr;
    box->_button = Button(panel, "BtnConfirm", {420, 136}, {0, -220}, restart ? kBlue : kRed,
                          restart ? "Restart" : "Home", &confirm);
    // Uses the title's key again, so title and button carry the same word in every language.
    Keyed(confirm, restart ? "Language2403" : "Language2404");
    MButton* close = Button(panel, "BtnClose", {112, 112}, {400, 330}, kRed, "X");
    box->closeBtn = close;
    // The handler holds a Ref and checks it at the click, so a click that comes after the box is
    // destroyed does nothing.
    close->onClick.Add([ref = engine::Ref<MakeSureReturnGame>(box)](MButton* b) {
        if (MakeSureReturnGame* d = ref.get()) d->ClickClose(b);
    });
}

void BuildStageGuide(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* dialog = root.AddComponent<DialogShow>();
    GameObject* panel = Panel(root, {860, 640}, {0, 40});
    dialog->tfRoot = &panel->transform();
    KeyedLabel(panel, "Title", {700, 100}, {0, 220}, "Stages", 68, kTitle, "Language2408");
    engine::Text* body = KeyedLabel(panel, "Description", {740, 240}, {0, 40},
                                    "This level has several stages. Clear every shelf of a stage to move on to the next one!",
                                    44, kBody, "Language2407");
    body->resizeTextMinSize = 26;
    MButton* ok = KeyedButton(panel, "BtnOk", {360, 130}, {0, -200}, kGreen, "OK", "Language27");
    // This dialog has no X, so OK is also registered as its close button.
    dialog->closeBtn = ok;
    ok->onClick.Add([ref = engine::Ref<DialogShow>(dialog)](MButton* b) {
        if (DialogShow* d = ref.get()) d->ClickClose(b);
    });
}

void BuildLevelStartDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* dialog = root.AddComponent<LevelStartDialog>();
    GameObject* panel = Panel(root, {860, 760}, {0, 40});
    dialog->tfRoot = &panel->transform();
    engine::Text* title = Label(Node("Title", panel, {740, 110}, {0, 280}), "", 72, kTitle);
    dialog->titleTex = title;
    GameObject* booster = Node("Booster", panel, {240, 240}, {0, 60});
    dialog->boosterObj = booster;
    Picture(booster, "ui_slot", kShade, false, kSliced);
    // The usable and unusable icons are the same sprite in full colour and in grey, at the same
    // place. The template starts with the grey one, the lock and the tick hidden, so exactly one
    // icon shows; code that changes the state has to switch them as a pair.
    dialog->boosterCanUseIcon = Node("CanUse", booster, {160, 160}, {0, 0});
    Picture(dialog->boosterCanUseIcon.get(), "ui_prop_hint", kWhite);
    dialog->boosterNotCanUseIcon = Node("CannotUse", booster, {160, 160}, {0, 0});
    Picture(dialog->boosterNotCanUseIcon.get(), "ui_prop_hint", {0.5f, 0.5f, 0.5f, 1});
    dialog->boosterNotCanUseIcon->SetActive(false);
    dialog->propUnlockObj = Node("Unlocked", booster, {240, 240}, {0, 0});
    dialog->propLockObj = Node("Locked", booster, {240, 240}, {0, 0});
    dialog->propLockObj->SetActive(false);
    // A child of the lock node, so the level text appears and disappears with the lock.
    dialog->unlockLvTex = Label(Node("UnlockLevel", dialog->propLockObj.get(), {220, 60}, {0, -90}), "", 36, kWhite);
    dialog->propNumObj = Node("Count", booster, {80, 80}, {90, -90});
    Picture(dialog->propNumObj.get(), "ui_round", kRed);
    dialog->propNumTex = Label(Node("CountText", dialog->propNumObj.get(), {70, 70}, {0, 0}), "0", 40, kWhite);
    // Mirrors the count badge in the other bottom corner. At 90 from the centre the 80-unit badges
    // reach 130, 10 beyond the edge of the 240-unit slot.
    dialog->propSelected = Node("Selected", booster, {80, 80}, {-90, -90});
    Picture(dialog->propSelected.get(), "ui_tick", kGreen);
    dialog->propSelected->SetActive(false);
    GameObject* bar = Node("Bar", panel, {600, 40}, {0, -120});
    Picture(bar, "ui_bar_bg", kShade, false, kSliced);
    dialog->barImg = FilledBar(Node("Fill", bar, {588, 28}, {0, 0}), "ui_bar", kGreen, 0);
    dialog->barTex = Label(Node("BarText", bar, {580, 40}, {0, 0}), "", 30, kWhite);
    dialog->selectBtn = booster->AddComponent<MButton>();
    dialog->selectBtn->onClick.Add(engine::Bind(dialog, &LevelStartDialog::ClickSelect));
    MButton* start = KeyedButton(panel, "BtnStart", {420, 140}, {0, -260}, kGreen, "Start", "Language2409");
    start->onClick.Add(engine::Bind(dialog, &LevelStartDialog::ClickStart));
}

// These objects register their builders while static variables are initialised. Loading code finds
// a template by its path, so a path has to match on both sides.
const engine::TemplateRegistration hudTemplate(Orvel::Tessarine::GamePlay::GameManager::GamePlayLayerPath,
                                               GamePlayLayer::BuildTemplate);
const engine::TemplateRegistration pauseTemplate(GameScene::PauseControl::Path, BuildPauseDialog);
// Restart and home share BuildMakeSure; the lambdas only fix its flag, because a registered
// builder takes just the root.
const engine::TemplateRegistration restartTemplate(MakeSureReturnGame::RestartPath,
                                                   [](GameObject& root) { BuildMakeSure(root, true); });
const engine::TemplateRegistration homeTemplate(MakeSureReturnGame::HomePath,
                                                [](GameObject& root) { BuildMakeSure(root, false); });
const engine::TemplateRegistration stageGuideTemplate(GamePlayLayer::StageGuidePath, BuildStageGuide);
const engine::TemplateRegistration levelStartTemplate("Prefabs/UI/LevelStartDialog", BuildLevelStartDialog);

}  // namespace
