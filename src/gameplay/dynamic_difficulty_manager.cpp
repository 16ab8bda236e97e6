#include "src/gameplay/dynamic_difficulty_manager.h"

#include <algorithm>

#include "engine/core/service.h"
#include "src/config/config_manager.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/neighbours.h"

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;
using Orvel::Tessarine::GamePlay::GameLog;

namespace {

// First among the managers' data set-up.
const auto registered = ConfigManager::RegisterDataInit(400, "DynamicDifficultyManager.InitData",
                                                        [] { DynamicDifficultyManager::Instance().InitData(); });

// Below min gives min, else above max gives max (min may exceed max).
int ClampTo(int value, int min, int max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

const IntMap& NoMap() {
    static const IntMap none;
    return none;
}

}  // namespace

// ---- set-up ----

void DynamicDifficultyManager::InitData() {
    const ConfigManager& configs = ConfigManager::Instance();
    _difficultyLevelConfig = configs.GetConfig<DifficultyLevelConfig>();
    _difficultyConst = configs.GetConfig<DifficultyConst>();
    _hasRows = _difficultyLevelConfig && _difficultyLevelConfig->GetRowCount() > 0;

    _difficultyLevelMin = 1;
    _difficultyLevelMax = 1;
    if (!_difficultyConst) {
        GameLog()->Error("_levelConst is NUll");
        GameLog()->Error("Dynamic difficulty is off: the DifficultyConst constants are missing");
        return;
    }
    if (!_hasRows) {
        GameLog()->Error("Dynamic difficulty is off: the DifficultyLevel table is missing or empty");
        return;
    }

    const DifficultyConst& c = *_difficultyConst;
    const int firstIndex = _difficultyLevelConfig->Rows().begin()->second->LevelIndex;
    const int lastIndex = (_difficultyLevelConfig->Rows().end() - 1)->second->LevelIndex;
    if (c.DifficultyMin < 0 || c.DifficultyMax < c.DifficultyMin || c.DifficultyMax <= 0) {
        GameLog()->Error("DifficultyMin:{0} or Difficultymax:{1} err", c.DifficultyMin, c.DifficultyMax);
        _difficultyLevelMin = 1;
        _difficultyLevelMax = lastIndex;
    } else {
        _difficultyLevelMin = std::max(c.DifficultyMin, firstIndex);
        _difficultyLevelMax = std::min(c.DifficultyMax, lastIndex);
    }

    if (c.DifficultyLoginFixOn == 1 && c.DifficultyLoginFixNumDifficultyRestore <= 0) {
        GameLog()->Error("DifficultyLoginFixNumDifficultyRestore is {0} while the login fix is on: no login fix",
                         c.DifficultyLoginFixNumDifficultyRestore);
    }
    if (_loginFixDay > 0) InitLoginFix(_loginFixDay);
}

bool DynamicDifficultyManager::LoginFixOn() const {
    return _difficultyConst && _difficultyConst->DifficultyLoginFixOn == 1 &&
           _difficultyConst->DifficultyLoginFixNumDifficultyRestore > 0;
}

void DynamicDifficultyManager::InitLoginFix(int fixDay) {
    if (!CheckLoginFixOpen(fixDay)) return;
    const DifficultyConst& c = *_difficultyConst;
    const int64_t points = static_cast<int64_t>(c.DifficultyLoginFixNum) * (fixDay - c.DifficultyLoginFixMinDay);
    DB::User->DifficultyLoginFixCount(static_cast<int>(std::min<int64_t>(points, c.DifficultyLoginFixNumlimit)));
    DB::User->DifficultyLoginFixLevelCount(DifficultyLoginFixLevelCount());
}

// ---- derived values ----

bool DynamicDifficultyManager::IsDynamicDifficultyControl() const {
    return Available() && DB::User && DB::User->MaxPassedLevel() >= _difficultyConst->DifficultyLevelControl;
}

bool DynamicDifficultyManager::IsDynamicDifficultyRecord() const {
    return Available() && DB::User && DB::User->MaxPassedLevel() >= _difficultyConst->StartRecordDifficultyLevel;
}

bool DynamicDifficultyManager::IsLoginFix() const {
    return LoginFixOn() && DB::User && DB::User->DifficultyLoginFixLevelCount() > 0;
}

bool DynamicDifficultyManager::CheckInLevelPurchaseOpen() const {
    return _difficultyConst && _difficultyConst->InLevelPurchaseDifficultyIsOn == 1 && DB::User &&
           DB::User->MaxPassedLevel() >= _difficultyConst->InLevelPurchaseDifficultyUnlockLevel;
}

bool DynamicDifficultyManager::CheckLoginFixOpen(int fixDay) const {
    return LoginFixOn() && DB::User && _difficultyConst->DifficultyLoginFixOpenStage < DB::User->DifficultyLevel() &&
           _difficultyConst->DifficultyLoginFixMinDay < fixDay;
}

int DynamicDifficultyManager::NeedReducedDifficultLevel() const {
    return DB::User ? DB::User->NeedReducedDifficultLevel() : 0;
}

int DynamicDifficultyManager::ReduceNum() const {
    if (!_difficultyConst || !DB::User) return 0;
    return DB::User->ConsecutiveFailReduceTimes() * _difficultyConst->LvDifficultyGameFailedReduceValue;
}

int DynamicDifficultyManager::DifficultyLoginFixLevelCount() const {
    if (!LoginFixOn() || !DB::User) return 0;
    return DB::User->DifficultyLoginFixCount() / _difficultyConst->DifficultyLoginFixNumDifficultyRestore;
}

int DynamicDifficultyManager::DifficultyInLoginFix() const {
    if (!IsLoginFix()) return 0;
    return _difficultyConst->DifficultyLoginFixNumDifficultyRestore *
               (DifficultyLoginFixLevelCount() - DB::User->DifficultyLoginFixLevelCount()) -
           DB::User->DifficultyLoginFixCount();
}

const IntMap& DynamicDifficultyManager::VictoryAddLevelByTime() const {
    if (!_difficultyConst) return NoMap();
    return IsLoginFix() ? _difficultyConst->DifficultyLoginFixVictoryAddLevelByTime
                        : _difficultyConst->LvDifficultyVictoryAddLevelByTime;
}

int DynamicDifficultyManager::TimeoutFailedReduceValue() const {
    if (!_difficultyConst) return 0;
    return IsLoginFix() ? _difficultyConst->DifficultyLoginFixLevelTimeoutFailedReduceValue
                        : _difficultyConst->LvDifficultyTimeoutFailedReduceValue;
}

int DynamicDifficultyManager::BoxFullFailedReduceValue() const {
    if (!_difficultyConst) return 0;
    return IsLoginFix() ? _difficultyConst->DifficultyLoginFixLevelBoxFullFailedReduceValue
                        : _difficultyConst->LvDifficultyBoxFullFailedReduceValue;
}

int DynamicDifficultyManager::GameCloseFailedReduceValue() const {
    if (!_difficultyConst) return 0;
    return IsLoginFix() ? _difficultyConst->DifficultyLoginFixLevelGameCloseFailedReduceValue
                        : _difficultyConst->LvDifficultyGameCloseFailedReduceValue;
}

int DynamicDifficultyManager::Clamp(int value) const {
    return ClampTo(value, _difficultyLevelMin, _difficultyLevelMax);
}

// ---- the row of a stage ----

int DynamicDifficultyManager::GetFixedDifficultyLevel(bool isFirstStage) const {
    if (isFirstStage && _difficultyConst) return _difficultyConst->InLevelFirstDifficulty;
    const int stored = DB::User ? DB::User->DifficultyLevel() : _difficultyLevelMin;
    return Clamp(stored + DifficultyInLoginFix() + _difficultyLevelFix - _difficultyInLevelPurchase - ReduceNum());
}

std::shared_ptr<const ::DifficultyLevel> DynamicDifficultyManager::GetDifficultyLevel(bool isFirstStage) {
    if (!Available()) return nullptr;
    const int target = GetFixedDifficultyLevel(isFirstStage);
    bool anyCandidate = false;
    std::shared_ptr<const ::DifficultyLevel> result;
    for (const auto& [id, row] : _difficultyLevelConfig->Rows()) {
        if (row->LevelIndex != target) continue;
        anyCandidate = true;
        if (row->GroupLimit >= _levelGroupNum && (!result || row->GroupLimit < result->GroupLimit)) result = row;
    }
    if (!anyCandidate) return nullptr;
    if (!isFirstStage) SetDifficultyLevel(result);
    return result;
}

void DynamicDifficultyManager::SetDifficultyLevel(std::shared_ptr<const ::DifficultyLevel> row) {
    if (row == _difficultyLevel) return;
    _difficultyLevel = std::move(row);
    EventDispatcher::DispatchEvent(this, Witness<ChangeLevelEvent>::_, _difficultyLevel);
}

std::shared_ptr<const ::DifficultyLevel> DynamicDifficultyManager::InitLevelDifficulty(int difficultyLevelFix,
                                                                                       int groupNum,
                                                                                       bool isFirstStage) {
    _difficultyLevelFix = difficultyLevelFix;
    _difficultyInLevelPurchase = 0;
    _levelGroupNum = groupNum;
    return GetDifficultyLevel(isFirstStage);
}

// ---- the stored level ----

void DynamicDifficultyManager::DifficultyLevelChange(int count) {
    if (!DB::User) return;
    const int level = Clamp(DB::User->DifficultyLevel() + count);
    DB::User->DifficultyLevel(level);
    engine::Service<Orvel::Tessarine::GamePlay::ILevelAnalytics>::Get().UserSet("DifficultyLevel", level);
}

void DynamicDifficultyManager::DifficultyLevelInit() {
    if (DB::User->IsDifficultyLevelInit()) return;
    DB::User->DifficultyLevel(_difficultyConst->DifficultyDefaultLevel);
    DB::User->IsDifficultyLevelInit(true);
}

void DynamicDifficultyManager::DifficultyInLoginFixPassLevel() {
    if (IsLoginFix()) DB::User->DifficultyLoginFixLevelCount(DB::User->DifficultyLoginFixLevelCount() - 1);
}

void DynamicDifficultyManager::SetReducedLevel(int value) {
    if (value > DB::User->NeedReducedDifficultLevel()) DB::User->NeedReducedDifficultLevel(value);
}

void DynamicDifficultyManager::ClearReducedLevel() { DB::User->NeedReducedDifficultLevel(0); }

void DynamicDifficultyManager::AddConsecutiveFailTimes() {
    DB::User->ConsecutiveFailTimes(DB::User->ConsecutiveFailTimes() + 1);
    if (DB::User->ConsecutiveFailTimes() >= _difficultyConst->LvDifficultyGameFailedTime &&
        DB::User->ConsecutiveFailReduceTimes() < _difficultyConst->LvDifficultyGameFailedReduceValueTime) {
        DB::User->ConsecutiveFailReduceTimes(DB::User->ConsecutiveFailReduceTimes() + 1);
        DB::User->ConsecutiveFailTimes(0);
    }
}

void DynamicDifficultyManager::ResetConsecutiveFailData() {
    DB::User->ConsecutiveFailTimes(0);
    DB::User->ConsecutiveFailReduceTimes(0);
}

void DynamicDifficultyManager::OnPassLevel(float leftTime) {
    if (!IsDynamicDifficultyRecord()) return;
    DifficultyLevelInit();
    DifficultyInLoginFixPassLevel();
    int change = 0;
    if (NeedReducedDifficultLevel() >= 1) {
        change = -NeedReducedDifficultLevel();
    } else {
        for (const auto& [seconds, value] : VictoryAddLevelByTime()) {
            if (static_cast<float>(seconds) < leftTime) {
                change = value;
                break;
            }
        }
    }
    DifficultyLevelChange(change);
    ResetConsecutiveFailData();
    ClearReducedLevel();
}

void DynamicDifficultyManager::OnLevelFailed(bool isTimeOut) {
    if (!IsDynamicDifficultyRecord()) return;
    SetReducedLevel(isTimeOut ? TimeoutFailedReduceValue() : BoxFullFailedReduceValue());
    AddConsecutiveFailTimes();
}

void DynamicDifficultyManager::OnReplayGameOrBackHome() {
    if (IsDynamicDifficultyRecord()) SetReducedLevel(GameCloseFailedReduceValue());
}

// ---- purchases in a level ----

void DynamicDifficultyManager::AddPurchaseEasing(int value) {
    _difficultyInLevelPurchase =
        ClampTo(_difficultyInLevelPurchase + value, 0, _difficultyConst->InLevelPurchaseDifficultyFixLimit);
}

void DynamicDifficultyManager::ChangeDifficultyWithCash() {
    AddPurchaseEasing(_difficultyConst->InLevelPurchaseDifficultyCashFixValue);
}

void DynamicDifficultyManager::ChangeDifficultyWithGold() {
    AddPurchaseEasing(_difficultyConst->InLevelPurchaseDifficultyGoldFixValue);
}

void DynamicDifficultyManager::ChangeDifficultyInLevelWithType(ChangeDifficultyType changeDifficultyType,
                                                               bool isFirstStage) {
    if (!IsDynamicDifficultyControl() || !CheckInLevelPurchaseOpen()) return;
    switch (changeDifficultyType) {
        case ChangeDifficultyType::Gold:
            ChangeDifficultyWithGold();
            break;
        case ChangeDifficultyType::Cash:
            ChangeDifficultyWithCash();
            break;
        default:
            break;
    }
    if (!isFirstStage) GetDifficultyLevel(false);
}

// ---- day stamp ----

void DynamicDifficultyManager::CheckLoginTimestamp() {
    if (!DB::User) return;
    using Orvel::Time::TimeUtils;
    // The stamp counts local seconds from 1970-01-01 00:00: its reading is
    // the local date it was taken on.
    const engine::CivilTime stamped = TimeUtils::GetDateTimeBySeconds(DB::User->DifficultyLoginTimestamp()).time;
    const Orvel::Time::DateTime now = TimeUtils::LocalNow();
    if (stamped.year == now.time.year && stamped.month == now.time.month && stamped.day == now.time.day) return;
    DB::User->DifficultyLoginTimestamp(TimeUtils::TotalSeconds(now));
}
