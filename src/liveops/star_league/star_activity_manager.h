// StarActivityManager: the star league over its record (DB::StarActivity).
// Each run of the league's schedule row ("ActivityInfo" 2) is an issue: the
// player joins once, then the stars of every newly passed level count as
// points on a board against StarActivityPlayerNumber - 1 named opponents,
// whose points grow with the run's elapsed time by the scoring tiers of
// "StarActivityPointAdd" and the corrections of the player's rank row.
// After the run the player's final place settles a reward and a move of
// the league rank (big ranks made of small ranks).
//
//   StarActivityManager& league = StarActivityManager::Instance();
//   league.RefreshActivity(true);                 // home: settlement, new issue, names
//   if (league.IsActivityOpen(true)) ...          // entrance shown
//   league.AddPoint(stars);                       // a level won for the first time
//   league.ChangePlayerInfo();                    // opponents advanced to now
//   for (auto& row : league.GetPlayerList()) ...  // board rows and the two dividers
//
// Board rows are shared: a row kept by a screen stays valid after the
// board is rebuilt. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/config/activity_schedule.h"
#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"
#include "src/data/records_activity.h"
#include "src/economy/reward_manager.h"

class StarActivityPlayerInfo;

class StarActivityManager : public Orvel::Singleton::Singleton<StarActivityManager> {
public:
    enum class ScrollType : int { UpTip = 1, Item = 2, LowerTip = 3 };
    struct NameInfo {
        std::vector<std::string> names;
    };
    using Row = std::shared_ptr<StarActivityPlayerInfo>;

    static constexpr const char* StarActivityDialogPath = "Prefabs/UI/Activity/StarActivity/StarActivityDialog";
    static constexpr const char* ActivationBoxPath = "Prefabs/UI/Activity/StarActivity/StarActivityActivationBox";
    static constexpr const char* DescriptionBoxPath = "Prefabs/UI/Activity/StarActivity/StarActivityDescriptionBox";
    static constexpr const char* RewardsTipPath = "Prefabs/UI/Activity/StarActivity/RewardInfoTipOnStarActivity";
    static constexpr const char* EndingBoxPath = "Prefabs/UI/Activity/StarActivity/StarActivityEndingBox";
    static constexpr const char* RankChangeBoxPath = "Prefabs/UI/Activity/StarActivity/StarActivityRankChangeBox";
    static constexpr const char* EntrancePath = "Prefabs/UI/Activity/StarActivity/StarActivityButton";
    static constexpr const char* NamesJson = "cfgRankingStar";

    // ---- configuration ----
    // After every configuration load.
    void InitData();
    // The rank rows of the record's rank; a rank without a row takes its
    // table's first row (logged), the rank table's also into the record.
    void UpdateRankConfig();

    std::shared_ptr<const StarActivityConst> Const() const { return _starActivityConst; }
    std::shared_ptr<const StarActivityRank> RankRow() const { return _starActivityRank; }
    std::shared_ptr<const StarActivityRankLimit> RankLimitRow() const { return _starActivityRankLimit; }
    std::shared_ptr<const StarActivityReward> RewardRow() const { return _starActivityReward; }
    std::shared_ptr<const ActivityInfo> Info() const { return _starActivityInfo; }
    // Big rank -> its count of small ranks.
    const engine::OrderedMap<int, int>& RankInfo() const { return _rankInfo; }
    // The reward row's stages, ascending.
    const std::vector<int>& RewardStages() const { return _rewardStages; }

    int BigRankLevel() const;
    int SmallRankLevel() const;
    bool IsAutoEjectedDialog() const;
    bool IsGetJoinReward() const;
    int CurrentIssue() const;
    int ContinuedTime() const { return _starActivityInfo ? _starActivityInfo->ContinuedTime : 0; }
    int CoolDownTimeTime() const { return _starActivityInfo ? _starActivityInfo->CoolTime : 0; }

    // ---- issues ----
    // False while the league cannot run (closed, locked, before its start).
    bool CalculateCurrentIssue(int& issue, int& passedSeconds) const;
    bool IsActivityOpen(bool checkTime) const;
    void RefreshActivity(bool showEnding);
    // The join box at the front of the home queue, once per issue.
    void CheckIsOpenStarActivityView();
    void AlreadyOpenStarActivityView();
    void ActivationActivity();
    void AddPoint(int addCount);
    float GetRemainingTime() const;
    void SettleAccounts(const StarActivityPlayerInfo& rankInfo);
    void RankUp();
    void RankDown();
    void StartNewIssues();
    // The opponents from the reply's names (null: no reply), or from the
    // configured list when the reply has too few.
    void SpawnPlayer(const NameInfo* nameInfo);
    // The configured names, shuffled.
    std::vector<std::string> LoadNameFormJson() const;

    // ---- board ----
    void ChangePlayerInfo();
    void SortPlayer();
    void UpdatePlayerList();
    void UpdatePlayerPoint(int addTime);
    // The scoring steps alone, on entries the caller stores.
    void ScoreSteps(DataCenter::ListPlayerInfo& entries, int addTime);
    // Null (logged) when the tier has no row.
    std::shared_ptr<const StarActivityPointAdd> GetPointAddInfo(int starNumber) const;
    int GetPointChangeValue(const StarActivityPointAdd& addInfo);
    // The key kj with kj < place <= kj+1 among the map's keys, or -1.
    int GetGradeInterval(const IntMap* gradeInfoInt, const FloatMap* gradeInfofloat);
    // The board's rows with an UpTip row after the last promoted place and
    // a LowerTip row after the first demoted one; the same list each time.
    const std::vector<Row>& GetPlayerList();
    // Builds the board first when it is empty; null without the player's row.
    Row GetMyRankInfo();
    const std::vector<Row>& Players() const { return _players; }

    // What the last settlement granted, for the rewards dialog to show.
    const RewardList& RewardsShowInfo() const { return _rewardsShowInfo; }

    // Openers the home queue runs.
    static void OpenEndingBox();
    static void OpenActivationBox();

private:
    ActivitySchedule::Inputs ScheduleInputs() const;
    ActivitySchedule::Result Evaluate() const;
    int MaxPassedLevel() const;
    // The player's place as the scoring steps see it.
    int MyPlace();
    int TierId(int starNumber) const;

    std::shared_ptr<const StarActivityConst> _starActivityConst;
    std::shared_ptr<const StarActivityRankConfig> _starActivityRankConfig;
    std::shared_ptr<const StarActivityPointAddConfig> _starActivityPointAddConfig;
    std::shared_ptr<const StarActivityRankLimitConfig> _starActivityRankLimitConfig;
    std::shared_ptr<const StarActivityRewardConfig> _starActivityRewardConfig;
    std::shared_ptr<const ActivityInfo> _starActivityInfo;
    Orvel::Time::DateTime _activityStartTime;
    std::shared_ptr<const StarActivityRank> _starActivityRank;
    std::shared_ptr<const StarActivityRankLimit> _starActivityRankLimit;
    std::shared_ptr<const StarActivityReward> _starActivityReward;
    std::vector<int> _rewardStages;
    engine::OrderedMap<int, int> _rankInfo;
    std::vector<Row> _players;
    std::vector<Row> _rankInfoList;
    std::vector<int> _rankingProbabilityCorrectionList;
    std::shared_ptr<StarActivityPlayerInfo> _upTip, _lowerTip;
    RewardList _rewardsShowInfo;
    // Copies the record's points into the board's rows, in their order.
    void RefreshRowPoints();
    // The player's place while scoring steps run (-1: look it up).
    int _place = -1;
    int _faultySteps = 0;
};

// One row of the board: the player, an opponent or a divider.
class StarActivityPlayerInfo {
public:
    StarActivityPlayerInfo(::PlayerInfo info, StarActivityManager::ScrollType kind, bool isMySelf)
        : PlayerInfo(std::move(info)), ScrollType(kind), IsMySelf(isMySelf) {}

    ::PlayerInfo PlayerInfo;
    StarActivityManager::ScrollType ScrollType;
    bool IsMySelf;

    int RankLevel() const { return _rankLevel; }
    // Stores the place and takes its reward from the current reward row.
    void RankLevel(int place);
    // The reward of the row's place, or null.
    const IntMap* RewardsInfo() const;
    void ChangeRewardsInfo();

private:
    int _rankLevel = 0;
    std::shared_ptr<const StarActivityReward> _rewardRow;
    int _band = -1;
};
