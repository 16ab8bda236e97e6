// The main road on the packed content, headless, by taps on the screen: a
// new player launches, lands in level 1 and wins it, goes on from the
// victory dialog to level 2, loses it and leaves the failure dialog for
// home; a second launch on the same data folder stays home with the level,
// stars and bag as they were. Then the same road in child processes killed
// at five points of it: a relaunch always finds what the player had been
// shown as saved; and, on one data folder, twenty kills at random moments
// of the road played again and again: the progress never goes back from
// what the player was shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "src/config/cf_const.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_manager.h"
#include "src/home/scene_main.h"
#include "src/level_ui/gameplay_tutorial.h"
#include "engine/core/scene.h"
#include "tests/support/child_run.h"
#include "tests/app/road_play.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world.h"


namespace {

namespace fs = std::filesystem;
using Orvel::Tessarine::GamePlay::GameManager;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

int CurrentLevel() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->LevelGame() ? gm->LevelGame()->CurrentLevel() : 0;
}

// The home page's level text, once the page is there.
std::string HomeLevelText(roadplay::Road& road) {
    for (int i = 0; i < 64 && !road.PlayButton(); ++i) road.Frames(1);
    return road.Part("HomeLayer", "TextLevel") ? shelftest::World::TextOf(road.Part("HomeLayer", "TextLevel")) : "";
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
    roadplay::Progress atHome;
    {
        roadplay::Road road;
        road.Launch();
        ASSERT_TRUE(road.UntilHome());
        ASSERT_TRUE(road.UntilLevelPlaying()) << "a new player goes into level 1";
        EXPECT_EQ(CurrentLevel(), 1);
        engine::GameObject* touch = engine::FindObject("TouchArea");
        ASSERT_NE(touch, nullptr);
        EXPECT_NE(touch->GetComponent<GamePlayTutorial>(), nullptr) << "level 1 teaches the first taps";
        roadplay::Progress before = roadplay::Saved();
        ASSERT_TRUE(road.PlayToWin());
        ASSERT_TRUE(road.UntilOpen("VictoryDialog"));
        const roadplay::Progress won = roadplay::Saved();
        EXPECT_EQ(won.maxPassedLevel, 1);
        EXPECT_GT(won.sumStar, 0);
        EXPECT_EQ(won.bag.at("Star"), before.bag["Star"] + won.sumStar);

        ASSERT_TRUE(road.NextFromVictory());
        ASSERT_TRUE(road.UntilLevelPlaying());
        EXPECT_EQ(CurrentLevel(), 2);
        ASSERT_TRUE(road.PlayToLose());
        ASSERT_TRUE(road.UntilOpen("FailureDialog"));
        ASSERT_TRUE(road.HomeFromFailure());
        road.Frames(64);
        atHome = roadplay::Saved();
        EXPECT_EQ(atHome.maxPassedLevel, 1);
        EXPECT_EQ(atHome.sumStar, won.sumStar);
        EXPECT_EQ(HomeLevelText(road), "LEVEL 2");
    }
    QuitAndRelaunch(world);
    {
        roadplay::Road road;
        road.Launch();
        ASSERT_TRUE(road.UntilHome());
        road.Frames(64);
        EXPECT_EQ(roadplay::Saved(), atHome) << roadplay::Saved().Text() << " vs " << atHome.Text();
        EXPECT_EQ(road.doorOpens, 0) << "a returning player stays home";
        EXPECT_EQ(HomeLevelText(road), "LEVEL 2");
        // The play button takes the player back into level 2.
        ASSERT_TRUE(road.PressPlay());
        ASSERT_TRUE(road.UntilLevelPlaying());
        EXPECT_EQ(CurrentLevel(), 2);
    }
}

int Energy() { return DB::Bag->GetProp(PropID::Energy); }

// Frames until a level after the doors counted has opened its door.
bool UntilNewLevel(roadplay::Road& road, int doors) {
    for (int i = 0; i < 30 * 64 && road.doorOpens == doors; ++i) road.Frames(1);
    return road.doorOpens > doors && road.UntilLevelPlaying();
}

// The level's pause button, then the pause dialog's home button.
bool HomeFromPause(roadplay::Road& road) {
    if (!road.Click(engine::FindObject("StopButton")) || !road.UntilOpen("PauseDialog")) return false;
    bool pressed = false;
    for (int i = 0; i < 40 && !pressed; ++i) {  // past the dialog's opening
        road.Frames(8);
        pressed = road.Click(road.Part("PauseDialog", "BtnHome"));
    }
    for (int i = 0; pressed && i < 10 * 64 && !road.HomeShown(); ++i) road.Frames(1);
    return pressed && road.HomeShown();
}

// The play button from home, until a new level's door has opened.
bool PlayAgain(roadplay::Road& road) {
    const int doors = road.doorOpens;
    return road.PressPlay() && UntilNewLevel(road, doors);
}

// Energy on the road: entering and winning spend nothing, each give-up
// (from the failure dialog, then from the pause dialog) spends one; at 0 the play button opens the get-energy box instead of a
// level, and the recovery interval of UTC time brings one back.
TEST(MainRoad, OnlyGivingUpSpendsEnergyAndTimeBringsItBack) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    ASSERT_TRUE(road.UntilLevelPlaying());
    const int start = Energy();
    ASSERT_GT(start, 1);
    ASSERT_TRUE(road.PlayToWin());
    ASSERT_TRUE(road.UntilOpen("VictoryDialog"));
    EXPECT_EQ(Energy(), start) << "a win spends nothing";
    ASSERT_TRUE(road.NextFromVictory());
    ASSERT_TRUE(road.UntilLevelPlaying());
    EXPECT_EQ(Energy(), start) << "entering spends nothing";
    ASSERT_GE(DB::User->MaxPassedLevel(), cf_const::unlimitedEnergyLv) << "energy is not free here";

    // Level 2 lost and left for home from the failure dialog.
    ASSERT_TRUE(road.PlayToLose());
    ASSERT_TRUE(road.HomeFromFailure());
    road.Frames(64);  // the dialog closes
    EXPECT_EQ(Energy(), start - 1) << "one spend per give-up";
    ASSERT_TRUE(PlayAgain(road));
    EXPECT_EQ(Energy(), start - 1);
    ASSERT_TRUE(road.PlayToWin());
    const int doors2 = road.doorOpens;
    ASSERT_TRUE(road.NextFromVictory());
    ASSERT_TRUE(UntilNewLevel(road, doors2));

    // Level 3 left through the pause dialog until no energy is left.
    for (int left = start - 1; left > 0; --left) {
        SCOPED_TRACE("energy " + std::to_string(left));
        EXPECT_EQ(Energy(), left) << "entering spends nothing";
        ASSERT_TRUE(HomeFromPause(road));
        road.Frames(64);
        EXPECT_EQ(Energy(), left - 1) << "one spend per give-up";
        if (left > 1) {
            ASSERT_TRUE(PlayAgain(road));
        }
    }
    const int doors = road.doorOpens;
    ASSERT_TRUE(road.PressPlay());
    ASSERT_TRUE(road.UntilOpen("GetEnergyBox"));
    road.Frames(64);
    EXPECT_EQ(road.doorOpens, doors) << "no level without energy";
    ASSERT_TRUE(road.Click(road.Part("GetEnergyBox", "BtnClose")));
    road.Frames(32);
    EXPECT_EQ(Energy(), 0);

    // The player comes back after one recovery interval.
    world.clock().AdvanceMs(static_cast<int64_t>(cf_const::addEnergyTime) * 1000);
    world.Pause();
    world.Resume();
    road.Frames(2);
    EXPECT_EQ(Energy(), 1);
    engine::GameObject* widget = world.FindPart(SceneMain::ins()->gameObject(), "UpdateEnergy");
    EXPECT_EQ(shelftest::World::TextOf(world.FindPart(widget, "Num")), "1");
    ASSERT_TRUE(PlayAgain(road));
    EXPECT_EQ(Energy(), 1);
}

// ---- the road in killed processes ----

using childrun::Child;
using childrun::Contains;
using childrun::ReadAll;
using childrun::WaitFor;

Child Spawn(const std::string& data, const std::string& part, const std::string& stopAt, const std::string& out) {
    std::vector<std::string> args = {ROAD_DRIVER_PATH, "--data",     data, "--package", SHELF_PACKAGE_DIR,
                                     "--settings",     SettingsFile(), "--part", part};
    if (!stopAt.empty()) {
        args.push_back("--stop-at");
        args.push_back(stopAt);
    }
    return childrun::Spawn(args, out);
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
        {"road", "home"}, {"road", "level1"}, {"road", "won1"}, {"road", "level2"}, {"road", "home2"},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.name);
        shelftest::TempFolder folder{"road-kill"};
        const std::string data = (fs::path(folder.path()) / "game").string();
        const std::string log = (fs::path(folder.path()) / "run.txt").string();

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
        // A returning player lands on the home page of the level saved.
        if (found->maxPassedLevel > 0) {
            EXPECT_TRUE(Contains(reportLog, "home LEVEL " + std::to_string(found->maxPassedLevel + 1) + "\n"))
                << ReadAll(reportLog);
        }
        if (std::string(point.name) == "home2") {
            // Killed after the give-up: its energy stays spent.
            const auto before = Line(log, "at level2 ");
            ASSERT_TRUE(before);
            EXPECT_EQ(found->bag.at("Energy"), before->bag.at("Energy") - 1);
        }
    }
}

}  // namespace

namespace {

// Every "at <point> <progress>" line of a run, in order; the last point's
// name in *lastPoint.
std::vector<roadplay::Progress> Shown(const std::string& file, std::string* lastPoint = nullptr) {
    std::vector<roadplay::Progress> out;
    std::istringstream in(ReadAll(file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("at ", 0) != 0) continue;
        const auto blank = line.find(' ', 3);
        roadplay::Progress p;
        if (blank == std::string::npos || !roadplay::Progress::Read(line.substr(blank + 1), p)) continue;
        out.push_back(p);
        if (lastPoint) *lastPoint = line.substr(3, blank - 3);
    }
    return out;
}

bool NotBehind(const roadplay::Progress& found, const roadplay::Progress& shown) {
    return found.maxPassedLevel >= shown.maxPassedLevel && found.sumStar >= shown.sumStar;
}

TEST(MainRoad, KilledAtTwentyRandomMomentsOnOneFolderNeverGoesBack) {
    constexpr int kKills = 20;
    shelftest::TempFolder folder{"road-kills"};
    const std::string data = (fs::path(folder.path()) / "game").string();
    const std::string log = (fs::path(folder.path()) / "run.txt").string();

    // Waits until the run has printed text, at most four minutes.
    auto until = [](const std::string& file, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (!Contains(file, text) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Contains(file, text);
    };

    // One whole road first: how long the road from home takes, and a player
    // who has played.
    Child first = Spawn(data, "play", "", log);
    ASSERT_GT(first.pid, 0);
    ASSERT_TRUE(until(log, "at home ")) << ReadAll(log);
    const auto home = std::chrono::steady_clock::now();
    const auto status = WaitFor(first.pid, 240);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadAll(log);
    const int roadMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - home).count());
    std::optional<roadplay::Progress> lastShown = Line(log, "done ");
    ASSERT_TRUE(lastShown) << ReadAll(log);

    // Each run is killed at a random moment of the road after it reached
    // home; the next launch's home must not be behind what was shown.
    std::mt19937 random(33);
    std::uniform_int_distribution<int> delayMs(0, std::max(1, roadMs));
    int compared = 0, held = 0;
    std::map<std::string, int> killedAfter;  // the last point each killed run showed
    for (int kill = 0; kill < kKills; ++kill) {
        const int delay = delayMs(random);
        SCOPED_TRACE("kill " + std::to_string(kill) + " at " + std::to_string(delay) + " ms after home");
        Child run = Spawn(data, "play", "", log);
        ASSERT_GT(run.pid, 0);
        const bool atHome = until(log, "at home ");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, nullptr, 0);
        ASSERT_TRUE(atHome) << ReadAll(log);
        std::string point;
        const auto shown = Shown(log, &point);
        ASSERT_FALSE(shown.empty());
        ++killedAfter[point];
        ++compared;
        if (NotBehind(shown.front(), *lastShown)) {
            ++held;
        } else {
            ADD_FAILURE() << "shown " << lastShown->Text() << ", found " << shown.front().Text();
        }
        lastShown = shown.back();
    }
    const std::string reportLog = (fs::path(folder.path()) / "report.txt").string();
    const auto found = RunPart(data, "report", reportLog);
    ASSERT_TRUE(found) << ReadAll(reportLog);
    ++compared;
    if (NotBehind(*found, *lastShown)) {
        ++held;
    } else {
        ADD_FAILURE() << "last shown " << lastShown->Text() << ", found " << found->Text();
    }
    EXPECT_EQ(held, compared);
    RecordProperty("compared", compared);
    RecordProperty("held", held);
    std::string spread;
    for (const auto& [point, n] : killedAfter) spread += " " + point + ":" + std::to_string(n);
    std::printf("kills: %d relaunches compared, %d held, road %d ms, killed after%s\n", compared, held, roadMs,
                spread.c_str());
}

}  // namespace
