// The winning streak on an injected local clock: Friday and Saturday
// issues from 20:00 for 3 hours, two reward groups, and the player past
// the unlock level.
//
//   StreakFixture f;                     // Friday 13 March 2026 10:00, UTC
//   f.At(13, 20, 0);  f.Mgr().RefreshActivityStatus();
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "src/data/db.h"
#include "src/liveops/victories/victories_activity_mgr.h"
#include "tests/support/config_fixture.h"
#include "tests/support/world.h"

namespace streaktest {

// Group 1 (conditions 2, 4) and group 2 (3, 5, 10); a fresh record's first
// issue takes the second group. Rows 1 and 2 share gold.
inline const std::string kTwoGroups =
    "# Id,Group,Condition,Reward\n"
    "1,2,3,0:50|10:1\n"
    "2,2,5,0:70\n"
    "3,2,10,0:100|21:1\n"
    "4,1,2,0:20\n"
    "5,1,4,14:1\n";

inline const std::string kFriSat =
    "# key,value,note\n"
    "Duration,3,\n"
    "OpenDayOfWeeks,5|6,\n"
    "StartTimeOfDay,20,\n"
    "UnlockLevel,10,\n";

class StreakFixture : public ::testing::Test {
protected:
    StreakFixture() : world({.utcMs = shelftest::World::UtcMs(2026, 3, 13, 10, 0, 0), .zone = "UTC"}) {}

    void SetUp() override { Load(); }

    void Load(const std::string& table = kTwoGroups, const std::string& consts = kFriSat,
              std::map<std::string, std::string> extra = {}) {
        ASSERT_TRUE(DB::VictoriesActivity || DB::Init());
        DB::User->MaxPassedLevel(12);
        extra["config/tables/VictoriesActivity"] = table;
        extra["config/const/VictoriesActivityConst"] = consts;
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, extra));
    }
    // March 2026, day and local (UTC) time.
    void At(int day, int hour, int minute) { world.clock().SetUtcMs(shelftest::World::UtcMs(2026, 3, day, hour, minute, 0)); }
    static VictoriesActivityMgr& Mgr() { return VictoriesActivityMgr::I(); }
    static DataCenter::VictoriesActivity& Rec() { return *DB::VictoriesActivity; }
    // Local epoch seconds of a March 2026 time.
    static int64_t Local(int day, int hour) { return shelftest::World::UtcMs(2026, 3, day, hour, 0, 0) / 1000; }
    // Starts Friday's issue (chests at 3, 5 and 10) and wins n levels in it.
    void RunningWithWins(int n) {
        At(13, 20, 30);
        ASSERT_TRUE(Mgr().JudgeActivityStarting());
        for (int i = 0; i < n; ++i) Mgr().SetData(true);
    }

    shelftest::World world;
};

}  // namespace streaktest
