/*
 * Checks how the Revive table is read, grouped by revive count and drawn from. Each test loads its
 * own table text, and the drawing tests start a board because the level number is part of the
 * choice. Ids repeats the draw and returns the set of rows that came up.
 */
#include <gtest/gtest.h>

#include <set>

#include "src/level_ui/revive_manager.h"
#include "tests/level_ui/results_fixture.h"
#include "tests/support/config_fixture.h"

namespace lutest {
namespace {

// Id,SeviveTimes,GoldCost,Prop,Buff,AddTimes,ReviveReplaceExist
const char* kRevive =
    "1,0,100,10:2|14:1||x,1|2||3,30,1\n"
    "2,0,150,,,30,0\n"
    "3,1,200,,,20.5,0\n"
    "4,2,300,,,,0\n";

struct ReviveTable : ::testing::Test {
    ResultsFixture f;
    bool Load(const std::string& revive, int openLevel = 5) {
        return shelftest::LoadConfigTexts(
            f.board.world, {{"config/tables/Revive", revive},
                            {"config/const/CommonConst", "ReviveSendPropOpenLevel," + std::to_string(openLevel) + ",\n"}});
    }
    // A group can hold several rows and one is drawn at random, so 40 draws make it very unlikely
    // that a row is missed. An answer of null is recorded as -1.
    std::set<int> Ids(int level, int times, int draws = 40) {
        f.board.game->SetCurrentLevel(level);
        std::set<int> ids;
        for (int i = 0; i < draws; ++i) {
            auto row = ReviveManager::Instance().GetReviveInfo(times);
            ids.insert(row ? row->Id : -1);
        }
        return ids;
    }
};

// Empty parts and the unreadable "x" are dropped from the lists: "10:2|14:1||x" leaves two props.
// An empty AddTimes reads as 0.
TEST_F(ReviveTable, RowsKeepTheirCellsAndGroupByCount) {
    ASSERT_TRUE(Load(kRevive));
    const auto& groups = ReviveManager::Instance().ReviveDictionary();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups.at(0).size(), 2u);
    const ::Revive& first = *groups.at(0).front();
    EXPECT_EQ(first.Prop.size(), 2u);
    EXPECT_EQ(first.Prop.at(10), 2);
    EXPECT_EQ(first.Prop.at(14), 1);
    EXPECT_EQ(first.Buff, (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(groups.at(1).front()->AddTimes, 20.5f);
    EXPECT_FLOAT_EQ(groups.at(2).front()->AddTimes, 0.0f);
}

TEST_F(ReviveTable, GroupByLevelAndReviveCount) {
    ASSERT_TRUE(Load(kRevive));
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}});
    // Below the open level: always the count-0 group, both of its rows drawn.
    EXPECT_EQ(Ids(4, 0), (std::set<int>{1, 2}));
    // Count 2 has a row of its own, yet level 4 is below 5 and still draws from count 0.
    EXPECT_EQ(Ids(4, 2), (std::set<int>{1, 2}));
    // From it on: the exact count, else the greatest.
    EXPECT_EQ(Ids(5, 1), (std::set<int>{3}));
    EXPECT_EQ(Ids(5, 2), (std::set<int>{4}));
    // Count 7 has no group, so the greatest one, count 2, serves it.
    EXPECT_EQ(Ids(9, 7), (std::set<int>{4}));
}

TEST_F(ReviveTable, MissingCountZeroUsesNearestAndEmptyTableOffersNothing) {
    ASSERT_TRUE(Load("3,1,200,,,20,0\n4,2,300,,,20,0\n"));
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}});
    // With no count-0 group the nearest is count 1, which holds row 3.
    EXPECT_EQ(Ids(1, 0), (std::set<int>{3}));
    ASSERT_TRUE(Load(""));
    EXPECT_EQ(Ids(1, 0), (std::set<int>{-1}));
    EXPECT_EQ(Ids(9, 3), (std::set<int>{-1}));
}

}  // namespace
}  // namespace lutest
