// The game on a data folder it cannot save to: a store or folder marked
// read-only, a folder in use by another copy of the game, a folder removed
// while the game runs, a disk that fills up during a level. Each time the
// player is told (stderr and the log headless, a message box on screen),
// the run does not go on as if it saved, and what the player had earned is
// still there afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/host/host.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/text.h"
#include "src/ui/common_boxes.h"
#include "src/ui/mbutton.h"
#include "tests/support/child_run.h"
#include "tests/app/road_play.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;
using childrun::Child;
using childrun::ExitCode;
using childrun::ReadAll;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

std::optional<roadplay::Progress> DoneLine(const std::string& file) {
    std::istringstream in(ReadAll(file));
    std::string line;
    while (std::getline(in, line)) {
        roadplay::Progress p;
        if (line.rfind("done ", 0) == 0 && roadplay::Progress::Read(line.substr(5), p)) return p;
    }
    return std::nullopt;
}

// Gives the owner write permission on everything under path again.
void MakeWritable(const fs::path& path) {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    if (!fs::is_directory(path, ec)) return;
    for (auto& e : fs::recursive_directory_iterator(path, ec))
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
}

class DataFolder : public ::testing::Test {
protected:
    shelftest::TempFolder root{"data-folder"};
    std::string played;  // a player who won level 1
    roadplay::Progress earned;

    void SetUp() override {
        played = Path("played");
        auto done = Drive(played, "road");
        ASSERT_TRUE(done) << ReadAll(Path("road.out"));
        earned = *done;
        ASSERT_EQ(earned.maxPassedLevel, 1);
    }
    void TearDown() override { MakeWritable(root.path()); }

    std::string Path(const std::string& name) const { return (fs::path(root.path()) / name).string(); }
    // A copy of the played folder.
    std::string Copy(const std::string& name) {
        fs::copy(played, Path(name), fs::copy_options::recursive);
        return Path(name);
    }
    // A road driver part run to its end on data; its "done" progress.
    std::optional<roadplay::Progress> Drive(const std::string& data, const std::string& part) {
        const std::string out = Path(part + ".out");
        Child run = childrun::Spawn({ROAD_DRIVER_PATH, "--data", data, "--package", SHELF_PACKAGE_DIR, "--settings",
                                     SettingsFile(), "--part", part},
                                    out);
        if (run.pid <= 0) return std::nullopt;
        if (ExitCode(childrun::WaitFor(run.pid, 240)) != 0) return std::nullopt;
        return DoneLine(out);
    }
    // The game program, headless on data.
    Child Game(const std::string& data, const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {SHELFGAME_PATH, "--headless", "--data", data, "--settings", SettingsFile()};
        args.insert(args.end(), extra.begin(), extra.end());
        return childrun::Spawn(args, Path(name + ".out"), Path(name + ".err"));
    }
    static std::string Logs(const std::string& data) {
        std::string all;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(fs::path(data) / "Logs", ec)) all += ReadAll(e.path().string());
        return all;
    }
};

TEST_F(DataFolder, AReadOnlyStoreOrFolderStopsTheStartAndKeepsEveryByte) {
    struct Case {
        const char* name;
        bool wholeFolder;
    };
    for (const Case c : {Case{"file", false}, Case{"folder", true}}) {
        SCOPED_TRACE(c.name);
        const std::string data = Copy(c.name);
        const std::string db = data + "/prefs.db";
        fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        if (c.wholeFolder) {
            for (auto& e : fs::recursive_directory_iterator(data))
                fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
            fs::permissions(data, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
        const std::string bytes = ReadAll(db);
        Child game = Game(data, c.name, {"--seconds", "60"});
        ASSERT_GT(game.pid, 0);
        const int code = ExitCode(childrun::WaitFor(game.pid, 120));
        const std::string out = ReadAll(game.out), err = ReadAll(game.err);
        EXPECT_EQ(code, engine::host::kExitCannotGoOn) << out << err;
        EXPECT_NE(err.find("your progress cannot be saved: "), std::string::npos) << err;
        EXPECT_NE(err.find("is read-only"), std::string::npos) << err;
        EXPECT_EQ(out.find("Loading 100"), std::string::npos) << "the start-up stops: " << out;
        EXPECT_EQ(out.find("Home: "), std::string::npos) << "no throw-away game: " << out;
        EXPECT_TRUE(ReadAll(db) == bytes) << "prefs.db changed";
        EXPECT_TRUE(fs::directory_iterator(data) != fs::directory_iterator());

        MakeWritable(data);
        auto found = Drive(data, "report");
        ASSERT_TRUE(found) << ReadAll(Path("report.out"));
        EXPECT_EQ(*found, earned) << found->Text() << " vs " << earned.Text();
    }
}

TEST_F(DataFolder, ASecondCopyOfTheGameOnAFolderInUseRefusesToStart) {
    Child first = Game(played, "first", {"--seconds", "100000"});
    ASSERT_GT(first.pid, 0);
    ASSERT_TRUE(childrun::WaitForText(first.out, "Home: ", 120)) << ReadAll(first.out) << ReadAll(first.err);

    Child second = Game(played, "second", {"--seconds", "60"});
    ASSERT_GT(second.pid, 0);
    const int code = ExitCode(childrun::WaitFor(second.pid, 120));
    const std::string out = ReadAll(second.out), err = ReadAll(second.err);
    EXPECT_EQ(code, engine::host::kExitCannotGoOn) << out << err;
    EXPECT_NE(err.find("is in use by another process (pid " + std::to_string(first.pid) + ")"), std::string::npos)
        << err;
    EXPECT_NE(err.find("shelfgame: The game cannot start: "), std::string::npos) << err;
    EXPECT_EQ(out.find("Home: "), std::string::npos) << "no throw-away game: " << out;
    EXPECT_NE(Logs(played).find("your progress cannot be saved"), std::string::npos);

    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(ExitCode(childrun::WaitFor(first.pid, 60)), 0) << ReadAll(first.err);
    auto found = Drive(played, "report");
    ASSERT_TRUE(found) << ReadAll(Path("report.out"));
    // The first copy ran on the device's own clock, long after the pinned
    // day the folder was played on: the energy recovered meanwhile is kept.
    roadplay::Progress expected = earned;
    expected.bag["Energy"] = found->bag["Energy"];
    EXPECT_GE(found->bag["Energy"], earned.bag["Energy"]);
    EXPECT_EQ(*found, expected) << found->Text() << " vs " << earned.Text();
}

TEST_F(DataFolder, TheFolderRemovedWhileTheGamePlaysEndsTheRunWithAMessage) {
    Child game = Game(played, "removed", {"--autoplay", "--seconds", "100000"});
    ASSERT_GT(game.pid, 0);
    ASSERT_TRUE(childrun::WaitForText(game.out, "Home: ", 120)) << ReadAll(game.out) << ReadAll(game.err);
    std::error_code ec;
    for (int i = 0; i < 20 && fs::exists(played); ++i) fs::remove_all(played, ec);
    ASSERT_FALSE(fs::exists(fs::path(played) / "prefs.db"));
    const int code = ExitCode(childrun::WaitFor(game.pid, 180));
    const std::string err = ReadAll(game.err);
    EXPECT_EQ(code, engine::host::kExitCannotGoOn) << ReadAll(game.out) << err;
    EXPECT_NE(err.find("your progress cannot be saved: "), std::string::npos) << err;
    EXPECT_NE(err.find("removed"), std::string::npos) << err;
}

// A full disk in the middle of a level: the level's end cannot be saved,
// so a message box covers the screen and answering it ends the run.
TEST(SavingGuard, AFullDiskDuringALevelStopsPlayWithAMessageBox) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());  // guards the saving as the game does
    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    ASSERT_TRUE(road.UntilLevelPlaying());
    EXPECT_TRUE(engine::host::FatalMessage().empty());

    // Every write that grows a file fails from here, as on a full disk.
    const auto old = ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit full = saved;
    full.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    road.PlayToWin();
    const bool boxOpen = road.UntilOpen("MsgBoxDialog");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old);

    ASSERT_TRUE(boxOpen);
    EXPECT_FALSE(engine::Service<engine::PrefStore>::Get().saveProblem().empty());
    EXPECT_NE(engine::host::FatalMessage().find("your progress cannot be saved: "), std::string::npos)
        << engine::host::FatalMessage();
    engine::GameObject* box = engine::FindObject("MsgBoxDialog");
    ASSERT_NE(box, nullptr);
    auto* dialog = box->GetComponent<MsgBoxDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->contens);
    EXPECT_EQ(dialog->contens->text, engine::host::FatalMessage());
    EXPECT_FALSE(engine::Application::quitRequested());
    ASSERT_TRUE(dialog->yesBtn);
    ASSERT_TRUE(road.Click(dialog->yesBtn->gameObject()));
    road.Frames(64);
    EXPECT_TRUE(engine::Application::quitRequested()) << "the run does not go on as if it saved";
}

}  // namespace
