// The star league's rules on injected clocks: a whole issue against the
// loopback game service and with the service down, the settlement in a
// fresh process, the rank moves, the opponents' scoring and its faulty
// tables, and the opponents' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/settings/settings.h"
#include "src/data/bag.h"
#include "src/liveops/star_league/star_activity_http_manager.h"
#include "src/liveops/star_league/star_league_ui.h"
#include "src/ui/dialog_base.h"
#include "tests/liveops/star_league_fixture.h"
#include "tests/support/game_log.h"
#include "tests/support/screens.h"
#include "tests/support/temp_folder.h"
#include "tests/sync/service_support.h"

namespace {

using leaguetest::LeagueFixture;
using leaguetest::Utc;

// Points the game at a service base URL together with the two test tokens. The issue test calls it
// before Load and again after Restart, so both processes work against the same address.
void UseService(const std::string& base) {
    engine::settings::SetDocument({{"gameServiceBaseUrl", base},
                                   {"commonServiceToken", servicetest::kCommonToken},
                                   {"debugToken", servicetest::kDebugToken}});
}

// Counts the log lines that contain the text, not its occurrences: a line holding it twice counts
// once. The match is plain text, case included.
int CountOf(const shelftest::GameLog& log, const std::string& part) {
    return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// Copies the names out in stored order. Comparing two results therefore checks the order too, and
// a list taken earlier stays valid as a snapshot after the record has changed.
std::vector<std::string> OpponentNames() {
    std::vector<std::string> out;
    for (const PlayerInfo& p : DB::StarActivity->Players.Get()) out.push_back(p.Name);
    return out;
}

// ---- a whole issue ----

class StarLeagueIssue : public LeagueFixture, public ::testing::WithParamInterface<bool> {};

// Up: the service's names. Down: the configured ones. Either way the player
// joins, climbs, and the ended issue is settled once in the next process.
TEST_P(StarLeagueIssue, JoinClimbEndAndSettleOnceAfterARestart) {
    // The parameter decides whether the service is stopped before the game loads, and with that
    // the expected names and the expected request log. From joining onwards both runs must meet
    // the same expectations.
    const bool serviceUp = GetParam();
    shelftest::TempFolder dir("league-service");
    gameservice::GameService service(servicetest::ServiceOptions(dir.path()));
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    // The address is read while the service is still running. In the down case the game then has a
    // well-formed URL whose service has stopped, so the request itself fails rather than the
    // setting being empty.
    const std::string base = service.BaseUrl();
    if (!serviceUp) service.Stop();
    UseService(base);
    Load();
    // Rank 2|2 leaves room to move either way inside big rank 2, so the later step down to 2|1
    // cannot be mistaken for the bottom of the league. The rank goes straight into the record, so
    // UpdateRankConfig has to follow to select the matching rows.
    DB::StarActivity->RankLevelBig(2);
    DB::StarActivity->RankLevelSmall(2);
    league().UpdateRankConfig();

    league().AddPoint(4);
    EXPECT_EQ(DB::StarActivity->StarCount(), 0) << "no issue yet";
    league().RefreshActivity(true);
    EXPECT_EQ(DB::StarActivity->CurrentIssues(), 1);
    EXPECT_FALSE(world.analytics().OfEvent("Star_League_Open").empty());
    EXPECT_FALSE(league().IsActivityOpen(true)) << "closed until the opponents exist";
    // The opponents appear some steps after the refresh, either with the reply or with the failure
    // that brings in the configured names. The wait is bounded, so a request that never finishes
    // fails the test here.
    ASSERT_TRUE(world.RunUntil([] { return DB::StarActivity->IsGetServerData(); }, 10));
    EXPECT_TRUE(league().IsActivityOpen(true));

    const std::vector<std::string> names = OpponentNames();
    ASSERT_EQ(names.size(), 5u);
    if (serviceUp) {
        EXPECT_EQ(names, (std::vector<std::string>{"MapleFox", "NightOwl", "SunnyBee", "RiverStone", "PixelPanda"}));
    } else {
        // Which five of the ten configured names are drawn is left open. The test checks that each
        // one belongs to the list and, through the size of the set, that none was drawn twice.
        const std::set<std::string> configured{"Ada", "Bo", "Cy", "Di", "Ed", "Flo", "Gil", "Hal", "Ina", "Jo"};
        for (const std::string& n : names) EXPECT_TRUE(configured.count(n)) << n;
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 5u);
    }
    // The service object keeps its request log after Stop, so the same check serves both runs: one
    // successful request for five names when up, none when down.
    bool asked = false;
    for (const auto& e : service.RequestLog())
        asked = asked || (e.target == "/common/GetNames?limit=5" && e.status == 200);
    EXPECT_EQ(asked, serviceUp);

    league().AddPoint(4);
    EXPECT_EQ(DB::StarActivity->StarCount(), 0) << "points only once joined";
    // Joining also catches the opponents up with the clock. They earn their points for the hours
    // before the player joined, so the board is not empty at the start.
    league().ActivationActivity();
    EXPECT_FALSE(world.analytics().OfEvent("Star_League_Activate").empty());
    // 28 h into the run: 28 steps of an hour, one point each.
    EXPECT_EQ(OpponentPoints(), std::vector<int>(5, 28));
    league().AddPoint(4);
    EXPECT_EQ(DB::StarActivity->StarCount(), 4);
    league().ChangePlayerInfo();
    EXPECT_EQ(OpponentPoints(), std::vector<int>(5, 28)) << "a second advance at the same moment adds nothing";
    // 06:30 on the 10th is 30.5 hours after the run began at midnight on the 9th. Only whole steps
    // score, so the total is 30 and the half hour stays open for a later advance.
    world.clock().SetUtcMs(Utc(10, 6, 30));
    league().ChangePlayerInfo();
    EXPECT_EQ(OpponentPoints(), std::vector<int>(5, 30)) << "two more whole hours";
    // The board has six rows, five opponents at 30 points and the player at 4, which makes the
    // player's place the last one, 6.
    ASSERT_TRUE(league().GetMyRankInfo());
    EXPECT_EQ(league().GetMyRankInfo()->RankLevel(), 6) << "4 points below 30";

    // The run ends on the 14th; the game is next opened in the cool-down.
    world.clock().SetUtcMs(Utc(15, 12));
    // The clock has moved before the restart, so the first refresh of the new process already
    // finds the run over and has nothing but the saved record to settle from.
    Restart();
    UseService(base);
    shelftest::Screens screens(world);
    // Empties the queue so that the size checked after the refresh counts what that refresh added.
    PopDialogManager::Clear();
    league().RefreshActivity(true);
    ASSERT_EQ(PopDialogManager::Queue().size(), 1u) << "the ending box, not a silent settlement";
    // Queuing the box settles nothing yet. The flag turns true when the player confirms the box,
    // so a game closed before that can still settle the issue later.
    EXPECT_FALSE(DB::StarActivity->IsGetReward());
    ASSERT_TRUE(PopDialogManager::Pop());
    world.Step(2);
    // The lookup is guarded so that a box which did not open fails the assertion below instead of
    // crashing on a null object.
    auto* box = engine::FindObject("StarActivityEndingBox")
                    ? engine::FindObject("StarActivityEndingBox")->GetComponent<StarActivityEndingBox>()
                    : nullptr;
    ASSERT_TRUE(box);
    // A run of five days has 5 x 24 = 120 steps. The clock stands at noon on the 15th, 156 hours
    // after the start, so a missing cap at the end of the run would show as 156.
    EXPECT_EQ(OpponentPoints(), std::vector<int>(5, 120)) << "advanced to the end of the run, not beyond";
    EXPECT_EQ(box->_myRankInfo->RankLevel(), 6);
    // Place 6 earns no reward, so the box hides the button for collecting and the player leaves by
    // BtnOk. The settlement test with place 1 checks the opposite pair.
    EXPECT_FALSE(box->_getRewards->gameObject()->activeSelf());
    ASSERT_TRUE(screens.Click(box, "BtnOk"));
    world.Step(2);
    EXPECT_TRUE(DB::StarActivity->IsGetReward());
    EXPECT_EQ(DB::StarActivity->RankLevelBig(), 2);
    EXPECT_EQ(DB::StarActivity->RankLevelSmall(), 1) << "place 6 moves down one small rank";
    EXPECT_EQ(world.analytics().OfEvent("Star_League_Reward").size(), 1u);
    EXPECT_TRUE(engine::FindObject("StarActivityRankChangeBox"));
    // Looks for both texts in the same analytics line, so an event name in one call and a value in
    // another do not pass as a match.
    auto sent = [&](const std::string& a, const std::string& b) {
        for (const std::string& line : world.analytics().Lines())
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(sent("Home_Frame_Open", "StarLeagueReward"));
    EXPECT_TRUE(sent("StarRank", "2|1")) << "the user property with the new rank";

    PopDialogManager::Clear();
    league().RefreshActivity(true);
    EXPECT_TRUE(PopDialogManager::Queue().empty()) << "settled once";
    EXPECT_EQ(DB::StarActivity->CurrentIssues(), 1) << "the cool-down starts nothing";
    // One hour into the run that begins on the 16th. The number goes up here because the earlier
    // issue is settled and the cool-down has passed.
    world.clock().SetUtcMs(Utc(16, 1));
    league().RefreshActivity(true);
    EXPECT_EQ(DB::StarActivity->CurrentIssues(), 2) << "the next run starts once settled";
}

// The generator turns the parameter into Up or Down, which gives the two runs readable names.
// gtest requires such names to be unique and made of plain identifier characters.
INSTANTIATE_TEST_SUITE_P(Service, StarLeagueIssue, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Up" : "Down"; });

class StarLeagueLifecycle : public LeagueFixture {};

TEST_F(StarLeagueLifecycle, TheJoinBoxOpensByItselfOncePerIssueAndAnUnjoinedIssueIsReplaced) {
    Load();
    shelftest::Screens screens(world);
    StartIssue();
    PopDialogManager::Clear();
    league().CheckIsOpenStarActivityView();
    ASSERT_EQ(PopDialogManager::Queue().size(), 1u);
    ASSERT_TRUE(PopDialogManager::Pop());
    world.Step(2);
    auto* box = engine::FindObject("StarActivityActivationBox");
    ASSERT_TRUE(box);
    // The flag is set by the box having opened, before the player decides anything. Closing it
    // with BtnClose therefore still uses up the issue's one automatic showing.
    EXPECT_TRUE(DB::StarActivity->IsAutoEjectedDialog());
    ASSERT_TRUE(screens.Click(box->GetComponent<StarActivityActivationBox>(), "BtnClose"));
    world.Step(2);
    league().CheckIsOpenStarActivityView();
    EXPECT_TRUE(PopDialogManager::Queue().empty()) << "closed without joining: not again this issue";

    // Never joined: the next run replaces the issue without a settlement.
    world.clock().SetUtcMs(Utc(16, 1));
    league().RefreshActivity(true);
    EXPECT_TRUE(PopDialogManager::Queue().empty());
    EXPECT_EQ(DB::StarActivity->CurrentIssues(), 2);
    // The new issue clears the flag, so the join box may open by itself again.
    EXPECT_FALSE(DB::StarActivity->IsAutoEjectedDialog());
}

TEST_F(StarLeagueLifecycle, ClosedSwitchedOffLockedOrBeforeTheStartDoesNothingAtAll) {
    struct Case {
        const char* what;
        std::string schedule;
        int maxPassed;
    };
    // The schedule repeats every seven days: 432000 seconds are a run of five days and 172800 a
    // cool-down of two. Each case departs from an open league in one respect: the toggle, a passed
    // level of 4 against the 5 needed, or a start moved to the 20th.
    const std::string head = "# Id,Toggle,Name,UnlockLevel,StartTime,CoolTime,ContinuedTime,NameText\n";
    const Case cases[] = {
        {"switched off", head + "2,0,StarLeague,5,20260302000000,172800,432000,X\n", 10},
        {"below the unlock level", head + "2,1,StarLeague,5,20260302000000,172800,432000,X\n", 4},
        {"before the start", head + "2,1,StarLeague,5,20260320000000,172800,432000,X\n", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load({{"config/tables/ActivityInfo", c.schedule}});
        DB::User->MaxPassedLevel(c.maxPassed);
        // Leaves a joined issue with its settlement pending and the issue number at 0. A refresh
        // that wrongly went ahead would show as a queued dialog, a changed flag or a new number.
        DB::StarActivity->CurrentIssues(0);
        DB::StarActivity->IsGetJoinReward(true);
        DB::StarActivity->IsGetReward(false);
        PopDialogManager::Clear();
        league().RefreshActivity(true);
        EXPECT_TRUE(PopDialogManager::Queue().empty());
        EXPECT_EQ(DB::StarActivity->CurrentIssues(), 0);
        EXPECT_FALSE(DB::StarActivity->IsGetReward()) << "the pending settlement waits too";
        EXPECT_FALSE(league().IsActivityOpen(false));
    }
}

// ---- settlement and rank moves ----

class StarLeagueSettlement : public LeagueFixture {};

TEST_F(StarLeagueSettlement, PlacesMoveTheRankThroughBigAndSmallRanks) {
    struct Case {
        // One entry per big rank, holding its count of small ranks. With {3, 4, 3}, a step down
        // from 3|1 lands on 2|4 because big rank 2 has four small ranks.
        std::initializer_list<int> ranks;
        int big, small, place, wantBig, wantSmall;
    };
    // Place 1 moves up, places 5 and 6 down.
    const Case cases[] = {
        {{3, 3, 3}, 2, 3, 1, 3, 1},  // the top of big rank 2 into big rank 3
        {{3, 4, 3}, 3, 1, 5, 2, 4},  // the bottom of big rank 3 to the top of big rank 2
        {{3, 3, 3}, 2, 2, 1, 2, 3},
        {{3, 3, 3}, 2, 2, 6, 2, 1},
        {{3, 3, 3}, 2, 2, 4, 2, 2},  // between the bands: kept
        {{3, 3, 3}, 1, 1, 6, 1, 1},  // the bottom of the league
        {{3, 3, 3}, 3, 3, 1, 3, 3},  // the top of the league
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.big << "," << c.small << ") at place " << c.place);
        Load(leaguetest::RankTables(c.ranks));
        StartIssue();
        league().ActivationActivity();
        // The case's rank is written after joining, and UpdateRankConfig then selects its rows.
        // Without that call the settlement would start from the rows of the rank selected before.
        DB::StarActivity->RankLevelBig(c.big);
        DB::StarActivity->RankLevelSmall(c.small);
        league().UpdateRankConfig();
        // A row made by hand carries the place directly, so the case needs no points to bring the
        // player there. The last argument marks the row as the player's own.
        StarActivityPlayerInfo row(PlayerInfo{"Me", 0}, StarActivityManager::ScrollType::Item, true);
        row.RankLevel(c.place);
        league().SettleAccounts(row);
        EXPECT_TRUE(DB::StarActivity->IsGetReward());
        EXPECT_EQ(DB::StarActivity->RankLevelBig(), c.wantBig);
        EXPECT_EQ(DB::StarActivity->RankLevelSmall(), c.wantSmall);
        ASSERT_TRUE(league().RankRow());
        EXPECT_EQ(league().RankRow()->BigRankId, c.wantBig) << "the rank rows follow";
    }
}

TEST_F(StarLeagueSettlement, ThePlacesRewardIsGrantedOnceAndShownByTheRewardsDialog) {
    Load();
    shelftest::Screens screens(world);
    StartIssue();
    league().ActivationActivity();
    // 500 points are out of reach for the opponents, who end the run with 120 at one point an
    // hour, so the player is sure of place 1.
    DB::StarActivity->StarCount(500);
    world.clock().SetUtcMs(Utc(15, 12));
    PopDialogManager::Clear();
    league().RefreshActivity(true);
    ASSERT_TRUE(PopDialogManager::Pop());
    world.Step(2);
    auto* box = engine::FindObject("StarActivityEndingBox")->GetComponent<StarActivityEndingBox>();
    ASSERT_EQ(box->_myRankInfo->RankLevel(), 1);
    EXPECT_FALSE(box->_buttonOk->gameObject()->activeSelf());
    // Both balances are read before the click, so the checks below measure what this one
    // settlement adds. An increase of exactly 100 and 1 while the dialog is open shows that the
    // dialog does not grant a second time.
    const int gold = DB::Bag->GetProp(PropID::Money);
    const int hints = DB::Bag->GetProp(PropID::Hint);
    ASSERT_TRUE(screens.Click(box, "BtnGetRewards"));
    world.Step(4);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 100);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), hints + 1);
    EXPECT_TRUE(engine::FindObject("RewardsDialog")) << "shown, not granted again";
    EXPECT_FALSE(engine::FindObject("StarActivityRankChangeBox")) << "not before the rewards dialog closes";
    EXPECT_EQ(DB::StarActivity->RankLevelSmall(), 2);
}

// At the first selection of a process; later a rank without rows keeps
// the rows it had.
TEST_F(StarLeagueSettlement, ARankWithoutRowsTakesEachTablesFirstRowAndLogsIt) {
    // The database is opened by hand so that rank 7|7, which no table has, is already in the
    // record when Load selects rows for the first time. Setting it after Load would test the other
    // path, where the old rows are kept.
    ASSERT_TRUE(DB::Init());
    DB::Servlet().LoadLocalData();
    DB::User->MaxPassedLevel(10);
    DB::StarActivity->RankLevelBig(7);
    DB::StarActivity->RankLevelSmall(7);
    // The log has to be in place before Load, since the three lines are written while the rows are
    // being selected.
    auto log = shelftest::GameLog::Install();
    Load();
    for (const char* table : {"StarActivityRankConfig", "StarActivityRankLimitConfig", "StarActivityReward"})
        EXPECT_EQ(CountOf(*log, std::string("Can`t find current RankInfo In ") + table), 1) << table;
    EXPECT_EQ(DB::StarActivity->RankLevelBig(), 1) << "the rank row's rank written back";
    EXPECT_EQ(DB::StarActivity->RankLevelSmall(), 1);
    ASSERT_TRUE(league().RewardRow());
    EXPECT_EQ(league().RewardRow()->Id, 1);
}

// The fresh process's refresh builds the board from the record before it
// counts the rows; an empty board would settle the issue with no reward.
TEST_F(StarLeagueSettlement, AFreshProcessQueuesTheEndingBoxForAJoinedIssue) {
    Load();
    StartIssue();
    league().ActivationActivity();
    // One second past midnight on the 14th, the very start of the cool-down: the run is over, and
    // the issue must count as ended from here.
    world.clock().SetUtcMs(Utc(14, 0, 0, 1));
    Restart();
    PopDialogManager::Clear();
    // This refresh must leave the settlement pending as well as show nothing. If it settled the
    // issue quietly, the home refresh below would find no box to queue.
    league().RefreshActivity(false);
    EXPECT_TRUE(PopDialogManager::Queue().empty()) << "only the home refresh shows it";
    league().RefreshActivity(true);
    EXPECT_EQ(PopDialogManager::Queue().size(), 1u);
    EXPECT_FALSE(DB::StarActivity->IsGetReward());
}

// ---- the board and the opponents' scoring ----

class StarLeagueBoard : public LeagueFixture {};

TEST_F(StarLeagueBoard, ThirtyRowsGiveThirtyTwoWithTheDividersAfterPlacesThreeAndTwentySix) {
    // The constants ask for 30 rows with dividers after places 3 and 26. The 29 names are just
    // enough for the opponents, as the player takes the 30th row.
    Load({{"config/const/StarActivityConst", leaguetest::Constants(3600, 30, 3, 26)},
          {"config/json/cfgRankingStar",
           R"({"names": ["a1","a2","a3","a4","a5","a6","a7","a8","a9","b1","b2","b3","b4","b5","b6","b7","b8","b9",
                         "c1","c2","c3","c4","c5","c6","c7","c8","c9","d1","d2"]})"}});
    StartIssue();
    league().ActivationActivity();
    const auto& list = league().GetPlayerList();
    ASSERT_EQ(list.size(), 32u);
    // Indices 0 to 2 hold places 1 to 3 and index 3 the upper divider. Between the dividers the
    // index equals the place, index 27 is the lower divider, and places 27 to 30 follow at 28 to
    // 31.
    for (size_t i = 0; i < list.size(); ++i) {
        const auto want = i == 3    ? StarActivityManager::ScrollType::UpTip
                          : i == 27 ? StarActivityManager::ScrollType::LowerTip
                                    : StarActivityManager::ScrollType::Item;
        EXPECT_EQ(list[i]->ScrollType, want) << i;
    }
    EXPECT_EQ(list[26]->RankLevel(), 26);
    EXPECT_EQ(list[28]->RankLevel(), 27);
}

TEST_F(StarLeagueBoard, RewardBandsFollowTheSortedStagesOfThePlayersRankRow) {
    Load();
    StartIssue();
    league().ActivationActivity();
    // Stages "3|1": place 1 band 1, places 2 and 3 band 2, beyond nothing.
    const auto& list = league().GetPlayerList();
    ASSERT_EQ(list.size(), 8u) << "with the two dividers";
    // Collects the number of rewards per row, skipping the dividers. A row without reward
    // information counts as 0, so a missing list and an empty one look the same here.
    std::vector<size_t> sizes;
    for (const auto& row : list)
        if (row->ScrollType == StarActivityManager::ScrollType::Item)
            sizes.push_back(row->RewardsInfo() ? row->RewardsInfo()->size() : 0);
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 1, 1, 0, 0, 0}));
}

TEST_F(StarLeagueBoard, GradeIntervalsAndTierLookup) {
    Load({{"config/tables/StarActivityPointAdd",
           "# Id,StarGoal,Probability,LeastStarNumber,BiggestStarNumber,A,B,C\n"
           "1,0,1,1,2,,,\n2,50,1,1,2,,,\n3,120,1,1,2,,,\n"}});
    StartIssue();
    // Two keys form the bounds of an interval. GetGradeInterval takes either an int map or a float
    // map and the other argument is null; the player's own place decides the result.
    IntMap keys;
    keys.insert({3, 0});
    keys.insert({10, 0});
    // Probes both ends of a tier: 49 is still in tier 1, 50 opens tier 2, and 119 is its last
    // value before the goal of 120.
    for (int points : {0, 49}) EXPECT_EQ(league().GetPointAddInfo(points)->Id, 1) << points;
    for (int points : {50, 119}) EXPECT_EQ(league().GetPointAddInfo(points)->Id, 2) << points;
    EXPECT_EQ(league().GetPointAddInfo(500)->Id, 1) << "no higher goal: tier 1 again";

    // Keys {3, 10}: places 4 to 10 give 3, places up to 3 give -1.
    league().ActivationActivity();
    // The player has just joined with no points while the opponents have theirs, hence place 6. It
    // lies above key 3 and within key 10, so the lower key 3 is the answer.
    ASSERT_EQ(league().GetMyRankInfo()->RankLevel(), 6);
    EXPECT_EQ(league().GetGradeInterval(&keys, nullptr), 3);
    // 100 points overtake the opponents, but the place changes only when ChangePlayerInfo ranks
    // the board again.
    DB::StarActivity->StarCount(100);
    league().ChangePlayerInfo();
    ASSERT_EQ(league().GetMyRankInfo()->RankLevel(), 1);
    EXPECT_EQ(league().GetGradeInterval(&keys, nullptr), -1);
    FloatMap one;
    one.insert({1, 0.5f});
    EXPECT_EQ(league().GetGradeInterval(nullptr, &one), -1) << "one key makes no interval";
}

// Faulty tables give no points and one log line each, never a hang or a
// division by zero.
TEST_F(StarLeagueBoard, FaultyScoringTablesGiveNoPointsAndALogLine) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> texts;
        const char* logged;
        // A missing tier is looked up again at each scoring step, so its line repeats and the test
        // asks just for more than none. The other two faults must be logged exactly once.
        bool once = true;  // else once per scoring step
    };
    // The faults are a step of zero seconds, a single tier starting at 10 while the opponents have
    // 0 points, and bounds of 3 and 3, which leave no range to draw from.
    const Case cases[] = {
        {"no step length", {{"config/const/StarActivityConst", leaguetest::Constants(0)}}, "AddPointTime 0"},
        {"no tier for the points",
         {{"config/tables/StarActivityPointAdd", "# Id,StarGoal,P,L,B,A,U,W\n1,10,1,1,2,,,\n"}},
         "Can't get row data by key:0 Config:StarActivityPointAdd", false},
        {"upper bound not above the lower",
         {{"config/tables/StarActivityPointAdd", "# Id,StarGoal,P,L,B,A,U,W\n1,0,1,3,3,,,\n"}},
         "upper bound not above the lower"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.texts);
        StartIssue();
        // Installed after the issue has started, so the counts cover joining and the scoring it
        // triggers. The table's own missing-key message needs the error logger below to reach this
        // log.
        auto log = shelftest::GameLog::Install();
        Orvel::CSVConfig::ConfigBase::InstallErrorLogger();  // as the start-up does
        league().ActivationActivity();
        EXPECT_EQ(OpponentPoints(), std::vector<int>(5, 0));
        if (c.once) EXPECT_EQ(CountOf(*log, c.logged), 1);
        else EXPECT_GT(CountOf(*log, c.logged), 0);
    }
}

TEST_F(StarLeagueBoard, TheFirstAdvanceHoldsBackLastJoinActivityTime) {
    // 28 h into the run, 30 h held back: nothing now, and those steps never come.
    Load({{"config/const/StarActivityConst", leaguetest::Constants(3600, 6, 1, 5, 30 * 3600)}});
    StartIssue();
    league().ActivationActivity();
    EXPECT_EQ(OpponentPoints(), std::vector<int>(5, 0));
    // The 28 steps are marked as done although they gave no points. This is what keeps them from
    // being paid out by a later advance.
    EXPECT_EQ(DB::StarActivity->AddPointTime(), 28);
    // 29 hours into the run, still less than the 30 held back, yet the one new step scores: the
    // hold-back applies to the first advance alone.
    world.clock().SetUtcMs(Utc(10, 5));
    league().ChangePlayerInfo();
    EXPECT_EQ(OpponentPoints(), std::vector<int>(5, 1));
    // Runs a scoring step directly, without moving the clock or ranking the board again. The rows
    // go from 1 to 2 at once, so they follow the stored opponents.
    league().UpdatePlayerPoint(1);
    for (const auto& row : league().GetPlayerList())
        if (row->ScrollType == StarActivityManager::ScrollType::Item && !row->IsMySelf) {
            EXPECT_EQ(row->PlayerInfo.Point, 2) << "the board's rows show a scoring step at once";
        }
}

// ---- names ----

class StarLeagueNames : public LeagueFixture {};

TEST_F(StarLeagueNames, AShortReplyFallsBackAndAnInterruptedSpawnNeverDuplicates) {
    Load();
    // Starts the issue without creating its opponents, so the test can hand SpawnPlayer its
    // replies itself.
    league().StartNewIssues();
    // A spawn cut short in an earlier process left entries behind.
    DB::StarActivity->Players.Add(PlayerInfo{"Stale", 7});
    auto log = shelftest::GameLog::Install();
    // Two names for five opponents. The reply is dropped as a whole, not topped up: "One" must not
    // appear beside configured names.
    StarActivityManager::NameInfo shortReply{{"One", "Two"}};
    league().SpawnPlayer(&shortReply);
    // Five and not six, so the leftover entry was cleared before the new opponents were added.
    EXPECT_EQ(DB::StarActivity->Players.Count(), 5);
    const std::vector<std::string> names = OpponentNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Stale"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "One"), 0) << "the configured names stand in";
    EXPECT_EQ(CountOf(*log, "names"), 0) << "the fallback itself is silent";
    // This reply has all five names and would be accepted on an empty board, so the existing
    // opponents are the one reason to ignore it.
    StarActivityManager::NameInfo late{{"V", "W", "X", "Y", "Z"}};
    league().SpawnPlayer(&late);
    EXPECT_EQ(OpponentNames(), names) << "a reply after the opponents exist is ignored";
}

}  // namespace
