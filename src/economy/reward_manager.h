// RewardManager, in the part the start-up uses: the one-time novice gift.
//
//   RewardManager::AddNoviceProps();   // grants CommonConst.EnergyAndPropInfo once per player
#pragma once

class RewardManager {
public:
    RewardManager() = delete;
    // When the bag's novice flag is not set: every item of the common
    // constant EnergyAndPropInfo into the bag with the source tag
    // "NoviceGift", then the flag. Otherwise nothing.
    static void AddNoviceProps();
};

class GiftManager {
public:
    GiftManager() = delete;
    // The prop-shortage gift starts over: its show and level counters 0.
    static void ResetPopPropLessGift();
};
