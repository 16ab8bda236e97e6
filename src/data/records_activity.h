// The live-ops activity records: battle pass, star activity (league), star
// ranking activity, victories (winning streak), treasure chain, gold block,
// chests and the store-multiple activity. They only store; the activity
// managers hold the rules and write the fields through the properties:
//
//   DB::BattlePass->SetGottenIds(3, 1);       // device: whole gottenIds
//   DB::StarActivity->Players.Add(PlayerInfo{"Ann", 40});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/data/db_record.h"

// One computer opponent of the star activity.
struct PlayerInfo {
    std::string Name;
    int32_t Point = 0;

    void AddPoint(int addValue) { Point += addValue; }

    friend bool operator==(const PlayerInfo&, const PlayerInfo&) = default;
};

namespace DataCenter {

using ListPlayerInfo = std::vector<PlayerInfo>;

// {"Name": ..., "Point": ...}; missing members keep their defaults.
template <>
struct JsonCodec<PlayerInfo, void> {
    static Json ToJson(const PlayerInfo& p) {
        Json j = Json::object();
        j["Name"] = p.Name;
        j["Point"] = p.Point;
        return j;
    }
    static bool FromJson(const Json& j, PlayerInfo& out) {
        if (!j.is_object()) return false;
        PlayerInfo p;
        if (const Json* name = engine::json::Find(j, "Name");
            name && !JsonCodec<std::string>::FromJson(*name, p.Name)) {
            return false;
        }
        if (const Json* point = engine::json::Find(j, "Point"); point && !engine::json::ReadValue(*point, p.Point)) {
            return false;
        }
        out = std::move(p);
        return true;
    }
};

// clang-format off
#define DC_FIELDS_IBattlePass(X) \
    X(int32_t, unlockLevel, UnlockLevel, -1, Save, Remote, Plain) \
    X(int32_t, keyCount, KeyCount, 0, Save, Remote, Plain) \
    X(::DataCenter::DictIntInt, gottenIds, GottenIds, {}, Save, Remote, Dict) \
    X(int64_t, openTime, OpenTime, 0, Save, Remote, Stamp) \
    X(bool, sendTeamReward, SendTeamReward, false, Save, Remote, Plain) \
    X(bool, isBought, IsBought, false, Save, Remote, Plain) \
    X(bool, isGetUltimateReward, IsGetUltimateReward, false, Save, Remote, Plain) \
    X(bool, isBeenGuided, IsBeenGuided, false, Save, Remote, Plain) \
    X(int32_t, rewardsPool, RewardsPool, -1, Save, Remote, Plain) \
    X(int32_t, shortIssue, ShortIssue, 0, Save, Remote, Plain)

#define DC_FIELDS_IStarActivity(X) \
    X(int32_t, starCount, StarCount, 0, Save, Remote, Plain) \
    X(bool, isAutoEjectedDialog, IsAutoEjectedDialog, false, Save, Remote, Plain) \
    X(int32_t, currentIssues, CurrentIssues, -1, Save, Remote, Plain) \
    X(int32_t, rankLevelBig, RankLevelBig, 1, Save, Remote, Plain) \
    X(int32_t, rankLevelSmall, RankLevelSmall, 1, Save, Remote, Plain) \
    X(bool, isGetReward, IsGetReward, true, Save, Remote, Plain) \
    X(bool, isGetJoinReward, IsGetJoinReward, true, Save, Remote, Plain) \
    X(::DataCenter::ListPlayerInfo, players, Players, {}, Permanent, Local, List) \
    X(int32_t, addPointTime, AddPointTime, -1, Save, Remote, Plain) \
    X(bool, isGetServerData, IsGetServerData, false, Save, Remote, Plain)

#define DC_FIELDS_IStarRankingActivity(X) \
    X(bool, isAutoEjected, IsAutoEjected, false, Permanent, Local, Plain) \
    X(bool, isReceived, IsReceived, true, Permanent, Local, Plain) \
    X(bool, isCanReceive, IsCanReceive, true, Permanent, Local, Plain) \
    X(std::string, lastRefreshTime, LastRefreshTime, "", Permanent, Local, Plain) \
    X(std::string, startTime, StartTime, "", Permanent, Local, Plain) \
    X(std::string, endTime, EndTime, "", Permanent, Local, Plain) \
    X(::DataCenter::ListInt, rewardIds, RewardIds, {}, Permanent, Local, List) \
    X(::DataCenter::ListInt, aIStars, AIStars, {}, Permanent, Local, List) \
    X(::DataCenter::ListString, aINames, AINames, {}, Permanent, Local, List) \
    X(int32_t, sumStar, SumStar, 0, Permanent, Local, Plain)

#define DC_FIELDS_IVictoriesActivity(X) \
    X(int32_t, highestVictoryNum, HighestVictoryNum, 0, Save, Remote, Plain) \
    X(::DataCenter::ListInt, receivedChests, ReceivedChests, {}, Save, Remote, List) \
    X(bool, isReceivedEnergy, IsReceivedEnergy, false, Save, Remote, Plain) \
    X(int64_t, startTime, StartTime, 0, Save, Remote, Stamp) \
    X(int32_t, currentProgress, CurrentProgress, 0, Save, Remote, Plain) \
    X(int32_t, maxProgress, MaxProgress, 0, Save, Remote, Plain) \
    X(int32_t, groupIndex, GroupIndex, 0, Save, Remote, Plain) \
    X(bool, windowPopPreStart, WindowPopPreStart, false, Save, Local, Plain) \
    X(bool, windowPopStarted, WindowPopStarted, false, Save, Local, Plain)

#define DC_FIELDS_ITreasureChain(X) \
    X(int32_t, lastTimeOpenIssues, LastTimeOpenIssues, 0, Save, Local, Plain) \
    X(int32_t, hasReceivedIndex, HasReceivedIndex, 0, Save, Local, Plain) \
    X(bool, isAutoEjectedDialog, IsAutoEjectedDialog, false, Save, Local, Plain)

#define DC_FIELDS_IGoldBlock(X) \
    X(int32_t, goldBlockCount, GoldBlockCount, 0, Save, Local, Plain) \
    X(bool, isAutoEjectedDialog, IsAutoEjectedDialog, false, Save, Local, Plain) \
    X(int32_t, goldBlockActivityLevel, GoldBlockActivityLevel, 1, Save, Local, Plain) \
    X(int32_t, lastTimeOpenIssues, LastTimeOpenIssues, 0, Save, Local, Plain) \
    X(int32_t, goldBlockCountInActivity, GoldBlockCountInActivity, 0, Save, Local, Plain) \
    X(bool, goldBlockLeveIsRandom, GoldBlockLeveIsRandom, false, Save, Local, Plain)

#define DC_FIELDS_IChest(X) \
    X(int32_t, id, Id, 0, Save, Remote, Plain) \
    X(int32_t, num, Num, 0, Save, Remote, Plain) \
    X(bool, isReceived, IsReceived, false, Save, Remote, Plain) \
    X(bool, isCompleted, IsCompleted, false, Save, Remote, Plain) \
    X(int32_t, idLv, IdLv, 1, Save, Remote, Plain)

#define DC_FIELDS_IStoreMultipleActivity(X) \
    X(int64_t, lastActivityStartTime, LastActivityStartTime, 0, Save, Local, Stamp) \
    X(::DataCenter::DictIntInt, storeItemBuyCount, StoreItemBuyCount, {}, Save, Local, Dict) \
    X(bool, isActivityPushed, IsActivityPushed, false, Save, Local, Plain)
// clang-format on

class BattlePass;
class IBattlePass {
    DC_RECORD_DECLARE(IBattlePass, BattlePass, DC_FIELDS_IBattlePass)
};
class BattlePass : public IBattlePass {};

class StarActivity;
class IStarActivity {
    DC_RECORD_DECLARE(IStarActivity, StarActivity, DC_FIELDS_IStarActivity)
};
class StarActivity : public IStarActivity {};

class StarRankingActivity;
class IStarRankingActivity {
    DC_RECORD_DECLARE(IStarRankingActivity, StarRankingActivity, DC_FIELDS_IStarRankingActivity)
};
class StarRankingActivity : public IStarRankingActivity {};

class VictoriesActivity;
class IVictoriesActivity {
    DC_RECORD_DECLARE(IVictoriesActivity, VictoriesActivity, DC_FIELDS_IVictoriesActivity)
};
class VictoriesActivity : public IVictoriesActivity {};

class TreasureChain;
class ITreasureChain {
    DC_RECORD_DECLARE(ITreasureChain, TreasureChain, DC_FIELDS_ITreasureChain)
};
class TreasureChain : public ITreasureChain {};

class GoldBlock;
class IGoldBlock {
    DC_RECORD_DECLARE(IGoldBlock, GoldBlock, DC_FIELDS_IGoldBlock)
};
class GoldBlock : public IGoldBlock {};

class Chest;
class IChest {
    DC_RECORD_DECLARE(IChest, Chest, DC_FIELDS_IChest)
};
class Chest : public IChest {};

class StoreMultipleActivity;
class IStoreMultipleActivity {
    DC_RECORD_DECLARE(IStoreMultipleActivity, StoreMultipleActivity, DC_FIELDS_IStoreMultipleActivity)
};
class StoreMultipleActivity : public IStoreMultipleActivity {};

}  // namespace DataCenter
