// The gold block on the main road with the shipped content, in a child
// process: level 16's golden products are worn and collected with a finger
// (each collect flying to the HUD), the win banks the blocks, and a kill -9
// right after the win keeps them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/child_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using childrun::Contains;
using childrun::ReadAll;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

childrun::Child Spawn(const std::string& data, const std::string& part, const std::string& out, bool stop) {
    std::vector<std::string> args = {GOLD_DRIVER_PATH, "--data", data, "--package", SHELF_PACKAGE_DIR,
                                     "--settings", SettingsFile(), "--part", part};
    if (stop) {
        args.push_back("--stop-at");
        args.push_back("won");
    }
    return childrun::Spawn(args, out);
}

// The number after the first "<prefix>" in the file, or -1.
int After(const std::string& file, const std::string& prefix) {
    const std::string text = ReadAll(file);
    const size_t at = text.find(prefix);
    if (at == std::string::npos) return -1;
    return std::stoi(text.substr(at + prefix.size()));
}

TEST(GoldBlockRoad, CollectedGoldenProductsAreBankedByTheWinAndSurviveAKillRightAfterIt) {
    shelftest::TempFolder folder{"gold-kill"};
    const std::string data = (fs::path(folder.path()) / "game").string();
    const std::string log = (fs::path(folder.path()) / "play.txt").string();
    childrun::Child run = Spawn(data, "play", log, true);
    ASSERT_GT(run.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!Contains(log, "stopped won") && !Contains(log, "failed ") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(run.pid, SIGKILL);
    int status = 0;
    ::waitpid(run.pid, &status, 0);
    ASSERT_TRUE(Contains(log, "stopped won")) << ReadAll(log);

    EXPECT_GE(After(log, "collected "), 1) << ReadAll(log);
    EXPECT_GE(After(log, "flights "), 1) << "a collected golden product flies to the HUD";
    const int collected = After(log, " of ");
    EXPECT_GE(collected, 1);
    EXPECT_EQ(After(log, "at won "), collected) << "the win banked every block of the level";

    const std::string report = (fs::path(folder.path()) / "report.txt").string();
    childrun::Child again = Spawn(data, "report", report, false);
    ASSERT_GT(again.pid, 0);
    auto end = childrun::WaitFor(again.pid, 240);
    ASSERT_TRUE(end && WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << ReadAll(report);
    EXPECT_EQ(After(report, "found "), collected) << ReadAll(report);
}

}  // namespace
