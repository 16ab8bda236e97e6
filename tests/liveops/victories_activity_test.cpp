/*
 * Drives the winning-streak manager through its issues by moving an injected clock, with no screen
 * involved. A test sets the time with At, then reads the status or reports a win or a loss through
 * SetData; no test here asks for a refresh, so the status read after a clock change has to be up
 * to date by itself. What the manager decides lands in the shared player record, which the tests
 * read back and sometimes edit to stage a case. Its events and analytics calls are checked beside
 * the record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/economy/energy_manager.h"
#include "tests/liveops/victories_fixture.h"

namespace {

using streaktest::StreakFixture;
using State = VictoriesActivityState;

// The Friday example: an issue made in the morning waits for 20:00, runs
// three hours, and the next open day's first refresh lays out the next group.
TEST_F(StreakFixture, AnIssueWaitsForItsHourRunsItsHoursAndTheNextDayBringsTheNextGroup) {
    // Both counters are hooked up before the first status read, because laying out the first issue
    // counts too. The four changes are to BeforeStarting, Starting, NoStart and BeforeStarting
    // again; the two resets are the two issues.
    int resets = 0, changes = 0;
    DispatcherMgr::On(VictoriesActivityMgr::EventNameDataReset, [&resets] { ++resets; });
    DispatcherMgr::On(VictoriesActivityMgr::EventNameStatusChanged, [&changes] { ++changes; });

    EXPECT_EQ(Mgr().CurrentStatus(), State::BeforeStarting);
    EXPECT_EQ(Rec().StartTime(), Local(13, 20));
    EXPECT_EQ(Rec().GroupIndex(), 1);
    EXPECT_EQ(Rec().MaxProgress(), 10);
    EXPECT_EQ(Rec().ReceivedChests.Get(), (std::vector<int>{0, 0, 0}));
    // 1 asks for the start notice and 2 for the started window. Setting the matching flag in the
    // record silences that answer until the next issue clears it.
    EXPECT_EQ(Mgr().JudgeAutoEject(), 1);
    Rec().WindowPopPreStart(true);
    EXPECT_EQ(Mgr().JudgeAutoEject(), 0);

    At(13, 20, 0);
    EXPECT_EQ(Mgr().CurrentStatus(), State::Starting);
    EXPECT_EQ(Mgr().LeftSeconds(), 3 * 3600);
    EXPECT_EQ(Mgr().JudgeAutoEject(), 2);
    Rec().WindowPopStarted(true);
    EXPECT_EQ(Mgr().JudgeAutoEject(), 0);

    // The end is exclusive: at 20:00 plus 3 hours sharp the issue is already over, just as 20:00
    // sharp already counted as running.
    At(13, 23, 0);
    EXPECT_EQ(Mgr().CurrentStatus(), State::NoStart);
    // Saturday is open too, so a new issue replaces Friday's: index 0 is the group with conditions
    // 2 and 4, hence a maximum of 4 and two chest marks.
    At(14, 0, 5);
    EXPECT_EQ(Mgr().CurrentStatus(), State::BeforeStarting);
    EXPECT_EQ(Rec().StartTime(), Local(14, 20));
    EXPECT_EQ(Rec().GroupIndex(), 0);
    EXPECT_EQ(Rec().MaxProgress(), 4);
    EXPECT_EQ(Rec().ReceivedChests.Get(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(Rec().WindowPopPreStart());
    EXPECT_FALSE(Rec().WindowPopStarted());
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(changes, 4);
}

TEST_F(StreakFixture, TheFirstRefreshOfADayMakesAnIssueOnlyOnAnOpenDayBeforeItsEnd) {
    struct Case {
        int day, hour, minute, passed;
        State status;
    };
    // Issues run from 20:00 to 23:00 on Fridays and Saturdays, from level 10. So 21:00 on Friday
    // 13 joins a running issue, while 23:10 is too late, Thursday 12 is closed and level 9 is
    // below the unlock level.
    for (const Case& c : {Case{13, 10, 0, 12, State::BeforeStarting}, Case{13, 21, 0, 12, State::Starting},
                          Case{13, 23, 10, 12, State::NoStart}, Case{12, 21, 0, 12, State::NoStart},
                          Case{13, 21, 0, 9, State::NoStart}}) {
        // A zero start time drops the issue of the case before, which would otherwise still be on
        // record and hide the decision under test.
        Rec().StartTime(0);
        DB::User->MaxPassedLevel(c.passed);
        At(c.day, c.hour, c.minute);
        EXPECT_EQ(Mgr().CurrentStatus(), c.status) << c.day << " " << c.hour << ":" << c.minute << " level " << c.passed;
        if (c.status == State::NoStart) {
            EXPECT_EQ(Mgr().JudgeAutoEject(), 0);
        }
    }
}

TEST_F(StreakFixture, WinsCountOnlyWhileRunningAndAGiveUpResetsAndReports) {
    Mgr().SetData(true);  // before the start
    EXPECT_EQ(Rec().CurrentProgress(), 0);
    RunningWithWins(4);
    EXPECT_EQ(Rec().CurrentProgress(), 4);
    EXPECT_EQ(Rec().HighestVictoryNum(), 4);
    auto wins = world.analytics().OfEvent("Activity_Victories_Victory");
    ASSERT_EQ(wins.size(), 4u);
    EXPECT_EQ(wins.back()->Properties()["VictoryNum"], 4);
    EXPECT_EQ(wins.back()->Properties()["VictoryMaxNum"], 3) << "the best from before this win";

    // A loss clears the running streak but keeps the best one, which is why reached chests can
    // outlive it.
    Mgr().SetData(false);
    EXPECT_EQ(Rec().CurrentProgress(), 0);
    EXPECT_EQ(Rec().HighestVictoryNum(), 4);
    Mgr().SetData(false);  // giving up with nothing still reports
    auto fails = world.analytics().OfEvent("Activity_Victories_Fail");
    ASSERT_EQ(fails.size(), 2u);
    EXPECT_EQ(fails[0]->Properties()["VictoryNum"], 4);
    EXPECT_EQ(fails[1]->Properties()["VictoryNum"], 0);

    At(13, 23, 0);
    Mgr().SetData(true);
    EXPECT_EQ(Rec().CurrentProgress(), 0) << "after the end";
}

TEST_F(StreakFixture, AFullStreakIsFrozenForTheRestOfTheIssue) {
    RunningWithWins(0);
    ASSERT_EQ(Mgr().GetFullProgress(), 10);
    // Two wins past the top condition of 10 add nothing, and the loss after them neither resets
    // the streak nor sends a Fail report.
    for (int i = 0; i < 12; ++i) Mgr().SetData(true);
    EXPECT_EQ(Rec().CurrentProgress(), 10);
    Mgr().SetData(false);
    EXPECT_EQ(Rec().CurrentProgress(), 10);
    EXPECT_EQ(world.analytics().OfEvent("Activity_Victories_Fail").size(), 0u);
}

TEST_F(StreakFixture, IssuesCycleThroughTheGroupsFromAFreshRecord) {
    std::vector<int> groups;
    for (int week = 0; week < 4; ++week) {
        // One Friday a week: 13, 20 and 27 March, then day 34, which has to roll over to 3 April
        // for the last issue to start.
        At(13 + 7 * week, 21, 0);
        ASSERT_TRUE(Mgr().JudgeActivityStarting());
        groups.push_back(Rec().GroupIndex());
    }
    EXPECT_EQ(groups, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(StreakFixture, ReceivingAllMergesTheClaimableChestsAndMarksThem) {
    RunningWithWins(6);
    Mgr().SetData(false);  // the streak breaks; reached chests stay claimable
    std::vector<int> states;
    for (const auto& info : Mgr().GetRewardInfos(Rec().GroupIndex())) states.push_back(info.rewardState);
    EXPECT_EQ(states, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(Mgr().JudgeAutoEject(), 2);
    Rec().WindowPopStarted(true);
    // 3 stands for chests waiting to be claimed. It ranks behind 2, so it appears once the started
    // window is marked as shown.
    EXPECT_EQ(Mgr().JudgeAutoEject(), 3);

    // -1 claims the open chests together: 50 and 70 gold merge into 120 under key 0, and key 10
    // keeps its single item. The chest at 10 wins stays unmarked, so HasGetAllChests is still
    // false afterwards.
    RewardList all = Mgr().Receive(-1);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all.at(0), 120) << "one entry for the shared gold";
    EXPECT_EQ(all.at(10), 1);
    EXPECT_EQ(Rec().ReceivedChests.Get(), (std::vector<int>{1, 1, 0}));
    EXPECT_TRUE(Mgr().Receive(-1).empty());
    EXPECT_FALSE(Mgr().HasGetAllChests());
    EXPECT_EQ(Mgr().JudgeAutoEject(), 0);
}

TEST_F(StreakFixture, ReceivingOneTakesOnlyThatClaimableChest) {
    RunningWithWins(5);
    // Receive takes the row's Id: row 3 needs 10 wins and gives nothing at 5, row 2 needs 5 and
    // pays 70. Row 1 is claimable as well and must stay unmarked.
    EXPECT_TRUE(Mgr().Receive(3).empty()) << "still locked";
    RewardList one = Mgr().Receive(2);
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(one.at(0), 70);
    EXPECT_EQ(Rec().ReceivedChests.Get(), (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(Mgr().Receive(2).empty()) << "once";
}

TEST_F(StreakFixture, AChestListThatNoLongerFitsTheGroupOffersNothing) {
    RunningWithWins(3);
    // Four marks now face three rows, so marks and chests no longer pair up and nothing is offered
    // or paid.
    Rec().ReceivedChests.Add(0);  // the table changed between two runs
    EXPECT_TRUE(Mgr().GetRewardInfos(Rec().GroupIndex()).empty());
    EXPECT_TRUE(Mgr().Receive(-1).empty());
    EXPECT_EQ(Mgr().JudgeAutoEject(), 2);
}

TEST_F(StreakFixture, TheEnergyGiftComesOncePerIssue) {
    RunningWithWins(0);
    EnergyManager::Instance().Init();
    // The clock stands still here, so the time left equals the whole gift; 30.5 lies halfway and
    // goes to the even 30.
    cf_const::victoriesActivityRewardEnergyTime = 30.5f;
    const int64_t before = EnergyManager::Instance().EnergyUnlimitedUTCTime();
    Mgr().ReceiveEnergy();
    const int64_t after = EnergyManager::Instance().EnergyUnlimitedUTCTime();
    EXPECT_EQ(before, 0);
    EXPECT_EQ(EnergyManager::Instance().LeftEnergyUnlimitedTime(), 30) << "30.5 s rounds half to even";
    Mgr().ReceiveEnergy();
    EXPECT_EQ(EnergyManager::Instance().EnergyUnlimitedUTCTime(), after);
    EXPECT_TRUE(Rec().IsReceivedEnergy());
    // cf_const values are globals that outlive the test, so the gift time goes back to 0.
    cf_const::victoriesActivityRewardEnergyTime = 0;
}

}  // namespace
