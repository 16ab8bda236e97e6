/*
 * Flies pooled block images over the HUD, credits collected blocks on the home bar, and builds the
 * activity box and the tips in code. On the bar, PlayProgressAnimation flies one image and hands
 * over to StartProgressAnimation, which takes one credit step from GoldProductManager, lets
 * FillNumber run the count and, after a filled box, shows its rewards and starts over. The chain
 * ends by emitting "Popup_Closed", which lets the next queued pop-up show. Delayed callbacks hold
 * an engine::Ref and look the component up again, because it may be destroyed before they run. The
 * registrations wire the fields that the components read.
 */
#include "src/liveops/gold_block/gold_block_screens.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/economy/global.h"
#include "src/gameplay/game_manager.h"
#include "src/level_ui/prop_item.h"
#include "src/liveops/gold_block/gold_product_manager.h"
#include "src/service/log_event.h"
#include "src/ui/hud_parts.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"

namespace {

using namespace HudParts;
using engine::GameObject;

// A first reservation for the flight list, not a limit: a seventh flight still goes in and the
// vector grows.
constexpr size_t kPoolCapacity = 6;
const glm::vec4 kGoldDeep{0.55f, 0.36f, 0.08f, 1.0f};

GoldProductManager& Gold() { return GoldProductManager::Instance(); }

// Made at first use and shared by Awake, which sets it, OnDestroy, which clears it, and Current,
// which reads it.
engine::Ref<GoldBlockProgressBar>& CurrentBar() {
    static engine::Ref<GoldBlockProgressBar> bar;
    return bar;
}

// A fontSize of -1 in the language entry means the text keeps the size it has.
void ApplyFontSize(engine::Text* text, const Language::LanguageData* entry) {
    if (text && entry && entry->fontSize != -1) text->fontSize = entry->fontSize;
}

// The text is passed only to take the entry's font size; the caller sets the returned string.
// Without an entry for the key the built-in day and hour pattern is used.
std::string Countdown(float seconds, const std::string& key, engine::Text* text) {
    const Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey(key);
    ApplyFontSize(text, entry);
    return Orvel::Time::TimeUtils::GetTimeStringBySeconds(seconds, entry ? entry->value : std::string("{0}d {1}h"));
}

std::string Ratio(int have, int need) { return std::to_string(have) + "/" + std::to_string(need); }

// Only the first entry of the reward map is shown, even when the row holds more. An empty map
// hides the item, which is why the activity switch comes before the SetInfo call.
void FirstReward(PropItem* item, const GoldBlockActivityLevel& row) {
    if (!item) return;
    item->gameObject()->SetActive(!row.Reward.empty());
    if (!row.Reward.empty()) item->SetInfo(row.Reward.begin()->first, row.Reward.begin()->second);
}

}  // namespace

// ---- the HUD's flights --------------------------------------------------------------

bool GoldBlockCollectLayer::GoldBlockAnumation::Update(float deltaTime) {
    // The position is the straight line from start to end plus a sideways swing along Offset. With
    // Duration 0.6, 0.3 s elapsed, a linear curve and PathMagnification 1, a is 0.5 and the swing
    // is 0.5 x sin(90 degrees) = 0.5, so the image sits at the midpoint plus half of Offset. A
    // higher PathMagnification makes the swing change sides along the way.
    currentTimer += deltaTime;
    const float a = Curve.Evaluate(Duration > 0 ? currentTimer / Duration : 1.0f);
    // Clamped for the straight part only: a curve that overshoots 1 does not carry the image along
    // the line past its end.
    const float t = std::clamp(a, 0.0f, 1.0f);
    // The swing vanishes at both ends of the path.
    const float bulge = (1.0f - a) * std::sin(a * static_cast<float>(PathMagnification) * glm::pi<float>());
    if (engine::RectTransform* image = GoldBlock.get())
        image->SetAnchoredPosition(StartPosition + t * (EndPosition - StartPosition) + bulge * Offset);
    // The flag lets the arrival animation start once, although the flight stays in the list for
    // some more frames.
    if (currentTimer >= Duration && !playAnimation) {
        playAnimation = true;
        if (engine::Animator* anim = animation.get()) anim->Play(ArriveAnimation);
    }
    // The image is kept for the trail time after arrival. With the default 0.6 and 0.2 the flight
    // is over after 0.8 s.
    return currentTimer >= Duration + TrailDisAppearTime;
}

// Takes an image from the pool, or makes one when the pool has none, and starts a flight on it.
// The layer's duration, curve and trail time are copied into the flight, so changing them later
// affects only new flights.
void GoldBlockCollectLayer::AddAnimation(glm::vec2 startPosition, glm::vec2 endPosition, glm::vec2 offset,
                                         int pathMagnification) {
    engine::RectTransform* image = nullptr;
    // A pooled reference can be empty if its image was destroyed meanwhile; such entries are
    // dropped until a living one turns up.
    while (!image && !goldBlockPool.empty()) {
        image = goldBlockPool.back().get();
        goldBlockPool.pop_back();
    }
    if (!image) {
        GameObject* made = engine::Instantiate(_goldBlockPrefab, gameObject());
        if (!made) return;
        image = &made->UseTransform<engine::RectTransform>();
    }
    // Recycle switched a pooled image off, so it has to be switched on again here.
    image->gameObject()->SetActive(true);
    GoldBlockAnumation flight;
    flight.GoldBlock = image;
    flight.StartPosition = startPosition;
    flight.EndPosition = endPosition;
    flight.Offset = offset;
    flight.Duration = animationDuration;
    flight.Curve = animationCurve;
    flight.PathMagnification = pathMagnification;
    flight.TrailDisAppearTime = trailDisAppearTime;
    flight.animation = image->gameObject()->GetComponent<engine::Animator>();
    // Placed at once, because a reused image still stands where its last flight ended and the
    // first step comes only with the next Tick.
    image->SetAnchoredPosition(startPosition);
    if (animations.capacity() < kPoolCapacity) animations.reserve(kPoolCapacity);
    animations.push_back(std::move(flight));
}

void GoldBlockCollectLayer::Update() { Tick(static_cast<float>(engine::Time::deltaTime())); }

void GoldBlockCollectLayer::Tick(float dt) {
    if (animations.empty()) return;
    size_t i = 0;
    // The index moves on only when the flight stays. After an erase the next flight slides into
    // the same place, so stepping on would skip it for this frame.
    while (i < animations.size()) {
        if (!animations[i].Update(dt)) {
            ++i;
            continue;
        }
        // Taken before the erase, which destroys the flight that holds the reference.
        engine::RectTransform* image = animations[i].GoldBlock.get();
        animations.erase(animations.begin() + static_cast<std::ptrdiff_t>(i));
        Recycle(image);
    }
}

// The flights are stepped from Update, so a disabled layer would leave their images hanging in
// mid-air. They are cut short and their images go back to the pool.
void GoldBlockCollectLayer::OnDisable() {
    for (GoldBlockAnumation& f : animations) Recycle(f.GoldBlock.get());
    animations.clear();
}

void GoldBlockCollectLayer::Recycle(engine::RectTransform* image) {
    // An image destroyed during its flight is not pooled.
    if (!image) return;
    image->gameObject()->SetActive(false);
    goldBlockPool.emplace_back(image);
}

// ---- the home page's bar --------------------------------------------------------------

GoldBlockProgressBar* GoldBlockProgressBar::Current() { return CurrentBar().get(); }

bool GoldBlockProgressBar::HasCollectAnimation() { return Gold().GoldBlockCount() > 0; }

void GoldBlockProgressBar::Awake() {
    // The latest bar to wake becomes the current one, replacing an earlier bar that may still
    // exist.
    CurrentBar() = engine::Ref<GoldBlockProgressBar>(this);
    engine::Ref<GoldBlockProgressBar> self(this);
    if (MButton* b = activityDes.get()) b->onClick.Add([](MButton*) {
        SceneMgr::AddTopNode<GoldBlockBox>(GoldBlockBox::TemplatePath);
    });
    // The mask takes every tap while it is active, so it must start switched off.
    // PlayProgressAnimation switches it on.
    if (engine::GameObject* mask = goldAnimationMask.get()) mask->SetActive(false);
    if (engine::RectTransform* image = goldBlockAnimation.get()) image->gameObject()->SetActive(false);
}

// The values are read anew at each showing, since the countdown in Update runs on its own between
// these reads.
void GoldBlockProgressBar::OnEnable() {
    UpdateInfo();
    remainingTime = Gold().GetRemainingTime();
    if (engine::Text* t = goldCollectCount.get()) t->text = "X" + std::to_string(Gold().GoldBlockCount());
}

void GoldBlockProgressBar::Update() {
    if (remainingTime <= 0) {
        // Switches off the parent, so whatever else stands under it disappears together with the
        // bar.
        if (engine::Transform* parent = transform().parent()) parent->gameObject()->SetActive(false);
        return;
    }
    remainingTime -= static_cast<float>(engine::Time::deltaTime());
    // The subtraction above can go below zero in the last frame; the text then shows zero and not
    // a negative time.
    if (engine::Text* t = timeText.get()) t->text = Countdown(std::max(remainingTime, 0.0f), "Language497", t);
}

void GoldBlockProgressBar::OnDestroy() {
    sequence.Kill();
    ClearFillListeners();
    // Cleared only if it still points here: a newer bar may have registered before this one is
    // destroyed, and it must stay current.
    if (CurrentBar().get() == this) CurrentBar() = {};
}

// Draws the resting state from the manager's current numbers: 3 blocks of 10 give "3/10" and a
// fill of 0.3. Without a row for the current box the old picture stays, and a need of 0 gives an
// empty bar rather than a division by zero.
void GoldBlockProgressBar::UpdateInfo() {
    levelData = Gold().GetGoldBlockActivityInfoByLevel();
    if (!levelData) return;
    const int have = Gold().GoldBlockCountInActivity();
    const int need = levelData->GoldBlockCount;
    if (engine::Text* t = countNumber.get()) t->text = Ratio(have, need);
    if (engine::Image* fill = progress.get()) fill->SetFillAmount(need > 0 ? static_cast<float>(have) / need : 0.0f);
    if (engine::Image* b = box.get()) b->gameObject()->SetActive(false);
    FirstReward(propItem.get(), *levelData);
}

// Called for each value of the running count. The number is rounded down while the bar moves
// smoothly: 3.7 of 10 reads "3/10" with a fill of 0.37. The need comes from levelData, which
// StartProgressAnimation sets to the step's row beforehand.
void GoldBlockProgressBar::DoFillAnimation(float value) {
    if (!levelData) return;
    const int need = levelData->GoldBlockCount;
    if (engine::Text* t = countNumber.get()) t->text = Ratio(static_cast<int>(std::floor(value)), need);
    if (engine::Image* fill = progress.get()) fill->SetFillAmount(need > 0 ? value / static_cast<float>(need) : 0.0f);
}

// After a wait of 0.2 s the mask goes up and one image flies to the box; crediting begins only
// when it lands. The single flight stands for all waiting blocks, however many there are.
void GoldBlockProgressBar::PlayProgressAnimation(std::function<void()> callback) {
    engine::Ref<GoldBlockProgressBar> self(this);
    Orvel::Time::TimeManager::Instance()->SetupAlert(0.2f, this, [self, callback] {
        GoldBlockProgressBar* bar = self.get();
        if (!bar) return;
        if (engine::GameObject* mask = bar->goldAnimationMask.get()) mask->SetActive(true);
        engine::RectTransform* image = bar->goldBlockAnimation.get();
        engine::RectTransform* start = bar->startTransform.get();
        engine::RectTransform* end = bar->endTransform.get();
        engine::RectTransform* control = bar->bezierTransform.get();
        // Without one of the flight's parts the flight is skipped, but the blocks are still
        // credited.
        if (!image || !start || !end || !control) {
            bar->StartProgressAnimation(callback);
            return;
        }
        // The last flight left the image at the end point with scale 0.7, so position and scale
        // are set back first.
        image->SetLocalPosition(start->localPosition());
        image->SetLocalScale(glm::vec3(1));
        image->gameObject()->SetActive(true);
        // A sequence still running would move the same image, so it is stopped before a new one is
        // built.
        bar->sequence.Kill();
        bar->sequence = engine::Sequence::Create();
        // The image grows to 1.5 during the first 0.5 s, then shrinks to 0.7 while it moves, both
        // from 0.5 s to 1.5 s. The whole flight takes 1.5 s.
        bar->sequence.Append(engine::Tween::Scale(image, 1.5f, 0.5f))
            .Insert(0.5f, engine::Tween::Scale(image, 0.7f, 1.0f))
            .Insert(0.5f, engine::Tween::LocalBezierMove(image, control->localPosition(), end->localPosition(), 1.0f))
            .OnComplete([self, callback] {
                GoldBlockProgressBar* b = self.get();
                if (!b) return;
                if (engine::RectTransform* img = b->goldBlockAnimation.get()) img->gameObject()->SetActive(false);
                b->StartProgressAnimation(callback);
            });
    });
}

// Removes the two listeners through the delegates saved when they were added, then empties those.
// This keeps one pair on the FillNumber at most; leftovers from an earlier step would fire again
// during the next fade.
void GoldBlockProgressBar::ClearFillListeners() {
    FillNumber* fill = fillNumber.get();
    if (!fill) return;
    if (_onValue) fill->OnValueChanged().Remove(_onValue);
    if (_onEnded) fill->OnFadeEnded.Remove(_onEnded);
    _onValue = {};
    _onEnded = {};
}

// Handles one credit step per call. The manager is asked first, and the fade then only shows the
// step's from and to values. If a step runs from 8 to 10 of 10 and completes the box, the count
// climbs to "10/10", the rewards dialog opens, and its callback calls this method again for the
// next step. A step that does not complete its box is the last one.
void GoldBlockProgressBar::StartProgressAnimation(std::function<void()> callback) {
    const GoldProductManager::CreditStep step = Gold().CreditBankedBlocks();
    engine::GameObject* mask = goldAnimationMask.get();
    FillNumber* fill = fillNumber.get();
    // Set before the fade, so that DoFillAnimation divides by the need of the box being filled.
    if (step.row) levelData = step.row;
    // A completed step goes on even when its count does not move, because its rewards must still
    // be shown.
    if (!step.row || (!step.completed && step.to <= step.from) || !fill) {
        // Nothing (more) to credit: the next queued pop-up may show.
        if (mask) mask->SetActive(false);
        if (step.row) UpdateInfo();
        DispatcherMgr::Emit("Popup_Closed");
        return;
    }
    engine::Ref<GoldBlockProgressBar> self(this);
    ClearFillListeners();
    _onValue = engine::Delegate<void(float)>([self](float v) {
        if (GoldBlockProgressBar* bar = self.get()) bar->DoFillAnimation(v);
    });
    fill->OnValueChanged().Add(_onValue);
    if (!step.completed) {
        _onEnded = engine::Delegate<void()>([self, callback] {
            GoldBlockProgressBar* bar = self.get();
            if (!bar) return;
            bar->ClearFillListeners();
            // The callback runs while the mask is still up, so taps stay blocked until it returns.
            if (callback) callback();
            if (engine::GameObject* m = bar->goldAnimationMask.get()) m->SetActive(false);
            bar->UpdateInfo();
            DispatcherMgr::Emit("Popup_Closed");
        });
    } else {
        // Kept in a member because the step is local and gone by the time the fade ends.
        rewards = step.rewards;
        _onEnded = engine::Delegate<void()>([self, callback] {
            GoldBlockProgressBar* bar = self.get();
            if (!bar) return;
            bar->ClearFillListeners();
            if (FillNumber* f = bar->fillNumber.get()) f->ClearModels();
            // Granted already by the credit step: the dialog only shows them.
            Global::CreateRewardDialog(
                bar->rewards, GoldProductManager::RewardSign,
                [self, callback](bool) {
                    GoldBlockProgressBar* b = self.get();
                    if (!b) return;
                    b->UpdateInfo();
                    // The mask has stayed up since the flight; only the branches that end the
                    // chain take it down.
                    b->StartProgressAnimation(callback);
                },
                RewardType::None, "", REWARD_PLACE::None, true);
        });
    }
    // Added before InitFade starts the count, so the end of the fade cannot be missed.
    fill->OnFadeEnded.Add(_onEnded);
    fill->InitFade(static_cast<float>(step.from), static_cast<float>(step.to), 1.0f);
}

// ---- the activity box ------------------------------------------------------------------

void GoldBlockBox::Awake() {
    // Fills in the box once, when it opens; afterwards only the countdown changes. With 3 of 10
    // blocks collected the count reads "3/10" and the description is given the 7 still needed.
    // Without a row for the current box these parts keep the template's texts.
    LogEvent::I().HomeFrameOpen("CollectActivity", true);
    remaining = Gold().GetRemainingTime();
    config = Gold().GetGoldBlockActivityInfoByLevel();
    if (config) {
        const int have = Gold().GoldBlockCountInActivity();
        const int need = config->GoldBlockCount;
        if (engine::Text* t = countText.get()) t->text = Ratio(have, need);
        if (engine::Image* fill = progress.get()) fill->SetFillAmount(need > 0 ? static_cast<float>(have) / need : 0.0f);
        if (engine::Text* d = description.get()) LanguageExtend::SetLKey(d, "Language802", need - have);
        FirstReward(propItem.get(), *config);
    }
    // The reward item stands at the same place in the panel, so this node is hidden to leave the
    // item visible.
    if (engine::GameObject* b = rewardBox.get()) b->SetActive(false);
    engine::Ref<GoldBlockBox> self(this);
    if (MButton* b = playButton.get()) b->onClick.Add([self](MButton*) {
        if (GoldBlockBox* box = self.get()) box->ClickPlay();
    });
    if (MButton* b = closeButton.get()) b->onClick.Add([self](MButton*) {
        if (GoldBlockBox* box = self.get()) box->ClickClose();
    });
}

void GoldBlockBox::Update() {
    remaining -= static_cast<float>(engine::Time::deltaTime());
    // A box left open when the activity ends closes itself by the same path as the close button,
    // including the "Popup_Closed" event.
    if (remaining <= 0) {
        ClickClose();
        return;
    }
    if (engine::Text* t = timeLeft.get()) t->text = Countdown(remaining, "Language649", t);
}

void GoldBlockBox::OnClose() { LayerContent::OnClose(); }

void GoldBlockBox::ClickClose() {
    // A second tap, or the countdown running out just after a tap, can arrive while the box is
    // already being destroyed. The guard keeps "Popup_Closed" from being emitted twice.
    if (gameObject()->IsDestroying()) return;
    Close();
    DispatcherMgr::Emit("Popup_Closed");
}

// Starts or restores a level and closes the box. Unlike ClickClose it does not emit
// "Popup_Closed", as the player is going into a level.
void GoldBlockBox::ClickPlay() {
    if (gameObject()->IsDestroying()) return;
    Orvel::Tessarine::GamePlay::GameManager::Instance()->RestoreOrNewLevel();
    Close();
}

// ---- tips ----------------------------------------------------------------------------------

namespace {

// SetLocalPosition works in the space of the background's parent, so the target's world position
// is converted into that space first. A target at x 100 there puts the background at x 420.
// Without a parent, world and local position are the same.
void PlaceBeside(engine::RectTransform* bg, engine::Transform* target) {
    if (!bg || !target) return;
    engine::Transform* parent = bg->parent();
    glm::vec3 local = parent ? parent->InverseTransformPoint(target->position()) : target->position();
    local.x += 320.0f;
    bg->SetLocalPosition(local);
}

// The template leaves the word switched off, so it is switched on before its text is set.
void ShowText(engine::GameObject* word, Language::LanguageText* text, const std::string& key) {
    if (word) word->SetActive(true);
    if (text) text->SetContents(key);
}

}  // namespace

void GoldBlockBoxTip::OnPointerDown(engine::PointerEventData&) { engine::Destroy(gameObject()); }

void GoldBlockBoxTip::SetPos(engine::Transform* target) { PlaceBeside(bg.get(), target); }

void GoldBlockBoxTip::ShowWord(engine::Transform* target, const std::string& languagekey) {
    SetPos(target);
    ShowText(wordInfo.get(), languageText.get(), languagekey);
}

// An empty or null list returns before anything is placed or shown. Cells are added and not
// replaced, so a second call on the same tip would append its cells to the first ones.
void GoldBlockBoxTip::ShowReward(engine::Transform* target, const IntMap* rewards) {
    if (!rewards || rewards->empty()) return;
    ShowText(wordInfo.get(), languageText.get(), "Language503");
    SetPos(target);
    engine::Transform* parent = itemParentTran.get();
    if (!parent || !itemObj) return;
    for (const auto& [id, count] : *rewards) {
        engine::GameObject* cell = engine::Instantiate(itemObj, parent->gameObject());
        cell->SetActive(true);
        if (auto* prop = cell->GetComponentInChildren<PropItem>(true)) prop->SetInfo(id, count);
    }
}

// The item shares its place with the icon, so it is hidden and the icon is what the player sees.
void GoldBlockItemTip::Awake() {
    DialogBase::Awake();
    if (engine::GameObject* item = itemObj.get()) item->SetActive(false);
}

void GoldBlockItemTip::OnPointerDown(engine::PointerEventData&) { engine::Destroy(gameObject()); }

void GoldBlockItemTip::SetPos(engine::Transform* target) { PlaceBeside(bg.get(), target); }

void GoldBlockItemTip::ShowWord(engine::Transform* target, const std::string& languagekey) {
    SetPos(target);
    ShowText(wordInfo.get(), languageText.get(), languagekey);
}

// Shows the gold block icon beside a fixed text; the item cell stays hidden.
void GoldBlockItemTip::ShowReward(engine::Transform* target, int /*propId*/) {
    SetPos(target);
    if (engine::GameObject* item = itemObj.get()) item->SetActive(false);
    ShowText(wordInfo.get(), languageText.get(), "Language502");
}

// ---- templates ---------------------------------------------------------------------------

namespace {

// Builds the bar and hands its parts to the component. Awake and OnEnable read these fields and
// skip the empty ones, so a part left unwired here goes missing without an error.
const engine::TemplateRegistration barTemplate(GoldBlockProgressBar::TemplatePath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({600, 80});
    auto* bar = root.AddComponent<GoldBlockProgressBar>();
    // The counter that drives the fill sits on the same object as the bar. StartProgressAnimation
    // ends the chain at once if it is not wired.
    auto* fillNumber = root.AddComponent<FillNumber>();
    bar->fillNumber = fillNumber;
    GameObject* back = Node("BackGround", &root, {560, 56}, {0, 0});
    Picture(back, "ui_bar_bg", kGoldDeep, false, kSliced);
    bar->progress = FilledBar(Node("Progress", back, {540, 40}, {0, 0}), "ui_bar", kGold, 0.0f);
    bar->countNumber = Label(Node("CountNumber", back, {300, 50}, {0, 0}), "0/0", 36, kWhite,
                             engine::TextAnchor::MiddleCenter, kOutline);
    GameObject* icon = Node("GoldIcon", &root, {96, 96}, {-300, 0});
    Picture(icon, "ui_gold_block", {0.98f, 0.72f, 0.12f, 1});
    bar->goldCollectCount = Label(Node("GoldCollectCount", icon, {120, 44}, {0, -50}), "X0", 32, kWhite,
                                  engine::TextAnchor::MiddleCenter, kOutline);
    // Three nodes without a picture mark the flight's path: the gold icon on the left, a control
    // point above, and the box on the right. The curve is only pulled towards the control point:
    // halfway it is at x -10, y 80, not at the control point's height of 160. Moving a node here
    // reshapes the flight.
    bar->startTransform = &Node("StartPosition", &root, {10, 10}, {-300, 0})->UseTransform<engine::RectTransform>();
    bar->bezierTransform = &Node("BezierPosition", &root, {10, 10}, {-20, 160})->UseTransform<engine::RectTransform>();
    bar->endTransform = &Node("EndPosition", &root, {10, 10}, {300, 0})->UseTransform<engine::RectTransform>();
    engine::Image* boxImage = Picture(Node("Box", &root, {110, 110}, {300, 0}), "icon_chest", kWhite);
    bar->box = boxImage;
    bar->propItem = PropItem::Build(&root, "PropItem", {310, 0});
    bar->propItem->transform().SetLocalScale(glm::vec3(0.6f));
    auto* des = Node("ActivityDes", &root, {560, 56}, {0, 0})->AddComponent<MButton>();
    // A picture with alpha 0 gives the button an area to tap without covering the bar.
    Picture(des->gameObject(), "ui_mask", {0, 0, 0, 0}, true);
    bar->activityDes = des;
    bar->timeText = Label(Node("TimeText", &root, {300, 40}, {0, -52}), "", 30, kWhite,
                          engine::TextAnchor::MiddleCenter, kOutline);
    // Same size, sprite and place as the gold icon, so the block seems to leave the icon when the
    // flight starts.
    GameObject* flying = Node("GoldBlockAnimation", &root, {96, 96}, {-300, 0});
    Picture(flying, "ui_gold_block", {0.98f, 0.72f, 0.12f, 1});
    bar->goldBlockAnimation = &flying->UseTransform<engine::RectTransform>();
    // Blocks every tap on the screen while blocks are credited.
    GameObject* mask = Node("GoldAnimationMask", &root, {4000, 4000}, {0, 0});
    Picture(mask, "ui_mask", {0, 0, 0, 0}, true);
    bar->goldAnimationMask = mask;
});

// Builds the box over a dark veil that fills the screen. The count, the description and the time
// are placeholders until Awake and Update write them.
const engine::TemplateRegistration boxTemplate(GoldBlockBox::TemplatePath, [](GameObject& root) {
    Stretch(root);
    auto* box = root.AddComponent<GoldBlockBox>();
    GameObject* veil = GameObject::Create("Veil", &root);
    Stretch(*veil);
    Picture(veil, DialogBase::MaskSprite, {0, 0, 0, 0.7f}, true);
    GameObject* panel = Panel(root, {900, 1000}, {0, 40});
    Label(Node("Title", panel, {760, 100}, {0, 400}), "Gold Blocks", 64, kTitle);
    GameObject* picture = Node("Chest", panel, {220, 220}, {-130, 190});
    Picture(picture, "icon_chest", kWhite);
    box->rewardBox = Node("RewardBox", panel, {200, 200}, {130, 190});
    box->propItem = PropItem::Build(panel, "PropItem", {130, 190});
    GameObject* bar = Node("Bar", panel, {700, 64}, {0, -10});
    Picture(bar, "ui_bar_bg", kGoldDeep, false, kSliced);
    box->progress = FilledBar(Node("Progress", bar, {680, 48}, {0, 0}), "ui_bar", kGold, 0.0f);
    box->countText = Label(Node("CountText", bar, {300, 56}, {0, 0}), "0/0", 40, kWhite,
                           engine::TextAnchor::MiddleCenter, kOutline);
    box->description = Label(Node("Description", panel, {760, 120}, {0, -120}), "", 40, kBody);
    box->timeLeft = Label(Node("TimeLeft", panel, {600, 60}, {0, -220}), "", 40, kTitle);
    // The play button gets no click handler here; GoldBlockBox::Awake adds those of both buttons.
    box->playButton = Button(panel, "BtnPlay", {420, 140}, {0, -360}, kGreen, "Play", nullptr, kDialogButton);
    box->closeButton = Button(panel, "BtnClose", {100, 100}, {400, 450}, kRed, "X");
});

// The part both tips share: a catcher over the whole screen, the background and a hidden word. A
// Tip type must have the fields bg, wordInfo and languageText and must handle the pointer press
// itself.
template <class Tip>
Tip* TipTemplate(GameObject& root) {
    Stretch(root);
    // The whole screen takes the press that closes the tip.
    auto* catcher = root.AddComponent<engine::Image>();
    // Invisible, yet still hit by presses because raycastTarget is set.
    catcher->color = {0, 0, 0, 0};
    catcher->raycastTarget = true;
    auto* tip = root.AddComponent<Tip>();
    GameObject* bg = Node("Bg", &root, {620, 300}, {0, 0});
    Picture(bg, "ui_toast", kGoldDeep, false, kSliced);
    tip->bg = &bg->UseTransform<engine::RectTransform>();
    // The word on top, the reward cells under it.
    engine::Text* word = Label(Node("WordInfo", bg, {580, 60}, {0, 110}), "", 40, kWhite);
    word->gameObject()->SetActive(false);
    tip->wordInfo = word->gameObject();
    tip->languageText = word->gameObject()->template AddComponent<Language::LanguageText>();
    return tip;
}

const engine::TemplateRegistration boxTipTemplate(GoldBlockBoxTip::TemplatePath, [](GameObject& root) {
    auto* tip = TipTemplate<GoldBlockBoxTip>(root);
    GameObject* items = Node("Items", tip->bg->gameObject(), {600, 200}, {0, -35});
    auto* row = items->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 10;
    row->childAlignment = engine::TextAnchor::MiddleCenter;
    tip->itemParentTran = &items->transform();
    // A template within the template: ShowReward makes one cell from it for each reward entry.
    // Cells are 160 wide with 10 between them, so three take up 500 of the row's 600.
    tip->itemObj = engine::Template("GoldBlockTipItem", [](GameObject& cell) {
        cell.UseTransform<engine::RectTransform>().SetSizeDelta({160, 190});
        PropItem::Build(&cell, "Item", {0, 0});
    });
});

const engine::TemplateRegistration itemTipTemplate(GoldBlockItemTip::TemplatePath, [](GameObject& root) {
    auto* tip = TipTemplate<GoldBlockItemTip>(root);
    // Icon and item are both placed at x -220. GoldBlockItemTip::Awake hides the item, so the two
    // do not overlap on screen.
    tip->icon = Picture(Node("Icon", tip->bg->gameObject(), {120, 120}, {-220, 0}), "ui_gold_block", kWhite);
    tip->itemObj = PropItem::Build(tip->bg->gameObject(), "Item", {-220, 0})->gameObject();
});

}  // namespace
