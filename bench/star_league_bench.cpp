// The star league's board. Target: under 20 µs for one advance of the
// opponents by a scoring step on a board of 30: 29 opponents scored by the
// tier and rank corrections, the board refreshed from them, re-sorted and
// renumbered with its rewards. The second figure is the whole advance as
// the screens run it, with the record's step count and list stored.
#include <benchmark/benchmark.h>

#include <string>

#include "src/data/db.h"
#include "src/liveops/star_league/star_activity_manager.h"
#include "tests/support/config_fixture.h"
#include "tests/support/world.h"

namespace {

std::string Names() {
    std::string names = R"({"names": [)";
    for (int i = 0; i < 29; ++i) names += (i ? ",\"P" : "\"P") + std::to_string(i) + "\"";
    return names + "]}";
}

bool StartLeague(shelftest::World& world) {
    if (!DB::Init()) return false;
    DB::User->MaxPassedLevel(20);
    const std::map<std::string, std::string> texts = {
        {"config/tables/ActivityInfo", "2,1,StarLeague,5,20260302000000,172800,432000,X\n"},
        {"config/const/StarActivityConst",
         "AddPointTime,600,\nLastJoinActivityTime,0,\nStarActivityPlayerNumber,30,\nStarActivityRankLevelUp,3,\n"
         "StarActivityRankReduce,26,\n"},
        {"config/tables/StarActivityPointAdd",
         "1,0,0.6,0,3,1:0.1|2:0.05,1:1,1:0\n2,30,0.5,1,4,1:0.05|2:0.02,1:1,1:1\n3,60,0.4,2,5,1:0.02,1:2,1:1\n"},
        {"config/tables/StarActivityRank", "1,1,B,I,1,S\n2,1,B,I,2,S\n3,2,B,I,1,S\n"},
        {"config/tables/StarActivityRankLimit", "1,1,1,1:0.02|10:0.04|20:0.06,1:0|10:1,1:1|10:2\n"},
        {"config/tables/StarActivityReward", "1,1,1,0:300|10:1,0:200,0:120,0:60,0:30,,,,,,1|3|6|10|20\n"},
        {"config/json/cfgRankingStar", Names()}};
    if (!shelftest::LoadConfigTexts(world, texts)) return false;
    StarActivityManager& league = StarActivityManager::Instance();
    league.UpdateRankConfig();
    league.StartNewIssues();
    league.SpawnPlayer(nullptr);
    league.ActivationActivity();
    return league.Players().size() == 30;
}

void BM_OpponentAdvanceAndBoardSortOf30(benchmark::State& state) {
    shelftest::World world;
    if (!StartLeague(world)) {
        state.SkipWithError("no league issue");
        return;
    }
    StarActivityManager& league = StarActivityManager::Instance();
    DataCenter::ListPlayerInfo& entries = DB::StarActivity->Players.Get();
    for (auto _ : state) {
        league.ScoreSteps(entries, 1);
        league.SortPlayer();
        league.UpdatePlayerList();
        benchmark::DoNotOptimize(league.Players().front()->PlayerInfo.Point);
    }
}
BENCHMARK(BM_OpponentAdvanceAndBoardSortOf30)->Unit(benchmark::kMicrosecond);

void BM_StoredAdvanceOf30(benchmark::State& state) {
    shelftest::World world;
    if (!StartLeague(world)) {
        state.SkipWithError("no league issue");
        return;
    }
    StarActivityManager& league = StarActivityManager::Instance();
    const int steps = DB::StarActivity->AddPointTime();
    for (auto _ : state) {
        // One step behind: each advance applies exactly one scoring step.
        DB::StarActivity->AddPointTime(steps - 1);
        league.ChangePlayerInfo();
        benchmark::DoNotOptimize(league.Players().front()->PlayerInfo.Point);
    }
}
BENCHMARK(BM_StoredAdvanceOf30)->Unit(benchmark::kMicrosecond);

}  // namespace
