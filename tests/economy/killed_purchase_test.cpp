// The purchase driver killed again and again on one data folder while it
// buys: every purchase the sandbox store made is granted exactly once.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "tests/support/child_run.h"
#include "tests/support/world.h"

namespace {

constexpr int kKills = 20;
constexpr int kBuys = 300;
constexpr int kGoldPerBuy = 100;

struct State {
    int gold = -1, serial = -1, pending = -1;
};

// The first or the last state line of a run.
State StateLine(const std::string& file, bool first) {
    std::istringstream in(childrun::ReadAll(file));
    std::string line;
    State s;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string w1, w2, w3, w4;
        State t;
        if (words >> w1 >> w2 >> t.gold >> w3 >> t.serial >> w4 >> t.pending && w1 == "state") {
            s = t;
            if (first) break;
        }
    }
    return s;
}
State LastState(const std::string& file) { return StateLine(file, false); }

TEST(KilledPurchase, EveryPurchaseIsGrantedExactlyOnce) {
    shelftest::World w;  // only for its temporary folder
    const std::string out = w.dataDir() + "/driver.out";
    const std::vector<std::string> args = {PURCHASE_DRIVER_PATH, "--data", w.dataDir() + "/device", "--buys",
                                           std::to_string(kBuys)};
    std::mt19937 random(36);
    std::uniform_int_distribution<int> delayMs(500, 1200);
    int startGold = -1, killed = 0, leftPending = 0;
    for (int run = 0; run < kKills; ++run) {
        if (run > 0 && StateLine(out, true).pending > 0) ++leftPending;  // the run before was killed mid-grant
        const int delay = delayMs(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(delay) + " ms");
        auto status = childrun::RunAndKill(args, out, delay);
        ASSERT_TRUE(status);
        if (run == 0) startGold = LastState(out).gold;
        if (WIFSIGNALED(*status)) ++killed;
        else
            ASSERT_EQ(WEXITSTATUS(*status), 0);
    }
    EXPECT_GT(killed, kKills / 2);
    EXPECT_GE(leftPending, 1) << "some kills came between the store's result and the grant's commit";
    ASSERT_GE(startGold, 0) << "the first run printed its state";

    ASSERT_EQ(childrun::RunToEnd(args, out, 90), 0) << childrun::ReadAll(out);
    const State end = LastState(out);
    EXPECT_EQ(end.serial, kBuys);
    EXPECT_EQ(end.pending, 0);
    EXPECT_EQ(end.gold, startGold + kBuys * kGoldPerBuy) << "each purchase granted once";
}

}  // namespace
