/*
 * Turns reward entries into changes of the player's holdings and draws an entry's icon and count.
 * List grants, the novice gift among them, run through GetRewardByDictionary into Grant, which
 * sorts out the special ids and passes the rest to the bag.
 */
#include "src/economy/reward_manager.h"

#include <cstdlib>

#include "src/assets/load_mgr.h"
#include "src/config/config_manager.h"
#include "src/core/logger.h"
#include "src/data/db.h"
#include "src/economy/energy_manager.h"

// CreateRewardDialog uses this name as the source tag when it gets no sign, so changing a string
// changes the tag the bag receives.
const char* RewardTypeName(RewardType type) {
    switch (type) {
    case RewardType::None: return "None";
    case RewardType::Chest: return "Chest";
    case RewardType::Novice: return "Novice";
    case RewardType::VictoriesActivity: return "VictoriesActivity";
    case RewardType::StarActivity: return "StarActivity";
    case RewardType::Mail: return "Mail";
    case RewardType::CardSet: return "CardSet";
    case RewardType::AdRewardBox: return "AdRewardBox";
    }
    return "";
}

// The special ids are handled before the bag is checked, so unlimited energy is granted even
// without a bag. Item 21 with count 2 adds 7200 seconds; a count of -3 grants 3.
int RewardManager::Grant(int id, int count, const std::string& sign, bool announce) {
    const int amount = std::abs(count);
    if (id == static_cast<int>(PropID::AdFree)) return 0;
    if (id == static_cast<int>(PropID::EnergyTime)) {
        EnergyManager::Instance().AddEnergyUnlimitedTime(amount * 3600);
        return 0;
    }
    if (!DB::Bag) return 0;
    return DB::Bag->Modify(static_cast<PropID>(id), amount, sign, announce, "");
}

void RewardManager::AddNoviceProps() {
    // Without a bag the flag stays unset, so a later call can still give the gift.
    if (!DB::Bag || DB::Bag->IsGetNoviceProp()) return;
    auto common = ConfigManager::Instance().GetConfig<CommonConst>();
    if (common) {
        RewardList rew;
        for (const auto& [id, count] : common->EnergyAndPropInfo) rew[id] = count;
        GetRewardByDictionary(rew, "NoviceGift", RewardType::None, "", REWARD_PLACE::None);
    } else {
        Logs::Common()->Error("RewardManager.AddNoviceProps: CommonConst is not loaded, no novice props");
    }
    DB::Bag->IsGetNoviceProp(true);
}

// Returns the caller's own list by reference, so the result of a call with a temporary list must
// not be kept beyond that statement.
const RewardList& RewardManager::GetRewardByDictionary(const RewardList& rew, const std::string& sign, RewardType,
                                                       const std::string&, REWARD_PLACE) {
    for (const auto& [id, count] : rew) Grant(id, count, sign, true);
    return rew;
}

std::string RewardManager::IconOf(int id) {
    const std::string path = "Sprites/Icon/prop" + std::to_string(id);
    std::optional<LoadMgr::Asset> sprite = LoadMgr::LoadSprite(path);
    return sprite ? sprite->name : path;
}

// Either widget may be null; the other is still filled.
void RewardManager::SetRewardInfo(int id, int count, engine::Image* image, engine::Text* countText) {
    if (image) image->sprite = IconOf(id);
    if (!countText) return;
    if (id == static_cast<int>(PropID::Money)) {
        countText->text = std::to_string(count);
    } else if (id == static_cast<int>(PropID::EnergyTime)) {
        countText->text = std::to_string(count) + "h";
    } else {
        countText->text = "x" + std::to_string(count);
    }
}


