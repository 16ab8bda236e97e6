/*
 * Decides from the shared schedule and the player's level whether an issue is open, resets the
 * record when a new one begins, and moves the claimed count forward. CheckIsOpening is more than a
 * query: it may start an issue, and the remaining time and the automatic pop-up go through it
 * first. Free claims and delivered purchases meet in ClaimNext, which advances the record, shows
 * the goods and then emits the event the dialog listens for.
 */
#include "engine/prefs/pref_store.h"
#include "src/liveops/treasure_chain/treasure_chain_manager.h"

#include "engine/core/service.h"
#include "src/config/activity_schedule.h"
#include "src/config/cf_const.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/data/db.h"
#include "src/economy/global.h"
#include "src/economy/reward_manager.h"
#include "src/economy/shop_services.h"
#include "src/economy/store_ref.h"
#include "src/service/log_event.h"
#include "src/ui/dialog_base.h"
#include "src/ui/scene_mgr.h"

namespace {

int MaxPassedLevel() { return DB::User ? DB::User->MaxPassedLevel() : 0; }

}  // namespace

TreasureChainManager::TreasureChainManager()
    : _treasureStartTime(ActivitySchedule::ParseStart(cf_const::treasureChainStartTime)) {}

bool TreasureChainManager::CheckIsOpening() {
    if (!DB::TreasureChain) return false;
    ActivitySchedule::Inputs in{_treasureStartTime, cf_const::treasureChainIssueContinuedTime,
                                cf_const::treasureChainCoolDownTime, cf_const::treasureChainOpenMinLevel, true};
    const ActivitySchedule::Result r =
        ActivitySchedule::Evaluate(in, MaxPassedLevel(), ActivitySchedule::User::TreasureChain);
    if (!r.running) return false;
    // The reset has to come before the count is compared: with 10 stages a finished issue holds
    // 10, and 10 < 10 would keep the new issue closed until StartNewIssues sets it to 0.
    if (ActivitySchedule::StartsNewIssue(r, DB::TreasureChain->LastTimeOpenIssues(), ActivitySchedule::User::TreasureChain))
        StartNewIssues();
    return DB::TreasureChain->HasReceivedIndex() < AllStageCount();
}

float TreasureChainManager::GetRemainingTime() {
    // An issue whose stages are all claimed yields 0 even while the schedule has time left; the
    // home button and the dialog take 0 as closed.
    if (!CheckIsOpening()) return 0;
    ActivitySchedule::Inputs in{_treasureStartTime, cf_const::treasureChainIssueContinuedTime,
                                cf_const::treasureChainCoolDownTime, cf_const::treasureChainOpenMinLevel, true};
    return ActivitySchedule::Evaluate(in, MaxPassedLevel(), ActivitySchedule::User::TreasureChain).remaining;
}

bool TreasureChainManager::TryPopupTreasureChainDialog() {
    // CheckIsOpening goes first: it proves the record exists, and a new issue clears the auto-open
    // mark before it is read. The dialog's Awake sets that mark.
    if (!CheckIsOpening() || DB::TreasureChain->IsAutoEjectedDialog()) return false;
    PopDialogManager::Push(ContentCreator(&TreasureChainManager::OpenQueuedWindow), false);
    return true;
}

void TreasureChainManager::OpenQueuedWindow() {
    TreasureChainManager::Instance().OpenTreasureWindow();
    LogEvent::I().HomeFrameOpen("EndlessTreasure", true);
}

void TreasureChainManager::OpenTreasureWindow() {
    SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(DialogPath);
    LogEvent::I().HomeFrameOpen("EndlessTreasure", false);
}

int TreasureChainManager::HasReceivedCount() const { return DB::TreasureChain ? DB::TreasureChain->HasReceivedIndex() : 0; }
int TreasureChainManager::LastTimeIssues() const { return DB::TreasureChain ? DB::TreasureChain->LastTimeOpenIssues() : 0; }
int TreasureChainManager::ContinuedTime() const { return cf_const::treasureChainIssueContinuedTime; }
int TreasureChainManager::CoolDownTimeTime() const { return cf_const::treasureChainCoolDownTime; }
int TreasureChainManager::AllStageCount() const { return cf_const::treasureChainAllStageCount; }

std::shared_ptr<const TreasureChain> TreasureChainManager::GetCurrentTreasureInfoByIndex(int index) const {
    auto config = ConfigManager::Instance().GetConfig<TreasureChainConfig>();
    return config ? config->GetRowData(index) : nullptr;
}

void TreasureChainManager::StartNewIssues() {
    if (!DB::TreasureChain) return;
    // Level limit and player level are both 0 here, so the issue number doesn't depend on the
    // player; CheckIsOpening applies the real limit before calling.
    ActivitySchedule::Inputs in{_treasureStartTime, cf_const::treasureChainIssueContinuedTime,
                                cf_const::treasureChainCoolDownTime, 0, true};
    const ActivitySchedule::Result r = ActivitySchedule::Evaluate(in, 0, ActivitySchedule::User::TreasureChain);
    DB::TreasureChain->LastTimeOpenIssues(r.issue);
    DB::TreasureChain->HasReceivedIndex(0);
    DB::TreasureChain->IsAutoEjectedDialog(false);
}

void TreasureChainManager::TryBuyTreasureOnIndex(int index) {
    // With 4 stages claimed, index 5 alone passes; a tap for a claimed or later stage is dropped.
    if (!DB::TreasureChain || index != DB::TreasureChain->HasReceivedIndex() + 1) return;
    std::shared_ptr<const TreasureChain> row = GetCurrentTreasureInfoByIndex(index);
    if (!row) return;
    if (row->IsPaid == 0) {
        ClaimNext(true);
        return;
    }
    // From here the method only starts a purchase. The count moves when ReceivedIndexReward is
    // called, which claims whichever stage is next at that moment.
    IIAPManager& iap = engine::Service<IIAPManager>::Get();
    if (!iap.IsInitialized()) return;
    std::shared_ptr<StoreInfo> storeInfo = StoreRef::Find(row->StoreId);
    if (!storeInfo) {
        Logs::Common()->Error("Treasure chain stage {0} sells store item {1}, which the catalogue lacks", index,
                              row->StoreId);
        return;
    }
    LogEvent::I().Endless_Treasure_Commodity_Click();
    SceneMgr::OpenWaiting(30, 0);
    // A refused purchase must take down the waiting screen opened just above.
    if (!iap.Buy(*storeInfo)) {
        SceneMgr::CloseWaiting();
        return;
    }
    LogEvent::I().Endless_Treasure_Commodity_Buy();
}

void TreasureChainManager::ChangeHasReceivedIndexToNext() {
    if (DB::TreasureChain) DB::TreasureChain->HasReceivedIndex(DB::TreasureChain->HasReceivedIndex() + 1);
}

void TreasureChainManager::ReceivedIndexReward() { ClaimNext(false); }

void TreasureChainManager::ClaimNext(bool isFree) {
    if (!DB::TreasureChain) return;
    const int next = DB::TreasureChain->HasReceivedIndex() + 1;
    if (next > AllStageCount()) {
        // Every stage of the issue is claimed: a late or repeated delivery has no stage to open.
        Logs::Common()->Error("Treasure chain: a claim arrived with all {0} stages claimed; nothing granted",
                              AllStageCount());
        return;
    }
    std::shared_ptr<const TreasureChain> row = GetCurrentTreasureInfoByIndex(next);
    // The mark and the goods reach the disk in one commit.
    engine::PrefStore::Batch batch(engine::Service<engine::PrefStore>::Get());
    ChangeHasReceivedIndexToNext();
    // A stage with empty RewardContent still counts as claimed; it just shows no dialog.
    if (row && !row->RewardContent.empty()) {
        RewardList rewards;
        for (const auto& [id, count] : row->RewardContent) rewards.insert_or_assign(id, count);
        Global::CreateRewardDialog(rewards, RewardSign, nullptr, RewardType::None, "", REWARD_PLACE::None, false);
    }
    LogEvent::I().Endless_Treasure_Reward(isFree);
    // Sent after the count has moved, because the dialog's handler ignores an event that finds the
    // count unchanged.
    DispatcherMgr::Emit("GetTreasureChainRewardCallBack");
}
