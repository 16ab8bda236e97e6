// The loop schedule, the candidate sets of a loop level and the seeded
// generator that draws among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/gameplay/game_manager.h"
#include "tests/gameplay/board.h"
#include "tests/support/config_fixture.h"

namespace gptest {
namespace {

TEST(FixedRandom, ParkMillerSequenceAndRanges) {
    FixedRandom r(1);
    EXPECT_EQ(r.RandomInt(), 48271);
    EXPECT_EQ(r.RandomInt(), 182605794);
    EXPECT_EQ(r.RandomInt(), 1291394886);

    // Schrage's step equals the product modulo M over the whole range.
    for (int32_t s : {1, 2, 44487, 44488, 44489, 123456789, FixedRandom::M - 2, FixedRandom::M - 1}) {
        FixedRandom f(s);
        EXPECT_EQ(f.RandomInt(), static_cast<int64_t>(48271) * s % FixedRandom::M) << s;
    }

    FixedRandom level1(1);
    EXPECT_EQ(level1.Range(0, 7), 6);

    FixedRandom negative(-5);
    EXPECT_EQ(negative.CurrentState(), 2147483642);

    FixedRandom same(9);
    EXPECT_EQ(same.Range(3, 3), 3);
    EXPECT_EQ(same.Range(5, 1), 5);
    EXPECT_EQ(same.CurrentState(), 9);  // no step
    EXPECT_EQ(same.Range(0, 1), 0);
    EXPECT_EQ(same.CurrentState(), 9 * 48271);  // a step all the same
    EXPECT_EQ(same.Range(int64_t{10}, int64_t{13}), 10 + static_cast<int64_t>(9) * 48271 * 48271 % FixedRandom::M % 3);

    // The full 32-bit span does not overflow.
    FixedRandom wide(1);
    EXPECT_EQ(wide.Range(INT32_MIN, INT32_MAX), static_cast<int32_t>(static_cast<int64_t>(INT32_MIN) + 48271));

    EXPECT_EQ(FixedRandom::ConvertState(48271, 0, 7), 6);
    EXPECT_EQ(FixedRandom::ConvertState(-8, 0, 3), -2);
    EXPECT_EQ(FixedRandom::ConvertState(8, 4, 4), 4);
}

// Sets 10 (label 2), 11 (labels 2 and 5), 12 (label 5), 13 (no label);
// loops from 101 (three steps) and from 201 (two steps).
const char* kStages =
    "10,2,1,0\n"
    "11,2|5,2,0\n"
    "12,5,3,0\n"
    "13,,4,0\n";
const char* kLoops =
    // Id, LoopOrder, LevelSets, LevelThreshold, DifficultCorrected, GoldProductExist, DifficultyCorrection
    "1,3,9,101,0,0,0\n"
    "2,1,2|5,101,1,0,0\n"
    "3,1,5,201,0,1,2\n"
    "4,2,2,101,2,0,0\n"
    "5,2,2,201,0,0,0\n";

class LevelLoops : public ::testing::Test {
protected:
    void Load(const std::string& stages, const std::string& loops) {
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            world, {{"config/tables/LevelStage", stages}, {"config/tables/LevelLoopStage", loops}}));
    }
    int StepOf(int level) {
        auto step = GameManager::Instance()->PickLoopStage(level);
        return step ? step->Id : 0;
    }
    // The set drawn for a level the way the builder draws it.
    int SetOf(int level, int* stepId = nullptr) {
        GameManager::CreateLevelRandom() = FixedRandom(level);
        std::shared_ptr<const LevelLoopStage> step;
        auto set = GameManager::Instance()->GetLoopLevel(level, step);
        if (stepId) *stepId = step ? step->Id : 0;
        return set ? set->Id : 0;
    }

    shelftest::World world;
};

TEST_F(LevelLoops, StepsByThresholdAndOrder) {
    Load(kStages, kLoops);
    const std::vector<GameManager::LevelLoop>& loops = GameManager::Instance()->Loops();
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].LevelThreshold, 101);
    ASSERT_EQ(loops[0].Stages().size(), 3u);
    EXPECT_EQ(loops[0].Stages()[2]->Id, 1);

    struct Case {
        int level;
        int step;
    };
    // 101 first step, 103 third, 104 first again, 200 first ((200 - 101) mod 3 = 0),
    // 201 the first of the second loop; below every threshold the very first step.
    for (const Case& c : {Case{50, 2}, Case{101, 2}, Case{102, 4}, Case{103, 1}, Case{104, 2}, Case{200, 2},
                          Case{201, 3}, Case{202, 5}, Case{203, 3}})
        EXPECT_EQ(StepOf(c.level), c.step) << c.level;
}

TEST_F(LevelLoops, CandidatesFollowTheLabelsAndOneSeededDrawPicks) {
    Load(kStages, kLoops);
    const std::vector<int> candidates = {10, 11, 11, 12};
    for (int level : {101, 104, 107, 110, 113, 116}) {
        int step = 0;
        const int set = SetOf(level, &step);
        EXPECT_EQ(step, 2);
        EXPECT_EQ(GameManager::Instance()->LevelIDsCache(), candidates) << level;
        const int64_t state = static_cast<int64_t>(48271) * level % FixedRandom::M;
        EXPECT_EQ(set, candidates[static_cast<size_t>(state % 4)]) << level;
        EXPECT_EQ(SetOf(level), set) << "a retry plays the same set";
    }
    // Label 9 is carried by no set: every set is a candidate, in file order.
    SetOf(103);
    EXPECT_EQ(GameManager::Instance()->LevelIDsCache(), (std::vector<int>{10, 11, 12, 13}));
}

TEST_F(LevelLoops, EmptyTablesAnswerNone) {
    Load("", kLoops);
    int step = 0;
    EXPECT_EQ(SetOf(101, &step), 0);
    EXPECT_EQ(step, 2);

    Load(kStages, "");
    EXPECT_EQ(StepOf(101), 0);
    EXPECT_EQ(SetOf(101, &step), 0);
    EXPECT_EQ(step, 0);

    // A reload rebuilds the index from the new tables.
    Load(kStages, kLoops);
    EXPECT_EQ(StepOf(201), 3);
}

}  // namespace
}  // namespace gptest
