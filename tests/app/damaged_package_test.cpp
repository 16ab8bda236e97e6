// The game program against a package damaged after install: a bundle that
// does not match the version file, a bundle gone, no package at all. The
// player is told (stderr headless, the log) and a start-up that cannot go on
// ends the run with a non-zero status instead of idling.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct GameRun {
    std::optional<int> status;  // none: still running at the cap (killed)
    std::string out, err, log;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game on package, headless, for at most seconds of game time.
GameRun RunGame(const fs::path& dir, const fs::path& package, const std::string& seconds) {
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    const std::string data = (dir / "data").string();
    const std::string settings = (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string();
    const std::vector<std::string> args{PACKAGE_DRIVER_PATH, "--package", package.string(), "--headless", "--data",
                                        data, "--settings", settings, "--autoplay", "--dt", "0.25", "--seconds",
                                        seconds};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    GameRun run;
    if (rc != 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            run.status = status;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(data) / "Logs", ec)) run.log += ReadAll(e.path());
    return run;
}

int ExitCode(const GameRun& run) { return run.status && WIFEXITED(*run.status) ? WEXITSTATUS(*run.status) : -1; }

TEST(DamagedPackage, AStartUpThatCannotGoOnSaysWhyAndEndsTheRunWithStatus3) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& package)> damage;
        std::string reason;
    };
    const Case cases[] = {
        {"tables overwritten",
         [](const fs::path& p) {
             fs::copy_file(p / "bundles/config/const.bytes", p / "bundles/config/tables.bytes",
                           fs::copy_options::overwrite_existing);
         },
         "the bundle \"config/tables\" is damaged"},
        {"away from its package", [](const fs::path& p) { fs::remove_all(p); },
         "the version file publish/vc is missing or damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shelftest::TempFolder dir{"damaged-package"};
        const fs::path package = fs::path(dir.path()) / "package";
        fs::copy(SHELF_PACKAGE_DIR, package, fs::copy_options::recursive);
        c.damage(package);
        // Sixty seconds of play at most: the run must end long before.
        const GameRun run = RunGame(dir.path(), package, "60");
        ASSERT_TRUE(run.status) << "still running\n" << run.err;
        EXPECT_EQ(ExitCode(run), 3) << run.err;
        EXPECT_NE(run.err.find("shelfgame: The game cannot start: " + c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.log.find("Start-up stopped: " + c.reason), std::string::npos);
        EXPECT_EQ(run.out.find("Home:"), std::string::npos) << run.out;
    }
}

TEST(DamagedPackage, ABundleGoneIsToldAndTheGamePlaysOnWithoutIt) {
    shelftest::TempFolder dir{"damaged-package"};
    const fs::path package = fs::path(dir.path()) / "package";
    fs::copy(SHELF_PACKAGE_DIR, package, fs::copy_options::recursive);
    fs::remove(package / "bundles/ui/icons.bytes");
    const GameRun run = RunGame(dir.path(), package, "60");
    ASSERT_TRUE(run.status) << run.err;
    EXPECT_EQ(ExitCode(run), 0) << run.err;
    EXPECT_NE(run.err.find("shelfgame: the bundle \"ui/icons\" is missing"), std::string::npos) << run.err;
    EXPECT_NE(run.log.find("Asset bundle failed! the bundle \"ui/icons\" is missing"), std::string::npos);
    EXPECT_NE(run.out.find("Home: Level"), std::string::npos) << run.out;
}

}  // namespace
