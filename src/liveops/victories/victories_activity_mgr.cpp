/*
 * Runs a win-streak event on one saved record: it opens a timed window, counts wins in a row and
 * marks which chests were received. CurrentStatus goes through RefreshActivityStatus, which first
 * replaces an ended issue by way of RefreshIssue and ResetData, then compares the clock with
 * StartTime and EndTime. SetData takes level results and moves the current streak and the best
 * one; chests are judged by the best, so a loss doesn't take back a reached chest. Receive marks
 * chests and returns their goods, which the caller must grant.
 */
#include "engine/prefs/pref_store.h"
#include "engine/core/service.h"
#include "src/liveops/victories/victories_activity_mgr.h"

#include <cmath>

#include "src/config/cf_const.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/energy_manager.h"
#include "src/service/log_event.h"

namespace {

using Orvel::Time::DateTime;
using Orvel::Time::TimeUtils;

DataCenter::VictoriesActivity* Record() { return DB::VictoriesActivity; }

int MaxPassedLevel() { return DB::User ? DB::User->MaxPassedLevel() : 0; }

}  // namespace

int64_t VictoriesActivityMgr::LocalNowSeconds() { return TimeUtils::TotalSeconds(TimeUtils::LocalNow()); }

std::shared_ptr<const VictoriesActivityConst> VictoriesActivityMgr::Const() const {
    if (!_victoriesActivityConst) _victoriesActivityConst = ConfigManager::Instance().GetConfig<VictoriesActivityConst>();
    return _victoriesActivityConst;
}

std::shared_ptr<const VictoriesActivityConfigProcessed> VictoriesActivityMgr::Table() const {
    if (!_victoriesActivityConfigProcessed)
        _victoriesActivityConfigProcessed = ConfigManager::Instance().GetConfig<VictoriesActivityConfigProcessed>();
    return _victoriesActivityConfigProcessed;
}

// ---- issues ----

int64_t VictoriesActivityMgr::StartTime() const { return Record() ? Record()->StartTime() : 0; }

// Duration is in hours: a start at 10:00 and a Duration of 8 give an end 28800 seconds later.
// Without the config the end equals the start, so the issue counts as ended.
int64_t VictoriesActivityMgr::EndTime() const {
    auto c = Const();
    return StartTime() + static_cast<int64_t>(c ? c->Duration : 0) * 3600;
}

int32_t VictoriesActivityMgr::LeftSeconds() const { return static_cast<int32_t>(EndTime() - LocalNowSeconds()); }

bool VictoriesActivityMgr::IsCurrentActivityEnded() const {
    // A start of 0 means no issue was laid out yet; it counts as ended so that
    // RefreshActivityStatus may create the first one.
    return StartTime() == 0 || LocalNowSeconds() >= EndTime();
}

// Looks for an issue today, even if its start hour has not come yet. With StartTimeOfDay 10 and
// Duration 8, startTime is midnight + 36000 and the result stays true until 18:00. After that
// startTime is still written but the result is false, so callers must test the result.
bool VictoriesActivityMgr::RefreshIssue(int64_t& startTime) const {
    auto c = Const();
    if (!c) return false;
    const DateTime now = TimeUtils::LocalNow();
    for (int day : c->OpenDayOfWeeks) {
        if (day != now.time.dayOfWeek) continue;
        DateTime midnight = now;
        midnight.time.hour = 0;
        midnight.time.minute = 0;
        midnight.time.second = 0;
        midnight.time.millisecond = 0;
        startTime = TimeUtils::TotalSeconds(midnight) + static_cast<int64_t>(c->StartTimeOfDay) * 3600;
        return now.time.hour < c->StartTimeOfDay + c->Duration;
    }
    return false;
}

void VictoriesActivityMgr::ResetData(int64_t newStartTime) {
    DataCenter::VictoriesActivity* r = Record();
    auto table = Table();
    if (!r) return;
    r->StartTime(newStartTime);
    r->CurrentProgress(0);
    r->MaxProgress(0);
    r->HighestVictoryNum(0);
    r->IsReceivedEnergy(false);
    const int groups = table ? table->GroupCount() : 0;
    // Moves to the next group and wraps: with 3 groups, index 2 gives (2 + 1) % 3 = 0. It must
    // come before the rows are read below, since the chests and MaxProgress belong to the new
    // group.
    r->GroupIndex(groups > 0 ? (r->GroupIndex() + 1) % groups : 0);
    r->WindowPopPreStart(false);
    r->WindowPopStarted(false);
    const Rows group = _GetRewardCfg(r->GroupIndex());
    // One zero for each row of the group. GetRewardInfos and _GetNoReceiveRewardCfg compare this
    // count with the rows and return nothing when the two differ.
    r->ReceivedChests.Clear(true);
    for (size_t i = 0; i < group.size(); ++i) r->ReceivedChests.Add(0, i + 1 == group.size());
    if (!group.empty()) r->MaxProgress(group.back()->Condition);
    DispatcherMgr::Emit(EventNameDataReset);
}

void VictoriesActivityMgr::RefreshActivityStatus() {
    auto c = Const();
    int64_t start = 0;
    // The record is replaced only once the old issue has ended. ResetData drops the old best
    // streak and received marks, so chests left unclaimed until then are lost.
    if (c && MaxPassedLevel() >= c->UnlockLevel && IsCurrentActivityEnded() && RefreshIssue(start)) ResetData(start);
    VictoriesActivityState status = VictoriesActivityState::NoStart;
    if (!IsCurrentActivityEnded())
        status = LocalNowSeconds() >= StartTime() ? VictoriesActivityState::Starting
                                                  : VictoriesActivityState::BeforeStarting;
    if (status != _currentStatus) {
        // Stored before the event goes out, so a listener that asks CurrentStatus finds no change
        // and doesn't emit it again.
        _currentStatus = status;
        DispatcherMgr::Emit(EventNameStatusChanged);
    }
}

VictoriesActivityState VictoriesActivityMgr::CurrentStatus() {
    RefreshActivityStatus();
    return _currentStatus;
}

bool VictoriesActivityMgr::JudgeActivityStarting() { return CurrentStatus() == VictoriesActivityState::Starting; }

// ---- the streak ----

void VictoriesActivityMgr::SetData(bool isWin) {
    if (CurrentStatus() != VictoriesActivityState::Starting || !Record()) return;
    if (!isWin) {
        ResetProgress();
        return;
    }
    AddProgress();
    if (Record()->CurrentProgress() > Record()->HighestVictoryNum())
        Record()->HighestVictoryNum(Record()->CurrentProgress());
}

void VictoriesActivityMgr::AddProgress() {
    // Once the last chest's Condition is reached the streak stands still: more wins add nothing
    // here, and ResetProgress ignores losses. An empty group has a full progress of 0 and so
    // counts as full from the start.
    if (CurrentStatus() != VictoriesActivityState::Starting || !Record() || ReachFullProgress()) return;
    Record()->CurrentProgress(Record()->CurrentProgress() + 1);
    LogEvent::I().Activity_Victories_Victory(Record()->CurrentProgress(), Record()->HighestVictoryNum());
}

void VictoriesActivityMgr::ResetProgress() {
    if (CurrentStatus() != VictoriesActivityState::Starting || !Record() || ReachFullProgress()) return;
    LogEvent::I().Activity_Victories_Fail(Record()->CurrentProgress(), Record()->HighestVictoryNum());
    Record()->CurrentProgress(0);
}

bool VictoriesActivityMgr::ReachFullProgress() const {
    return Record() && Record()->CurrentProgress() >= GetFullProgress();
}

int VictoriesActivityMgr::GetFullProgress() const {
    const Rows group = CurrentGroup();
    return group.empty() ? 0 : group.back()->Condition;
}

VictoriesActivityMgr::Rows VictoriesActivityMgr::CurrentGroup() const {
    return _GetRewardCfg(Record() ? Record()->GroupIndex() : 0);
}

// ---- chests ----

VictoriesActivityMgr::Rows VictoriesActivityMgr::_GetRewardCfg(int groupIndex) const {
    auto table = Table();
    return table ? table->GetGroup(groupIndex) : Rows{};
}

std::vector<VictoriesActivityRewardInfo> VictoriesActivityMgr::GetRewardInfos(int groupIndex) const {
    std::vector<VictoriesActivityRewardInfo> infos;
    const Rows rows = _GetRewardCfg(groupIndex);
    DataCenter::VictoriesActivity* r = Record();
    if (!r || static_cast<int>(rows.size()) != r->ReceivedChests.Count()) return infos;
    for (size_t i = 0; i < rows.size(); ++i) {
        // With a best streak of 5, a chest at 3 is claimable (1) or, once marked, received (2),
        // and a chest at 7 is locked (0).
        int state = 1;
        if (r->HighestVictoryNum() < rows[i]->Condition)
            state = 0;
        else if (r->ReceivedChests[static_cast<int>(i)] != 0)
            state = 2;
        infos.push_back({rows[i], state});
    }
    return infos;
}

std::vector<std::pair<int, std::shared_ptr<const VictoriesActivity>>> VictoriesActivityMgr::_GetNoReceiveRewardCfg(
    int groupIndex) const {
    std::vector<std::pair<int, std::shared_ptr<const VictoriesActivity>>> out;
    const Rows rows = _GetRewardCfg(groupIndex);
    DataCenter::VictoriesActivity* r = Record();
    if (!r || static_cast<int>(rows.size()) != r->ReceivedChests.Count()) return out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (r->HighestVictoryNum() >= rows[i]->Condition && r->ReceivedChests[static_cast<int>(i)] != 1)
            out.emplace_back(static_cast<int>(i), rows[i]);
    return out;
}

RewardList VictoriesActivityMgr::_MergerAward(const RewardList& one, const IntMap& two) {
    RewardList out = one;
    for (const auto& [id, count] : two) {
        auto it = out.find(id);
        if (it == out.end())
            out.insert_or_assign(id, count);
        else
            it.value() += count;
    }
    return out;
}

bool VictoriesActivityMgr::_JudgeHaveNoReceive() const {
    return Record() && !_GetNoReceiveRewardCfg(Record()->GroupIndex()).empty();
}

// An id of -1 takes every reached chest and adds up equal items, so 5 and 3 of one item come back
// as 8; another id takes just the matching row. Chests are marked here, so a second call for the
// same one returns an empty list.
RewardList VictoriesActivityMgr::Receive(int id) {
    RewardList result;
    DataCenter::VictoriesActivity* r = Record();
    if (!r) return result;
    for (const auto& [pos, row] : _GetNoReceiveRewardCfg(r->GroupIndex())) {
        if (id == -1) {
            result = _MergerAward(result, row->Reward);
            r->ReceivedChests.Set(pos, 1);
            continue;
        }
        if (row->Id != id) continue;
        r->ReceivedChests.Set(pos, 1);
        for (const auto& [item, count] : row->Reward) result.insert_or_assign(item, count);
        break;
    }
    return result;
}

bool VictoriesActivityMgr::HasGetAllChests() const {
    DataCenter::VictoriesActivity* r = Record();
    if (!r) return true;
    // A chest not reached yet also holds 0, so the result stays false until the whole group has
    // been received.
    for (int i = 0; i < r->ReceivedChests.Count(); ++i)
        if (r->ReceivedChests[i] == 0) return false;
    return true;
}

// Picks the window to pop up: 1 the start notice, 2 the running event, 3 chests reached but not
// received, 0 none. The first match wins. Cases 1 and 2 end once their mark is set in the record;
// case 3 can also apply after the end.
int VictoriesActivityMgr::JudgeAutoEject() {
    DataCenter::VictoriesActivity* r = Record();
    if (!r) return 0;
    if (CurrentStatus() == VictoriesActivityState::BeforeStarting && !r->WindowPopPreStart()) return 1;
    if (CurrentStatus() == VictoriesActivityState::Starting && !r->WindowPopStarted()) return 2;
    RefreshActivityStatus();
    if (_JudgeHaveNoReceive()) return 3;
    return 0;
}

void VictoriesActivityMgr::ReceiveEnergy() {
    DataCenter::VictoriesActivity* r = Record();
    if (!r || r->IsReceivedEnergy()) return;
    // The mark and the goods reach the disk in one commit.
    engine::PrefStore::Batch batch(engine::Service<engine::PrefStore>::Get());
    r->IsReceivedEnergy(true);
    EnergyManager::Instance().AddEnergyUnlimitedTime(
        static_cast<int>(std::nearbyint(cf_const::victoriesActivityRewardEnergyTime)));
}
