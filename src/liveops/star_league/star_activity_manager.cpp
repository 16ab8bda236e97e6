/*
 * Runs the league as a stored record plus a board derived from it. The record holds the issue, its
 * flags, the player's stars and the opponents' points; _players shows them as ranked rows and can
 * be rebuilt. InitData loads the tables, then UpdateRankConfig picks the rows that scoring and
 * rewards read. RefreshActivity moves between issues: a joined, unsettled one waits for
 * SettleAccounts, otherwise StartNewIssues resets the record and SpawnPlayer adds the opponents.
 * ChangePlayerInfo turns elapsed time into scoring steps, then sorts and numbers the rows.
 */
#include "engine/prefs/pref_store.h"
#include "engine/core/service.h"
#include "src/liveops/star_league/star_activity_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/json/json.h"
#include "src/config/config_manager.h"
#include "src/config/data_cfg.h"
#include "src/core/logger.h"
#include "src/core/util_list.h"
#include "src/data/db.h"
#include "src/economy/reward_manager.h"
#include "src/liveops/star_league/star_activity_http_manager.h"
#include "src/liveops/star_league/star_league_ui.h"
#include "src/service/log_event.h"
#include "src/ui/dialog_base.h"
#include "src/ui/scene_mgr.h"

namespace {

// Last among the managers: the league reads the schedule table and the
// player's rank rows.
const auto registered = ConfigManager::RegisterDataInit(1700, "StarActivityManager.InitData",
                                                        [] { StarActivityManager::Instance().InitData(); });

Orvel::Logger::Logger* LeagueLog() { return Logs::Common(); }

// Can be null, so test it before use; a true IsActivityOpen already proves that the record exists.
DataCenter::StarActivity* Record() { return DB::StarActivity; }

// Leaves out untouched when no row matches, so a row picked earlier stays. With lastWins the last
// of several matching rows is kept; otherwise the first match ends the scan.
template <class Table, class RowPtr>
void PickRankRow(const Table* table, int big, int small, bool lastWins, RowPtr& out) {
    if (!table) return;
    for (const auto& [id, row] : table->Rows()) {
        if (row->BigRankId != big || row->SmallRankId != small) continue;
        out = row;
        if (!lastWins) return;
    }
}

// True only when it has just put a row in out, which lets UpdateRankConfig read that row and copy
// its rank to the record. An empty table is logged but gives false.
template <class Table, class RowPtr>
bool FallBackToFirst(const Table* table, RowPtr& out, const char* error) {
    if (out || !table) return false;
    LeagueLog()->Error(error);
    if (table->Rows().empty()) return false;
    out = table->Rows().begin()->second;
    return true;
}

template <class Map>
auto ValueOr(const Map& map, int key, decltype(map.begin()->second) fallback) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

}  // namespace

// ---- configuration ----

void StarActivityManager::InitData() {
    ConfigManager& configs = ConfigManager::Instance();
    _starActivityConst = configs.GetConfig<StarActivityConst>();
    _starActivityRankConfig = configs.GetConfig<StarActivityRankConfig>();
    _starActivityPointAddConfig = configs.GetConfig<StarActivityPointAddConfig>();
    _starActivityRankLimitConfig = configs.GetConfig<StarActivityRankLimitConfig>();
    _starActivityRewardConfig = configs.GetConfig<StarActivityRewardConfig>();
    auto schedule = configs.GetConfig<ActivityInfoConfig>();
    _starActivityInfo = schedule ? schedule->GetRowData(2) : nullptr;
    _activityStartTime = ActivitySchedule::ParseStart(_starActivityInfo ? _starActivityInfo->StartTime : "");
    // Cleared because a second load would add to the old counts. Four rows with BigRankId 2 give
    // _rankInfo[2] = 4, which RankUp reads as the highest small rank.
    _rankInfo.clear();
    if (_starActivityRankConfig)
        for (const auto& [id, row] : _starActivityRankConfig->Rows()) ++_rankInfo[row->BigRankId];
}

void StarActivityManager::UpdateRankConfig() {
    if (!_starActivityRankConfig) return;
    const int big = BigRankLevel();
    const int small = SmallRankLevel();
    PickRankRow(_starActivityRankConfig.get(), big, small, true, _starActivityRank);
    PickRankRow(_starActivityRankLimitConfig.get(), big, small, false, _starActivityRankLimit);
    PickRankRow(_starActivityRewardConfig.get(), big, small, false, _starActivityReward);
    if (FallBackToFirst(_starActivityRankConfig.get(), _starActivityRank,
                        "Can`t find current RankInfo In StarActivityRankConfig") &&
        Record()) {
        // The record follows the row taken, so that RankUp and RankDown start from a rank the
        // table has.
        Record()->RankLevelBig(_starActivityRank->BigRankId);
        Record()->RankLevelSmall(_starActivityRank->SmallRankId);
    }
    FallBackToFirst(_starActivityRankLimitConfig.get(), _starActivityRankLimit,
                    "Can`t find current RankInfo In StarActivityRankLimitConfig");
    FallBackToFirst(_starActivityRewardConfig.get(), _starActivityReward,
                    "Can`t find current RankInfo In StarActivityReward");
    // The row is const and shared, so a copy is sorted. ChangeRewardsInfo needs ascending order to
    // find the first stage that reaches a place.
    _rewardStages = _starActivityReward ? _starActivityReward->RewardStage : std::vector<int>{};
    std::sort(_rewardStages.begin(), _rewardStages.end());
}

int StarActivityManager::BigRankLevel() const { return Record() ? Record()->RankLevelBig() : 1; }
int StarActivityManager::SmallRankLevel() const { return Record() ? Record()->RankLevelSmall() : 1; }
bool StarActivityManager::IsAutoEjectedDialog() const { return Record() && Record()->IsAutoEjectedDialog(); }
bool StarActivityManager::IsGetJoinReward() const { return !Record() || Record()->IsGetJoinReward(); }
int StarActivityManager::CurrentIssue() const { return Record() ? Record()->CurrentIssues() : -1; }
int StarActivityManager::MaxPassedLevel() const { return DB::User ? DB::User->MaxPassedLevel() : 0; }

// ---- issues ----

ActivitySchedule::Inputs StarActivityManager::ScheduleInputs() const {
    ActivitySchedule::Inputs in;
    in.start = _activityStartTime;
    if (_starActivityInfo) {
        in.run = _starActivityInfo->ContinuedTime;
        in.cool = _starActivityInfo->CoolTime;
        in.unlockLevel = _starActivityInfo->UnlockLevel;
        in.switchOn = _starActivityInfo->Toggle == 1;
    } else {
        in.switchOn = false;
    }
    return in;
}

ActivitySchedule::Result StarActivityManager::Evaluate() const {
    return ActivitySchedule::Evaluate(ScheduleInputs(), MaxPassedLevel(), ActivitySchedule::User::StarLeague);
}

bool StarActivityManager::CalculateCurrentIssue(int& issue, int& passedSeconds) const {
    const ActivitySchedule::Result r = Evaluate();
    issue = r.issue;
    passedSeconds = r.secondsInto;
    return r.started;
}

// With checkTime false a started schedule is enough, even when no run is on. With true the record
// must also belong to the current issue, the run must be on and the opponents stored, so it stays
// false between StartNewIssues and SpawnPlayer.
bool StarActivityManager::IsActivityOpen(bool checkTime) const {
    if (!_starActivityConst || !Record()) return false;
    const ActivitySchedule::Result r = Evaluate();
    if (!r.started) return false;
    if (!checkTime) return true;
    if (r.issue != Record()->CurrentIssues() || !r.running) return false;
    return Record()->IsGetServerData();
}

void StarActivityManager::RefreshActivity(bool showEnding) {
    if (!IsActivityOpen(false)) return;
    DataCenter::StarActivity& record = *Record();
    const ActivitySchedule::Result r = Evaluate();
    const int stored = record.CurrentIssues();
    // A joined issue that is not settled blocks the next one, since StartNewIssues would wipe the
    // points it is ranked by. With issue 3 in the record and 4 on the schedule, this waits for
    // SettleAccounts. An issue never joined is passed over without settlement.
    if (stored >= 0 && (r.issue != stored || !r.running) && record.IsGetJoinReward() && !record.IsGetReward()) {
        if (!showEnding) return;
        // A fresh process has no board yet: build it from the record, so the
        // ending box still comes instead of a silent settlement.
        if (_players.empty()) GetMyRankInfo();
        if (GetPlayerList().size() < 2) {
            record.IsGetReward(true);
        } else {
            PopDialogManager::Push(ContentCreator(&StarActivityManager::OpenEndingBox), false);
        }
        return;
    }
    const int opponents = (_starActivityConst ? _starActivityConst->StarActivityPlayerNumber : 0) - 1;
    if (r.issue != stored && r.running) {
        // Must come first: it clears the flag that would make ApplyRandomName return at once.
        StartNewIssues();
        StarActivityHttpManager::Instance().ApplyRandomName(opponents);
    } else if (r.issue == stored && r.running && !record.IsGetServerData()) {
        StarActivityHttpManager::Instance().ApplyRandomName(opponents);
    }
}

void StarActivityManager::OpenEndingBox() {
    SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(EndingBoxPath);
    LogEvent::I().HomeFrameOpen("StarLeagueReward", true);
}

void StarActivityManager::OpenActivationBox() {
    SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(ActivationBoxPath);
    LogEvent::I().HomeFrameOpen("StarLeagueActivate", true);
}

void StarActivityManager::CheckIsOpenStarActivityView() {
    // Passing false leaves an unsettled issue waiting without its ending box. The dialog flag is
    // not set here: until AlreadyOpenStarActivityView sets it, a later call queues the join box
    // again.
    RefreshActivity(false);
    if (IsActivityOpen(true) && !IsGetJoinReward() && !IsAutoEjectedDialog())
        PopDialogManager::Push(ContentCreator(&StarActivityManager::OpenActivationBox), true);
}

void StarActivityManager::AlreadyOpenStarActivityView() {
    if (Record() && !Record()->IsAutoEjectedDialog()) Record()->IsAutoEjectedDialog(true);
}

void StarActivityManager::ActivationActivity() {
    LogEvent::I().Star_League_Activate();
    if (Record()) Record()->IsGetJoinReward(true);
    ChangePlayerInfo();
}

void StarActivityManager::AddPoint(int addCount) {
    if (!IsActivityOpen(true) || !IsGetJoinReward()) return;
    Record()->StarCount(Record()->StarCount() + addCount);
}

// Zero means that the run is over or the activity is not open. ChangePlayerInfo relies on this:
// with zero left, elapsed is the full run, so the last steps are still scored after its end.
float StarActivityManager::GetRemainingTime() const {
    if (!IsActivityOpen(true)) return 0;
    const ActivitySchedule::Result r = Evaluate();
    return static_cast<float>(std::max(ContinuedTime() - r.secondsInto, 0));
}

void StarActivityManager::SettleAccounts(const StarActivityPlayerInfo& rankInfo) {
    LogEvent::I().Star_League_Reward(rankInfo.RankLevel());
    if (!Record()) return;
    // The mark and the goods reach the disk in one commit.
    engine::PrefStore::Batch batch(engine::Service<engine::PrefStore>::Get());
    // Without this mark the RefreshActivity call below would find the issue unsettled and never
    // open the next one.
    Record()->IsGetReward(true);
    _rewardsShowInfo.clear();
    // The goods come from the reward row this board row holds, so the rank move below does not
    // change them. A place past the last stage gives null and the shown list stays empty.
    if (const IntMap* rewards = rankInfo.RewardsInfo()) {
        RewardList list;
        for (const auto& [id, count] : *rewards) list.insert_or_assign(id, count);
        _rewardsShowInfo = RewardManager::GetRewardByDictionary(list, "StarRankReward", RewardType::StarActivity, "",
                                                                REWARD_PLACE::None);
    }
    const int place = rankInfo.RankLevel();
    // With limits of 5 and 21, place 5 moves up, place 21 moves down and places 6 to 20 keep their
    // rank.
    if (_starActivityConst) {
        if (place <= _starActivityConst->StarActivityRankLevelUp)
            RankUp();
        else if (place >= _starActivityConst->StarActivityRankReduce)
            RankDown();
    }
    // Follows the rank move, so that the next issue scores and rewards by the new rank.
    // RefreshActivity comes last because it may start that issue and drop the board's rows.
    UpdateRankConfig();
    RefreshActivity(false);
}

// With three small ranks in big rank 1, 1/2 becomes 1/3 and 1/3 becomes 2/1. The size test takes
// big ranks to be numbered from 1 without gaps; at the top the rank stays.
void StarActivityManager::RankUp() {
    if (!Record()) return;
    const int big = Record()->RankLevelBig();
    auto it = _rankInfo.find(big);
    if (it == _rankInfo.end()) {
        LeagueLog()->Error("StarActivityRankConfig Has Worry Info!!");
        return;
    }
    if (Record()->RankLevelSmall() < it->second) {
        Record()->RankLevelSmall(Record()->RankLevelSmall() + 1);
    } else if (big < static_cast<int>(_rankInfo.size())) {
        Record()->RankLevelBig(big + 1);
        Record()->RankLevelSmall(1);
    }
}

// The reverse of RankUp: 2/3 becomes 2/2, and 2/1 becomes 1/3 when big rank 1 has three small
// ranks. At 1/1 nothing changes.
void StarActivityManager::RankDown() {
    if (!Record()) return;
    const int big = Record()->RankLevelBig();
    if (_rankInfo.find(big) == _rankInfo.end()) {
        LeagueLog()->Error("StarActivityRankConfig Has Worry Info!!");
        return;
    }
    if (Record()->RankLevelSmall() != 1) {
        Record()->RankLevelSmall(Record()->RankLevelSmall() - 1);
        return;
    }
    if (big < 2) return;
    Record()->RankLevelBig(big - 1);
    auto below = _rankInfo.find(big - 1);
    if (below == _rankInfo.end()) {
        LeagueLog()->Error("StarActivityRankConfig Has Worry Info!!");
        return;
    }
    Record()->RankLevelSmall(below->second);
}

void StarActivityManager::StartNewIssues() {
    if (!Record()) return;
    DataCenter::StarActivity& record = *Record();
    int issue = 0, passed = 0;
    CalculateCurrentIssue(issue, passed);
    record.CurrentIssues(issue);
    record.IsAutoEjectedDialog(false);
    record.StarCount(0);
    // -1 marks an issue whose opponents have not been advanced yet, which ChangePlayerInfo treats
    // as a case of its own.
    record.AddPointTime(-1);
    record.IsGetReward(false);
    record.IsGetServerData(false);
    record.IsGetJoinReward(false);
    record.Players.Set({}, true);
    // Emptied with the record; a board of full size would make SortPlayer keep the last issue's
    // rows.
    _players.clear();
    LogEvent::I().Star_League_Open();
}

void StarActivityManager::SpawnPlayer(const NameInfo* nameInfo) {
    if (!Record() || Record()->IsGetServerData()) return;
    const int n = std::max((_starActivityConst ? _starActivityConst->StarActivityPlayerNumber : 0) - 1, 0);
    std::vector<std::string> names;
    // The reply is taken only when it fills every place: with 30 players n is 29, so 28 names are
    // dropped for the configured list and 31 are cut to 29.
    if (nameInfo && static_cast<int>(nameInfo->names.size()) >= n) {
        names.assign(nameInfo->names.begin(), nameInfo->names.begin() + n);
    } else {
        names = LoadNameFormJson();
        if (static_cast<int>(names.size()) < n)
            LeagueLog()->Warning("Star league: {0} configured opponent names for {1} places", names.size(), n);
        if (static_cast<int>(names.size()) > n) names.resize(static_cast<size_t>(n));
    }
    // An earlier spawn cut short must not leave its entries twice.
    DataCenter::ListPlayerInfo players;
    players.reserve(names.size());
    for (std::string& name : names) players.push_back(PlayerInfo{std::move(name), 0});
    Record()->Players.Set(std::move(players), true);
    // Set after the list is stored, so an interruption in between leaves the flag false and
    // RefreshActivity asks for names again.
    Record()->IsGetServerData(true);
}

std::vector<std::string> StarActivityManager::LoadNameFormJson() const {
    std::vector<std::string> names;
    std::optional<engine::json::Json> doc = DataCfg::LoadJson(NamesJson);
    if (!doc || !engine::json::ReadIgnoreCase(*doc, "names", names)) {
        LeagueLog()->Warning("Star league: no configured opponent names in {0}", NamesJson);
        return {};
    }
    ListExt::Shuffle(names);
    return names;
}

// ---- board ----

void StarActivityManager::ChangePlayerInfo() {
    if (!_starActivityConst || !Record()) return;
    const int step = _starActivityConst->AddPointTime;
    if (step <= 0) {
        LeagueLog()->Warning("Star league: AddPointTime {0} s, the opponents do not score", step);
    } else {
        const float elapsed = static_cast<float>(ContinuedTime()) - GetRemainingTime();
        const int stepsNow = static_cast<int>(elapsed) / step;
        int steps = 0;
        // AddPointTime in the record is a count of steps since the run began, not a time. With a
        // 60 s step and LastJoinActivityTime 300, a first call at 600 s scores (600 - 300) / 60 =
        // 5 steps and stores 10; a call at 725 s then scores 12 - 10 = 2. A first call at 200 s
        // gives a negative number, raised to 0 below.
        if (Record()->AddPointTime() == -1)
            steps = static_cast<int>(elapsed - static_cast<float>(_starActivityConst->LastJoinActivityTime)) / step;
        else
            steps = stepsNow - Record()->AddPointTime();
        // Stored even when no step is due; a second call within the same step then finds a
        // difference of 0 and scores nothing twice.
        Record()->AddPointTime(stepsNow);
        UpdatePlayerPoint(std::max(steps, 0));
    }
    SortPlayer();
    UpdatePlayerList();
}

void StarActivityManager::SortPlayer() {
    if (!Record()) return;
    const int wanted = _starActivityConst ? _starActivityConst->StarActivityPlayerNumber : 0;
    const DataCenter::ListPlayerInfo& entries = Record()->Players.Get();
    // A short board is rebuilt with new row objects. A full one keeps its rows, so screens that
    // share them see the new points.
    if (static_cast<int>(_players.size()) < wanted) {
        _players.clear();
        _players.reserve(entries.size() + 1);
        std::string name = DB::Account ? DB::Account->GetName() : std::string();
        _players.push_back(std::make_shared<StarActivityPlayerInfo>(PlayerInfo{std::move(name), Record()->StarCount()},
                                                                    ScrollType::Item, true));
        for (const PlayerInfo& entry : entries)
            _players.push_back(std::make_shared<StarActivityPlayerInfo>(entry, ScrollType::Item, false));
    } else {
        RefreshRowPoints();
    }
    // Ties keep their order: the player ahead of an opponent with as many points.
    std::stable_sort(_players.begin(), _players.end(),
                     [](const Row& a, const Row& b) { return a->PlayerInfo.Point > b->PlayerInfo.Point; });
}

void StarActivityManager::RefreshRowPoints() {
    if (!Record()) return;
    const DataCenter::ListPlayerInfo& entries = Record()->Players.Get();
    // Sorting moves the rows but not the record's entries, so positions do not agree and opponents
    // are matched by name.
    for (const Row& row : _players) {
        if (row->IsMySelf) {
            row->PlayerInfo.Point = Record()->StarCount();
            continue;
        }
        for (const PlayerInfo& entry : entries)
            if (entry.Name == row->PlayerInfo.Name) {
                row->PlayerInfo.Point = entry.Point;
                break;
            }
    }
}

void StarActivityManager::UpdatePlayerList() {
    for (size_t i = 0; i < _players.size(); ++i) _players[i]->RankLevel(static_cast<int>(i) + 1);
}

void StarActivityManager::UpdatePlayerPoint(int addTime) {
    if (!Record() || addTime <= 0 || Record()->Players.Count() == 0) return;
    ScoreSteps(Record()->Players.Get(), addTime);
    // One store for the whole advance: nothing can run between the entries.
    Record()->Players.Save();
    // The board shows the new points at once; only a sort reorders it.
    RefreshRowPoints();
    if (_faultySteps > 0)
        LeagueLog()->Warning("Star league: {0} scoring steps with an upper bound not above the lower one gave no points",
                             _faultySteps);
}

void StarActivityManager::ScoreSteps(DataCenter::ListPlayerInfo& entries, int addTime) {
    // Looked up while _place is still -1, which also builds an empty board, then held for the
    // whole loop: every correction in this advance uses the place the player had before it. The
    // reset afterwards makes MyPlace look again.
    _place = MyPlace();
    _faultySteps = 0;
    for (PlayerInfo& entry : entries) {
        // The tier is read again on each step, since the points just added can lift the entry into
        // another.
        for (int i = 0; i < addTime; ++i) {
            // A tier without a row is logged by the table and scores nothing.
            const std::shared_ptr<const StarActivityPointAdd> tier = GetPointAddInfo(entry.Point);
            if (!tier) continue;
            entry.AddPoint(GetPointChangeValue(*tier));
        }
    }
    _place = -1;
}

int StarActivityManager::TierId(int starNumber) const {
    if (!_starActivityPointAddConfig) return 1;
    // The first goal above the number ends the tier before it: with goals 0, 50 and 120 on ids 1
    // to 3, 70 points stop at id 3 and give tier 2. This needs rows in ascending goal order and
    // ids without gaps.
    for (const auto& [id, row] : _starActivityPointAddConfig->Rows())
        if (row->StarGoal > starNumber) return row->Id - 1;
    return 1;
}

std::shared_ptr<const StarActivityPointAdd> StarActivityManager::GetPointAddInfo(int starNumber) const {
    if (!_starActivityPointAddConfig) return nullptr;
    return _starActivityPointAddConfig->GetRowData(TierId(starNumber));
}

int StarActivityManager::GetPointChangeValue(const StarActivityPointAdd& addInfo) {
    const int big = BigRankLevel();
    const int small = SmallRankLevel();
    const StarActivityRankLimit* limit = _starActivityRankLimit.get();
    float chance = addInfo.Probability + ValueOr(addInfo.AddProbability, big, 0.0f);
    int upper = addInfo.BiggestStarNumber + ValueOr(addInfo.UpperLimitChange, big, 0);
    int lower = addInfo.LeastStarNumber + ValueOr(addInfo.LowerLimitChange, small, 0);
    if (limit) {
        // The key returned is one of this map's own, so at() cannot throw; -1 means that no band
        // holds the place and nothing is added.
        if (int g = GetGradeInterval(nullptr, &limit->RankingProbabilityCorrection); g != -1)
            chance += limit->RankingProbabilityCorrection.at(g);
        if (int g = GetGradeInterval(&limit->RankingLowerLimitCorrection, nullptr); g != -1)
            upper += limit->RankingLowerLimitCorrection.at(g);
        if (int g = GetGradeInterval(&limit->RankingUpLimitCorrection, nullptr); g != -1)
            lower += limit->RankingUpLimitCorrection.at(g);
    }
    const int roll = engine::Random::Range(0, 100);
    // The chance is a fraction: 0.25 passes on rolls up to 25. The negated test also gives no
    // points for a chance that is not a number.
    if (!(chance * 100.0f >= static_cast<float>(roll))) return 0;
    // An upper bound of 4 with a lower one of 4 leaves no range to draw from, so the step gives 0
    // and is counted for the warning in UpdatePlayerPoint. Only steps that passed the roll are
    // counted.
    if (upper <= lower) {
        ++_faultySteps;
        return 0;
    }
    return engine::Random::Range(lower, upper);
}

int StarActivityManager::MyPlace() {
    if (_place > 0) return _place;
    if (_players.empty()) {
        SortPlayer();
        UpdatePlayerList();
    }
    for (const Row& row : _players)
        if (row->IsMySelf) return row->RankLevel();
    return _starActivityConst ? _starActivityConst->StarActivityPlayerNumber : 0;
}

int StarActivityManager::GetGradeInterval(const IntMap* gradeInfoInt, const FloatMap* gradeInfofloat) {
    std::vector<int>& keys = _rankingProbabilityCorrectionList;
    keys.clear();
    if (gradeInfoInt) {
        for (const auto& [key, value] : *gradeInfoInt) keys.push_back(key);
    } else if (gradeInfofloat) {
        for (const auto& [key, value] : *gradeInfofloat) keys.push_back(key);
    }
    if (keys.size() < 2) return -1;
    std::sort(keys.begin(), keys.end());
    const int place = MyPlace();
    // With keys 0, 3 and 10, place 3 gives 0, place 4 gives 3 and place 11 gives -1. The highest
    // key only closes the last band, so the value stored under it is never picked.
    for (size_t j = 0; j + 1 < keys.size(); ++j)
        if (keys[j] < place && place <= keys[j + 1]) return keys[j];
    return -1;
}

// The list is a member refilled on each call, so a kept reference changes with the next one. With
// limits 5 and 21 on a board of 30, it has 32 entries, UpTip at index 5 and LowerTip at 22; behind
// a divider an index no longer gives the place, so read RankLevel.
const std::vector<StarActivityManager::Row>& StarActivityManager::GetPlayerList() {
    _rankInfoList.clear();
    const int up = _starActivityConst ? _starActivityConst->StarActivityRankLevelUp : 0;
    const int reduce = _starActivityConst ? _starActivityConst->StarActivityRankReduce : 0;
    if (!_upTip) _upTip = std::make_shared<StarActivityPlayerInfo>(PlayerInfo{}, ScrollType::UpTip, false);
    if (!_lowerTip) _lowerTip = std::make_shared<StarActivityPlayerInfo>(PlayerInfo{}, ScrollType::LowerTip, false);
    for (size_t i = 0; i < _players.size(); ++i) {
        const int place = static_cast<int>(i) + 1;
        // Numbering again also makes the row take its reward from the reward row picked last.
        _players[i]->RankLevel(place);
        _rankInfoList.push_back(_players[i]);
        if (place == up)
            _rankInfoList.push_back(_upTip);
        else if (place == reduce)
            _rankInfoList.push_back(_lowerTip);
    }
    return _rankInfoList;
}

// A board that already exists is used as it stands, with no new scoring; call ChangePlayerInfo
// first when current points matter. An empty one is built, then advanced to the present.
StarActivityManager::Row StarActivityManager::GetMyRankInfo() {
    if (_players.empty()) {
        SortPlayer();
        UpdatePlayerList();
        ChangePlayerInfo();
    }
    for (const Row& row : _players)
        if (row->IsMySelf) return row;
    return nullptr;
}

// ---- a board row ----

void StarActivityPlayerInfo::RankLevel(int place) {
    _rankLevel = place;
    ChangeRewardsInfo();
}

void StarActivityPlayerInfo::ChangeRewardsInfo() {
    StarActivityManager& league = StarActivityManager::Instance();
    // The row shares ownership, so the map RewardsInfo points into stays alive when the manager
    // picks another reward row.
    _rewardRow = league.RewardRow();
    _band = -1;
    if (!_rewardRow || ScrollType != StarActivityManager::ScrollType::Item) return;
    const std::vector<int>& stages = league.RewardStages();
    // With stages 1, 2, 3, 10 and 20, place 7 stops at 10, which is band 3 and so RankRewards4.
    // Place 21 passes every stage and keeps -1.
    for (size_t i = 0; i < stages.size(); ++i)
        if (stages[i] >= _rankLevel) {
            _band = static_cast<int>(i);
            break;
        }
    // RewardsInfo has maps for bands 0 to 4, so a place that first fits a sixth stage gets no
    // reward.
    if (_band >= 5) _band = -1;
}

const IntMap* StarActivityPlayerInfo::RewardsInfo() const {
    if (!_rewardRow) return nullptr;
    switch (_band) {
        case 0: return &_rewardRow->RankRewards1;
        case 1: return &_rewardRow->RankRewards2;
        case 2: return &_rewardRow->RankRewards3;
        case 3: return &_rewardRow->RankRewards4;
        case 4: return &_rewardRow->RankRewards5;
        default: return nullptr;
    }
}
