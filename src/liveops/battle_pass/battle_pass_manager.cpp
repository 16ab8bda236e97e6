/*
 * Applies the pass's rules to the saved record: the members hold loaded tables and lookups, while
 * progress lives in DB::BattlePass. InitData has to run before the rest, since the ladder, the
 * constants and the current issue come from it. A won level goes through AddKey to
 * UpdateUnlockLevel, which may raise the unlocked level and the controller's IsLevelUp; claims go
 * through Collect, and TrySetNewIssue replaces a finished issue. Levels are zero-based positions
 * in the sorted ladder, whose last row is the ultimate reward, so with n rows the highest level
 * that keys can unlock is n - 2.
 */
#include "src/liveops/battle_pass/battle_pass_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "engine/time/clock.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/core/time_manager.h"
#include "src/data/db.h"
#include "src/economy/global.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/service/log_event.h"

namespace {

// Between the game manager's and the home background's initialisation.
const auto registered = ConfigManager::RegisterDataInit(1100, "BattlePassManager.InitData",
                                                        [] { BattlePassManager::Instance().InitData(); });

// "Game" once logging is set up, "Common" before.
Orvel::Logger::Logger* PassLog() {
    Orvel::Logger::Logger* game = Logs::Game();
    return game ? game : Logs::Common();
}

constexpr int64_t kDay = Orvel::Time::TimeUtils::SecondsPerDay;

// Rounds toward minus infinity, where plain C++ division rounds toward zero: FloorDiv(-1, 86400)
// is -1, not 0. TrySetNewIssue uses it to bring a timestamp down to its UTC midnight.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Takes the value from the record, so callers must write IsBought before calling: a new issue then
// sends false and a purchase true.
void SendBoughtProperty() {
    LogEvent::I().Track("").Add("isBattlePassUser", DB::BattlePass && DB::BattlePass->IsBought()).UserSet();
}

}  // namespace

RewardList ToRewardList(const IntMap& cell) {
    RewardList out;
    for (const auto& [id, count] : cell) out.insert_or_assign(id, count);
    return out;
}

int64_t BattlePassManager::DeviceNow() { return engine::Clock::UtcNowSeconds(); }

int BattlePassManager::MaxPassedLevel() const { return DB::User ? DB::User->MaxPassedLevel() : 0; }

// Rebuilds the lookups from nothing on each call, so a pointer obtained earlier from
// GetShortRewardList must not be kept across a reload.
void BattlePassManager::InitData() {
    ConfigManager& configs = ConfigManager::Instance();
    _commonConst = configs.GetConfig<CommonConst>();
    _shortBattlePassConfig = configs.GetConfig<ShortBattlePassConfig>();
    _shortBattlePassRewardConfig = configs.GetConfig<ShortBattlePassRewardConfig>();

    _shortBattlePassRewardInfo.clear();
    if (_shortBattlePassRewardConfig) {
        for (const auto& [id, row] : _shortBattlePassRewardConfig->Rows()) {
            // The search by Set in a vector, instead of a map, keeps the sets in the order they
            // first appear; GetShortRewardList falls back to the first one.
            auto it = std::find_if(_shortBattlePassRewardInfo.begin(), _shortBattlePassRewardInfo.end(),
                                   [&](const auto& set) { return set.first == row->Set; });
            if (it == _shortBattlePassRewardInfo.end()) {
                _shortBattlePassRewardInfo.push_back({row->Set, {}});
                it = std::prev(_shortBattlePassRewardInfo.end());
            }
            it->second.push_back(row);
        }
        // UnlockedLevel is used directly as an index into a ladder, so the rows must be in
        // ascending Level order.
        for (auto& set : _shortBattlePassRewardInfo)
            std::stable_sort(set.second.begin(), set.second.end(),
                             [](const auto& a, const auto& b) { return a->Level < b->Level; });
    }

    _defaultShortBattlePass = nullptr;
    _shortBattlePassList.clear();
    if (_shortBattlePassConfig) {
        for (const auto& [id, row] : _shortBattlePassConfig->Rows()) {
            if (row->StarTime.IsDefault)
                _defaultShortBattlePass = row;
            else
                _shortBattlePassList.push_back(row);
        }
        std::stable_sort(_shortBattlePassList.begin(), _shortBattlePassList.end(), [](const auto& a, const auto& b) {
            return Orvel::Time::TimeUtils::TotalSeconds(a->StarTime.OpenTime) <
                   Orvel::Time::TimeUtils::TotalSeconds(b->StarTime.OpenTime);
        });
    }

    // The record stores the issue's id, so the row is looked up again to follow the freshly loaded
    // table.
    _currentShortBattlePass = nullptr;
    if (_shortBattlePassConfig && DB::BattlePass)
        _currentShortBattlePass = _shortBattlePassConfig->GetRowData(DB::BattlePass->ShortIssue());
}

// ---- issues ----

int64_t BattlePassManager::EndTimestamp() const {
    // Without a current row the end equals the opening time, which leaves the issue no running
    // time. With KeepDuration 28 and an opening at 1,000,000, the end is 1,000,000 + 28 * 86,400 =
    // 3,419,200.
    const int64_t open = DB::BattlePass ? DB::BattlePass->OpenTime() : 0;
    if (!_currentShortBattlePass) return open;
    return open + static_cast<int64_t>(_currentShortBattlePass->KeepDuration) * kDay;
}

bool BattlePassManager::IsActivityOpen() const { return DeviceNow() < EndTimestamp(); }

bool BattlePassManager::IsActivityValid() const {
    return _commonConst && _commonConst->IsBattlePassOpen > 0 && MaxPassedLevel() >= UnlockLevelConst() &&
           IsActivityOpen();
}

// An unknown pool, including the -1 used without a record, still yields the first set, so a
// non-null result doesn't prove that an issue exists; GetListCount returns 0 for pool -1 and is
// the test for that. The pointer refers to a member and stays owned by the manager.
const BattlePassManager::Ladder* BattlePassManager::GetShortRewardList() const {
    if (_shortBattlePassRewardInfo.empty()) return nullptr;
    const int pool = DB::BattlePass ? DB::BattlePass->RewardsPool() : -1;
    for (const auto& set : _shortBattlePassRewardInfo)
        if (set.first == pool) return &set.second;
    return &_shortBattlePassRewardInfo.front().second;
}

// The count includes the ultimate row, hence the n - 2 and + 2 in the methods that work with
// ordinary levels.
int BattlePassManager::GetListCount() const {
    if (!DB::BattlePass || DB::BattlePass->RewardsPool() == -1) return 0;
    const Ladder* ladder = GetShortRewardList();
    return ladder ? static_cast<int>(ladder->size()) : 0;
}

// A dated row can be started during its KeepDuration plus CoolDown: 28 and 2 give 30 days from its
// start, the last second excluded. The rows are sorted by start, so the first one still in the
// future ends the search with no issue. The default row is reached only when every dated window
// has passed or there are no dated rows.
std::shared_ptr<const ShortBattlePass> BattlePassManager::GetShortBattlePass() const {
    const auto now = static_cast<int64_t>(std::floor(Orvel::Time::TimeManager::Instance()->ServerTimeUTC()));
    for (const auto& row : _shortBattlePassList) {
        const int64_t start = Orvel::Time::TimeUtils::TotalSeconds(row->StarTime.OpenTime);
        const int64_t window = (static_cast<int64_t>(row->CoolDown) + row->KeepDuration) * kDay;
        if (start <= now && now < start + window) return row;
        if (now < start) return nullptr;
    }
    return _defaultShortBattlePass;
}

// Starts the issue as well as looking for it: on success the old progress, claims and purchase are
// overwritten. It doesn't check whether the current issue has ended, which is TrySetNewIssue's
// part. It refuses while the server time is unsynchronised, because that clock both picks the row
// and becomes the opening time. The IsBeenGuided mark is left as it was.
bool BattlePassManager::CheckIsExistNewIssue() {
    if (!DB::BattlePass || !Orvel::Time::TimeManager::Instance()->IsServerTimeSynced()) return false;
    std::shared_ptr<const ShortBattlePass> row = GetShortBattlePass();
    if (!row) return false;
    DataCenter::BattlePass& record = *DB::BattlePass;
    record.UnlockLevel(0);
    record.KeyCount(0);
    record.GottenIds({});
    record.OpenTime(static_cast<int64_t>(std::floor(Orvel::Time::TimeManager::Instance()->ServerTimeUTC())));
    record.ShortIssue(row->Id);
    record.SendTeamReward(false);
    record.IsBought(false);
    record.IsGetUltimateReward(false);
    record.RewardsPool(row->RewardsId);
    _currentShortBattlePass = row;
    SendBoughtProperty();
    return true;
}

bool BattlePassManager::TrySetNewIssue() {
    const int64_t end = EndTimestamp();
    const int64_t cool = _currentShortBattlePass ? static_cast<int64_t>(_currentShortBattlePass->CoolDown) * kDay : 0;
    // The end is cut down to midnight before the cool-down is added: an issue ending at day 10.5
    // with CoolDown 2 can be replaced after day 12.0, not 12.5.
    const int64_t threshold = FloorDiv(end, kDay) * kDay + cool;
    // Unclaimed rewards hold the old issue in place, since starting a new one clears the claims
    // and the unlocked level.
    if (HasReward()) return false;
    if (MaxPassedLevel() < UnlockLevelConst()) return false;
    if (DeviceNow() > threshold) return CheckIsExistNewIssue();
    return false;
}

// ---- progress ----

int BattlePassManager::UnlockedLevel() const { return DB::BattlePass ? DB::BattlePass->UnlockLevel() : -1; }
int BattlePassManager::KeyCount() const { return DB::BattlePass ? DB::BattlePass->KeyCount() : 0; }
bool BattlePassManager::IsBought() const { return DB::BattlePass && DB::BattlePass->IsBought(); }
bool BattlePassManager::IsGetUltimateReward() const { return DB::BattlePass && DB::BattlePass->IsGetUltimateReward(); }
bool BattlePassManager::IsCanGuide() const {
    return IsActivityValid() && DB::BattlePass && !DB::BattlePass->IsBeenGuided();
}

bool BattlePassManager::ShowBanner() const {
    const int limit = _commonConst ? _commonConst->GoodsPassBannerShowTimeLimit : 0;
    return IsActivityValid() && EndTimestamp() - DeviceNow() > limit && !IsBought();
}

namespace {
// Claims of one level share an integer: 1 for the free reward, 2 for the paid one, 3 for both. A
// level without an entry counts as 0.
int Bits(int level) {
    if (!DB::BattlePass) return 0;
    const auto& ids = DB::BattlePass->GottenIds();
    auto it = ids.find(level);
    return it == ids.end() ? 0 : it->second;
}
}  // namespace

bool BattlePassManager::IsNormalRewardCollected(int level) const { return (Bits(level) & 1) != 0; }
bool BattlePassManager::IsPaidRewardCollected(int level) const { return (Bits(level) & 2) != 0; }

bool BattlePassManager::HasReward() const {
    if (!DB::BattlePass) return false;
    if (MaxPassedLevel() < UnlockLevelConst()) return false;
    const auto& ids = DB::BattlePass->GottenIds();
    // Levels 0 to UnlockedLevel are open, so there should be UnlockedLevel + 1 entries once each
    // has been claimed from. At level 3, three entries mean that one of the four levels is
    // untouched.
    if (static_cast<int>(ids.size()) < UnlockedLevel() + 1) return true;
    const bool bought = IsBought();
    for (const auto& [level, bits] : ids) {
        if ((bits & 1) == 0) return true;
        if (bought && (bits & 2) == 0) return true;
    }
    // Reached when no open level has anything left; what remains is the ultimate reward, for a
    // buyer who has an entry for each of the n - 1 ordinary levels.
    return bought && static_cast<int>(ids.size()) == GetListCount() - 1 && !IsGetUltimateReward();
}

int BattlePassManager::GetFirstLevelInList() const {
    const Ladder* ladder = GetShortRewardList();
    return ladder && !ladder->empty() ? ladder->front()->Level : 0;
}

void BattlePassManager::GetCurrentLevelAndCondition(int& currentLevel, int& currentCondition) const {
    currentLevel = currentCondition = -1;
    const Ladder* ladder = GetShortRewardList();
    const int n = GetListCount();
    if (!ladder || n < 2) return;
    // The target is the level after the unlocked one, held at the last ordinary row. With 31 rows,
    // level 4 gives index 5, and level 29 stays at 29 instead of reaching the ultimate row.
    const int index = std::min(n - 2, UnlockedLevel() + 1);
    if (index < 0) return;
    currentLevel = (*ladder)[static_cast<size_t>(index)]->Level;
    currentCondition = (*ladder)[static_cast<size_t>(index)]->Condition;
}

bool BattlePassManager::TryGetPrepositionCondition(int& prepositionLevel, int& prepositionCondition) const {
    prepositionLevel = prepositionCondition = -1;
    const Ladder* ladder = GetShortRewardList();
    const int index = UnlockedLevel();
    if (!ladder || GetListCount() == 0 || index < 0 || index >= static_cast<int>(ladder->size())) return false;
    prepositionLevel = (*ladder)[static_cast<size_t>(index)]->Level;
    prepositionCondition = (*ladder)[static_cast<size_t>(index)]->Condition;
    return true;
}

// Gives one title, the n - 1 ordinary rows and one bottom entry, so 31 ladder rows make 32
// entries. The ultimate row is left out, and below two rows just the title and bottom remain. The
// next call refills the same vector, so the returned reference shows the new content.
const std::vector<BattlePassManager::BattlePassListInfo>& BattlePassManager::BattlePassList() {
    _battlePassList.clear();
    _battlePassList.push_back({BattlePassScrollType::Title, nullptr});
    const int n = GetListCount();
    if (const Ladder* ladder = GetShortRewardList(); ladder && n >= 2)
        for (int i = 0; i <= n - 2; ++i)
            _battlePassList.push_back({BattlePassScrollType::Item, (*ladder)[static_cast<size_t>(i)]});
    _battlePassList.push_back({BattlePassScrollType::Bottom, nullptr});
    return _battlePassList;
}

void BattlePassManager::AddKey() {
    // Cleared before the checks, so a win that earns no key can't leave the previous win's
    // level-up showing.
    BattlePassController::Instance().IsLevelUp = false;
    if (!IsActivityValid() || !DB::BattlePass) return;
    if (GetListCount() != UnlockedLevel() + 2) {
        DB::BattlePass->KeyCount(DB::BattlePass->KeyCount() + 1);
        UpdateUnlockLevel();
    }
}

// Raises the level by at most one per call and resets the keys to 0, dropping any above the
// condition. With a condition of 3 at level 4, the third key leads to level 5 with no keys.
void BattlePassManager::UpdateUnlockLevel() {
    const int n = GetListCount();
    const int unlocked = UnlockedLevel();
    if (!DB::BattlePass || unlocked >= n - 2) return;
    const Ladder* ladder = GetShortRewardList();
    if (!ladder || unlocked + 1 < 0) return;
    const auto& next = (*ladder)[static_cast<size_t>(unlocked + 1)];
    if (DB::BattlePass->KeyCount() >= next->Condition) {
        DB::BattlePass->KeyCount(0);
        DB::BattlePass->UnlockLevel(unlocked + 1);
        BattlePassController::Instance().IsLevelUp = true;
    }
}

// Level uses the same zero-based scale as UnlockedLevel. The bound of n - 2 keeps the ultimate row
// out, which GetUltimateReward handles alone.
bool BattlePassManager::Collect(int level, int bit, bool isFree) {
    if (!DB::BattlePass) return false;
    const char* side = isFree ? "free" : "paid";
    if (level < 0 || level > UnlockedLevel() || level > GetListCount() - 2) {
        PassLog()->Warning("Battle pass: the {0} reward of level {1} is refused: the level is not unlocked", side,
                              level);
        return false;
    }
    if (!isFree && !IsBought()) {
        PassLog()->Warning("Battle pass: the paid reward of level {0} is refused: the pass is not bought", level);
        return false;
    }
    const int flags = Bits(level);
    if (flags & bit) {
        PassLog()->Warning("Battle pass: the {0} reward of level {1} is already taken", side, level);
        return false;
    }
    // A player who claims a reward by hand no longer needs the guide, so IsCanGuide turns false
    // from here on.
    if (!DB::BattlePass->IsBeenGuided()) DB::BattlePass->IsBeenGuided(true);
    // The other side's bit is kept: a free claim stored as 1 becomes 3 with the paid one. The
    // record is written before the event, so listeners already see the claim.
    DB::BattlePass->SetGottenIds(level, flags | bit);
    LogEvent::I().Master_Pass_Reward(std::to_string(level), isFree);
    DispatcherMgr::Emit("GotBattlePassReward");
    return true;
}

bool BattlePassManager::CollectNormalReward(int level) { return Collect(level, 1, true); }
bool BattlePassManager::CollectCostReward(int level) { return Collect(level, 2, false); }

bool BattlePassManager::GetUltimateReward() {
    if (!DB::BattlePass) return false;
    if (!IsBought() || !AtTop() || IsGetUltimateReward()) {
        PassLog()->Warning("Battle pass: the ultimate reward is refused (bought {0}, at the top {1}, taken {2})",
                              IsBought(), AtTop(), IsGetUltimateReward());
        return false;
    }
    const Ladder* ladder = GetShortRewardList();
    if (!ladder || ladder->empty()) return false;
    // The mark and the goods reach the disk in one commit.
    engine::PrefStore::Batch batch(engine::Service<engine::PrefStore>::Get());
    // Marked before the goods are given, so a repeated call is refused by the check above. The
    // batch stays open until the function returns, which includes the event's listeners.
    DB::BattlePass->IsGetUltimateReward(true);
    Global::CreateRewardDialog(ToRewardList(ladder->back()->CostReward), "BattlePass", nullptr, RewardType::None, "",
                               REWARD_PLACE::None, false);
    LogEvent::I().Master_Pass_Reward("BonusBank", true);
    DispatcherMgr::Emit("GotBattlePassReward");
    return true;
}

void BattlePassManager::BoughtBattlePass() {
    if (!DB::BattlePass) return;
    // Must come before any paid claim, since Collect refuses those until the flag is set. No goods
    // are given here.
    DB::BattlePass->IsBought(true);
    SendBoughtProperty();
}

void BattlePassManager::StartGuid() {
    if (DB::BattlePass) DB::BattlePass->IsBeenGuided(true);
}
