// AdRewardBoxManager: the daily set of ad reward boxes (one per quality
// group of the table "ShopAdBox"), kept in DataCenter.AdRewardBox. A set
// lives until local midnight CommonConst.FreeAdRewardBoxCD days after its
// draw; the first UpdateInfo after that draws anew. It also keeps the
// shop's free-gold watch counters (DataCenter.AdsData).
//
//   AdRewardBoxManager::Instance().UpdateInfo();          // at start-up and after a merge without boxes
//   int64_t left = AdRewardBoxManager::Instance().GetCDTimes();
//   if (AdRewardBoxManager::Instance().CheckHasFreeReward()) ...
//
// The shop's free-gold item accepts a watch when AdsData.AdFreeGoldTimes > 0
// and its cool-down AdFreeGoldUtcTime has passed; with no watch left its
// countdown is GetCDTimes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"
#include "src/economy/startup_neighbours.h"

class AdRewardBoxManager : public Orvel::Singleton::Singleton<AdRewardBoxManager> {
public:
    void InitData();
    void UpdateInfo();
    void UpdateAdRewardBoxIds();
    std::vector<int> RewardList() const;
    int OpenLevel() const;
    const std::shared_ptr<const ::ShopAdBoxConfig>& GetShopAdBoxConfig() const { return _shopAdBoxConfig; }
    // Seconds until the set refreshes, valid on the day UpdateInfo last ran.
    int64_t GetCDTimes() const;
    // OpenLevel + 1, then the event "GetAdReward".
    void AddOpenLevel();
    bool CheckHasFreeReward() const;
    // A new shop period when the old one has run out.
    void InitAdFreeData();
    // One shop watch booked: the next one waits AdFreeGoldGoldGetCD seconds.
    void UpdateAdFreeData();
    // Whether the shop's free-gold item takes a watch now.
    bool CanWatchAdFreeGold() const;

    const engine::OrderedMap<int, std::vector<int>>& RewardBoxInfo() const { return _rewardBoxInfo; }

private:
    std::shared_ptr<const ::ShopAdBoxConfig> _shopAdBoxConfig;
    std::shared_ptr<const CommonConst> _commonConst;
    std::shared_ptr<const AdsConst> _adsConst;
    engine::OrderedMap<int, std::vector<int>> _rewardBoxInfo;
    int64_t _leftDayForSeconds = 0;
};

// The start-up's refresh through the manager.
class AdRewardBoxRefresh final : public IAdRewardBoxManager {
public:
    void UpdateInfo() override { AdRewardBoxManager::Instance().UpdateInfo(); }
};
