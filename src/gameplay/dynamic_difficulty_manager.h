// DynamicDifficultyManager keeps the player's difficulty level moving: up or
// down after passes, losses and chosen leaves, eased for a player back after
// days away (the login fix), after failures in a row and after purchases in
// a level. For every stage of a level built under dynamic difficulty it
// chooses the DifficultyLevel row that the stage's dynamic stash follows.
// The level itself is stored in DB.User; the manager keeps the per-level
// corrections and the range.
//
//   auto& ddm = DynamicDifficultyManager::Instance();
//   if (ddm.IsDynamicDifficultyControl())
//       row = ddm.InitLevelDifficulty(step->DifficultCorrected, data->TotalProductCount, isFirstOfSeveral);
//   ddm.OnPassLevel(secondsLeft);
//
// Without its constants or its table (missing or empty) dynamic difficulty
// is off: neither control nor record, no row, the range 1 to 1; the level
// builder then uses the authored stashes.
#pragma once

#include <memory>

#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/event_system.h"
#include "src/core/singleton.h"

class DynamicDifficultyManager : public Orvel::Singleton::Singleton<DynamicDifficultyManager>,
                                 public Orvel::EventSystem::IEventSender {
public:
    enum class ChangeDifficultyType : int { Cash = 0, Gold = 1 };

    // Raised, handlers run at once, whenever the chosen row becomes a
    // different object (null included).
    class ChangeLevelEvent : public Orvel::EventSystem::EventBase<std::shared_ptr<const ::DifficultyLevel>> {
    public:
        const std::shared_ptr<const ::DifficultyLevel>& DifficultyLevel() const { return Field1(); }
    };

    // Takes the table and constants, sets the range and, after an absence,
    // the login fix. Run after every configuration load.
    void InitData();
    // Days of absence counted at start-up; kept for every later InitData.
    void SetLoginFixDay(int day) { _loginFixDay = day; }

    // One stage of a level being built; isFirstStage: the first of several.
    std::shared_ptr<const ::DifficultyLevel> InitLevelDifficulty(int difficultyLevelFix, int groupNum,
                                                                 bool isFirstStage);
    std::shared_ptr<const ::DifficultyLevel> GetDifficultyLevel(bool isFirstStage);
    int GetFixedDifficultyLevel(bool isFirstStage) const;
    // Moves the stored level by count within the range.
    void DifficultyLevelChange(int count);

    // A level won for the first time, after MaxPassedLevel was raised to it.
    void OnPassLevel(float leftTime);
    void OnLevelFailed(bool isTimeOut);
    // A restart or leave the player chose.
    void OnReplayGameOrBackHome();
    void ChangeDifficultyInLevelWithType(ChangeDifficultyType changeDifficultyType, bool isFirstStage);
    // Stamps today's local date when the stored stamp is of another day.
    void CheckLoginTimestamp();

    bool IsDynamicDifficultyControl() const;
    bool IsDynamicDifficultyRecord() const;
    bool IsLoginFix() const;
    bool CheckInLevelPurchaseOpen() const;
    bool CheckLoginFixOpen(int fixDay) const;

    int NeedReducedDifficultLevel() const;
    int ReduceNum() const;
    int DifficultyLoginFixLevelCount() const;
    int DifficultyInLoginFix() const;
    const IntMap& VictoryAddLevelByTime() const;
    int TimeoutFailedReduceValue() const;
    int BoxFullFailedReduceValue() const;
    int GameCloseFailedReduceValue() const;

    int DifficultyLevelFix() const { return _difficultyLevelFix; }
    int DifficultyInLevelPurchase() const { return _difficultyInLevelPurchase; }
    // The row last chosen for a stage that is not a fixed first stage.
    const std::shared_ptr<const ::DifficultyLevel>& DifficultyLevel() const { return _difficultyLevel; }
    void SetDifficultyLevel(std::shared_ptr<const ::DifficultyLevel> row);
    int DifficultyLevelMin() const { return _difficultyLevelMin; }
    int DifficultyLevelMax() const { return _difficultyLevelMax; }

    // The steps of the operations above.
    void InitLoginFix(int fixDay);
    void DifficultyLevelInit();
    void DifficultyInLoginFixPassLevel();
    void SetReducedLevel(int value);
    void ClearReducedLevel();
    void AddConsecutiveFailTimes();
    void ResetConsecutiveFailData();
    void ChangeDifficultyWithCash();
    void ChangeDifficultyWithGold();

private:
    // Constants and a non-empty table are there.
    bool Available() const { return _difficultyConst && _hasRows; }
    // The login fix is switched on and can divide by its restore value.
    bool LoginFixOn() const;
    int Clamp(int value) const;
    void AddPurchaseEasing(int value);

    std::shared_ptr<const DifficultyLevelConfig> _difficultyLevelConfig;
    std::shared_ptr<const DifficultyConst> _difficultyConst;
    int _difficultyLevelFix = 0;
    int _difficultyInLevelPurchase = 0;
    int _loginFixDay = 0;
    std::shared_ptr<const ::DifficultyLevel> _difficultyLevel;
    int _levelGroupNum = 0;
    int _difficultyLevelMin = 1;
    int _difficultyLevelMax = 1;
    bool _hasRows = false;
};

namespace Orvel::Tessarine::GamePlay {
using ::DynamicDifficultyManager;
}
