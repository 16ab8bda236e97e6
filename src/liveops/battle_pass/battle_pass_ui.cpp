/*
 * Draws the battle pass: a recycled list of reward rows inside a dialog, tips, a home entrance
 * with a countdown, and a purchase box. BattlePassManager and BattlePassController hold the shared
 * progress, purchase and guide state, and the views read it afresh when they redraw or when an
 * event arrives. The guide advances by setting a stage and then raising GuidUpdateEvent, so the
 * stage must be set first. After a level-up the dialog animates the key bar, then sends
 * FillAnimationDownEvent, which lets the next row show its lock line.
 */
#include "src/liveops/battle_pass/battle_pass_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "engine/text/format.h"
#include "engine/ui/canvas.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/economy/global.h"
#include "src/economy/reward_manager.h"
#include "src/economy/shop_services.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/service/log_event.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"

namespace {

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;
using GuidType = BattlePassController::GuidType;

BattlePassManager& Manager() { return BattlePassManager::Instance(); }
BattlePassController& Controller() { return BattlePassController::Instance(); }

// Accepts an empty reference and does nothing, so callers can pass optional prefab parts
// unchecked. The branch is picked at compile time: a GameObject is switched directly, a component
// through the object that owns it.
template <class T>
void SetActive(const engine::Ref<T>& r, bool on) {
    if (T* x = r.get()) {
        if constexpr (std::is_same_v<T, engine::GameObject>)
            x->SetActive(on);
        else
            x->gameObject()->SetActive(on);
    }
}

// The purchase the listeners act on: a StoreInfo selling the pass.
bool IsPassPurchase(const std::any& storeInfo) {
    // The purchase may arrive as a StoreInfo value or as a shared_ptr to one. The pointer form of
    // any_cast yields null on a type mismatch instead of throwing, so any other payload, or an
    // empty shared_ptr, ends as false.
    const StoreInfo* info = nullptr;
    if (const auto* p = std::any_cast<StoreInfo>(&storeInfo)) info = p;
    if (const auto* p = std::any_cast<std::shared_ptr<StoreInfo>>(&storeInfo)) info = p->get();
    return info && info->DirectPurchase && DirectPurchaseRef::Instance().IsBattleDirectPurchase(info->DirectPurchase->Id);
}

// Takes the first direct purchase of the BattleToken type and looks up its store row. The result
// is null when there is no such purchase, so callers must test it.
std::shared_ptr<StoreInfo> PassStoreInfo() {
    auto rows = DirectPurchaseRef::Instance().GetDirectPurchasesByType(DirectPurchaseRef::BattleToken);
    return rows.empty() ? nullptr : StoreRef::Find(rows.front()->StoreId);
}

// The event carries no stage. Listeners ask the controller for it, so any stage change has to come
// before this call.
void RaiseGuidUpdate() { EventDispatcher::DispatchEvent(&Manager(), Witness<GuidUpdateEvent>::_); }

// A null anchor is allowed: the tip still opens with its text and stays at its default position.
void WordTip(engine::Component* anchor, const std::string& key) {
    if (BattlePassActivityRewardTip* tip = BattlePassActivityRewardTip::Open())
        tip->ShowWord(anchor ? &anchor->transform() : nullptr, key);
}

void RewardTip(engine::Component* anchor, const IntMap& rewards) {
    if (BattlePassActivityRewardTip* tip = BattlePassActivityRewardTip::Open())
        tip->ShowReward(anchor ? &anchor->transform() : nullptr, &rewards);
}

engine::GameObject* ObjectOf(engine::Component* c) { return c ? c->gameObject() : nullptr; }

}  // namespace

// Gives the object its own sorting order through a Canvas, adding one if the object has none. Each
// lift needs a matching RemoveGuideLift, or the object goes on sorting apart from its parent.
void LiftAboveGuideMask(engine::GameObject* go) {
    if (!go) return;
    auto* canvas = go->GetComponent<engine::Canvas>();
    if (!canvas) canvas = go->AddComponent<engine::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = kGuideLiftOrder;
}

// Turns off the override but keeps the Canvas, so a later lift finds it and reuses it.
void RemoveGuideLift(engine::GameObject* go) {
    if (auto* canvas = go ? go->GetComponent<engine::Canvas>() : nullptr) canvas->overrideSorting = false;
}

// Having a Canvas isn't enough, since RemoveGuideLift leaves it behind; it must also be enabled
// and override the sorting. The order value itself isn't compared.
bool IsLiftedAboveGuideMask(const engine::GameObject* go) {
    const auto* canvas = go ? go->GetComponent<engine::Canvas>() : nullptr;
    return canvas && canvas->enabled() && canvas->overrideSorting;
}

// Under one day the text is a clock: 1 hour, 2 minutes and 3 seconds give 01:02:03. From one day
// up it uses days and hours from the language entry, or a plain form such as 2d 5h when the entry
// is missing. fontSize may be null and is written just when the entry has a positive size, so
// callers preset it to -1 to see whether it changed.
std::string BattlePassCountdown(int64_t secondsLeft, int* fontSize) {
    int days = 0, hours = 0, minutes = 0, seconds = 0;
    Orvel::Time::TimeUtils::SecondsToDetailTime(secondsLeft, days, hours, minutes, seconds);
    if (days <= 0) return engine::text::Format("{0:00}:{1:00}:{2:00}", hours, minutes, seconds);
    Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey("Language371");
    if (!entry) return engine::text::Format("{0}d {1}h", days, hours);
    if (fontSize && entry->fontSize > 0) *fontSize = entry->fontSize;
    return engine::text::Format(entry->value, days, hours);
}

// ---- reward entry and tip ----

BattlePassActivityRewardTip* BattlePassActivityRewardTip::Open() {
    return SceneMgr::AddNode<BattlePassActivityRewardTip>(BattlePassController::BattlePassActivityRewardTipPath, 5);
}

void BattlePassActivityRewardTip::OnPointerDown(engine::PointerEventData&) { engine::Destroy(gameObject()); }

void BattlePassActivityRewardTip::Place(engine::Transform* target) {
    engine::RectTransform* bg = _bg.get();
    if (!bg || !target) return;
    engine::Transform* parent = bg->parent();
    // The target lives elsewhere in the hierarchy, so its world position is converted into the
    // space of the bubble's parent, which is what SetLocalPosition expects. The bubble then sits
    // 50 units below the target.
    glm::vec3 local = parent ? parent->InverseTransformPoint(target->position()) : target->position();
    local.y -= 50.0f;
    bg->SetLocalPosition(local);
}

void BattlePassActivityRewardTip::ShowWord(engine::Transform* target, const std::string& languagekey) {
    SetActive(_wordInfo, true);
    Place(target);
    if (engine::Text* word = _wordInfo.get()) {
        // The tip receives a language key, not finished text, so the word object needs a
        // LanguageText component to resolve it; one is added if the prefab lacks it.
        auto* lt = word->gameObject()->GetComponent<Language::LanguageText>();
        if (!lt) lt = word->gameObject()->AddComponent<Language::LanguageText>();
        lt->SetContents(languagekey);
    }
}

// Appends one entry per reward and clears none, so it expects a tip that hasn't listed rewards
// before.
void BattlePassActivityRewardTip::ShowReward(engine::Transform* target, const IntMap* rewards) {
    if (!rewards) return;
    SetActive(_wordInfo, false);
    Place(target);
    engine::Transform* parent = itemParentTran.get();
    if (!parent || !itemObj) return;
    for (const auto& [id, count] : *rewards) {
        engine::GameObject* entry = engine::Instantiate(itemObj, parent->gameObject());
        // A copy takes over the active flag of its template, so it is switched on explicitly in
        // case the template is kept hidden.
        entry->SetActive(true);
        if (auto* item = entry->GetComponent<BattlePassRewardItem>()) item->SetInfo(id, count);
    }
}

// ---- rows ----

void BattlePassItemInBoard::Init(const BattlePassManager::BattlePassListInfo& boardListInfo) {
    BoardListInfo = boardListInfo;
    infoType = boardListInfo.ScrollType;
}

void BattlePassTitleItem::Awake() {
    // The handler captures a Ref and tests it instead of using a raw this, so a click after the
    // row is gone does nothing. The other handlers in these classes follow the same pattern.
    engine::Ref<BattlePassTitleItem> self(this);
    if (MButton* b = _costTitle.get()) b->onClick.Add([self](MButton*) {
        if (self) self->ClickCostTitle();
    });
}

void BattlePassTitleItem::ClickCostTitle() {
    if (Manager().IsAvailableForPurchase()) BattlePassController::OpenBuyBattlePassDialog();
}

void BattlePassButtomInfoItem::Awake() {
    engine::Ref<BattlePassButtomInfoItem> self(this);
    if (MButton* b = _getButton.get()) b->onClick.Add([self](MButton* button) {
        if (!self) return;
        Manager().GetUltimateReward();
        button->gameObject()->SetActive(false);
    });
}

void BattlePassButtomInfoItem::Start() {
    SetActive(_lock, !Manager().IsBought());
    // The button keeps its prefab state unless the player is at the top and owns the pass; then it
    // shows while the ultimate reward is still unclaimed.
    if (Manager().AtTop() && Manager().IsBought()) SetActive(_getButton, !Manager().IsGetUltimateReward());
}

void BattlePassItem::Awake() {
    _subscriber.Subscribe(this, &BattlePassItem::OnGuidUpdate);
    _subscriber.Subscribe(this, &BattlePassItem::OnFillAnimationDown);
    // OnDestroy must remove this with the same event name and an equal delegate, otherwise the
    // dispatcher would keep a callback into a destroyed row.
    DispatcherMgr::On("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &BattlePassItem::OnBuySuccess));
    engine::Ref<BattlePassItem> self(this);
    // Takes a member function pointer so that all five buttons share one guarded handler.
    auto bind = [self](engine::Ref<MButton>& button, void (BattlePassItem::*method)()) {
        if (MButton* b = button.get()) b->onClick.Add([self, method](MButton*) {
            if (BattlePassItem* row = self.get()) (row->*method)();
        });
    };
    bind(_normalGetRewardButton, &BattlePassItem::GetNormalReward);
    bind(_getCostRewardButtom, &BattlePassItem::GetCostReward);
    bind(_normalButton, &BattlePassItem::ClickNormalButton);
    bind(_costButton, &BattlePassItem::ClickCostButton);
    bind(_lockButton, &BattlePassItem::CheckIsLock);
    // The chests are created once per row object, not per level; Draw gives them a new skin when
    // the row is reused. Either pointer may be null if the prefab, its root or the animation
    // component is missing.
    _normalSkeletonGraphic = MakeChest(_normalBoxRoot, false);
    _costSkeletonGraphic = MakeChest(_costBoxRoot, true);
}

engine::SkeletonAnimation* BattlePassItem::MakeChest(const engine::Ref<engine::Transform>& root, bool paid) {
    if (!_rewardBox || !root) return nullptr;
    engine::GameObject* go = engine::Instantiate(_rewardBox, root->gameObject());
    auto* chest = go ? go->GetComponent<engine::SkeletonAnimation>() : nullptr;
    if (!chest) return nullptr;
    engine::Ref<BattlePassItem> self(this);
    // The paid flag is captured so that one completion handler can tell the two chests of a row
    // apart.
    chest->onComplete.Add([self, paid](const std::string& clip) {
        if (BattlePassItem* row = self.get()) row->OnChestComplete(paid, clip);
    });
    return chest;
}

// Delays the view until the opening clip ends. Without a chest, or if the clip can't start, the
// view runs at once, so the player still sees the rewards. Free and paid sides have separate
// slots, so both chests can be opening together.
void BattlePassItem::AfterChestOpens(engine::SkeletonAnimation* chest, bool paid, std::function<void()> view) {
    if (!chest || !chest->SetAnimation(0, "open", false)) {
        view();
        return;
    }
    (paid ? _costOpened : _normalOpened) = std::move(view);
}

void BattlePassItem::OnChestComplete(bool paid, const std::string& clip) {
    // Other clips complete too, including the open-idle clip started just below. Without this test
    // that clip would restart itself each time it ended.
    if (clip != "open") return;
    if (engine::SkeletonAnimation* chest = (paid ? _costSkeletonGraphic : _normalSkeletonGraphic).get())
        chest->SetAnimation(0, "open-idle", false);
    // The slot is emptied before the view runs, because the view may lead to a redraw that flushes
    // pending views and would show the same rewards twice. The explicit null is needed since a
    // moved-from std::function has no guaranteed state.
    std::function<void()> view = std::move(paid ? _costOpened : _normalOpened);
    (paid ? _costOpened : _normalOpened) = nullptr;
    if (view) view();
}

// A row drawn again before its chest opened still shows what it granted.
void BattlePassItem::FlushChestViews() {
    // Goes through both slots, free first, emptying each before its view runs for the same reason
    // as in OnChestComplete.
    for (std::function<void()>* pending : {&_normalOpened, &_costOpened}) {
        std::function<void()> view = std::move(*pending);
        *pending = nullptr;
        if (view) view();
    }
}

void BattlePassItem::OnDestroy() {
    _subscriber.Dispose();
    // A pending alert would otherwise outlive the row it was set up for.
    Orvel::Time::TimeManager::Instance()->CancelAlert(_animationTimeLeft);
    DispatcherMgr::Off("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &BattlePassItem::OnBuySuccess));
}

// Runs each time the list shows this object for an index. The level's values are copied into
// fields because clicks and events arrive later, when only the fields tell which level the row
// stands for.
void BattlePassItem::Init(const BattlePassManager::BattlePassListInfo& boardListInfo) {
    BattlePassItemInBoard::Init(boardListInfo);
    if (!boardListInfo.Reward) return;
    const ShortBattlePassReward& row = *boardListInfo.Reward;
    _level = row.Level;
    _freeRewardInfo = row.FreeReward;
    _costRewardInfo = row.CostReward;
    _freeBox = row.FreeBox;
    _costBox = row.CostBox;
    _condition = row.Condition;
    // Unlocking is inclusive: with unlocked level 3, rows 0 to 3 are open and row 4 is the next
    // one.
    _isUnLock = Manager().UnlockedLevel() >= _level;
    Draw();
}

// Rebuilds the whole look from the fields and the manager's current state, so it can be repeated
// at any time. Init uses it for a new level and OnBuySuccess for a changed purchase state.
void BattlePassItem::Draw() {
    // This has to come first: the code below sets another clip on the same chests, which would cut
    // the opening clip short and leave its waiting view without a trigger.
    FlushChestViews();
    BattlePassManager& pass = Manager();
    const int unlocked = pass.UnlockedLevel();
    const bool freeTaken = pass.IsNormalRewardCollected(_level);
    const bool paidTaken = pass.IsPaidRewardCollected(_level);
    auto showChest = [](engine::SkeletonAnimation* chest, const std::string& skin, bool taken) {
        if (!chest) return;
        // The slots keep the attachments of the old skin until they return to the setup pose, so
        // the reset follows the skin change and precedes the clip. A taken chest starts in its
        // opened pose, without playing the opening again.
        chest->SetSkin(skin);
        chest->SetSlotsToSetupPose();
        chest->SetAnimation(0, taken ? "open-idle" : "idle", false);
    };
    // Base: a chest, or the first entry of the side's rewards.
    const bool freeChest = !_freeBox.empty();
    SetActive(_normalSkeletonGraphic, freeChest);
    SetActive(_normalPropImage, !freeChest);
    SetActive(_normalRewardText, !freeChest);
    if (freeChest)
        showChest(_normalSkeletonGraphic.get(), _freeBox, freeTaken);
    else if (!_freeRewardInfo.empty())
        RewardManager::SetRewardInfo(_freeRewardInfo.begin()->first, _freeRewardInfo.begin()->second,
                                     _normalPropImage.get(), _normalRewardText.get());
    // The paid side of level 0 stands for the pass itself, so it shows _battlePassReward in place
    // of a chest or an item.
    const bool first = _level == 0;
    const bool costChest = !_costBox.empty();
    SetActive(_battlePassReward, first);
    SetActive(_costSkeletonGraphic, !first && costChest);
    SetActive(_costPropImage, !first && !costChest);
    SetActive(_costRewardText, !first && !costChest);
    if (!first && costChest)
        showChest(_costSkeletonGraphic.get(), _costBox, paidTaken);
    else if (!first && !_costRewardInfo.empty())
        RewardManager::SetRewardInfo(_costRewardInfo.begin()->first, _costRewardInfo.begin()->second,
                                     _costPropImage.get(), _costRewardText.get());
    // Bar.
    SetActive(_star, first);
    SetActive(_lockText, !first);
    if (engine::Text* t = _lockText.get()) t->text = std::to_string(_level);
    if (engine::Image* badge = _lockIcon.get()) badge->sprite = _isUnLock ? "ui_badge" : "ui_badge_lock";
    engine::Image* bar = _progress.get();
    if (bar) {
        // With unlocked level 3, rows 0 to 3 get a full bar, row 4 a partial one, and rows from 5
        // on none at all.
        if (_isUnLock) {
            bar->gameObject()->SetActive(true);
            bar->SetFillAmount(1.0f);
        } else if (_level == unlocked + 1) {
            bar->gameObject()->SetActive(true);
            // With 30 keys and a condition of 120 the bar is a quarter full. A condition of zero
            // gives an empty bar instead of a division by zero.
            bar->SetFillAmount(_condition > 0 ? static_cast<float>(pass.KeyCount()) / static_cast<float>(_condition)
                                              : 0.0f);
        } else {
            bar->gameObject()->SetActive(false);
        }
    }
    // Free side.
    SetActive(_getNormalReward, _isUnLock && freeTaken);
    SetActive(_normalGetRewardButton, _isUnLock && !freeTaken);
    // Paid side.
    const bool bought = pass.IsBought();
    SetActive(_costRewardLock, !bought);
    SetActive(_getCostReward, _isUnLock && paidTaken);
    // Unlike the free side, claiming here also needs the pass, so an open level without it shows
    // the lock and no claim button.
    SetActive(_getCostRewardButtom, _isUnLock && !paidTaken && bought);
    // Lock line under the next level; after a level-up it goes from the
    // level just reached and comes back under the next one when the head's
    // fade has ended.
    SetActive(_lineLock, !Controller().LevelUp() && _level == unlocked + 1);
    // The star marker moves to the next level at once, while the lock line above waits for the
    // level-up animation.
    SetActive(_battlePassItemStarMarker, _level == unlocked + 1);
    // Each redraw hides the guide hints, and OnGuidUpdate brings them back. An event raised before
    // the row's last draw therefore leaves no hint.
    SetActive(_normalGuid, false);
    SetActive(_costGuid, false);
}

void BattlePassItem::OnGuidUpdate(GuidUpdateEvent*) {
    // Both guided buttons are on level 0. Rows are recycled, so the test is on the level shown
    // now, not on the object.
    if (_level != 0 || !Controller().IsInGuid()) return;
    if (Controller().GuidStage() == GuidType::GetFreeReward) {
        LiftAboveGuideMask(ObjectOf(_normalButton.get()));
        SetActive(_normalGuid, true);
    } else if (Controller().GuidStage() == GuidType::GuidShowBuyBox) {
        LiftAboveGuideMask(ObjectOf(_costButton.get()));
        SetActive(_costGuid, true);
    }
}

void BattlePassItem::OnFillAnimationDown(FillAnimationDownEvent*) {
    // Every live row hears the event, but just the one after the unlocked level carries the lock
    // line.
    if (_level != Manager().UnlockedLevel() + 1) return;
    // Dropping the earlier alert first keeps one pending per row, so _animationTimeLeft still
    // names the one OnDestroy must cancel.
    Orvel::Time::TimeManager::Instance()->CancelAlert(_animationTimeLeft);
    engine::Ref<BattlePassItem> self(this);
    _animationTimeLeft = Orvel::Time::TimeManager::Instance()->SetupAlert(1.0f, this, [self] {
        if (self) SetActive(self->_lineLock, true);
    });
}

void BattlePassItem::OnBuySuccess(std::any storeInfo) {
    // The callback also reports purchases that have nothing to do with the pass, and those need no
    // redraw.
    if (!IsPassPurchase(storeInfo)) return;
    Draw();
}

// Claims in three steps: mark and goods are saved together, the buttons change, and then the
// reward dialog opens, after the chest animation if there is one. The goods are granted before the
// dialog, so closing the game during the animation doesn't lose them.
void BattlePassItem::GetNormalReward() {
    // The goods of this level as they are now: a recycled row shows another
    // level by the time the rewards dialog reports back.
    const int level = _level;
    const RewardList goods = ToRewardList(_freeRewardInfo);
    {
        // The mark and the goods reach the disk in one commit.
        engine::PrefStore::Batch batch(engine::Service<engine::PrefStore>::Get());
        // The goods follow a successful mark. If the claim is refused, nothing is granted and the
        // buttons stay as they are.
        if (!Manager().CollectNormalReward(level)) return;
        RewardManager::GetRewardByDictionary(goods, "PassFreeReward", RewardType::None, "", REWARD_PLACE::None);
    }
    SetActive(_normalGetRewardButton, false);
    SetActive(_getNormalReward, true);
    engine::Ref<BattlePassItem> self(this);
    // Captures level and goods by value and the row by Ref, because the view may run after the row
    // has been reused or destroyed.
    auto view = [self, level, goods] {
        Global::CreateRewardDialog(
        goods, "PassFreeReward",
        [self, level](bool) {
            // Sent when the dialog reports back, with the manager as sender, so it doesn't depend
            // on the row still being there.
            EventDispatcher::DispatchEvent(&Manager(), Witness<UpdateBattlePassEvent>::_);
            // Claiming the free reward of level 0 is what completes this guide step. The stage
            // moves on even if the row is gone; the row is needed just to remove its lift and
            // hint.
            if (level == 0 && Controller().IsInGuid() && Controller().GuidStage() == GuidType::GetFreeReward) {
                Controller().SetGudiStage(GuidType::GuidShowDirectionsView);
                if (BattlePassItem* row = self.get()) {
                    // The lift sits on the button object and survives recycling, so it is removed
                    // whatever level the row shows now. The hint belongs to level 0 and is touched
                    // just when the row still shows it.
                    RemoveGuideLift(ObjectOf(row->_normalButton.get()));
                    if (row->_level == 0) SetActive(row->_normalGuid, false);
                }
                // Raised after the stage change, so the dialog's UpdateGuid finds
                // GuidShowDirectionsView and shows its own part.
                RaiseGuidUpdate();
            }
        },
        RewardType::None, "", REWARD_PLACE::None, true);
    };
    if (_freeBox.empty())
        view();
    else
        AfterChestOpens(_normalSkeletonGraphic.get(), false, std::move(view));
}

// The paid counterpart of GetNormalReward, with the same order of saving, buttons and view, but
// without a guide step. Its view needs nothing from the row, so it captures just the goods.
void BattlePassItem::GetCostReward() {
    const int level = _level;
    const RewardList goods = ToRewardList(_costRewardInfo);
    {
        engine::PrefStore::Batch batch(engine::Service<engine::PrefStore>::Get());
        if (!Manager().CollectCostReward(level)) return;
        RewardManager::GetRewardByDictionary(goods, "PassBuyReward", RewardType::None, "", REWARD_PLACE::None);
    }
    // Nothing to show: the mark is set, the row keeps its claim until drawn again.
    if (goods.empty()) return;
    SetActive(_getCostRewardButtom, false);
    SetActive(_getCostReward, true);
    auto view = [goods] {
        Global::CreateRewardDialog(
            goods, "PassBuyReward",
            [](bool) { EventDispatcher::DispatchEvent(&Manager(), Witness<UpdateBattlePassEvent>::_); },
            RewardType::None, "", REWARD_PLACE::None, true);
    };
    // Sides without a chest have no clip to wait for and open the dialog directly.
    if (_costBox.empty())
        view();
    else
        AfterChestOpens(_costSkeletonGraphic.get(), true, std::move(view));
}

// The order decides the answer. A collected reward gets a word tip, a locked level without a chest
// gets another, and a chest shows its contents whether locked or not. An open, unclaimed item
// gives no tip, since the claim button handles it.
void BattlePassItem::ClickNormalButton() {
    BattlePassManager& pass = Manager();
    if (pass.IsNormalRewardCollected(_level)) return WordTip(_normalRewardIcon.get(), "Language359");
    if (pass.UnlockedLevel() < _level && _freeBox.empty()) return WordTip(_normalRewardIcon.get(), "Language361");
    if (!_freeBox.empty()) RewardTip(_normalRewardIcon.get(), _freeRewardInfo);
}

void BattlePassItem::ClickCostButton() {
    BattlePassManager& pass = Manager();
    BattlePassController& controller = Controller();
    if (_level == 0) {
        // This click ends the guide. The lift and hint are removed first, then the controller is
        // told, and last the event lets the other guide views read the new state.
        if (controller.IsInGuid() && controller.GuidStage() == GuidType::GuidShowBuyBox) {
            RemoveGuideLift(ObjectOf(_costButton.get()));
            SetActive(_costGuid, false);
            controller.GuidFinished();
            RaiseGuidUpdate();
        }
        // While the pass is on sale, level 0 opens the purchase dialog and stops here; otherwise
        // it falls through to the tips like any other row.
        if (pass.IsAvailableForPurchase()) {
            BattlePassController::OpenBuyBattlePassDialog();
            return;
        }
    }
    const bool locked = pass.UnlockedLevel() < _level;
    if (pass.IsPaidRewardCollected(_level)) return WordTip(_costRewardIcon.get(), "Language359");
    if (locked && _costBox.empty()) return WordTip(_costRewardIcon.get(), "Language361");
    // With unlocked level 3 and no pass, row 5 shows its contents if it has a chest and
    // Language361 if not, while an open row 2 gets Language360. Owners see chest contents too, or
    // no tip for a plain item. Level 0 has no contents to list.
    if (locked || pass.IsBought()) {
        if (!_costBox.empty() && _level != 0) RewardTip(_costRewardIcon.get(), _costRewardInfo);
        return;
    }
    WordTip(_costRewardIcon.get(), "Language360");
}

void BattlePassItem::CheckIsLock() {
    if (Manager().UnlockedLevel() < _level) WordTip(_lockIcon.get(), "Language361");
}

// ---- list ----

void BattlePassScrollView::Awake() {
    // The order must match the numbers kindOf returns: 0 for a level row, 1 for the title, 2 for
    // the bottom. Everything is assigned before the base Awake, so the base class finds it ready.
    templates = {battlePassItem, titleItem, ButtomItem};
    kindOf = [this](int i) {
        // An index outside the list counts as a level row, so the lookup can't read past the end.
        if (i < 0 || i >= static_cast<int>(_battlePassList.size())) return 0;
        switch (_battlePassList[static_cast<size_t>(i)].ScrollType) {
            case BattlePassManager::BattlePassScrollType::Title: return 1;
            case BattlePassManager::BattlePassScrollType::Bottom: return 2;
            default: return 0;
        }
    };
    sizeOf = [this](int i) {
        const engine::Template& t = templates[static_cast<size_t>(kindOf(i))];
        (void)t;
        const int kind = kindOf(i);
        // Heights are fixed per kind, so a prefab whose height changes needs the same change here.
        return kind == 1 ? 200.0f : kind == 2 ? 320.0f : 240.0f;
    };
    onItemShown = [this](engine::GameObject* item, int i) {
        itemIndex = i;
        if (i < 0 || i >= static_cast<int>(_battlePassList.size())) return;
        // The component is fetched by its base type, so one lookup serves all the row kinds.
        if (auto* row = item->GetComponent<BattlePassItemInBoard>()) row->Init(_battlePassList[static_cast<size_t>(i)]);
    };
    engine::ListView::Awake();
}

void BattlePassScrollView::Start() {
    engine::ListView::Start();
    UpdateItemList(GiftTriggerType::ShortBattleToken);
}

// Callers may pass any gift type; the ones that don't concern this pass leave the list alone.
void BattlePassScrollView::UpdateItemList(GiftTriggerType giftType) {
    if (giftType != GiftTriggerType::ShortBattleToken) return;
    // The callbacks index into _battlePassList, so it has to be replaced before Reset makes the
    // list ask for rows.
    _battlePassList = Manager().BattlePassList();
    Reset(static_cast<int>(_battlePassList.size()));
    // During the guide the dialog's GuideScroll moves the list, and a second scroll would compete
    // with it.
    if (Controller().IsInGuid()) return;
    const int unlocked = Manager().UnlockedLevel();
    // With unlocked level 3 the list normally goes to index 4, the level being worked on. With a
    // level-up waiting it stops at 3, and the dialog scrolls again once its bar animation ends.
    ScrollTo(Controller().LevelUp() ? unlocked : unlocked + 1, 0.2f);
}

// ---- dialog ----

void BattlePassDialog::Awake() {
    _subscriber.Subscribe(this, &BattlePassDialog::UpdateGuid);
    DispatcherMgr::On("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &BattlePassDialog::UpdateCostInfo));
    engine::Ref<BattlePassDialog> self(this);
    if (MButton* b = _costButton.get()) b->onClick.Add([self](MButton*) {
        if (self) self->BuyBattlePass();
    });
    if (MButton* b = _instructionButton.get()) b->onClick.Add([self](MButton*) {
        if (self) self->OpenInstructionBox();
    });
    if (MButton* b = _closeButton.get()) b->onClick.Add([self](MButton*) {
        if (self) self->Close();
    });
    // The animated number drives the level-up display: each change goes to ShowProgress and the
    // end to OnFadeEnded.
    if (FillNumber* fill = _fillNumber.get()) {
        fill->OnValueChanged().Add([self](float v) {
            if (self) self->ShowProgress(v);
        });
        fill->OnFadeEnded.Add([self] {
            if (self) self->OnFadeEnded();
        });
    }
    LogEvent::I().Master_Pass_Open();
}

void BattlePassDialog::Start() {
    if (Controller().IsInGuid() && Controller().GuidStage() == GuidType::GetFreeReward) {
        // Stays on until UpdateGuid switches it off, once the free reward has been claimed and its
        // dialog has closed.
        SetActive(_animationTarget, true);
        // The list fills itself in its own Start, so the short wait lets it have rows before
        // GuideScroll asks for the last one.
        Orvel::Time::TimeManager::Instance()->SetupAlert(0.1f, this, &BattlePassDialog::GuideScroll);
    }
}

void BattlePassDialog::GuideScroll() {
    BattlePassScrollView* list = _battlePassScrollView.get();
    if (!list) return;
    // Starting from the last row and scrolling to the first takes the player past the whole list.
    // The event waits the same one second, so that row 0 is back on screen to take its lift and
    // hint.
    list->JumpTo(list->count() - 1);
    list->ScrollTo(0, 1.0f);
    engine::Ref<BattlePassDialog> self(this);
    Orvel::Time::TimeManager::Instance()->SetupAlert(1.0f, this, [self] {
        if (!self) return;
        RaiseGuidUpdate();
        SetActive(self->_guidBackground, true);
    });
}

// Sets up one of two displays: the current progress at rest, or, when a level-up is waiting, the
// start of an animation from the previous level to the current one.
void BattlePassDialog::OnShown() {
    PopupContent::OnShown();
    BattlePassManager& pass = Manager();
    const int n = pass.GetListCount();
    _times = 0;
    ShowCostInfo();
    // The remaining time is read from the clock once; Update then subtracts the frame time
    // collected in _times, which restarts at zero here.
    _timeLeftSeconds = static_cast<float>(pass.EndTimestamp() - BattlePassManager::DeviceNow());
    if (_timeLeftSeconds < 0) SetActive(_costButton, false);
    pass.GetCurrentLevelAndCondition(_currentLevel, _currentCondition);
    engine::Text* counter = _prograssText.get();
    engine::Image* bar = _prograss.get();
    // A value of -1 means there is no current level or condition to animate towards, so the
    // display stays at rest even with a level-up waiting.
    if (!Controller().LevelUp() || _currentLevel == -1 || _currentCondition == -1) {
        if (engine::Text* t = _lockText.get()) t->text = std::to_string(_currentLevel);
        // The list holds two entries more than the highest unlocked level when the top is reached:
        // 12 entries and level 10, for example. There a condition of 100 shows 100/100 and a full
        // bar. Below the top, 40 keys show 40/100 and 0.4.
        const bool top = n == pass.UnlockedLevel() + 2;
        const int keys = top ? _currentCondition : pass.KeyCount();
        if (counter) counter->text = engine::text::Format("{0}/{1}", keys, _currentCondition);
        if (bar)
            bar->SetFillAmount(top ? 1.0f
                                   : _currentCondition > 0
                                         ? static_cast<float>(keys) / static_cast<float>(_currentCondition)
                                         : 0.0f);
        return;
    }
    // A level-up during the guide isn't animated, so the guide's own scrolling isn't disturbed.
    if (Controller().IsInGuid()) {
        Controller().RefreshData();
        return;
    }
    pass.TryGetPrepositionCondition(_originalLevel, _originalCondition);
    SetActive(_animationTarget, true);
    if (engine::Text* t = _lockText.get()) t->text = std::to_string(_originalLevel);
    if (counter) counter->text = engine::text::Format("{0}/{1}", 0, _originalCondition);
    if (bar) bar->SetFillAmount(0);
    // One number covers both levels: with an old condition of 50 and 30 keys now, it runs from 0
    // to 80. The first 50 fill the old level and the other 30 the current one.
    if (FillNumber* fill = _fillNumber.get())
        fill->InitFade(0, static_cast<float>(pass.KeyCount() + _originalCondition), 2.0f);
}

// Splits the running number at the old condition. With 50 for the old level and 100 for the
// current one, 20 shows 20/50 on the old level, and 65 shows 15/100 on the new one.
void BattlePassDialog::ShowProgress(float v) {
    engine::Text* counter = _prograssText.get();
    engine::Image* bar = _prograss.get();
    engine::Text* level = _lockText.get();
    // The text uses whole keys while the bar uses the raw value, so the bar moves smoothly between
    // two counts.
    const int a = static_cast<int>(std::floor(v));
    const int c = _originalCondition;
    if (a < c) {
        if (counter) counter->text = engine::text::Format("{0}/{1}", static_cast<float>(a), c);
        if (bar) bar->SetFillAmount(c > 0 ? v / static_cast<float>(c) : 0.0f);
        if (level) level->text = std::to_string(_originalLevel);
        return;
    }
    // Replaces a condition of zero or less by 1, because the branches below divide by it.
    const float cur = _currentCondition > 0 ? static_cast<float>(_currentCondition) : 1.0f;
    // If the level number didn't change, reaching the old condition exactly counts as full, not as
    // a fresh start: 50 of 50 shows 50/50 instead of 0/50. With a new level the same value starts
    // the new bar at 0.
    if (_currentLevel == _originalLevel) {
        const float over = v - static_cast<float>(c) == 0.0f ? static_cast<float>(c) : v - static_cast<float>(c);
        if (bar) bar->SetFillAmount(over / cur);
        if (counter) counter->text = engine::text::Format("{0}/{1}", a - c == 0 ? a : a - c, _currentCondition);
    } else {
        if (bar) bar->SetFillAmount((v - static_cast<float>(c)) / cur);
        if (counter) counter->text = engine::text::Format("{0}/{1}", a - c, _currentCondition);
    }
    if (level) level->text = std::to_string(_currentLevel);
}

// The scroll and the row's wait for its lock line both take one second, so the line appears as the
// list comes to rest.
void BattlePassDialog::OnFadeEnded() {
    if (BattlePassScrollView* list = _battlePassScrollView.get()) list->ScrollTo(_currentLevel, 1.0f);
    EventDispatcher::DispatchEvent(this, Witness<FillAnimationDownEvent>::_);
    SetActive(_animationTarget, false);
    Controller().RefreshData();
}

void BattlePassDialog::ShowCostInfo() {
    SetActive(_costButton, Manager().IsAvailableForPurchase());
    // Just hides the timer; nothing here turns it on again.
    if (!Manager().IsActivityOpen()) SetActive(_timerLeft, false);
}

void BattlePassDialog::UpdateCostInfo(std::any storeInfo) {
    if (IsPassPurchase(storeInfo)) ShowCostInfo();
}

void BattlePassDialog::Update() {
    BattlePassManager& pass = Manager();
    // After the activity ends the dialog stays open while rewards are left to claim, without timer
    // or purchase button, and closes itself when none remain.
    if (!pass.IsActivityOpen()) {
        SetActive(_timerLeft, false);
        SetActive(_costButton, false);
        if (!pass.HasReward()) Close();
        return;
    }
    _times += engine::Time::deltaTime();
    // The cast drops the fraction, so 100 seconds less 0.4 already shows as 99.
    const auto left = static_cast<int64_t>(_timeLeftSeconds - _times);
    int fontSize = -1;
    if (engine::Text* t = _timerTxt.get()) {
        t->text = BattlePassCountdown(left, &fontSize);
        if (fontSize > 0) t->fontSize = fontSize;
    }
}

void BattlePassDialog::UpdateGuid(GuidUpdateEvent*) {
    // The event is raised at several stages; this dialog answers just the one that points at the
    // instructions.
    if (!Controller().IsInGuid() || Controller().GuidStage() != GuidType::GuidShowDirectionsView) return;
    SetActive(_animationTarget, false);
    SetActive(_guidPiece, true);
    LiftAboveGuideMask(_prograssGuid.get());
}

void BattlePassDialog::OpenInstructionBox() {
    // Puts away the hints but leaves the stage as it is. BattlePassGuideBox moves it on when the
    // opened box goes away.
    if (Controller().IsInGuid() && Controller().GuidStage() == GuidType::GuidShowDirectionsView) {
        SetActive(_guidPiece, false);
        RemoveGuideLift(_prograssGuid.get());
    }
    SceneMgr::AddNode<Orvel::UI::Layer::LayerContent>(BattlePassController::BattlePassGuideBoxPath, 5);
}

void BattlePassDialog::BuyBattlePass() { BattlePassController::OpenBuyBattlePassDialog(); }

void BattlePassDialog::OnClose() {
    Controller().RefreshData();
    PopupContent::OnClose();
}

void BattlePassDialog::OnDestroy() {
    _subscriber.Dispose();
    DispatcherMgr::Off("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &BattlePassDialog::UpdateCostInfo));
    // The entrance listens for this event and restarts its countdown from the device clock.
    EventDispatcher::DispatchEvent(this, Witness<CloseBattlePassDialogEvent>::_);
    Manager().TrySetNewIssue();
}

// Subscribing in Awake lets the object hear events after Start has hidden it; the event then shows
// it for as long as the guide runs.
void BattlePassGuidInDialog::Awake() { _subscriber.Subscribe(this, &BattlePassGuidInDialog::OnGuidUpdate); }

void BattlePassGuidInDialog::Start() { gameObject()->SetActive(false); }

void BattlePassGuidInDialog::OnDestroy() { _subscriber.Dispose(); }

void BattlePassGuidInDialog::OnGuidUpdate(GuidUpdateEvent*) { gameObject()->SetActive(Controller().IsInGuid()); }

// Tied to destruction, so the guide goes on however the box was closed. The raised event makes the
// level 0 row lift its paid button.
void BattlePassGuideBox::OnDestroy() {
    if (Controller().IsInGuid() && Controller().GuidStage() == GuidType::GuidShowDirectionsView) {
        Controller().SetGudiStage(GuidType::GuidShowBuyBox);
        RaiseGuidUpdate();
    }
    DialogShow::OnDestroy();
}

// ---- entrance, shop cell, buy box ----

namespace {
// A function-local static, so it is created on first use. Each entrance replaces it in Awake,
// which makes the latest one current.
engine::Ref<BattlePassActivityEntrance>& CurrentEntrance() {
    static engine::Ref<BattlePassActivityEntrance> current;
    return current;
}
}  // namespace

BattlePassActivityEntrance* BattlePassActivityEntrance::Current() { return CurrentEntrance().get(); }

engine::GameObject* BattlePassActivityEntrance::Holder() {
    if (!_holder) {
        // The nearest button above: the home's entrance that carries the icon.
        engine::Transform* t = &transform();
        while (t && !t->gameObject()->GetComponent<MButton>()) t = t->parent();
        // The result is kept, so the walk up the hierarchy happens once. Without a button above,
        // the entrance stands in as its own holder.
        _holder = t ? t->gameObject() : gameObject();
    }
    return _holder.get();
}

void BattlePassActivityEntrance::Awake() {
    CurrentEntrance() = engine::Ref<BattlePassActivityEntrance>(this);
    _subscriber.Subscribe(this, &BattlePassActivityEntrance::RefreshCountdown);
    DispatcherMgr::On("GotBattlePassReward", this, &BattlePassActivityEntrance::OnGotReward);
    if (engine::GameObject* holder = Holder())
        if (MButton* b = holder->GetComponent<MButton>()) {
            engine::Ref<BattlePassActivityEntrance> self(this);
            // Added beside whatever else the button does: this handler just clears the guide
            // marks.
            b->onClick.Add([self](MButton*) {
                if (self) self->CloseGuid();
            });
        }
    SetActive(_arrow, false);
    SetActive(_guidPiece, false);
}

void BattlePassActivityEntrance::OnDestroy() {
    _subscriber.Dispose();
    DispatcherMgr::Off("GotBattlePassReward", this, &BattlePassActivityEntrance::OnGotReward);
}

void BattlePassActivityEntrance::OnGotReward() { UpdateInfo(); }

// Picks one of three states: hidden when there is neither a valid activity nor a reward, countdown
// while open, and the finished mark when it is over but rewards wait. It also restarts the
// countdown from the clock.
void BattlePassActivityEntrance::UpdateInfo() {
    BattlePassManager& pass = Manager();
    engine::GameObject* holder = Holder();
    if (!pass.IsActivityValid() && !pass.HasReward()) {
        if (holder) holder->SetActive(false);
        return;
    }
    if (holder) holder->SetActive(true);
    _times = 0;
    const bool open = pass.IsActivityOpen();
    SetActive(_timeLeft, open);
    SetActive(_finish, !open);
    _hasRedDot = pass.HasReward();
    SetActive(_redDont, _hasRedDot);
    _timeLeftSeconds = pass.EndTimestamp() - BattlePassManager::DeviceNow();
    if (open)
        if (engine::Text* t = _timeLeft.get()) t->text = BattlePassCountdown(_timeLeftSeconds, nullptr);
}

void BattlePassActivityEntrance::RefreshCountdown(CloseBattlePassDialogEvent*) {
    // Frame time and device clock can drift apart, so the base is read again and the collected
    // time reset along with it.
    _timeLeftSeconds = Manager().EndTimestamp() - BattlePassManager::DeviceNow();
    _times = 0;
}

void BattlePassActivityEntrance::Update() {
    BattlePassManager& pass = Manager();
    if (pass.IsActivityOpen()) {
        _times += engine::Time::deltaTime();
        const auto left = static_cast<int64_t>(static_cast<float>(_timeLeftSeconds) - _times);
        int fontSize = -1;
        if (engine::Text* t = _timeLeft.get()) {
            t->text = BattlePassCountdown(left, &fontSize);
            if (fontSize > 0) t->fontSize = fontSize;
        }
        return;
    }
    if (pass.HasReward()) {
        // An active timer means the end hasn't been handled yet. UpdateInfo hides it, so this runs
        // once and not on each frame.
        if (_timeLeft && _timeLeft->gameObject()->activeSelf()) UpdateInfo();
    } else if (engine::GameObject* holder = Holder()) {
        holder->SetActive(false);
    }
}

// Marks the entrance and lifts its whole holder, since that is the object carrying the button to
// press. CloseGuid undoes the visible part on that press but doesn't change the stage.
void BattlePassActivityEntrance::StartBattlePassGuid() {
    Manager().StartGuid();
    SetActive(_guidPiece, true);
    SetActive(_arrow, true);
    Controller().SetGudiStage(GuidType::OpenBattlePass);
    LiftAboveGuideMask(Holder());
}

void BattlePassActivityEntrance::CloseGuid() {
    if (!Controller().IsInGuid()) return;
    RemoveGuideLift(Holder());
    SetActive(_arrow, false);
    SetActive(_guidPiece, false);
}

// Once the activity is closed, the cell hides itself and its parent. The layout above is rebuilt
// at once so the gap closes right away.
void BattlePassStoreItem::Update() {
    if (!gameObject()->activeInHierarchy() || Manager().IsActivityOpen()) return;
    engine::Transform* parent = transform().parent();
    gameObject()->SetActive(false);
    if (!parent) return;
    parent->gameObject()->SetActive(false);
    if (auto* rt = dynamic_cast<engine::RectTransform*>(parent->parent()))
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*rt);
}

void BuyBattlePassBox::Start() {
    DialogShow::Start();
    _storeInfo = PassStoreInfo();
    // Without a store row there is no price and nothing to buy, so the box closes itself.
    if (!_storeInfo) {
        Close();
        return;
    }
    if (engine::Text* t = _priceText.get()) t->text = _storeInfo->Price;
}

void BuyBattlePassBox::Buy() {
    IIAPManager& store = engine::Service<IIAPManager>::Get();
    if (!store.IsInitialized() || !_storeInfo) return;
    // The waiting cover goes up before the purchase starts, so it is there if the store answers at
    // once. If the purchase doesn't start, it comes down and the box stays open for another try.
    SceneMgr::OpenWaiting(30, 0);
    if (store.Buy(*_storeInfo))
        Close();
    else
        SceneMgr::CloseWaiting();
}
