#include "src/economy/reward_manager.h"

#include "src/config/config_manager.h"
#include "src/core/logger.h"
#include "src/data/db.h"

void RewardManager::AddNoviceProps() {
    if (!DB::Bag || DB::Bag->IsGetNoviceProp()) return;
    auto common = ConfigManager::Instance().GetConfig<CommonConst>();
    if (common) {
        for (const auto& [id, count] : common->EnergyAndPropInfo)
            DB::Bag->Modify(static_cast<PropID>(id), count, "NoviceGift", false, "");
    } else {
        Logs::Common()->Error("RewardManager.AddNoviceProps: CommonConst is not loaded, no novice props");
    }
    DB::Bag->IsGetNoviceProp(true);
}

void GiftManager::ResetPopPropLessGift() {
    if (!DB::GiftStalls) return;
    DB::GiftStalls->PropGiftShowTimes(0);
    DB::GiftStalls->PropGiftCDLevelTimes(0);
}
