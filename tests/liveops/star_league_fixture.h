// A star league on injected clocks: the tables and constants of the tests
// (a board of six, one scoring point per step for every opponent), the
// player records, and a reload of both as a fresh process would do.
//
//   LeagueFixture f;                         // 10 March 2026 04:00 UTC, issue 1 running
//   f.Load();                                // 28 h into issue 1
//   f.league.RefreshActivity(true);
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "src/data/db.h"
#include "src/liveops/star_league/star_activity_manager.h"
#include "tests/support/config_fixture.h"
#include "tests/support/world.h"

namespace leaguetest {

using shelftest::World;

// Issue 0 starts on 2 March; 5 days of run, 2 of cool-down: issue 1 runs
// from 9 March to 14 March 00:00.
inline int64_t Utc(int d, int h = 0, int mi = 0, int s = 0) { return World::UtcMs(2026, 3, d, h, mi, s); }

inline const std::string kSchedule =
    "# Id,Toggle,Name,UnlockLevel,StartTime,CoolTime,ContinuedTime,NameText\n"
    "2,1,StarLeague,5,20260302000000,172800,432000,ActivityStarLeague\n";

// Six on a board: place 1 moves up, places 5 and 6 move down.
inline std::string Constants(int addPointTime = 3600, int players = 6, int up = 1, int reduce = 5,
                             int lastJoin = 0) {
    return "# key,value,note\n"
           "AddPointTime," + std::to_string(addPointTime) + ",\n"
           "LastJoinActivityTime," + std::to_string(lastJoin) + ",\n"
           "StarActivityPlayerNumber," + std::to_string(players) + ",\n"
           "StarActivityRankLevelUp," + std::to_string(up) + ",\n"
           "StarActivityRankReduce," + std::to_string(reduce) + ",\n";
}

// Every opponent scores exactly one point per step.
inline const std::string kOnePointPerStep =
    "# Id,StarGoal,Probability,LeastStarNumber,BiggestStarNumber,AddProbability,UpperLimitChange,LowerLimitChange\n"
    "1,0,1,1,2,,,\n";

// Rank rows for big ranks with the given counts of small ranks.
inline std::map<std::string, std::string> RankTables(std::initializer_list<int> smallCounts) {
    std::string rank = "# Id,BigRankId,BigRankName,BigRankIcon,SmallRankId,SmallRankIcon\n";
    std::string limit = "# Id,BigRankId,SmallRankId,A,B,C\n";
    std::string reward = "# Id,BigRankId,SmallRankId,R1,R2,R3,R4,R5,B1,B2,B3,B4,B5,RewardStage\n";
    int id = 1, big = 1;
    for (int count : smallCounts) {
        for (int small = 1; small <= count; ++small, ++id) {
            const std::string key = std::to_string(id) + "," + std::to_string(big) + "," + std::to_string(small);
            rank += std::to_string(id) + "," + std::to_string(big) + ",Big,StarMedal,"  + std::to_string(small) + ",S\n";
            limit += key + ",,,\n";
            // Place 1: gold and a hint; places 2 and 3: gold.
            reward += key + ",0:100|10:1,0:50,,,,,,,,,3|1\n";
        }
        ++big;
    }
    return {{"config/tables/StarActivityRank", rank},
            {"config/tables/StarActivityRankLimit", limit},
            {"config/tables/StarActivityReward", reward}};
}

inline const std::string kNames =
    R"({"names": ["Ada", "Bo", "Cy", "Di", "Ed", "Flo", "Gil", "Hal", "Ina", "Jo"]})";

class LeagueFixture : public ::testing::Test {
protected:
    explicit LeagueFixture(int64_t utcMs = Utc(10, 4)) : world({.utcMs = utcMs}) {}

    void Load(std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> texts = RankTables({3, 3, 3});
        texts["config/tables/ActivityInfo"] = kSchedule;
        texts["config/const/StarActivityConst"] = Constants();
        texts["config/tables/StarActivityPointAdd"] = kOnePointPerStep;
        texts["config/json/cfgRankingStar"] = kNames;
        for (auto& [path, text] : extra) texts[path] = text;
        texts_ = texts;
        if (!DB::StarActivity) {
            ASSERT_TRUE(DB::Init());
            DB::Servlet().LoadLocalData();
            DB::User->MaxPassedLevel(10);
        }
        DB::Account->Name("Me");
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, texts));
        league().UpdateRankConfig();
    }
    // The application ends and starts again on the same device and tables.
    void Restart() {
        world.NewProcess();
        ASSERT_TRUE(DB::Init());
        DB::Servlet().LoadLocalData();
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, texts_));
        league().UpdateRankConfig();
    }
    // A running issue whose opponents came from the configured names.
    void StartIssue() {
        league().StartNewIssues();
        league().SpawnPlayer(nullptr);
        ASSERT_TRUE(league().IsActivityOpen(true));
    }
    std::vector<int> OpponentPoints() const {
        std::vector<int> out;
        for (const PlayerInfo& p : DB::StarActivity->Players.Get()) out.push_back(p.Point);
        return out;
    }

    static StarActivityManager& league() { return StarActivityManager::Instance(); }

    World world;

private:
    std::map<std::string, std::string> texts_;
};

}  // namespace leaguetest
