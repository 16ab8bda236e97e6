// The shared schedule rule of the repeating activities, on an injected
// local clock: the worked example for each kind of user, the end of a run,
// a clock moved back, the halves of a second and a period of 0.
#include <gtest/gtest.h>

#include <string>

#include "src/config/activity_schedule.h"
#include "src/core/time_utils.h"
#include "tests/support/game_log.h"
#include "tests/support/world.h"

namespace {

using ActivitySchedule::User;
using Orvel::Time::DateTime;
using shelftest::World;

DateTime Local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    DateTime t;
    t.kind = Orvel::Time::DateTimeKind::Local;
    t.time.year = y;
    t.time.month = mo;
    t.time.day = d;
    t.time.hour = h;
    t.time.minute = mi;
    t.time.second = s;
    t.time.millisecond = ms;
    return t;
}

// Runs of a day, cool-downs of two, from 1 January 00:00.
ActivitySchedule::Inputs Daily() {
    ActivitySchedule::Inputs in;
    in.start = Local(2026, 1, 1, 0, 0, 0);
    in.run = 24 * 3600;
    in.cool = 48 * 3600;
    in.unlockLevel = 5;
    return in;
}

TEST(ActivitySchedule, WorkedExampleForEveryUser) {
    struct Case {
        DateTime now;
        bool starLeague, others;
        int issue;
        float remaining;  // while running
    };
    const Case cases[] = {
        {Local(2026, 1, 4, 6, 0, 0), true, true, 1, 18 * 3600.0f},
        {Local(2026, 1, 5, 12, 0, 0), false, false, 1, 0},
        {Local(2026, 1, 1, 23, 59, 59), true, true, 0, 1},
        // p == R: the end of the run counts only for the star league.
        {Local(2026, 1, 2, 0, 0, 0), true, false, 0, 0},
        // Exactly at S + P: the next run is on with all of it left.
        {Local(2026, 1, 4, 0, 0, 0), true, true, 1, 24 * 3600.0f},
    };
    for (const Case& c : cases) {
        for (User user : {User::StarLeague, User::GoldBlock, User::TreasureChain}) {
            const bool starLeague = user == User::StarLeague;
            ActivitySchedule::Result r = ActivitySchedule::EvaluateAt(Daily(), 5, user, c.now);
            SCOPED_TRACE(Orvel::Time::TimeUtils::ToStringFull(c.now) + " user " + std::to_string(static_cast<int>(user)));
            EXPECT_TRUE(r.started);
            EXPECT_EQ(r.running, starLeague ? c.starLeague : c.others);
            EXPECT_EQ(r.issue, c.issue);
            EXPECT_FLOAT_EQ(r.remaining, r.running ? c.remaining : 0.0f);
        }
    }
}

TEST(ActivitySchedule, ClosedBeforeTheStartBelowTheUnlockLevelAndSwitchedOff) {
    ActivitySchedule::Inputs in = Daily();
    const DateTime during = Local(2026, 1, 1, 6, 0, 0);
    EXPECT_FALSE(ActivitySchedule::EvaluateAt(in, 5, User::GoldBlock, Local(2025, 12, 31, 23, 59, 59)).started);
    EXPECT_FALSE(ActivitySchedule::EvaluateAt(in, 4, User::GoldBlock, during).started);
    in.switchOn = false;
    EXPECT_FALSE(ActivitySchedule::EvaluateAt(in, 5, User::GoldBlock, during).running);
}

TEST(ActivitySchedule, AClockMovedBackStartsAnIssueAgainOnlyWhereTheUserAllowsIt) {
    const ActivitySchedule::Result r =
        ActivitySchedule::EvaluateAt(Daily(), 5, User::GoldBlock, Local(2026, 1, 4, 6, 0, 0));
    ASSERT_TRUE(r.running);
    ASSERT_EQ(r.issue, 1);
    // The record holds issue 3 from a clock that was ahead.
    EXPECT_TRUE(ActivitySchedule::StartsNewIssue(r, 3, User::GoldBlock));
    EXPECT_TRUE(ActivitySchedule::StartsNewIssue(r, 3, User::StarLeague));
    EXPECT_FALSE(ActivitySchedule::StartsNewIssue(r, 3, User::TreasureChain));
    EXPECT_FALSE(ActivitySchedule::StartsNewIssue(r, 1, User::GoldBlock));
    EXPECT_TRUE(ActivitySchedule::StartsNewIssue(r, 0, User::TreasureChain));
}

TEST(ActivitySchedule, ElapsedSecondsRoundHalvesToEven) {
    ActivitySchedule::Inputs in = Daily();
    in.run = 3;
    in.cool = 0;
    // 2.5 s -> 2 (issue 0, 1 s left); 3.5 s -> 4 (issue 1). The star
    // league's time left comes from the rounded phase (4 mod 3 = 1: 2 s),
    // the others' from the unrounded one (0.5 rounds to 0: 3 s).
    struct Case {
        int second, ms;
        User user;
        int issue;
        float remaining;
    };
    const Case cases[] = {
        {2, 500, User::GoldBlock, 0, 1},   {2, 500, User::StarLeague, 0, 1},
        {3, 500, User::GoldBlock, 1, 3},   {3, 500, User::TreasureChain, 1, 3},
        {3, 500, User::StarLeague, 1, 2},
        // 2.6 s: issue 1 by the rounded count, but its unrounded phase ends the run.
        {2, 600, User::GoldBlock, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.second) + "." + std::to_string(c.ms) + " user " +
                     std::to_string(static_cast<int>(c.user)));
        ActivitySchedule::Result r = ActivitySchedule::EvaluateAt(in, 5, c.user, Local(2026, 1, 1, 0, 0, c.second, c.ms));
        EXPECT_EQ(r.issue, c.issue);
        EXPECT_FLOAT_EQ(r.remaining, c.remaining);
    }
}

TEST(ActivitySchedule, APeriodOfZeroIsClosedAndLogged) {
    World world;
    auto log = shelftest::GameLog::Install();
    ActivitySchedule::Inputs in = Daily();
    in.run = 0;
    in.cool = 0;
    const ActivitySchedule::Result r =
        ActivitySchedule::EvaluateAt(in, 5, User::GoldBlock, Local(2026, 1, 4, 6, 0, 0));
    EXPECT_FALSE(r.running);
    EXPECT_FALSE(r.started);
    EXPECT_TRUE(log->Has("period of 0"));
}

// The rule reads the local wall clock as it stands: across the spring
// change of New York the local readings are 4 h apart after 3 real hours.
TEST(ActivitySchedule, TheLocalClockIsTakenWithoutZoneCorrection) {
    World world({.utcMs = World::UtcMs(2026, 3, 8, 8, 0, 0), .zone = "America/New_York"});
    ActivitySchedule::Inputs in;
    in.start = ActivitySchedule::ParseStart("20260308000000");
    in.run = 4 * 3600;
    in.cool = 3600;
    const ActivitySchedule::Result gold = ActivitySchedule::Evaluate(in, 0, User::GoldBlock);
    EXPECT_EQ(gold.secondsInto, 4 * 3600);
    EXPECT_FALSE(gold.running);
    EXPECT_TRUE(ActivitySchedule::Evaluate(in, 0, User::StarLeague).running);
}

}  // namespace
