/*
 * Ties the star balance to a row of the chest table through DB::Chest, and draws the result as a
 * count, a bar and a looping animation. Refresh runs at start and on "Update_Account": it fetches
 * the row, which also rewrites the record's completed flag, and only then draws, because the
 * animation reads that flag. A claim marks the record received, and the next fetch answers that
 * mark by drawing another row.
 */
#include "src/liveops/chests/model_chest.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "engine/text/format.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/core/util_list.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/global.h"
#include "src/economy/player_manager.h"
#include "src/service/log_event.h"

namespace {

int StarBalance() { return PlayerManager::Instance().CurrentStarCount(); }

}  // namespace

// Not a plain getter: it rewrites the completed flag at each successful call, so the flag follows
// the balance down as well as up. With CompletedNum 20, a balance of 25 sets it and one of 5
// clears it. Id 0 means no chest has been chosen yet.
std::shared_ptr<const ModelChest> ModelChestControl::GetNowModelChest() {
    auto table = ConfigManager::Instance().GetConfig<ModelChestConfig>();
    if (!table || table->GetRowCount() == 0) {
        Logs::Common()->Error(" ModelChestTable count is 0");
        return nullptr;
    }
    DataCenter::Chest* record = DB::Chest;
    if (!record) return nullptr;
    if (record->Id() != 0 && !record->IsReceived()) {
        auto it = table->Rows().find(record->Id());
        if (it != table->Rows().end()) {
            record->IsCompleted(StarBalance() >= it->second->CompletedNum);
            return it->second;
        }
    }
    // The draw covers the whole table, so the chest just claimed can come up again.
    std::vector<int> ids;
    for (const auto& [id, row] : table->Rows()) ids.push_back(id);
    const int id = ListExtend::Random(ids);
    std::shared_ptr<const ModelChest> row = table->Rows().find(id)->second;
    record->Id(id);
    // Must be cleared with the new id, or the next call would take this chest for a claimed one
    // and draw again.
    record->IsReceived(false);
    record->IsCompleted(StarBalance() >= row->CompletedNum);
    return row;
}

void ModelChestControl::Awake() { DispatcherMgr::On("Update_Account", this, &ModelChestControl::Refresh); }

void ModelChestControl::Start() { Refresh(); }

void ModelChestControl::OnDestroy() { DispatcherMgr::Off("Update_Account", this, &ModelChestControl::Refresh); }

void ModelChestControl::Refresh() {
    if (DB::User) DB::User->SumStarLevel(0);
    _modelChest = GetNowModelChest();
    if (!_modelChest) return;
    ShowValues();
    ShowAnimation();
}

void ModelChestControl::ShowValues() {
    if (!_modelChest) return;
    engine::Text* text = valueTex.get();
    if (isInGame) {
        if (text) text->text = std::to_string(DB::User ? DB::User->SumStarLevel() : 0);
        return;
    }
    const int need = _modelChest->CompletedNum;
    // Capped at the goal: 25 stars of 20 read "20/20" with a full bar.
    const int shown = std::min(StarBalance(), need);
    if (text) text->text = engine::text::Format("{0}/{1}", shown, need);
    if (engine::Image* fill = imgProgress.get())
        fill->SetFillAmount(need > 0 ? static_cast<float>(shown) / static_cast<float>(need) : 1.0f);
}

void ModelChestControl::ShowAnimation() {
    const bool full = DB::Chest && DB::Chest->IsCompleted();
    if (engine::SkeletonAnimation* a = anim.get()) a->SetAnimation(0, full ? "close-idle" : "idle", true);
}

void ModelChestControl::Add(int num) { SetSumStar((DB::User ? DB::User->SumStarLevel() : 0) + num); }

void ModelChestControl::SetSumStar(int value) {
    if (DB::User) DB::User->SumStarLevel(value);
    Logs::Common()->Info(" DB.User.SumStarLevel {0}", value);
    ShowAnimation();
    ShowValues();
}

void ModelChestControl::ClickBtnGet(MButton* /*button*/) {
    DataCenter::Chest* record = DB::Chest;
    // The completed flag comes from the last fetch, and the received mark stops a second tap from
    // paying twice.
    if (!record || !_modelChest || !record->IsCompleted() || record->IsReceived() || !DB::Bag) return;
    // Claimed, spent and granted in one commit, before the rewards dialog
    // shows: a kill while it is open leaves a new chest and the goods once.
    const std::shared_ptr<const ModelChest> row = _modelChest;
    engine::PrefStore::Batch together(engine::Service<engine::PrefStore>::Get());
    record->IsReceived(true);
    DB::Bag->SetProp(PropIDName(PropID::Star), 0);
    // The callback may run after this component is gone. It logs from its own copy of the row,
    // since Refresh replaces _modelChest.
    engine::Ref<ModelChestControl> self(this);
    Global::CreateRewardDialog(
        row->RewardItems, RewardPlaceEnumName(RewardPlaceEnum::Model),
        [self, row](bool isAd) {
            LogEvent::I().ModelBox_Reward(isAd ? "Ads" : "Free", row->CompletedNum, row->RewardItems);
            if (ModelChestControl* c = self.get()) c->Refresh();
        },
        RewardType::Chest, "star", REWARD_PLACE::AdModelBoxDouble);
}
