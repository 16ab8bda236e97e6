// The main road on the packed content, headless: a new player launches,
// lands in level 1 and wins it on the shelves; a second launch on the same
// data folder stays home with the progress as it was, the play button opens
// level 2, which is lost; a third launch finds everything as the player
// last saw it. Then the same road in child processes killed at five points
// of it: a relaunch always finds what the player had been shown as saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "src/data/db.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_manager.h"
#include "src/home/scene_main.h"
#include "tests/app/road_play.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Orvel::Tessarine::GamePlay::GameManager;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

int CurrentLevel() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->LevelGame() ? gm->LevelGame()->CurrentLevel() : 0;
}

std::string HomeLevelText(shelftest::World& world) {
    return shelftest::World::TextOf(world.FindPart(SceneMain::ins()->gameObject(), "TextLevel"));
}

// Quits as the host does, then the next process starts on the same folder.
void QuitAndRelaunch(shelftest::World& world) {
    engine::Application::SendQuit();
    world.NewProcess();
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
}

TEST(MainRoad, WinLoseAndRelaunchKeepLevelStarsAndBag) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    roadplay::Progress afterWin;
    {
        roadplay::Road road;
        road.Launch();
        ASSERT_TRUE(road.UntilHome());
        ASSERT_TRUE(road.UntilLevelPlaying()) << "a new player goes into level 1";
        EXPECT_EQ(CurrentLevel(), 1);
        roadplay::Progress before = roadplay::Saved();
        ASSERT_TRUE(road.PlayToWin());
        road.Frames(256);
        afterWin = roadplay::Saved();
        EXPECT_EQ(afterWin.maxPassedLevel, 1);
        EXPECT_GT(afterWin.sumStar, 0);
        EXPECT_EQ(afterWin.bag["Star"], before.bag["Star"] + afterWin.sumStar);
    }
    QuitAndRelaunch(world);
    roadplay::Progress afterLoss;
    {
        roadplay::Road road;
        road.Launch();
        ASSERT_TRUE(road.UntilHome());
        road.Frames(64);
        EXPECT_EQ(roadplay::Saved(), afterWin) << roadplay::Saved().Text() << " vs " << afterWin.Text();
        EXPECT_EQ(road.doorOpens, 0) << "a returning player stays home";
        EXPECT_EQ(HomeLevelText(world), "Level 2");
        ASSERT_TRUE(road.PressPlay());
        ASSERT_TRUE(road.UntilLevelPlaying());
        EXPECT_EQ(CurrentLevel(), 2);
        ASSERT_TRUE(road.PlayToLose());
        road.Frames(256);
        afterLoss = roadplay::Saved();
        EXPECT_EQ(afterLoss, afterWin) << "a loss takes nothing the player had";
    }
    QuitAndRelaunch(world);
    {
        roadplay::Road road;
        road.Launch();
        ASSERT_TRUE(road.UntilHome());
        road.Frames(64);
        EXPECT_EQ(roadplay::Saved(), afterLoss) << roadplay::Saved().Text();
        EXPECT_EQ(HomeLevelText(world), "Level 2");
    }
}

// ---- the road in killed processes ----

struct Child {
    pid_t pid = -1;
    std::string out;
};

Child Spawn(const std::string& data, const std::string& part, const std::string& stopAt, const std::string& out) {
    std::vector<std::string> args = {ROAD_DRIVER_PATH, "--data",     data, "--package", SHELF_PACKAGE_DIR,
                                     "--settings",     SettingsFile(), "--part", part};
    if (!stopAt.empty()) {
        args.push_back("--stop-at");
        args.push_back(stopAt);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Child run;
    run.out = out;
    if (posix_spawn(&run.pid, ROAD_DRIVER_PATH, &actions, nullptr, argv.data(), environ) != 0) run.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

std::string ReadAll(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The progress after the first line starting with prefix, once it is there.
std::optional<roadplay::Progress> Line(const std::string& file, const std::string& prefix) {
    std::istringstream in(ReadAll(file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        roadplay::Progress p;
        if (roadplay::Progress::Read(line.substr(prefix.size()), p)) return p;
    }
    return std::nullopt;
}

bool Contains(const std::string& file, const std::string& text) { return ReadAll(file).find(text) != std::string::npos; }

std::optional<int> WaitFor(pid_t pid, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// A part run to its end; its "done" progress.
std::optional<roadplay::Progress> RunPart(const std::string& data, const std::string& part, const std::string& out) {
    Child run = Spawn(data, part, "", out);
    if (run.pid <= 0) return std::nullopt;
    auto status = WaitFor(run.pid, 240);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
    return Line(out, "done ");
}

TEST(MainRoad, KilledAtAnyPointLosesNothingShownAsSaved) {
    struct Point {
        const char* part;
        const char* name;
    };
    const Point points[] = {
        {"first", "home"}, {"first", "level1"}, {"first", "won1"}, {"second", "level2"}, {"second", "lost2"},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.name);
        shelftest::TempFolder folder{"road-kill"};
        const std::string data = (fs::path(folder.path()) / "game").string();
        const std::string log = (fs::path(folder.path()) / "run.txt").string();
        if (std::string(point.part) == "second") {
            ASSERT_TRUE(RunPart(data, "first", log)) << ReadAll(log);
        }

        Child run = Spawn(data, point.part, point.name, log);
        ASSERT_GT(run.pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (!Contains(log, std::string("stopped ") + point.name) && !Contains(log, "failed ") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(run.pid, SIGKILL);
        int status = 0;
        ::waitpid(run.pid, &status, 0);
        const auto shown = Line(log, std::string("at ") + point.name + " ");
        ASSERT_TRUE(shown) << ReadAll(log);

        const std::string reportLog = (fs::path(folder.path()) / "report.txt").string();
        const auto found = RunPart(data, "report", reportLog);
        ASSERT_TRUE(found) << ReadAll(reportLog);
        EXPECT_EQ(*found, *shown) << "shown " << shown->Text() << ", found " << found->Text();
    }
}

}  // namespace
