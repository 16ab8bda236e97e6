// Progress, settings and tracking records: Track (purchase, ad-revenue,
// streak and team counters for analytics and user labels), Other (pig bank,
// interstitial count, prop-guide counters), Tmp (rank values, small flags),
// Settings (sound, music, vibration and theme, device only), Achieve
// (achievement progress tables) and Team (team timers). Plain data holders
// read and written through their properties:
//
//   DB::Settings->BMusic(false);              // stored, never uploaded
//   DB::Achieve->SetTipsData(7, true);        // saves "tipsDatas.7"
#pragma once

#include <cstdint>
#include <string>

#include "src/data/db_record.h"

namespace DataCenter {

// clang-format off
#define DC_FIELDS_ITrack(X) \
    X(int32_t, openAppCount, OpenAppCount, 0, Save, Remote, Plain) \
    X(int32_t, lastLoginDay, LastLoginDay, 0, Save, Remote, Plain) \
    X(int32_t, playDays, PlayDays, 0, Save, Remote, Plain) \
    X(std::string, loginTime, LoginTime, "", Save, Remote, Plain) \
    X(int32_t, buyNum, BuyNum, 0, Save, Remote, Plain) \
    X(std::string, buyInterval, BuyInterval, "", Save, Remote, Plain) \
    X(float, payTotalMoney, PayTotalMoney, 0.0f, Save, Remote, Plain) \
    X(int32_t, lastTaskID, LastTaskID, -1, Save, Remote, Plain) \
    X(int32_t, afAdRewardAD, AfAdRewardAD, 0, Save, Remote, Plain) \
    X(int32_t, afInsertionADs, AfInsertionADs, 0, Save, Remote, Plain) \
    X(float, adsRevenue, AdsRevenue, 0.0f, Save, Remote, Plain) \
    X(float, adsRevenueMax, AdsRevenueMax, 0.0f, Save, Remote, Plain) \
    X(float, lifetimeRevenue, LifetimeRevenue, 0.0f, Save, Remote, Plain) \
    X(int32_t, consecutiveVictory, ConsecutiveVictory, 0, Save, Remote, Plain) \
    X(std::string, teamStatus, TeamStatus, "Player", Save, Remote, Plain) \
    X(int32_t, teamLifeReceive, TeamLifeReceive, 0, Save, Remote, Plain)

#define DC_FIELDS_IOther(X) \
    X(int32_t, interstitialSucNum, InterstitialSucNum, 0, Permanent, Local, Plain) \
    X(int32_t, pigBankGold, PigBankGold, 0, Save, Remote, Plain) \
    X(bool, attrack, Attrack, false, Permanent, Local, Plain) \
    X(int32_t, propGuidHintHandLevelCount, PropGuidHintHandLevelCount, 0, Save, Remote, Plain) \
    X(int32_t, propGuidHintHandBeforeLevel, PropGuidHintHandBeforeLevel, 0, Save, Remote, Plain) \
    X(int32_t, propGuidBackHandLevelCount, PropGuidBackHandLevelCount, 0, Save, Remote, Plain) \
    X(int32_t, propGuidBackHandBeforeLevel, PropGuidBackHandBeforeLevel, 0, Save, Remote, Plain) \
    X(int32_t, pigBankBuyCount, PigBankBuyCount, 0, Save, Remote, Plain)

#define DC_FIELDS_ITmp(X) \
    X(bool, firstDay, FirstDay, false, None, Local, Plain) \
    X(bool, playingLevel, PlayingLevel, false, Save, Local, Plain) \
    X(int32_t, totalRank, TotalRank, 0, Save, Remote, Plain) \
    X(int32_t, monthRank, MonthRank, 0, Save, Remote, Plain) \
    X(bool, showRankRedTip, ShowRankRedTip, false, Save, Remote, Plain) \
    X(int32_t, renameCount, RenameCount, 0, Save, Remote, Plain)

#define DC_FIELDS_ISettings(X) \
    X(std::string, languageid, Languageid, "", Permanent, Local, Plain) \
    X(bool, bMusic, BMusic, true, Permanent, Local, Plain) \
    X(bool, bSound, BSound, true, Permanent, Local, Plain) \
    X(bool, bVibrate, BVibrate, true, Permanent, Local, Plain) \
    X(bool, useTheme, UseTheme, false, Permanent, Local, Plain) \
    X(std::string, theme, Theme, "normal", Permanent, Local, Plain)

#define DC_FIELDS_IAchieve(X) \
    X(::DataCenter::DictStringInt, reachDatas, ReachDatas, {}, Save, Local, Dict) \
    X(::DataCenter::DictStringInt, achieveDatas, AchieveDatas, {}, Save, Local, Dict) \
    X(::DataCenter::DictStringBool, tipsDatas, TipsDatas, {}, Save, Local, Dict)

// askEnergyTime: the local time when the record is made or reset.
#define DC_FIELDS_ITeam(X) \
    X(::DataCenter::DateTime, askEnergyTime, AskEnergyTime, ::DataCenter::LocalNowDateTime(), Save, Local, Stamp) \
    X(int64_t, addTeamTime, AddTeamTime, 0, Save, Local, Stamp)
// clang-format on

// Now on the device's clock, as a local date-time.
DateTime LocalNowDateTime();

class Track;
class ITrack {
    DC_RECORD_DECLARE(ITrack, Track, DC_FIELDS_ITrack)
};
class Track : public ITrack {};

class Other;
class IOther {
    DC_RECORD_DECLARE(IOther, Other, DC_FIELDS_IOther)
};
class Other : public IOther {};

class Tmp;
class ITmp {
    DC_RECORD_DECLARE(ITmp, Tmp, DC_FIELDS_ITmp)
};
class Tmp : public ITmp {
public:
    // The service's last reported places: stored only when positive and
    // different from the stored one.
    void SetSelfTotalRank(int rank);
    void SetSelfMonthRank(int rank);
};

class Settings;
class ISettings {
    DC_RECORD_DECLARE(ISettings, Settings, DC_FIELDS_ISettings)
};
class Settings : public ISettings {};

enum class AchieveType : int {
    LoginDays = 1,
    ContinuousLoginDays = 2,
    MaxLevel = 3,
    MaxRepeatLevel = 4,
    StarNum = 5,
    StarNumPerLevel = 6,
    BatterNum = 7,
    UsePropNum = 8,
    UseTipsNum = 9,
    FreezeNum = 10,
    CancelNum = 11,
    RandomNum = 12,
    TotalModel = 13,
    SpecifyModel = 14,
};
// The member's name ("MaxLevel"); the number as text for other values.
std::string AchieveTypeName(AchieveType type);

class Achieve;
class IAchieve {
    DC_RECORD_DECLARE(IAchieve, Achieve, DC_FIELDS_IAchieve)
};

// Keyed by the AchieveType name and by configuration row ids in decimal;
// an absent entry reads as 0 or false.
class Achieve : public IAchieve {
public:
    int GetReachData(AchieveType type) const;
    void SetReachData(AchieveType type, int value);
    int GetAchiveData(int cfgId) const;
    void SetAchieveData(int cfgId, int level);
    bool GetTipsData(int cfgId) const;
    void SetTipsData(int cfgId, bool bIsNotshow);
};

class Team;
class ITeam {
    DC_RECORD_DECLARE(ITeam, Team, DC_FIELDS_ITeam)
};
class Team : public ITeam {};

}  // namespace DataCenter
