// One Google account on three devices (data folders) against one loopback
// game service: the first binds its guest progress to the account, a new
// player takes that progress at once, a player with progress of its own
// chooses the server copy in the comparison dialog; then the first deletes
// the account.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/bridge/platform_bridge.h"
#include "engine/core/application.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/net/http_client.h"
#include "engine/prefs/pref_store.h"
#include "src/app/service_address.h"
#include "src/data/db.h"
#include "src/economy/account_clear_http_manager.h"
#include "src/service/data_center_login_mgr.h"
#include "src/social/account_panels.h"
#include "src/social/desktop_sign_in.h"
#include "tests/app/road_play.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world.h"
#include "tests/sync/service_support.h"
#include "tools/gameservice/game_service.h"

namespace {

namespace fs = std::filesystem;

// The same settings file is given to the service and to each game run, so both sides work from the
// same values.
std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

// Parsing with exceptions off means a file that is absent or malformed yields a discarded JSON
// value here instead of a throw.
nlohmann::json GameSettings() {
    std::ifstream in(SettingsFile());
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

// The service and its data folder live for the whole test while device runs come and go, so what
// one device uploads is there for the next. A device is just its folder: opening folderA a second
// time continues the first device. The service is declared after serviceDir and is therefore
// destroyed before the folder it writes to.
class ThreeDevices : public ::testing::Test {
protected:
    shelftest::World world;
    shelftest::TempFolder serviceDir{"three-devices-service"};
    shelftest::TempFolder folderA{"device-a"}, folderB{"device-b"}, folderC{"device-c"};
    std::unique_ptr<gameservice::GameService> service;

    void SetUp() override {
        // Port 0 lets the system choose a free port, so the real address is known only once Start
        // has succeeded; Device asks for it through BaseUrl().
        service = std::make_unique<gameservice::GameService>(
            gameservice::Options{.port = 0, .dataDir = serviceDir.path(), .settings = GameSettings()});
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
    }
    // gtest calls this even when the assertion in SetUp fails; service is already set by then, so
    // the pointer is valid.
    void TearDown() override { service->Stop(); }

    // A run of the game on folder, signed in as a guest and at home.
    std::unique_ptr<roadplay::Road> Device(const std::string& folder) {
        // The quit goes out before NewProcess, so a run still in memory gets it before the next
        // one begins.
        engine::Application::SendQuit();
        world.NewProcess();
        // Setup comes first and the installs below replace services after it; all of them, and the
        // service address, must be in place before Launch.
        roadplay::Setup(folder, SHELF_PACKAGE_DIR, SettingsFile());
        // Online this time: the real HTTP client and the desktop device.
        engine::Service<engine::HttpClient>::Install(engine::HttpClient::MakeDefaultService());
        engine::Device::SetCurrent(std::make_unique<engine::DesktopDevice>());
        // No phone activity: the desktop's sign-in stand-in answers.
        engine::Service<engine::PlatformBridge>::Install(std::make_shared<engine::DesktopPlatformBridge>());
        App::UseService(service->BaseUrl());
        auto road = std::make_unique<roadplay::Road>();
        road->Launch();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns the road.
        EXPECT_TRUE(road->UntilHome());
        // Reaching home does not yet mean being logged in, so the login flag is awaited separately
        // before a test reads the account.
        EXPECT_TRUE(world.RunUntil([] { return DataCenter::DataManager::I().bLogined; }, 20.0));
        return road;
    }
    // The Google sign-in through the desktop picker, its first test account.
    void SignInWithGoogle(roadplay::Road& road) {
        // Taken before the login starts: SettledOn compares against it to tell the new token from
        // the guest's.
        tokenBefore = DB::Account->Token();
        Authentication::OwnServerLogin::Instance()->Login(
            Authentication::PlatformType::Google,
            [](Authentication::PlatformType p, int ok, const Authentication::ServerInfo* r) {
                DataCenterLoginMgr::I().LoginFinish(p, ok, r);
            });
        ASSERT_TRUE(road.UntilOpen("DesktopSignIn"));
        road.Frames(64);  // the picker's opening motion
        engine::GameObject* account = road.Part("DesktopSignIn", "Account0");
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(shelftest::World::TextOf(account), "Google test account");
        ASSERT_TRUE(road.Click(account));
    }
    // Every change of the device has reached the service.
    bool Uploaded() const {
        // A change can wait in either of two places, the class's cache or its dispatch queue, and
        // both must be empty for every class.
        for (auto it = DataCenter::DataManager::I().DictCls().begin(); it != DataCenter::DataManager::I().DictCls().end();
             ++it)
            if (!it->second->_data_cache.empty() || !it->second->_queue_dispatch.empty()) return false;
        return true;
    }
    // The new login is in the account record and nothing waits for upload.
    bool SettledOn(const char* platform) {
        // Waits until all the conditions hold in the same check. Call it after SignInWithGoogle,
        // which sets tokenBefore; a token that is merely non-empty could still be the guest's.
        return world.RunUntil(
            [&] {
                return DB::Account->LoginPlatform() == platform && !DB::Account->Token().empty() &&
                       DB::Account->Token() != tokenBefore && Uploaded();
            },
            20.0);
    }
    std::string tokenBefore;
};

// The next level; a level whose stars fill the star chest sends the
// victory's next button home, where play is pressed.
bool UntilNextLevel(roadplay::Road& road) {
    // Up to 120 waits of 0.5 each, 60 in all. Home may appear during any of them, so it is checked
    // after each; once it is shown, the result of pressing play is final.
    for (int i = 0; i < 120; ++i) {
        if (road.UntilLevelPlaying(0.5)) return true;
        if (road.HomeShown()) return road.PressPlay() && road.UntilLevelPlaying();
    }
    return false;
}

// Each device runs in its own block, so its Road is destroyed before the next Device call starts
// another run. The values declared above the blocks are the first device's results, which the
// later ones are measured against.
TEST_F(ThreeDevices, OneGoogleAccountCarriesTheProgressAndItsDeletionLeavesNothing) {
    roadplay::Progress progressA;
    std::string googleUser, googleToken;
    {
        auto device = Device(folderA.path());
        roadplay::Road& road = *device;
        for (int level = 1; level <= 3; ++level) {
            ASSERT_TRUE(UntilNextLevel(road)) << level;
            ASSERT_TRUE(road.PlayToWin()) << level;
            ASSERT_TRUE(road.UntilOpen("VictoryDialog"));
            ASSERT_TRUE(road.NextFromVictory());
        }
        ASSERT_TRUE(UntilNextLevel(road));
        // The snapshot is taken before the sign-in, with levels 1 to 3 won and the fourth only
        // started, so the highest passed level is 3.
        progressA = roadplay::Saved();
        ASSERT_EQ(progressA.maxPassedLevel, 3);
        SignInWithGoogle(road);
        ASSERT_TRUE(SettledOn("google"));
        // Read only after SettledOn; before that the record could still hold the guest's id and
        // token.
        googleUser = DB::Account->Userid();
        googleToken = DB::Account->Token();
        EXPECT_EQ(servicetest::Document(*service, googleToken)["User"]["maxPassedLevel"], 3);
    }
    {
        auto device = Device(folderB.path());
        roadplay::Road& road = *device;
        // Without progress of its own this device has nothing to compare, so no dialog is answered
        // in this block.
        ASSERT_EQ(roadplay::Saved().maxPassedLevel, 0);
        SignInWithGoogle(road);
        ASSERT_TRUE(SettledOn("google"));
        EXPECT_EQ(DB::Account->Userid(), googleUser);
        EXPECT_EQ(roadplay::Saved(), progressA) << roadplay::Saved().Text() << " vs " << progressA.Text();
    }
    {
        auto device = Device(folderC.path());
        roadplay::Road& road = *device;
        // One win gives this device a highest level of 1 against the server's 3, which makes the
        // sign-in ask which copy to keep.
        ASSERT_TRUE(road.UntilLevelPlaying());
        ASSERT_TRUE(road.PlayToWin());
        ASSERT_TRUE(road.UntilOpen("VictoryDialog"));
        ASSERT_EQ(roadplay::Saved().maxPassedLevel, 1);
        SignInWithGoogle(road);
        ASSERT_TRUE(road.UntilOpen("LoginComparisonDialog"));
        road.Frames(64);
        auto part = [&](const char* name) { return road.Part("LoginComparisonDialog", name); };
        EXPECT_EQ(shelftest::World::TextOf(part("BtnSure")), "Confirm");
        // Online only selects the server's copy; the choice is then confirmed with BtnSure.
        ASSERT_TRUE(road.Click(part("Online")));
        ASSERT_TRUE(road.Click(part("BtnSure")));
        ASSERT_TRUE(SettledOn("google"));
        road.Frames(64);
        // The device's own single win must be gone: the whole progress equals the first device's,
        // not a mix of both.
        EXPECT_EQ(roadplay::Saved(), progressA) << roadplay::Saved().Text() << " vs " << progressA.Text();
    }
    {
        // No sign-in here: the folder still holds the login from the first block.
        auto device = Device(folderA.path());
        roadplay::Road& road = *device;
        ASSERT_EQ(DB::Account->Userid(), googleUser) << "A resumes its Google login";
        AccountClearHttpManager::Instance().ClearAccountInfo();
        // The deletion is judged on the service's side, through the token saved earlier: its
        // document must become an empty object.
        ASSERT_TRUE(world.RunUntil([&] { return servicetest::Document(*service, googleToken).dump() == "{}"; }, 20.0));
        road.Frames(128);
        auto& prefs = engine::Service<engine::PrefStore>::Get();
        for (auto it = DataCenter::DataManager::I().DictCls().begin();
             it != DataCenter::DataManager::I().DictCls().end(); ++it) {
            // Upload queues are stored per user and class. None may keep entries under the deleted
            // user's id; a key that does not exist reads as "[]" and passes.
            const std::string key = DataCenter::IAssembleDB::QueueKey(googleUser, it->first);
            const std::string queue = prefs.GetString(key, "[]");
            EXPECT_TRUE(queue == "[]" || queue.empty()) << key << " " << queue;
        }
        ASSERT_TRUE(road.UntilHome());
        // After the deletion the game logs in again by itself, and must do so as a guest with a
        // different id.
        ASSERT_TRUE(world.RunUntil([] { return DataCenter::DataManager::I().bLogined; }, 20.0));
        EXPECT_EQ(DB::Account->LoginPlatform(), "guest");
        EXPECT_NE(DB::Account->Userid(), googleUser);
    }
}

}  // namespace
