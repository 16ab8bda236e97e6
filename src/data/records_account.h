// The player's identity and progress records: Account (identity toward the
// game service, account flags of the screens) and User (levels, stars,
// month-issue star sums, paying state, daily ad allowances, dynamic
// difficulty). Both live in DB and save every property write at once:
//
//   std::string shown = DB::Account->GetName();
//   DB::User->UpdateMaxChallengedLevel(level);
//   DB::User->AddMonthIssueSumStar(3);
#pragma once

#include <cstdint>
#include <string>

#include "src/data/db_record.h"

namespace DataCenter {

// clang-format off
#define DC_FIELDS_IAccount(X) \
    X(std::string, name, Name, "", Save, Remote, Plain) \
    X(std::string, email, Email, "", Save, Remote, Plain) \
    X(std::string, photoUrl, PhotoUrl, "", Save, Remote, Plain) \
    X(std::string, providerid, Providerid, "", Save, Remote, Plain) \
    X(std::string, uid, Uid, "", Save, Remote, Plain) \
    X(std::string, userid, Userid, "", Save, Remote, Plain) \
    X(std::string, deviceid, Deviceid, "", Save, Remote, Plain) \
    X(std::string, token, Token, "", Permanent, Local, Plain) \
    X(std::string, loginPlatform, LoginPlatform, "", Permanent, Local, Plain) \
    X(std::string, defaultName, DefaultName, "", Save, Local, Plain) \
    X(int32_t, backgroundIndex, BackgroundIndex, 1, Permanent, Local, Plain) \
    X(int32_t, popLoginTimes, PopLoginTimes, 0, Save, Local, Plain) \
    X(bool, isPopLoginBox, IsPopLoginBox, true, Save, Local, Plain)

// The month table's member keeps its stored name "MonthIssueSumStar", which
// is also its property's name.
#define DC_FIELDS_IUser(X) \
    X(bool, adFree, AdFree, false, Save, Remote, Plain) \
    X(bool, isPayingUsers, IsPayingUsers, false, Save, Remote, Plain) \
    X(int32_t, firstConsumeLv, FirstConsumeLv, 0, Save, Remote, Plain) \
    X(int32_t, surReviveAdNum, SurReviveAdNum, 0, Save, Remote, Plain) \
    X(int32_t, surHintAdNum, SurHintAdNum, 0, Save, Remote, Plain) \
    X(int32_t, surFreezeAdNum, SurFreezeAdNum, 0, Save, Remote, Plain) \
    X(int32_t, surFreeGoldNum, SurFreeGoldNum, 0, Save, Remote, Plain) \
    X(int32_t, sumStarLevel, SumStarLevel, 0, None, Local, Plain) \
    X(int32_t, surBackAdNum, SurBackAdNum, 0, Save, Remote, Plain) \
    X(int32_t, surRefreshAdNum, SurRefreshAdNum, 0, Save, Remote, Plain) \
    X(std::string, adNumResetTime, AdNumResetTime, "", Save, Remote, Plain) \
    X(bool, bShowBackGuide, BShowBackGuide, false, Save, Remote, Plain) \
    X(float, totalConsume, TotalConsume, 0.0f, Save, Remote, Plain) \
    X(int32_t, surMagnetAdNum, SurMagnetAdNum, 0, Save, Remote, Plain) \
    X(int32_t, needReducedDifficultLevel, NeedReducedDifficultLevel, 0, Save, Remote, Plain) \
    X(int32_t, maxChallengedLevel, MaxChallengedLevel, 0, Save, Remote, Plain) \
    X(int32_t, maxPassedLevel, MaxPassedLevel, 0, Save, Remote, Plain) \
    X(::DataCenter::DictStringInt, MonthIssueSumStar_, MonthIssueSumStar, {}, Save, Remote, Dict) \
    X(std::string, monthIssue, MonthIssue, "", None, Local, Plain) \
    X(int32_t, sumStar, SumStar, 0, Save, Remote, Plain) \
    X(int64_t, loginTimestamp, LoginTimestamp, 0, Save, Remote, Stamp) \
    X(int32_t, payingUserEasyLevelStart, PayingUserEasyLevelStart, 0, Save, Local, Plain) \
    X(int32_t, payingUserEasyLevelEnd, PayingUserEasyLevelEnd, 0, Save, Local, Plain) \
    X(int32_t, payingUserDifficultyReduce, PayingUserDifficultyReduce, 0, Save, Local, Plain) \
    X(int32_t, totalReviveCount, TotalReviveCount, 0, Save, Local, Plain) \
    X(int32_t, totalHintUse, TotalHintUse, 0, Save, Local, Plain) \
    X(int32_t, totalBackUse, TotalBackUse, 0, Save, Local, Plain) \
    X(bool, isDifficultyLevelInit, IsDifficultyLevelInit, false, Save, Local, Plain) \
    X(int32_t, consecutiveFailTimes, ConsecutiveFailTimes, 0, Save, Local, Plain) \
    X(int32_t, consecutiveFailReduceTimes, ConsecutiveFailReduceTimes, 0, Save, Local, Plain) \
    X(int32_t, difficultyLevel, DifficultyLevel, 1, Save, Remote, Plain) \
    X(int32_t, reviveTimes, ReviveTimes, 0, Save, Remote, Plain) \
    X(bool, isGuideMoveShelf, IsGuideMoveShelf, false, Save, Remote, Plain) \
    X(int32_t, difficultyLoginFixLevelCount, DifficultyLoginFixLevelCount, 0, Save, Remote, Plain) \
    X(int32_t, difficultyLoginFixCount, DifficultyLoginFixCount, 0, Save, Remote, Plain) \
    X(int64_t, difficultyLoginTimestamp, DifficultyLoginTimestamp, 0, Save, Remote, Stamp) \
    X(int32_t, levelFailCount, LevelFailCount, 0, Save, Remote, Plain) \
    X(bool, isGuideStageIn, IsGuideStageIn, false, Save, Remote, Plain)
// clang-format on

class Account;
class IAccount {
    DC_RECORD_DECLARE(IAccount, Account, DC_FIELDS_IAccount)
};

class Account : public IAccount {
public:
    // Prefix of generated names; the settings screen offers renaming while
    // the name is empty or begins with it.
    static constexpr const char* USERINVALIDNAME = "Player";

    // The display name: the chosen one, else the stored default name, else
    // a new default name (stored on the device only).
    std::string GetName();
    bool IsEditorName() const { return !name.empty(); }
    // Copies the current sign-in's auth data into the record; nothing
    // without auth data.
    void RefreshAccount();

private:
    // "Player" and the UTC epoch seconds without their first two digits.
    std::string _DefaultName() const;
};

class User;
class IUser {
    DC_RECORD_DECLARE(IUser, User, DC_FIELDS_IUser)
};

class User : public IUser {
public:
    // The number of the level to play next.
    int GetCurrentLevel() const { return maxPassedLevel + 1; }
    // Saved even when the level is not higher.
    void UpdateMaxChallengedLevel(int level);
    int GetMonthIssueSumStar(const std::string& key) const;
    // Adds to the current month issue's entry; nothing while no issue is known.
    void AddMonthIssueSumStar(int addCount);
    // Memory only; an empty text or the current issue changes nothing.
    void SetMonthIssue(const std::string& issue);
};

}  // namespace DataCenter
