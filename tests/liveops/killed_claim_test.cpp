// The battle-pass claim driver killed again and again on one data folder
// while it takes the ladder's free rewards: at every start the gold matches
// the rewards marked taken, and in the end each reward was paid once.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "tests/support/child_run.h"
#include "tests/support/world.h"

namespace {

constexpr int kKills = 20;
constexpr int kLevels = 800;
constexpr int kGoldPerLevel = 100;

struct State {
    int gold = -1, claimed = -1;
};

struct Output {
    State first, last;
    bool cutInsideAClaim = false;  // "claiming" was the last line
};

Output Read(const std::string& file) {
    std::istringstream in(childrun::ReadAll(file));
    std::string line, lastLine;
    Output run;
    bool seen = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string w1, w2, w3;
        State s;
        if (words >> w1 >> w2 >> s.gold >> w3 >> s.claimed && w1 == "state") {
            if (!seen) run.first = s;
            run.last = s;
            seen = true;
        }
        if (!line.empty()) lastLine = line;
    }
    run.cutInsideAClaim = lastLine.rfind("claiming ", 0) == 0;
    return run;
}

TEST(KilledClaim, EveryRewardIsPaidOnceAndTheGoldAlwaysMatchesTheMarks) {
    shelftest::World w;  // only for its temporary folder
    const std::string out = w.dataDir() + "/driver.out";
    const std::vector<std::string> args = {PASS_CLAIM_DRIVER_PATH, "--data", w.dataDir() + "/device", "--levels",
                                           std::to_string(kLevels)};
    std::mt19937 random(42);
    std::uniform_int_distribution<int> delayMs(500, 1200);
    int startGold = -1, killed = 0, cut = 0;
    for (int run = 0; run < kKills; ++run) {
        const int delay = delayMs(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(delay) + " ms");
        auto status = childrun::RunAndKill(args, out, delay);
        ASSERT_TRUE(status);
        const Output r = Read(out);
        if (r.first.claimed >= 0) {
            // The gold the player had before any claim, as this start sees it.
            const int before = r.first.gold - r.first.claimed * kGoldPerLevel;
            if (startGold < 0) startGold = before;
            EXPECT_EQ(before, startGold) << "gold and marks agree at a start";
        }
        if (WIFSIGNALED(*status)) ++killed;
        else
            ASSERT_EQ(WEXITSTATUS(*status), 0);
        cut += r.cutInsideAClaim;
    }
    EXPECT_GT(killed, kKills / 2);
    EXPECT_GE(cut, 1) << "some kills landed inside a claim";
    ASSERT_GE(startGold, 0) << "a run printed its state";

    ASSERT_EQ(childrun::RunToEnd(args, out, 120), 0) << childrun::ReadAll(out);
    const Output end = Read(out);
    EXPECT_EQ(end.first.gold, startGold + end.first.claimed * kGoldPerLevel);
    EXPECT_EQ(end.last.claimed, kLevels);
    EXPECT_EQ(end.last.gold, startGold + kLevels * kGoldPerLevel) << "each reward paid once";
}

}  // namespace
