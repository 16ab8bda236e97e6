// The game program against a package damaged after install: a bundle that
// does not match the version file, a bundle gone, no package at all. The
// player is told (stderr headless, the log) and a start-up that cannot go on
// ends the run with a non-zero status instead of idling.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/child_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
    std::optional<int> status;  // none: still running at the cap (killed)
    std::string out, err, log;
};

using childrun::ReadAll;

// The game on package, headless, for at most seconds of game time.
GameRun RunGame(const fs::path& dir, const fs::path& package, const std::string& seconds) {
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    const std::string data = (dir / "data").string();
    const std::string settings = (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string();
    const childrun::Child child =
        childrun::Spawn({PACKAGE_DRIVER_PATH, "--package", package.string(), "--headless", "--data", data,
                         "--settings", settings, "--autoplay", "--dt", "0.25", "--seconds", seconds},
                        out, err);
    GameRun run;
    if (child.pid <= 0) return run;
    run.status = childrun::WaitFor(child.pid, 120);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(data) / "Logs", ec)) run.log += ReadAll(e.path().string());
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
    EXPECT_NE(run.out.find("Home: LEVEL"), std::string::npos) << run.out;
}

}  // namespace
