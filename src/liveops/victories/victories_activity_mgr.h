// VictoriesActivityMgr: the winning streak's rules over its record
// (DB::VictoriesActivity). An issue is one dated window on the device's
// local clock (an open weekday, from StartTimeOfDay for Duration hours);
// every won level inside it adds one to the streak, giving a level up
// resets it. Each issue lays out the chests of the next reward group; a
// chest is claimable once the issue's best streak reaches its Condition.
// Times are local epoch seconds (the wall clock counted from local
// 1970-01-01 00:00).
//
//   VictoriesActivityMgr::I().SetData(true);          // a won level
//   RewardList rew = VictoriesActivityMgr::I().Receive(-1);
//   switch (VictoriesActivityMgr::I().JudgeAutoEject()) ...
//
// Statuses are computed on demand; nothing here runs on a timer. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"
#include "src/economy/reward_manager.h"

enum class VictoriesActivityState : int { BeforeStarting = 0, Starting = 1, NoStart = 2 };

// One chest as the screens show it: 0 locked, 1 claimable, 2 received.
struct VictoriesActivityRewardInfo {
    std::shared_ptr<const VictoriesActivity> cfg;
    int rewardState = 0;
};

class VictoriesActivityMgr : public Orvel::Singleton::Singleton<VictoriesActivityMgr> {
public:
    using Rows = std::vector<std::shared_ptr<const VictoriesActivity>>;
    static constexpr const char* EventNameStatusChanged = "VictoriesActivity_StatusChanged";
    static constexpr const char* EventNameDataReset = "VictoriesActivity_DataReset";

    static VictoriesActivityMgr& I() { return Instance(); }

    void RefreshActivityStatus();
    VictoriesActivityState CurrentStatus();
    bool JudgeActivityStarting();

    int64_t StartTime() const;
    int64_t EndTime() const;
    int32_t LeftSeconds() const;
    bool IsCurrentActivityEnded() const;
    bool RefreshIssue(int64_t& startTime) const;
    void ResetData(int64_t newStartTime);

    void SetData(bool isWin);
    void AddProgress();
    void ResetProgress();
    bool ReachFullProgress() const;
    int GetFullProgress() const;
    Rows CurrentGroup() const;

    std::vector<VictoriesActivityRewardInfo> GetRewardInfos(int groupIndex) const;
    RewardList Receive(int id);
    bool HasGetAllChests() const;
    int JudgeAutoEject();
    // The issue's unlimited-energy gift, once per issue.
    void ReceiveEnergy();

    const std::string& RewardBoxName() const { return _rewardBoxName; }
    void RewardBoxName(std::string name) { _rewardBoxName = std::move(name); }

    // Local epoch seconds of now.
    static int64_t LocalNowSeconds();

private:
    std::shared_ptr<const VictoriesActivityConst> Const() const;
    std::shared_ptr<const VictoriesActivityConfigProcessed> Table() const;
    Rows _GetRewardCfg(int groupIndex) const;
    // Position in the group -> row, for chests reached and not received.
    std::vector<std::pair<int, std::shared_ptr<const VictoriesActivity>>> _GetNoReceiveRewardCfg(int groupIndex) const;
    static RewardList _MergerAward(const RewardList& one, const IntMap& two);
    bool _JudgeHaveNoReceive() const;

    VictoriesActivityState _currentStatus = VictoriesActivityState::NoStart;
    mutable std::shared_ptr<const VictoriesActivityConst> _victoriesActivityConst;
    mutable std::shared_ptr<const VictoriesActivityConfigProcessed> _victoriesActivityConfigProcessed;
    std::string _rewardBoxName;
};
