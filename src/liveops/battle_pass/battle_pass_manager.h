// BattlePassManager: the battle pass's rules over its record
// (DB::BattlePass). Issues come from the "ShortBattlePass" rows: a dated
// row's window is chosen on the synchronised server clock, and an issue,
// once started, runs KeepDuration days from the player's own start. Every
// won level gives one key; keys unlock the ladder's levels of
// "ShortBattlePassReward" one at a time; each level has a free and a paid
// reward, the paid column opens with the purchase, and the ladder's last
// row is the buyers' ultimate reward. Openness, the end-of-day cool-down
// threshold and countdowns use the device's UTC clock.
//
//   BattlePassManager& pass = BattlePassManager::Instance();
//   pass.AddKey();                        // a won level
//   if (pass.CollectNormalReward(level)) RewardManager::GetRewardByDictionary(...);
//   if (pass.TrySetNewIssue()) ...        // the home page, the dialog's close
//
// A claim the ladder does not allow (a locked level, a paid reward without
// the pass, a reward already taken) is refused and logged; the screens
// offer none. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/event_system.h"
#include "src/core/singleton.h"
#include "src/economy/reward_manager.h"

// The dialog's or instructions box's guide step moved on.
class GuidUpdateEvent : public Orvel::EventSystem::EventBase<> {};
// The dialog's progress animation ended.
class FillAnimationDownEvent : public Orvel::EventSystem::EventBase<> {};
// The dialog was destroyed.
class CloseBattlePassDialogEvent : public Orvel::EventSystem::EventBase<> {};

// A reward cell of the ladder as a reward list, in cell order.
RewardList ToRewardList(const IntMap& cell);

class BattlePassManager : public Orvel::Singleton::Singleton<BattlePassManager>,
                          public Orvel::EventSystem::IEventSender {
public:
    enum class BattlePassScrollType : int { Title = 1, Item = 2, Bottom = 3 };
    struct BattlePassListInfo {
        BattlePassScrollType ScrollType = BattlePassScrollType::Title;
        std::shared_ptr<const ShortBattlePassReward> Reward;
    };
    using Ladder = std::vector<std::shared_ptr<const ShortBattlePassReward>>;

    // After every configuration load.
    void InitData();

    std::shared_ptr<const CommonConst> Const() const { return _commonConst; }
    std::shared_ptr<const ShortBattlePass> CurrentShortBattlePass() const { return _currentShortBattlePass; }

    // ---- issues ----
    int64_t EndTimestamp() const;
    bool IsActivityOpen() const;
    bool IsActivityValid() const;
    const Ladder* GetShortRewardList() const;
    int GetListCount() const;
    std::shared_ptr<const ShortBattlePass> GetShortBattlePass() const;
    bool CheckIsExistNewIssue();
    bool TrySetNewIssue();

    // ---- progress ----
    int UnlockedLevel() const;
    int KeyCount() const;
    bool IsBought() const;
    bool IsGetUltimateReward() const;
    bool IsAvailableForPurchase() const { return IsActivityValid() && !IsBought(); }
    bool IsCanGuide() const;
    bool ShowBanner() const;
    bool IsNormalRewardCollected(int level) const;
    bool IsPaidRewardCollected(int level) const;
    bool HasReward() const;
    int GetFirstLevelInList() const;
    bool AtTop() const { return GetListCount() == UnlockedLevel() + 2; }
    // The level worked toward (the top itself at the top): -1, -1 without a ladder.
    void GetCurrentLevelAndCondition(int& currentLevel, int& currentCondition) const;
    // The level reached last.
    bool TryGetPrepositionCondition(int& prepositionLevel, int& prepositionCondition) const;
    const std::vector<BattlePassListInfo>& BattlePassList();

    void AddKey();
    void UpdateUnlockLevel();
    // Mark a reward taken (goods are the caller's); false when refused.
    bool CollectNormalReward(int level);
    bool CollectCostReward(int level);
    // Marks and grants the ultimate reward through the rewards dialog.
    bool GetUltimateReward();
    void BoughtBattlePass();
    void StartGuid();

    // The device's UTC seconds now.
    static int64_t DeviceNow();

private:
    bool Collect(int level, int bit, bool isFree);
    int MaxPassedLevel() const;
    int UnlockLevelConst() const { return _commonConst ? _commonConst->BattlePassUnLockLevel : 0; }

    std::shared_ptr<const ShortBattlePass> _defaultShortBattlePass;
    std::vector<std::shared_ptr<const ShortBattlePass>> _shortBattlePassList;
    // By Set, in the order the sets first appear in the table.
    std::vector<std::pair<int, Ladder>> _shortBattlePassRewardInfo;
    std::shared_ptr<const CommonConst> _commonConst;
    std::shared_ptr<const ShortBattlePassConfig> _shortBattlePassConfig;
    std::shared_ptr<const ShortBattlePassRewardConfig> _shortBattlePassRewardConfig;
    std::shared_ptr<const ShortBattlePass> _currentShortBattlePass;
    std::vector<BattlePassListInfo> _battlePassList;
};
