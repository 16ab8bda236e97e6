// The level tables, the level and difficulty constants and the difficulty
// rows over small texts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "tests/config/config_test_support.h"

using configtest::ErrorCapture;

namespace {

// The outcome of ParseConfigure is not checked here, so a caller also gets a table whose parse
// stopped early and can look at the rows read up to then.
template <class T>
std::shared_ptr<T> Parse(std::string_view text) {
    auto t = std::make_shared<T>();
    t->ParseConfigure(text);
    return t;
}

// The id is the first cell and the loop adds one comma for each further cell, so the line has
// exactly the given number of cells. The cell at index 6 holds 5, which the table reads as
// TotalProductCount: LevelDataLine(1, 8) gives "1,,,,,,5," and a newline.
std::string LevelDataLine(int id, int cells) {
    std::string line = std::to_string(id);
    for (int c = 1; c < cells; ++c) line += c == 6 ? ",5" : ",";
    return line + "\n";
}

}  // namespace

TEST(LevelTables, ALevelDataLineOfOtherThanFifteenCellsStopsTheTable) {
    for (int cells : {14, 16}) {
        shelftest::World w;
        ErrorCapture errors;
        auto levels = Parse<LevelDataConfig>(LevelDataLine(1, 15) + LevelDataLine(2, 15) + LevelDataLine(3, cells) +
                                             LevelDataLine(4, 15));
        EXPECT_EQ(levels->GetRowCount(), 2) << cells;
        ASSERT_TRUE(levels->GetRowData(2)) << cells;
        EXPECT_EQ(levels->GetRowData(2)->TotalProductCount, 5);
        ASSERT_EQ(errors.messages.size(), 1u) << cells;
        EXPECT_EQ(errors.messages[0].rfind("LevelData列数与原配置不符", 0), 0u) << errors.messages[0];
    }
}

TEST(LevelTables, PairListsListsAndAssetCells) {
    shelftest::World w;
    ErrorCapture errors;
    auto levels =
        Parse<LevelDataConfig>("1,3,,60,101:2|102:0|103:-1|104:1,7:4,10,5|6,8,9,0,0.5,7:0.5|8,3:2|4|5:1:1,\n");
    const auto level = levels->GetRowData(1);
    ASSERT_TRUE(level);
    // Copied out in iteration order, so the comparison covers the order of the entries as well.
    // Counts of 0 and -1 are kept as they stand.
    std::vector<std::pair<int, int>> products(level->Products.begin(), level->Products.end());
    EXPECT_EQ(products, (std::vector<std::pair<int, int>>{{101, 2}, {102, 0}, {103, -1}, {104, 1}}));
    // The cell is 7:0.5|8; the part 8 has no value after a colon and is dropped without a message.
    ASSERT_EQ(level->ShelvesShowCondition.size(), 1u);
    EXPECT_FLOAT_EQ(level->ShelvesShowCondition.at(7), 0.5f);
    ASSERT_EQ(level->ShelvesInitStates.size(), 1u);
    // Of 3:2|4|5:1:1 only 3:2 has exactly two halves; 4 and 5:1:1 are left out, also without a
    // message.
    EXPECT_EQ(level->ShelvesInitStates.at(3), 2);
    EXPECT_TRUE(level->TypeLabels.empty());
    EXPECT_EQ(level->DynamicProducts, (IntList{5, 6}));
    EXPECT_TRUE(errors.messages.empty());

    // A key twice in one cell is reported and the first entry is kept.
    auto repeated = Parse<LevelDataConfig>("2,3,,60,,,10,,,,0,0,7:1|7:2,,\n");
    ASSERT_TRUE(repeated->GetRowData(2));
    EXPECT_FLOAT_EQ(repeated->GetRowData(2)->ShelvesShowCondition.at(7), 1.0f);
    EXPECT_EQ(errors.messages,
              (std::vector<std::string>{
                  "LevelData line 1: repeated key 7 in ShelvesShowCondition, the first entry is kept"}));

    auto fixed = Parse<LevelFixedConfig>("1,,\n2,5|99,1|0\n");
    // A blank cell gives an empty list, not a list holding 0, while the 0 written in 1|0 is kept.
    EXPECT_TRUE(fixed->GetRowData(1)->LevelIds.empty());
    EXPECT_EQ(fixed->GetRowData(2)->GoldProductStage, (IntList{1, 0}));

    auto scenes = Parse<LevelSceneDataConfig>("1,,  \n2,models/shelf/a/Shelf,rooms/r/Room\n");
    // An empty cell and one of two spaces both leave the asset unset.
    EXPECT_FALSE(scenes->GetRowData(1)->ShelfRes);
    EXPECT_FALSE(scenes->GetRowData(1)->RoomRes);
    ASSERT_TRUE(scenes->GetRowData(2)->ShelfRes);
    // The path is split at its last slash: models/shelf/a/Shelf has the bundle path
    // models/shelf/a, and rooms/r/Room the asset name Room.
    EXPECT_EQ(scenes->GetRowData(2)->ShelfRes->AssetBundlePath(), "models/shelf/a");
    EXPECT_EQ(scenes->GetRowData(2)->RoomRes->AssetName(), "Room");
}

TEST(LevelTables, AMissingRowIsReportedThroughTheHook) {
    shelftest::World w;
    ErrorCapture errors;
    auto fixed = Parse<LevelFixedConfig>("1,3|4,0|0\n");
    EXPECT_FALSE(fixed->GetRowData(5));
    auto loops = Parse<LevelLoopStageConfig>("1,1,2|5,101,0,1,-1\n");
    EXPECT_FALSE(loops->GetRowData(2));
    EXPECT_EQ(loops->GetRowData(1)->DifficultyCorrection, -1);
    // The successful lookup of loop row 1 adds no message, so exactly the two failed ones are
    // listed, in call order.
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"Can't get row data by key:5 Config:LevelFixed",
                                                         "Can't get row data by key:2 Config:LevelLoopStage"}));
}

TEST(LevelConstants, ThreeCellLinesAndAReplacementReadOverTheBase) {
    shelftest::World w;
    ErrorCapture errors;
    LevelDataConst level;
    level.ParseConfigure(
        "HintUnlockLevel,4,a comment\nStarModelID,7,star\nPopProductFluctuationCoefficient,0.25,\n"
        "PayingUsersEasyLevelGroups,3||5|,\n");
    EXPECT_EQ(level.HintUnlockLevel, 4);
    EXPECT_EQ(level.StarModelID, 7);
    EXPECT_FLOAT_EQ(level.PopProductFluctuationCoefficient, 0.25f);
    // Empty parts between the bars are skipped, so 3||5| gives two numbers rather than four with
    // zeros among them.
    EXPECT_EQ(level.PayingUsersEasyLevelGroups, (IntList{3, 5}));
    EXPECT_EQ(level.BackUnlockLevel, 0);

    // The segment's file changes only the keys it lists.
    level.ParseConfigure("BackUnlockLevel,6,\nHintUnlockLevel,2,\n");
    EXPECT_EQ(level.HintUnlockLevel, 2);
    EXPECT_EQ(level.BackUnlockLevel, 6);
    EXPECT_EQ(level.StarModelID, 7);

    // A line of two cells ends the parse before any of its keys is set.
    level.ParseConfigure("BackUnlockLevel,9,\nStarModelID,9\n");
    EXPECT_EQ(level.StarModelID, 7);
    // The first line has its three cells and is still not applied. This differs from
    // LevelDataConfig, which keeps the rows before a bad line.
    EXPECT_EQ(level.BackUnlockLevel, 6);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0].rfind("CommonConst列数不符", 0), 0u) << errors.messages[0];
}

TEST(DifficultyTables, ConstantsMapsAndRowLists) {
    shelftest::World w;
    ErrorCapture errors;
    DifficultyConst c;
    c.ParseConfigure(
        "LvDifficultyVictoryAddLevelByTime,30:1|10:0|,\nDifficultyLoginFixVictoryAddLevelByTime,30:1|5,\n");
    std::vector<std::pair<int, int>> victory(c.LvDifficultyVictoryAddLevelByTime.begin(),
                                             c.LvDifficultyVictoryAddLevelByTime.end());
    // 30 comes before 10 as in the text, so the map keeps the file's order and does not sort its
    // keys.
    EXPECT_EQ(victory, (std::vector<std::pair<int, int>>{{30, 1}, {10, 0}}));
    // The part 5 has no colon and is dropped, which leaves 30:1.
    EXPECT_EQ(c.DifficultyLoginFixVictoryAddLevelByTime.size(), 1u);
    EXPECT_EQ(c.DifficultyLoginFixOn, 0);
    EXPECT_EQ(c.InLevelPurchaseDifficultyIsOn, 0);

    auto rows = Parse<DifficultyLevelConfig>("1,2,10,,5,3,2,70|40|0,10||20,1|2|3,4|5|6,,,\n");
    const auto row = rows->GetRowData(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->GroupDuration, 0);
    EXPECT_EQ(row->DoubleWeights, (IntList{10, 20}));
    EXPECT_EQ(row->RemainingGroupPercents, (IntList{70, 40, 0}));
    EXPECT_TRUE(row->SinglePushNewWeights.empty());
    EXPECT_TRUE(errors.messages.empty());
}

TEST(DifficultyTables, NegativeWeightsAreReadAsZeroWithAWarning) {
    shelftest::World w;
    auto log = configtest::LogCapture::Install();
    auto rows = Parse<DifficultyLevelConfig>("1,2,10,6,-5,3,2,70|0,10|-20,1|2,4|5,-1|0,1|1,1|1\n");
    const auto row = rows->GetRowData(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->InitNewWeight, 0);
    EXPECT_EQ(row->InitDoubleWeight, 3);
    // The zero takes the place of -20 instead of removing it, so the list keeps its length and
    // each weight its position.
    EXPECT_EQ(row->DoubleWeights, (IntList{10, 0}));
    EXPECT_EQ(row->SinglePushDoubleWeights, (IntList{0, 0}));
    EXPECT_EQ(row->RemainingGroupPercents, (IntList{70, 0}));
    EXPECT_TRUE(log->Has("DifficultyLevel line 1: negative weight -5 in InitNewWeight is read as 0"));
    EXPECT_TRUE(log->Has("DifficultyLevel line 1: negative weight -20 in DoubleWeights is read as 0"));
    EXPECT_TRUE(log->Has("DifficultyLevel line 1: negative weight -1 in SinglePushDoubleWeights is read as 0"));
}
