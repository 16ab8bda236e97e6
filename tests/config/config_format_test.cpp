#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "tests/config/config_test_support.h"

using configtest::ErrorCapture;
using Orvel::CSVConfig::ConfigLines;

namespace {

std::vector<std::pair<int, std::string>> DataLines(std::string_view text) {
    std::vector<std::pair<int, std::string>> out;
    ConfigLines lines(text);
    std::string_view line;
    int number = 0;
    while (lines.Next(line, number)) out.emplace_back(number, std::string(line));
    return out;
}

template <class T>
std::shared_ptr<T> Parse(std::string_view text) {
    auto t = std::make_shared<T>();
    t->ParseConfigure(text);
    return t;
}

}  // namespace

TEST(ConfigFormat, LineFilterSkipsCommentsAndEmptyLinesAndDropsCarriageReturns) {
    using Lines = std::vector<std::pair<int, std::string>>;
    struct Case {
        const char* name;
        std::string text;
        Lines expected;
    };
    const Case cases[] = {
        {"line feeds", "a\nb", {{1, "a"}, {2, "b"}}},
        {"crlf reads like lf", "a\r\nb\r\n", {{1, "a"}, {2, "b"}}},
        {"cr inside a line is dropped", "a\rb,c\n", {{1, "ab,c"}}},
        {"skipped kinds mid-table", std::string("1\n#comment\n%x\n$y\n\n") + '\0' + "zero\n2", {{1, "1"}, {7, "2"}}},
        {"a space is data", " \n", {{1, " "}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DataLines(c.text), c.expected) << c.name;
}

TEST(ConfigFormat, CellsKeepEmptyOnesAndHaveNoQuoting) {
    std::vector<std::string_view> cells;
    Orvel::CSVConfig::SplitCells("a,,\"b,c\",", cells);
    EXPECT_EQ(cells, (std::vector<std::string_view>{"a", "", "\"b", "c\"", ""}));
}

TEST(ConfigFormat, TableCellKinds) {
    shelftest::World w;
    ErrorCapture errors;
    auto products = Parse<ProductDataConfig>(
        "1,,2,res/models/fruit/Apple,,\n"
        "2,Pear, 7 ,/Pear,1,1\n"
        "3,Plum,3,   ,0,0\n"
        "4,Fig,4,NoSlash,0,0\n");
    ASSERT_EQ(products->GetRowCount(), 4);
    auto p1 = products->GetRowData(1);
    EXPECT_EQ(p1->Name, "");
    EXPECT_EQ(p1->Size, 2);
    EXPECT_EQ(p1->ReverseCollectedRotation, 0);  // empty int cells keep the constructor's 0
    EXPECT_EQ(p1->GoldChangeToggle, 0);
    ASSERT_TRUE(p1->Model);
    EXPECT_EQ(p1->Model->AssetBundlePath(), "res/models/fruit");
    EXPECT_EQ(p1->Model->AssetName(), "Apple");
    auto p2 = products->GetRowData(2);
    EXPECT_EQ(p2->Size, 7);  // surrounding blanks are allowed around a number
    ASSERT_TRUE(p2->Model);
    EXPECT_EQ(p2->Model->AssetBundlePath(), "");
    EXPECT_EQ(p2->Model->AssetName(), "Pear");
    EXPECT_FALSE(products->GetRowData(3)->Model);  // blank
    EXPECT_FALSE(products->GetRowData(4)->Model);  // no "/"

    auto sets = Parse<ProductSetConfig>("5,Fruit,12||15\n6,None,\n");
    EXPECT_EQ(sets->GetRowData(5)->Products, (IntList{12, 15}));
    EXPECT_TRUE(sets->GetRowData(6)->Products.empty());

    auto stores = Parse<StoresConfig>("1,com.x.gold,apple.gold,0,4.99\n2,a,b,1,1e1\n3,a,b,,\n");
    EXPECT_FLOAT_EQ(stores->GetRowData(1)->UsDollor, 4.99f);
    EXPECT_FLOAT_EQ(stores->GetRowData(2)->UsDollor, 10.0f);
    EXPECT_EQ(stores->GetRowData(3)->UsDollor, 0.0f);

    // Pair lists keep cell order; pieces that are not key:value are ignored.
    auto levels = Parse<LevelDataConfig>("1,3,2|1,60,101:2|102:0|103:-1|104:1,,10,,,,0,0.25,7:0.5|8,3:2|4|5:1:1,\n");
    auto level = levels->GetRowData(1);
    ASSERT_TRUE(level);
    std::vector<std::pair<int, int>> products4(level->Products.begin(), level->Products.end());
    EXPECT_EQ(products4, (std::vector<std::pair<int, int>>{{101, 2}, {102, 0}, {103, -1}, {104, 1}}));
    EXPECT_EQ(level->TypeLabels, (IntList{2, 1}));
    EXPECT_FLOAT_EQ(level->GoldProductGrowthChance, 0.25f);
    ASSERT_EQ(level->ShelvesShowCondition.size(), 1u);
    EXPECT_FLOAT_EQ(level->ShelvesShowCondition.at(7), 0.5f);
    ASSERT_EQ(level->ShelvesInitStates.size(), 1u);
    EXPECT_EQ(level->ShelvesInitStates.at(3), 2);
    EXPECT_TRUE(level->ShelvesMoveStates.empty());
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
}

TEST(ConfigFormat, UnreadableCellsAreReportedAndKeepTheirDefaults) {
    shelftest::World w;
    ErrorCapture errors;
    auto levels = Parse<LevelDataConfig>(
        "1,x1,4|y|5,60,7:1|7:2|8:z,,10,,,,0,0.2.5,,,\n"
        "2,3,,60,,,10,,,,0,0,,,\n");
    ASSERT_EQ(levels->GetRowCount(), 2);  // the table goes on
    auto level = levels->GetRowData(1);
    EXPECT_EQ(level->SceneId, 0);
    EXPECT_EQ(level->TypeLabels, (IntList{4, 5}));
    ASSERT_EQ(level->Products.size(), 1u);
    EXPECT_EQ(level->Products.at(7), 1);
    EXPECT_EQ(level->GoldProductGrowthChance, 0.0f);
    EXPECT_EQ(errors.messages, (std::vector<std::string>{
                                   "LevelData line 1: bad int \"x1\" in SceneId",
                                   "LevelData line 1: bad int \"y\" in TypeLabels",
                                   "LevelData line 1: repeated key 7 in Products, the first entry is kept",
                                   "LevelData line 1: bad int \"z\" in Products",
                                   "LevelData line 1: bad float \"0.2.5\" in GoldProductGrowthChance",
                               }));
}

namespace {

// Counts the post-processing runs.
class CountingProducts : public ProductDataConfig {
public:
    void PostProcess() override { ++postProcessed; }
    int postProcessed = 0;
};

}  // namespace

TEST(ConfigFormat, AWrongCellCountStopsTheTableKeepingEarlierRowsAndNamesFileAndLine) {
    shelftest::World w;
    ErrorCapture errors;
    CountingProducts products;
    products.ParseConfigure(
        "#Id,Name,Size,Model,Rev,Gold\n"
        "1,A,1,,0,0\n"
        "2,B,1,,0,0\n"
        "3,C,1,,0\n"
        "4,D,1,,0,0\n");
    EXPECT_EQ(products.GetRowCount(), 2);
    EXPECT_TRUE(products.GetRowData(2));
    EXPECT_EQ(products.postProcessed, 0);
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"ProductData列数与原配置不符 (line 4: 5 cells, 6 expected)"}));

    errors.messages.clear();
    products.ParseConfigure("1,A,1,,0,0,extra\n");  // too many cells, and the old rows are gone
    EXPECT_EQ(products.GetRowCount(), 0);
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"ProductData列数与原配置不符 (line 1: 7 cells, 6 expected)"}));

    products.ParseConfigure("1,A,1,,0,0\n");
    EXPECT_EQ(products.postProcessed, 1);  // a complete parse runs the hook
}

TEST(ConfigFormat, ARepeatedIdKeepsTheFirstRowAndTheLoadGoesOn) {
    shelftest::World w;
    ErrorCapture errors;
    CountingProducts products;
    products.ParseConfigure("7,First,1,,0,0\n7,Second,2,,0,0\n8,Next,3,,0,0\n");
    EXPECT_EQ(products.GetRowCount(), 2);
    EXPECT_EQ(products.GetRowData(7)->Name, "First");
    EXPECT_EQ(products.GetRowData(8)->Name, "Next");
    EXPECT_EQ(products.postProcessed, 1);
    std::vector<int> order;
    for (const auto& entry : products.Rows()) order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<int>{7, 8}));
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"ProductData line 2: repeated id 7, the first row is kept"}));
}

TEST(ConfigFormat, MissingRowsAreReportedWithTheirKeyAsWritten) {
    shelftest::World w;
    ErrorCapture errors;
    auto products = Parse<ProductDataConfig>("1,A,1,,0,0\n");
    EXPECT_FALSE(products->GetRowData(99));
    auto resources = Parse<ResourceConfig>("PigBankDialog,Prefabs/UI/Pig,,\n{0}x,Prefabs/{1},,\n");
    EXPECT_EQ(resources->GetRowData("PigBankDialog")->ActivityName, "");
    EXPECT_EQ(resources->GetRowData("{0}x")->NormalName, "Prefabs/{1}");
    EXPECT_FALSE(resources->GetRowData("{0}{"));
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"Can't get row data by key:99 Config:ProductData",
                                                         "Can't get row data by key:{0}{ Config:Resource"}));
}

TEST(ConfigFormat, ConstantFiles) {
    shelftest::World w;
    ErrorCapture errors;
    CommonConst common;
    common.ParseConfigure(
        "#key,value,note\n"
        "EnergyAdSwitch,TRUE,ad energy\n"
        "FreeAdRewardBoxSwitch,1,not a bool\n"
        "ResetNameCostGold,||50|,prices\n"
        "EnergyAndPropInfo,10:2|13|14:1:1,novice\n"
        "ShowADFreeGiftInGameDelayTime,0.5,seconds\n"
        "ThemeInfo,,empty text\n"
        "NotAKey,5,ignored\n"
        "EnergyReduceValue,3,first\n"
        "EnergyReduceValue,4,second\n");
    EXPECT_TRUE(common.EnergyAdSwitch);
    EXPECT_FALSE(common.FreeAdRewardBoxSwitch);
    EXPECT_EQ(common.ResetNameCostGold, (IntList{50}));
    ASSERT_EQ(common.EnergyAndPropInfo.size(), 1u);
    EXPECT_EQ(common.EnergyAndPropInfo.at(10), 2);
    EXPECT_FLOAT_EQ(common.ShowADFreeGiftInGameDelayTime, 0.5f);
    EXPECT_EQ(common.ThemeInfo, "");
    EXPECT_EQ(common.EnergyReduceValue, 3);
    EXPECT_EQ(
        errors.messages,
        (std::vector<std::string>{"CommonConst line 10: repeated key EnergyReduceValue, the first value is kept"}));

    // A second file assigns only its keys; lists are replaced, not extended.
    errors.messages.clear();
    common.ParseConfigure("EnergyReduceValue,0,free\nResetNameCostGold,7|8,\nBattlePassHitPointTime,,empty\n");
    EXPECT_EQ(common.EnergyReduceValue, 0);
    EXPECT_EQ(common.ResetNameCostGold, (IntList{7, 8}));
    EXPECT_TRUE(common.EnergyAdSwitch);
    EXPECT_EQ(common.BattlePassHitPointTime, 0);
    EXPECT_EQ(errors.messages,
              (std::vector<std::string>{"CommonConst line 3: bad int \"\" in BattlePassHitPointTime"}));

    // A short line stops the file before any key of it is assigned.
    errors.messages.clear();
    common.ParseConfigure("EnergyReduceValue,9,desc\nEnergyAdSwitch,false\n");
    EXPECT_EQ(common.EnergyReduceValue, 0);
    EXPECT_TRUE(common.EnergyAdSwitch);
    EXPECT_EQ(errors.messages,
              (std::vector<std::string>{"CommonConst列数不符 (CommonConst line 2: 2 cells, at least 3 expected)"}));

    LevelDataConst level;
    level.ParseConfigure("PayingUsersEasyLevelGroups,3||5|,groups\nHintUnlockLevel,4,comment\n");
    EXPECT_EQ(level.PayingUsersEasyLevelGroups, (IntList{3, 5}));
    EXPECT_EQ(level.HintUnlockLevel, 4);
    EXPECT_EQ(level.StarModelID, 0);
}

TEST(ConfigFormat, BattlePassIssueStart) {
    shelftest::World w;
    ErrorCapture errors;
    auto issues = Parse<ShortBattlePassConfig>("1,default,7,2,1\n2,20260301,7,2,1\n3,2026-03-01,7,2,1\n");
    ASSERT_EQ(issues->GetRowCount(), 3);
    EXPECT_TRUE(issues->GetRowData(1)->StarTime.IsDefault);
    const auto& start = issues->GetRowData(2)->StarTime;
    EXPECT_FALSE(start.IsDefault);
    EXPECT_EQ(start.OpenTime.kind, Orvel::Time::DateTimeKind::Utc);
    EXPECT_EQ(Orvel::Time::TimeUtils::TotalSeconds(start.OpenTime),
              shelftest::World::UtcMs(2026, 3, 1, 0, 0, 0) / 1000);
    EXPECT_TRUE(w.Logged("时间配置错误"));
    EXPECT_FALSE(issues->GetRowData(3)->StarTime.IsDefault);
}

TEST(ConfigFormat, VictoriesGroupsByGroupThenCondition) {
    VictoriesActivityConfigProcessed victories;
    EXPECT_TRUE(victories.GetGroup(0).empty());
    victories.ParseConfigure("1,2,5,\n2,1,3,\n3,2,1,0:1\n4,1,9,\n5,2,3,\n");
    ASSERT_EQ(victories.GroupCount(), 2);
    auto ids = [](const std::vector<std::shared_ptr<const VictoriesActivity>>& group) {
        std::vector<int> out;
        for (const auto& row : group) out.push_back(row->Id);
        return out;
    };
    EXPECT_EQ(ids(victories.GetGroup(0)), (std::vector<int>{2, 4}));
    EXPECT_EQ(ids(victories.GetGroup(1)), (std::vector<int>{3, 5, 1}));
    EXPECT_EQ(ids(victories.GetGroup(3)), (std::vector<int>{3, 5, 1}));
    EXPECT_EQ(ids(victories.GetGroup(-1)), (std::vector<int>{3, 5, 1}));
}

TEST(ConfigFormat, TheInstalledHookWritesToTheCommonLogger) {
    shelftest::World w;
    auto log = configtest::LogCapture::Install();
    Parse<ProductSetConfig>("1,a\n");  // no hook yet: nowhere
    EXPECT_TRUE(log->lines.empty());
    Orvel::CSVConfig::ConfigBase::InstallErrorLogger();
    Parse<ProductSetConfig>("1,a\n");
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("Common"), std::string::npos) << log->lines[0];
    EXPECT_NE(log->lines[0].find("ProductSet列数与原配置不符 (line 1: 2 cells, 3 expected)"), std::string::npos)
        << log->lines[0];
}
