// The chest driver killed again and again on one data folder while it
// claims: every chest's goods are granted exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/world.h"

namespace {

// Runs that get killed, before one last run is left to finish.
constexpr int kKills = 12;
constexpr int kClaims = 60;

// The -1 marks a value that was not read.
struct State {
    int gold = -1, chest = -1, hints = -1, given = -1, stars = -1;
};

// Collects the complete state lines of a driver's output. The labels between the numbers are read
// but not compared.
std::vector<State> States(const std::string& file) {
    std::istringstream in(childrun::ReadAll(file));
    std::string line;
    std::vector<State> out;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string w[6];
        State s;
        // A line that the kill cut off before its last number fails to read and is skipped, so it
        // cannot pass for a wrong balance.
        if (words >> w[0] >> w[1] >> s.gold >> w[2] >> s.chest >> w[3] >> s.hints >> w[4] >> s.given >> w[5] >>
                s.stars &&
            w[0] == "state")
            out.push_back(s);
    }
    return out;
}

// Each level chest holds 10 gold; each model chest one hint for 30 stars
// given, the last 30 possibly still unclaimed.
void ExpectGrantedOnce(const State& s) {
    // chest is the next one to claim, counted from 1: at chest 4 three are claimed and the gold is
    // 30.
    EXPECT_EQ(s.gold, 10 * (s.chest - 1));
    // With 90 stars given and 35 still held, 90 / 30 - 1 = 2 hints are expected.
    EXPECT_EQ(s.hints, s.given / 30 - (s.stars >= 30 ? 1 : 0));
}

TEST(KilledChest, EveryClaimedChestIsGrantedExactlyOnce) {
    shelftest::World w;  // only for its temporary folder
    const std::string out = w.dataDir() + "/driver.out";
    const std::vector<std::string> args = {CHEST_DRIVER_PATH, "--data", w.dataDir() + "/device", "--claims",
                                           std::to_string(kClaims)};
    // The fixed seed repeats the same delays, though where a kill lands still depends on the
    // machine.
    std::mt19937 random(44);
    std::uniform_int_distribution<int> delayMs(400, 900);
    int killed = 0;
    for (int run = 0; run < kKills; ++run) {
        pid_t pid = childrun::Spawn(args, out).pid;
        ASSERT_GT(pid, 0);
        const int delay = delayMs(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(delay) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(pid, SIGKILL);
        // Waiting here keeps two drivers from working on the same folder at once.
        auto status = childrun::WaitFor(pid, 10);
        ASSERT_TRUE(status);
        // A driver that ended by itself before the signal is not counted.
        if (WIFSIGNALED(*status)) ++killed;
        for (const State& s : States(out)) ExpectGrantedOnce(s);
    }
    EXPECT_GT(killed, kKills / 2);

    // This run is not killed, so it must pick up whatever the kills left and finish the claims.
    pid_t last = childrun::Spawn(args, out).pid;
    auto status = childrun::WaitFor(last, 90);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    ASSERT_EQ(WEXITSTATUS(*status), 0) << childrun::ReadAll(out);
    const std::vector<State> states = States(out);
    ASSERT_FALSE(states.empty());
    ExpectGrantedOnce(states.back());
    // The counter starts at 1, so 60 claims leave it at 61.
    EXPECT_EQ(states.back().chest, kClaims + 1);
    EXPECT_GE(states.back().hints, kClaims);
}

}  // namespace
