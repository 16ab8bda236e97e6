// A run against the loopback game service, and one without a service: the
// server-time request reaches the service and the clock takes its time; the
// shelfgame program started with --service signs in and syncs the clock
// (seen in the service's request log); without --service nothing leaves
// the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/device.h"
#include "engine/host/host.h"
#include "engine/settings/settings.h"
#include "src/app/service_address.h"
#include "src/app/services.h"
#include "src/core/time_manager.h"
#include "tests/support/child_run.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world.h"
#include "tools/gameservice/game_service.h"


namespace {

namespace fs = std::filesystem;
using Orvel::Time::TimeManager;

// Parsed anew on each call, so a test can change its own copy, as the offline run does with
// gameServiceBaseUrl, and leave the content file alone. If the file cannot be read the text stays
// empty and parse throws, which fails the test.
nlohmann::json GameSettings() {
    std::ifstream in(fs::path(SHELF_SOURCE_DIR) / "content/settings.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

std::vector<std::string> Seen(gameservice::GameService& service) {
    std::vector<std::string> out;
    for (const auto& e : service.RequestLog()) out.push_back(e.method + " " + e.target + " " + std::to_string(e.status));
    return out;
}

// Matches whole lines only: the right request answered with another status counts as not seen.
bool Has(const std::vector<std::string>& seen, const std::string& line) {
    for (const auto& s : seen)
        if (s == line) return true;
    return false;
}

// Gives each test a service of its own. Port 0 lets the system pick a free port, so tests take the
// address from BaseUrl() after Start. The folder is declared before the service and is therefore
// destroyed after it.
class ServiceRun : public ::testing::Test {
protected:
    shelftest::TempFolder serviceDir{"service-run"};
    std::unique_ptr<gameservice::GameService> service;

    void SetUp() override {
        service = std::make_unique<gameservice::GameService>(
            gameservice::Options{.port = 0, .dataDir = serviceDir.path(), .settings = GameSettings()});
        std::string error;
        // A fatal failure here makes gtest skip the test body but still call TearDown, so service
        // must already be non-null at this point.
        ASSERT_TRUE(service->Start(error)) << error;
    }
    void TearDown() override { service->Stop(); }
};

TEST_F(ServiceRun, ServerTimeFromTheServiceSetsTheClock) {
    shelftest::World world;
    engine::settings::SetDocument(GameSettings());
    App::InstallServices();
    App::UseService(service->BaseUrl());
    TimeManager* clock = TimeManager::Instance();
    clock->GetServerTime();
    // The answer travels over a real socket, so the number of frames it takes is not fixed; the
    // wait ends once the clock reports the sync or the limit is used up.
    ASSERT_TRUE(world.RunUntil([&] { return clock->IsServerTimeSynced(); }, 10.0));
    // Compares the whole log, so a repeated time request or a sign-in on the side fails the test
    // as well.
    EXPECT_EQ(Seen(*service), std::vector<std::string>{"GET /common/time?format=yyyyMMddHHmmss 200"});
    // The service's clock is the machine's, not the harness's pinned one.
    const double machineNow = static_cast<double>(std::time(nullptr));
    // The requested format carries whole seconds, so up to one second is lost before any delay;
    // the tolerance covers both.
    EXPECT_NEAR(clock->ServerTimeUTC(), machineNow, 5.0);
}

TEST(OfflineRun, NothingLeavesTheMachineAndTheDeviceHasNoNetwork) {
    shelftest::LoopbackServer listener;
    shelftest::World world;
    // Names a live listener, so a request that took its address from the settings in spite of the
    // empty service address would be counted below.
    engine::settings::SetDocument({{"gameServiceBaseUrl", listener.BaseUrl()}});
    App::InstallServices();
    App::UseService("");
    EXPECT_EQ(engine::Device::Current().Reachability(), engine::NetworkReachability::NotReachable);
    TimeManager* clock = TimeManager::Instance();
    clock->GetServerTime();
    world.Step(4);
    EXPECT_FALSE(clock->IsServerTimeSynced());
    EXPECT_FALSE(clock->IsSyncingServerTime()) << "the request ended";
    // A request that did slip out would need real time to reach the listener, so a count of zero
    // taken at once would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(listener.requestCount(), 0u);
}

// stderr goes to out as well.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out) { return childrun::Spawn(args, out).pid; }

using childrun::ReadAll;
using childrun::WaitFor;

TEST_F(ServiceRun, ShelfgameWithServiceSignsInAndSyncsTheClock) {
    shelftest::TempFolder data{"service-run-data"};
    const std::string out = (fs::path(data.path()) / "out.txt").string();
    const std::string settings = (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string();
    // No --dt here, unlike the offline runs below: the check at the end expects the four game
    // seconds to take about four real ones.
    pid_t pid = Spawn({SHELFGAME_PATH, "--headless", "--data", (fs::path(data.path()) / "game").string(), "--settings",
                       settings, "--service", service->BaseUrl(), "--seconds", "4"},
                      out);
    ASSERT_GT(pid, 0);
    auto status = WaitFor(pid, 60);
    ASSERT_TRUE(status) << ReadAll(out);
    // The exit code means something only after a normal exit, so WIFEXITED comes first and a run
    // ended by a signal fails there.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadAll(out);
    const auto seen = Seen(*service);
    EXPECT_TRUE(Has(seen, "GET /common/time?format=yyyyMMddHHmmss 200")) << ReadAll(out);
    EXPECT_TRUE(Has(seen, "POST /connect/token 200")) << ReadAll(out);
    EXPECT_TRUE(Has(seen, "GET /data 200")) << ReadAll(out);
    // Paced to the wall clock: four seconds of game time took as long.
    const std::string text = ReadAll(out);
    const auto at = text.find(" s wall time");
    ASSERT_NE(at, std::string::npos) << text;
    // Takes the number in front of the marker. In "x 4.02 s wall time" at is 6, the search back
    // from 5 finds the blank at 1, and substr(2, 4) gives "4.02". With no earlier blank, from is
    // npos, from + 1 wraps to 0 and the cut starts at the beginning of the text.
    const auto from = text.rfind(' ', at - 1);
    EXPECT_GE(std::stod(text.substr(from + 1, at - from - 1)), 3.9) << text;
}

TEST_F(ServiceRun, ANoticePublishedOnTheServiceShowsAtHomeOnTheNextStart) {
    shelftest::TempFolder data{"notice-run-data"};
    const std::string game = (fs::path(data.path()) / "game").string();
    const std::string out = (fs::path(data.path()) / "out.txt").string();
    const std::string settings = (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string();
    // A first run offline wins the first level, so the next start stays at home.
    pid_t pid = Spawn({SHELFGAME_PATH, "--headless", "--data", game, "--settings", settings, "--autoplay", "--dt",
                       "0.25", "--seconds", "90"},
                      out);
    ASSERT_GT(pid, 0);
    // Only the end of the run is required here; whether it won shows after the second start, when
    // the home text must not be LEVEL 1.
    ASSERT_TRUE(WaitFor(pid, 120)) << ReadAll(out);

    std::string error;
    ASSERT_TRUE(service->PutNotice({{"id", 12}, {"title", "Weekend"}, {"content", "A weekend event starts today."}},
                                   error))
        << error;
    pid = Spawn({SHELFGAME_PATH, "--headless", "--data", game, "--settings", settings, "--service", service->BaseUrl(),
                 "--seconds", "10"},
                out);
    ASSERT_GT(pid, 0);
    auto status = WaitFor(pid, 60);
    ASSERT_TRUE(status) << ReadAll(out);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadAll(out);
    EXPECT_NE(ReadAll(out).find("Home: LEVEL"), std::string::npos) << ReadAll(out);
    // The newline keeps LEVEL 10 or 12 from matching. The check above is needed as well, since
    // this one would pass on empty output.
    EXPECT_EQ(ReadAll(out).find("Home: LEVEL 1\n"), std::string::npos) << ReadAll(out);
    const auto seen = Seen(*service);
    std::string log;
    for (const auto& line : seen) log += line + "\n";
    EXPECT_TRUE(Has(seen, "POST /notice/api/v1/app/appGetNotice 200")) << log;
    const std::string events = ReadAll((fs::path(game) / "analytics.jsonl").string());
    const auto shown = events.find("Announcement_Show");
    ASSERT_NE(shown, std::string::npos) << ReadAll(out);
    // Cuts from the event name to the end of its line, so the two fields looked for must follow
    // the name within the same record. Without a closing newline the length is too large and
    // substr stops at the end of the text.
    const std::string line = events.substr(shown, events.find('\n', shown) - shown);
    EXPECT_NE(line.find("\"Name\":\"Weekend\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"OpenWay\":\"Home\""), std::string::npos) << line;
}

TEST_F(ServiceRun, ShelfgameWithoutServiceRunsOffline) {
    shelftest::TempFolder data{"offline-run-data"};
    const std::string out = (fs::path(data.path()) / "out.txt").string();
    // Settings that name the running service: still nothing may reach it.
    nlohmann::json s = GameSettings();
    s["gameServiceBaseUrl"] = service->BaseUrl();
    const std::string settings = (fs::path(data.path()) / "settings.json").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child opens it.
    std::ofstream(settings) << s.dump();
    pid_t pid = Spawn({SHELFGAME_PATH, "--headless", "--data", (fs::path(data.path()) / "game").string(), "--settings",
                       settings, "--seconds", "6", "--dt", "0.25"},
                      out);
    ASSERT_GT(pid, 0);
    auto status = WaitFor(pid, 60);
    ASSERT_TRUE(status) << ReadAll(out);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadAll(out);
    EXPECT_TRUE(Seen(*service).empty());
}

TEST(HostOptions, ServiceNeedsAWebAddress) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string service;
    };
    // The first row loses its trailing slash in parsing. An address without http or https, or the
    // option without a value, makes ParseArgs fail; leaving the option out is legal and gives an
    // empty service. The service column is compared for accepted rows only.
    const Case cases[] = {
        {{"--service", "http://127.0.0.1:18080/"}, true, "http://127.0.0.1:18080"},
        {{"--service", "https://games.example"}, true, "https://games.example"},
        {{"--service", "127.0.0.1:18080"}, false, ""},
        {{"--service", "file:///etc/passwd"}, false, ""},
        {{"--service"}, false, ""},
        {{"--headless"}, true, ""},
    };
    for (const Case& c : cases) {
        engine::host::Options o;
        std::string error;
        bool help = false;
        EXPECT_EQ(engine::host::ParseArgs(c.args, o, error, help), c.ok) << c.args[0] << " " << error;
        if (c.ok) {
            EXPECT_EQ(o.service, c.service);
        }
    }
}

}  // namespace
