// RewardManager: grants reward lists into the bag. Item 20 (no-ads) is the
// purchase flow's and is never granted here; item 21 is hours of unlimited
// energy; every other item goes through Bag::Modify with the absolute
// count and the sign (the source tag analytics get).
//
//   RewardManager::AddNoviceProps();   // CommonConst.EnergyAndPropInfo once per player
//   RewardManager::GetRewardByDictionary({{0, 50}, {21, 2}}, "StarRankReward", RewardType::None, "", REWARD_PLACE::None);
//   RewardManager::SetRewardInfo(21, 3, icon, text);   // "Sprites/Icon/prop21", "3h"
#pragma once

#include <string>

#include "engine/core/ordered_map.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/economy/economy_services.h"

// How the rewards dialog presents a reward list.
enum class RewardType : int {
    None = 0,
    Chest = 1,
    Novice = 2,
    VictoriesActivity = 3,
    StarActivity = 4,
    Mail = 5,
    CardSet = 6,
    AdRewardBox = 7,
};

const char* RewardTypeName(RewardType type);

using RewardList = engine::OrderedMap<int, int>;

class RewardManager {
public:
    RewardManager() = delete;
    // When the bag's novice flag is not set: EnergyAndPropInfo granted with
    // the sign "NoviceGift", then the flag. Otherwise nothing.
    static void AddNoviceProps();
    // Every entry in order, each change announced at once; rType, skinName
    // and place change nothing.
    static const RewardList& GetRewardByDictionary(const RewardList& rew, const std::string& sign, RewardType rType,
                                                   const std::string& skinName, REWARD_PLACE place);
    // One entry by the special-id rules; the bag's count before the change
    // (0 for items 20 and 21).
    static int Grant(int id, int count, const std::string& sign, bool announce);
    // The icon "Sprites/Icon/prop<id>"; the text: the plain number for gold,
    // "<n>h" for item 21, "x<n>" otherwise.
    static void SetRewardInfo(int id, int count, engine::Image* image, engine::Text* countText);
    // The sprite of the item's icon.
    static std::string IconOf(int id);
};

