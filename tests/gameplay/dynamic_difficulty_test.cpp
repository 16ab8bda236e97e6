// The dynamic difficulty manager: the stored level across passes, losses
// and leaves, the row of each stage, purchases in a level, the login fix,
// the day stamp, and dynamic difficulty switched off by missing tuning.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "src/data/db.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "tests/gameplay/board.h"
#include "tests/support/config_fixture.h"

namespace gptest {
namespace {

// Id, LevelIndex, GroupLimit, GroupDuration, three initial weights, bands, six weight lists.
const char* kRows =
    "1,1,20,5,1,1,1,0,1,1,1,1,1,1\n"
    "2,2,10,5,1,1,1,0,1,1,1,1,1,1\n"
    "3,2,20,6,1,1,1,0,1,1,1,1,1,1\n"
    "4,2,20,7,1,1,1,0,1,1,1,1,1,1\n"
    "5,3,20,5,1,1,1,0,1,1,1,1,1,1\n"
    "6,4,20,5,1,1,1,0,1,1,1,1,1,1\n"
    "7,5,20,5,1,1,1,0,1,1,1,1,1,1\n";

const std::map<std::string, std::string> kConst = {
    {"DifficultyDefaultLevel", "3"},
    {"DifficultyLevelControl", "5"},
    {"StartRecordDifficultyLevel", "10"},
    {"DifficultyMin", "1"},
    {"DifficultyMax", "4"},
    {"InLevelFirstDifficulty", "5"},
    {"LvDifficultyVictoryAddLevelByTime", "30:2|10:1"},
    {"LvDifficultyBoxFullFailedReduceValue", "1"},
    {"LvDifficultyTimeoutFailedReduceValue", "1"},
    {"LvDifficultyGameCloseFailedReduceValue", "2"},
    {"LvDifficultyGameFailedTime", "3"},
    {"LvDifficultyGameFailedReduceValueTime", "2"},
    {"LvDifficultyGameFailedReduceValue", "1"},
    {"InLevelPurchaseDifficultyIsOn", "1"},
    {"InLevelPurchaseDifficultyUnlockLevel", "5"},
    {"InLevelPurchaseDifficultyGoldFixValue", "2"},
    {"InLevelPurchaseDifficultyCashFixValue", "1"},
    {"InLevelPurchaseDifficultyFixLimit", "3"},
    {"DifficultyLoginFixOn", "1"},
    {"DifficultyLoginFixMinDay", "1"},
    {"DifficultyLoginFixNum", "2"},
    {"DifficultyLoginFixNumlimit", "10"},
    {"DifficultyLoginFixNumDifficultyRestore", "2"},
    {"DifficultyLoginFixOpenStage", "1"},
    {"DifficultyLoginFixVictoryAddLevelByTime", "100:1"},
};

std::string ConstText(std::map<std::string, std::string> values,
                      const std::map<std::string, std::string>& changes = {}) {
    for (const auto& [k, v] : changes) values[k] = v;
    std::string text;
    for (const auto& [k, v] : values)
        if (v != "-") text += k + "," + v + ",\n";
    return text;
}

struct Analytics : ILevelAnalytics {
    std::vector<int> difficulty;
    void UserSet(const std::string& property, int value) override {
        if (property == "DifficultyLevel") difficulty.push_back(value);
    }
};

class Difficulty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        engine::Service<ILevelAnalytics>::Install(analytics);
        Orvel::Logger::LogManager::RegisterAppender(log);
        subs.Subscribe<DynamicDifficultyManager::ChangeLevelEvent>(
            [this](DynamicDifficultyManager::ChangeLevelEvent* e) {
                events.push_back(e->DifficultyLevel() ? e->DifficultyLevel()->Id : 0);
            });
    }
    void TearDown() override { subs.Dispose(); }

    void Load(const std::string& constants, const std::string& rows = kRows) {
        std::map<std::string, std::string> files;
        if (constants != "-") files["config/const/DifficultyConst"] = constants;
        if (rows != "-") files["config/tables/DifficultyLevel"] = rows;
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, files));
    }
    void Load() { Load(ConstText(kConst)); }

    DynamicDifficultyManager& ddm() { return DynamicDifficultyManager::Instance(); }
    DataCenter::User& user() { return *DB::User; }

    shelftest::World world{{.utcMs = shelftest::World::UtcMs(2026, 3, 10, 4, 0, 0), .zone = "Asia/Shanghai"}};
    std::shared_ptr<Analytics> analytics = std::make_shared<Analytics>();
    std::shared_ptr<LogCapture> log = std::make_shared<LogCapture>();
    Orvel::EventSystem::EventSubscriber subs;
    std::vector<int> events;
};

TEST_F(Difficulty, PassesLossesAndLeavesMoveTheStoredLevel) {
    Load();
    EXPECT_EQ(ddm().DifficultyLevelMin(), 1);
    EXPECT_EQ(ddm().DifficultyLevelMax(), 4);
    user().MaxPassedLevel(10);

    // First recorded pass: the default level, then the change, within the range.
    ddm().OnPassLevel(45.5f);
    EXPECT_TRUE(user().IsDifficultyLevelInit());
    EXPECT_EQ(user().DifficultyLevel(), 4);
    ddm().OnPassLevel(45.5f);
    EXPECT_EQ(user().DifficultyLevel(), 4);
    EXPECT_EQ(analytics->difficulty, (std::vector<int>{4, 4}));

    // A leave then a time-out keep the larger pending reduction, used at the next pass.
    ddm().OnReplayGameOrBackHome();
    ddm().OnLevelFailed(true);
    EXPECT_EQ(user().NeedReducedDifficultLevel(), 2);
    EXPECT_EQ(user().ConsecutiveFailTimes(), 1);
    ddm().OnPassLevel(45.5f);
    EXPECT_EQ(user().DifficultyLevel(), 2);
    EXPECT_EQ(user().NeedReducedDifficultLevel(), 0);
    EXPECT_EQ(user().ConsecutiveFailTimes(), 0);

    // The first map entry below the seconds left, in text order.
    struct Case {
        float left;
        int level;
    };
    for (const Case& c : {Case{45.5f, 4}, Case{20, 3}, Case{10, 2}, Case{0, 2}}) {
        user().DifficultyLevel(2);
        ddm().OnPassLevel(c.left);
        EXPECT_EQ(user().DifficultyLevel(), c.level) << c.left;
    }

    // Three losses in a row make one step, up to two steps.
    struct Losses {
        int losses;
        int steps;
        int inRow;
    };
    for (const Losses& c : {Losses{3, 1, 0}, Losses{6, 2, 0}, Losses{9, 2, 3}}) {
        ddm().ResetConsecutiveFailData();
        for (int i = 0; i < c.losses; ++i) ddm().OnLevelFailed(false);
        EXPECT_EQ(user().ConsecutiveFailReduceTimes(), c.steps) << c.losses;
        EXPECT_EQ(user().ConsecutiveFailTimes(), c.inRow) << c.losses;
    }
    user().DifficultyLevel(4);
    EXPECT_EQ(ddm().ReduceNum(), 2);
    EXPECT_EQ(ddm().GetFixedDifficultyLevel(false), 2);

    // Below the record threshold nothing moves.
    ddm().ResetConsecutiveFailData();
    ddm().ClearReducedLevel();
    user().MaxPassedLevel(9);
    ddm().OnPassLevel(45.5f);
    ddm().OnLevelFailed(false);
    ddm().OnReplayGameOrBackHome();
    EXPECT_EQ(user().DifficultyLevel(), 4);
    EXPECT_EQ(user().NeedReducedDifficultLevel(), 0);
    EXPECT_EQ(user().ConsecutiveFailTimes(), 0);
    EXPECT_TRUE(ddm().IsDynamicDifficultyControl());
}

TEST_F(Difficulty, RowsOfStagesAndPurchasesInALevel) {
    Load();
    user().MaxPassedLevel(10);
    user().DifficultyLevel(2);

    // The first of several stages takes the fixed level, outside the range too, silently.
    auto first = ddm().InitLevelDifficulty(0, 12, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Id, 7);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ddm().DifficultyLevel());

    // The smallest group limit that serves the stage; the earlier row on a tie.
    EXPECT_EQ(ddm().InitLevelDifficulty(0, 12, false)->Id, 3);
    EXPECT_EQ(ddm().InitLevelDifficulty(0, 5, false)->Id, 2);
    EXPECT_EQ(ddm().InitLevelDifficulty(0, 5, false)->Id, 2);
    EXPECT_FALSE(ddm().InitLevelDifficulty(0, 25, false));  // rows for the level, none large enough
    EXPECT_FALSE(ddm().DifficultyLevel());
    EXPECT_EQ(ddm().InitLevelDifficulty(1, 5, false)->Id, 5);  // the step's fix
    EXPECT_EQ(events, (std::vector<int>{3, 2, 0, 5}));

    // Gold purchases ease up to the limit and choose again for a later stage.
    user().DifficultyLevel(4);
    EXPECT_EQ(ddm().InitLevelDifficulty(0, 5, false)->Id, 6);
    ddm().ChangeDifficultyInLevelWithType(DynamicDifficultyManager::ChangeDifficultyType::Gold, true);
    EXPECT_EQ(ddm().DifficultyInLevelPurchase(), 2);
    EXPECT_EQ(ddm().DifficultyLevel()->Id, 6);  // a first stage only accumulates
    ddm().ChangeDifficultyInLevelWithType(DynamicDifficultyManager::ChangeDifficultyType::Gold, false);
    EXPECT_EQ(ddm().DifficultyInLevelPurchase(), 3);
    EXPECT_EQ(ddm().DifficultyLevel()->Id, 1);
    EXPECT_EQ(ddm().InitLevelDifficulty(0, 5, false)->Id, 6);
    EXPECT_EQ(ddm().DifficultyInLevelPurchase(), 0);

    // Below the unlock level of the easing a purchase changes nothing.
    user().MaxPassedLevel(4);
    ddm().ChangeDifficultyInLevelWithType(DynamicDifficultyManager::ChangeDifficultyType::Cash, false);
    EXPECT_EQ(ddm().DifficultyInLevelPurchase(), 0);
    EXPECT_FALSE(ddm().IsDynamicDifficultyControl());
}

TEST_F(Difficulty, TheLoginFixEasesAfterAnAbsenceAndAReloadSetsItUpAgain) {
    user().MaxPassedLevel(10);
    user().DifficultyLevel(3);
    user().IsDifficultyLevelInit(true);
    ddm().SetLoginFixDay(4);
    Load();
    EXPECT_EQ(user().DifficultyLoginFixCount(), 6);
    EXPECT_EQ(user().DifficultyLoginFixLevelCount(), 3);
    EXPECT_TRUE(ddm().IsLoginFix());
    EXPECT_EQ(ddm().DifficultyInLoginFix(), -6);
    EXPECT_EQ(ddm().GetFixedDifficultyLevel(false), 1);

    // Each pass gives two points back; the last one already reads the normal map.
    const int expected[] = {-4, -2, 0};
    for (int pass = 0; pass < 3; ++pass) {
        ddm().OnPassLevel(45.5f);
        EXPECT_EQ(ddm().DifficultyInLoginFix(), expected[pass]) << pass;
    }
    EXPECT_FALSE(ddm().IsLoginFix());
    EXPECT_EQ(analytics->difficulty, (std::vector<int>{3, 3, 4}));

    // A reload in the same run sets the fix up again from the same day count,
    // with the tables of the reload.
    Load(ConstText(kConst, {{"DifficultyMax", "3"}}));
    EXPECT_EQ(user().DifficultyLoginFixLevelCount(), 3);
    EXPECT_EQ(ddm().DifficultyLevelMax(), 3);

    // One day away opens nothing.
    user().DifficultyLoginFixCount(0);
    user().DifficultyLoginFixLevelCount(0);
    ddm().SetLoginFixDay(1);
    Load();
    EXPECT_EQ(user().DifficultyLoginFixCount(), 0);
    EXPECT_FALSE(ddm().IsLoginFix());
}

TEST_F(Difficulty, ARestoreOfZeroWithTheFixOnIsNoLoginFix) {
    user().MaxPassedLevel(10);
    user().DifficultyLevel(3);
    user().DifficultyLoginFixCount(6);
    user().DifficultyLoginFixLevelCount(2);  // from an earlier fix
    ddm().SetLoginFixDay(5);
    Load(ConstText(kConst, {{"DifficultyLoginFixNumDifficultyRestore", "0"}}));
    EXPECT_TRUE(log->Has("DifficultyLoginFixNumDifficultyRestore is 0 while the login fix is on: no login fix"));
    EXPECT_FALSE(ddm().IsLoginFix());
    EXPECT_EQ(ddm().DifficultyLoginFixLevelCount(), 0);
    EXPECT_EQ(ddm().DifficultyInLoginFix(), 0);
    EXPECT_EQ(user().DifficultyLoginFixCount(), 6);
    EXPECT_EQ(ddm().GetFixedDifficultyLevel(false), 3);
    ddm().OnPassLevel(45.5f);
    EXPECT_EQ(user().DifficultyLoginFixLevelCount(), 2);
    EXPECT_EQ(user().DifficultyLevel(), 4);  // the normal map
}

TEST_F(Difficulty, MissingConstantsOrTableSwitchDynamicDifficultyOff) {
    struct Case {
        const char* name;
        std::string constants;
        std::string rows;
        const char* logged;
    };
    const Case cases[] = {
        {"no constants", "-", kRows, "_levelConst is NUll"},
        {"no table", ConstText(kConst), "-", "the DifficultyLevel table is missing or empty"},
        {"empty table", ConstText(kConst), "#Id\n", "the DifficultyLevel table is missing or empty"},
    };
    for (const Case& c : cases) {
        user().MaxPassedLevel(50);
        user().DifficultyLevel(3);
        user().IsDifficultyLevelInit(true);
        log->lines.clear();
        Load(c.constants, c.rows);
        EXPECT_TRUE(log->Has(c.logged)) << c.name;
        EXPECT_FALSE(ddm().IsDynamicDifficultyControl()) << c.name;
        EXPECT_FALSE(ddm().IsDynamicDifficultyRecord()) << c.name;
        EXPECT_EQ(ddm().DifficultyLevelMin(), 1) << c.name;
        EXPECT_EQ(ddm().DifficultyLevelMax(), 1) << c.name;
        EXPECT_FALSE(ddm().InitLevelDifficulty(0, 5, false)) << c.name;
        EXPECT_FALSE(ddm().InitLevelDifficulty(0, 5, true)) << c.name;
        ddm().OnPassLevel(45.5f);
        ddm().OnLevelFailed(true);
        EXPECT_EQ(user().DifficultyLevel(), 3) << c.name;
        EXPECT_EQ(user().ConsecutiveFailTimes(), 0) << c.name;
    }
    EXPECT_TRUE(events.empty());

    // An unusable range in the constants falls back to 1 up to the last row.
    Load(ConstText(kConst, {{"DifficultyMin", "5"}, {"DifficultyMax", "2"}}));
    EXPECT_TRUE(log->Has("DifficultyMin:5 or Difficultymax:2 err"));
    EXPECT_EQ(ddm().DifficultyLevelMin(), 1);
    EXPECT_EQ(ddm().DifficultyLevelMax(), 5);
}

TEST_F(Difficulty, TheDayStampComparesTheWholeLocalDate) {
    using shelftest::World;
    // Local readings in the +8 zone; a stamp counts local seconds.
    auto local = [](int y, int mo, int d, int h) { return World::UtcMs(y, mo, d, h, 0, 0) / 1000; };
    struct Case {
        const char* name;
        int64_t stamp;
        int64_t nowUtcMs;
        int64_t nowLocal;
        bool restamped;
    };
    const Case cases[] = {
        {"never stamped", 0, World::UtcMs(2026, 3, 10, 4, 0, 0), local(2026, 3, 10, 12), true},
        {"same day", local(2026, 3, 10, 8), World::UtcMs(2026, 3, 10, 7, 0, 0), local(2026, 3, 10, 15), false},
        {"local midnight passed", local(2026, 3, 9, 23), World::UtcMs(2026, 3, 9, 17, 0, 0), local(2026, 3, 10, 1),
         true},
        {"a month later, same day of the month", local(2026, 2, 10, 12), World::UtcMs(2026, 3, 10, 4, 0, 0),
         local(2026, 3, 10, 12), true},
        {"a year later", local(2025, 3, 10, 12), World::UtcMs(2026, 3, 10, 4, 0, 0), local(2026, 3, 10, 12), true},
    };
    for (const Case& c : cases) {
        world.clock().SetUtcMs(c.nowUtcMs);
        user().DifficultyLoginTimestamp(c.stamp);
        ddm().CheckLoginTimestamp();
        EXPECT_EQ(user().DifficultyLoginTimestamp(), c.restamped ? c.nowLocal : c.stamp) << c.name;
    }
}

}  // namespace
}  // namespace gptest
