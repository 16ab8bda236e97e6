// The token login against real HTTP: the loopback game service for the
// accepted and refused guest grants, a scripted loopback server for the
// replies the service never gives (garbage, a failing code, a stalled one).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/platform_bridge.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "src/app/services.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/service/data_center_login_mgr.h"
#include "src/social/login_finish_listen.h"
#include "tests/support/loopback_server.h"
#include "tests/support/world.h"
#include "tools/gameservice/game_service.h"

namespace {

using Authentication::OwnServerLogin;
using Authentication::PlatformType;
using Authentication::ServerInfo;

// Used both for the service's settings and for the client's, because the guest grant is accepted
// only when the two agree. One test gives the client a different value to be refused, and another
// checks that this text stays out of the log.
constexpr const char* kSecret = "00112233445566778899aabbccddeeff0011";

// The clientId here must stay the same as the client_id in the request body that the social login
// test spells out in full.
nlohmann::json ServiceSettings() {
    return {{"clientId", "tessarine"},
            {"clientSecret", kSecret},
            {"debugToken", "ffeeddccbbaa99887766554433221100"},
            {"commonServiceToken", "0123456789abcdef0123456789abcdef"}};
}

// What a login's callback delivered. The tests expect ok to be 0 or 1, so the starting -1 shows
// that no callback came. calls counts instead of flagging, so a second callback for the same login
// is seen.
struct Outcome {
    int calls = 0;
    PlatformType platform = PlatformType::None;
    int ok = -1;
    std::optional<ServerInfo> reply;
};

// The returned callback holds a reference to out, so the Outcome must outlive the login it is
// passed to. Reusing one Outcome for several logins adds up their calls.
Authentication::LoginCallback Record(Outcome& out) {
    return [&out](PlatformType platform, int ok, const ServerInfo* reply) {
        ++out.calls;
        out.platform = platform;
        out.ok = ok;
        // The reply is copied because the pointer belongs to the caller. A null pointer leaves the
        // optional empty, which is how the tests tell that no reply was handed on.
        if (reply) out.reply = *reply;
    };
}

// The phone's activity: records the calls; the test answers as it would.
std::shared_ptr<engine::FakePlatformBridge> InstallActivity() {
    // The same object is installed as the bridge and returned, so a test can read the recorded
    // calls through Lines().
    auto fake = std::make_shared<engine::FakePlatformBridge>();
    engine::Service<engine::PlatformBridge>::Install(fake);
    return fake;
}

// Reads one field of a form body, decoded, so a test need not depend on field order or escaping.
// With "a=1&provider=google", asking for provider gives "google". A missing field gives
// "<absent>", which keeps it apart from a field sent empty.
std::string Field(const std::string& form, const std::string& name) {
    httplib::Params params;
    httplib::detail::parse_query_text(form, params);
    auto it = params.find(name);
    return it == params.end() ? std::string("<absent>") : it->second;
}

class GuestLogin : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's folders. SetUp
    // still clears the folder, since an earlier run that ended without TearDown may have had the
    // same id.
    std::string serviceDir =
        std::filesystem::temp_directory_path() / ("guest-login-service-" + std::to_string(::getpid()));
    std::unique_ptr<gameservice::GameService> service;
    shelftest::World world;
    std::vector<GuestLoginState> states;

    // The service is started before the client is configured: port 0 leaves the choice of port to
    // the system, so BaseUrl is read only after Start. The listener is added last and notes each
    // guest login state in order, which lets the tests compare the whole sequence.
    void SetUp() override {
        std::filesystem::remove_all(serviceDir);
        service = std::make_unique<gameservice::GameService>(
            gameservice::Options{.port = 0, .dataDir = serviceDir, .settings = ServiceSettings()});
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
        UseService(service->BaseUrl(), kSecret);
        App::InstallServices();
        LoginFinishListen::Create();
        world.Step();
        DispatcherMgr::On("Guest_Login", [this](GuestLoginState s) { states.push_back(s); });
    }
    void TearDown() override {
        service->Stop();
        std::filesystem::remove_all(serviceDir);
    }
    // Sets address and secret together. Tests call it again after SetUp to send the next login to
    // a scripted server, so it has to run before that login starts.
    static void UseService(const std::string& base, const std::string& secret) {
        engine::settings::SetDocument({{"gameServiceBaseUrl", base}, {"clientSecret", secret}});
    }
    // Steps the world until the first callback, or gives up at the limit and returns false. It
    // stops at that first call, so a test that must rule out a second one has to step further and
    // look at calls again.
    bool Wait(const Outcome& out) {
        return world.RunUntil([&] { return out.calls > 0; }, 10.0);
    }
};

TEST_F(GuestLogin, GuestGrantSignsInKeepsTheTokenOnTheDeviceAndDownloadsTheDocument) {
    DB::Init();
    DataCenter::DataManager::I().SetUrl(Authentication::LoginCfg::OwnDataUrl());
    DataCenter::DataManager::I().LoadLocalData();
    bool downloaded = false;
    // Set before the login starts, so that the end of the download cannot be missed. The flag
    // turns true only after both the token request and the document request, which makes it the
    // one thing to wait for.
    DataCenterLoginMgr::I().onLoginAndGerDataSuccess = [&] { downloaded = true; };
    engine::Service<IOwnServerLogin>::Get().Login(
        PlatformType::Guest, [](PlatformType platform, int ok, const ServerInfo* reply) {
            DataCenterLoginMgr::I().LoginFinish(platform, ok, reply);
        });
    ASSERT_TRUE(world.RunUntil([&] { return downloaded; }, 10.0));

    // The token must be known to be non-empty before the log is searched for it below: an empty
    // string is found at position 0 of every line, so that check would say nothing about a leak.
    const std::string token = DB::Account->Token();
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(DataCenter::DataManager::I().bLogined);
    EXPECT_EQ(DataCenter::DataManager::I().sToken, token);
    EXPECT_EQ(DB::Account->LoginPlatform(), "guest");
    EXPECT_FALSE(DB::Account->Userid().empty());
    EXPECT_EQ(states, (std::vector<GuestLoginState>{GuestLoginState::Start, GuestLoginState::Success}));
    EXPECT_EQ(OwnServerLogin::Instance()->cType, PlatformType::None);

    std::vector<std::string> seen;
    for (const auto& e : service->RequestLog()) seen.push_back(e.method + " " + e.target + " " + std::to_string(e.status));
    // The whole list is compared, so an extra request, a retry or a download before the token
    // would fail here.
    EXPECT_EQ(seen, (std::vector<std::string>{"POST /connect/token 200", "GET /data 200"}));
    EXPECT_TRUE(world.Logged("Authentication HTTP Request: " + service->BaseUrl() + "/connect/token"));
    // The request's address may be logged, but neither the token received nor the client secret
    // may appear in any line.
    for (const auto& m : world.logs()) {
        EXPECT_EQ(m.text.find(token), std::string::npos) << m.text;
        EXPECT_EQ(m.text.find(kSecret), std::string::npos) << m.text;
    }
}

TEST_F(GuestLogin, NoUsableReplyReportsFailureOnceAndLeavesTheGameOffline) {
    shelftest::LoopbackServer garbage;
    // No status is set, so the page goes out as a 200: the transport succeeds and only reading the
    // body fails. The body is 20 characters long, the byte count expected in the log text below.
    garbage.Handle("POST", "/connect/token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>gateway</html>", "text/html");
    });
    shelftest::LoopbackServer failing;
    failing.Handle("POST", "/connect/token", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("busy", "text/plain");
    });
    struct Case {
        const char* name;
        std::string base;
        std::string secret;
        std::string logged;  // how it ended, as the log says it
    };
    // The cases fail at different points: a refusal by the real service, no connection, an
    // unreadable body and an error status. The last expected text joins the status 500, its reason
    // phrase and the body "busy".
    const std::vector<Case> cases = {
        {"wrong client secret", service->BaseUrl(), "ffffffffffffffffffffffffffffffffffff",
         "Authentication HTTP Request: Server sent Error:4"},
        {"nothing listening", "http://127.0.0.1:" + std::to_string(shelftest::ClosedPort()), kSecret,
         "Authentication HTTP Request: Error:"},
        {"not a token reply", garbage.BaseUrl(), kSecret,
         "Login: the token service's reply cannot be read (HTTP 200, 20 bytes)"},
        {"a failing service", failing.BaseUrl(), kSecret,
         "Authentication HTTP Request: Server sent Error:500-Internal Server Error-busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so account, states and logs are reset for each. Without
        // clearing states, the second case would see Start, Fail, Start, Fail instead of two
        // entries.
        DB::Init();
        states.clear();
        world.ClearLogs();
        UseService(c.base, c.secret);
        Outcome out;
        OwnServerLogin::Instance()->Login(PlatformType::Guest, Record(out));
        ASSERT_TRUE(Wait(out));
        EXPECT_EQ(out.ok, 0);
        EXPECT_FALSE(out.reply);
        EXPECT_EQ(out.platform, PlatformType::Guest);
        // Record only notes the result, so the test passes it on to LoginFinish itself, with a
        // null reply because none was delivered.
        DataCenterLoginMgr::I().LoginFinish(out.platform, out.ok, nullptr);
        EXPECT_EQ(states, (std::vector<GuestLoginState>{GuestLoginState::Start, GuestLoginState::Fail}));
        EXPECT_FALSE(DataCenter::DataManager::I().bLogined);
        EXPECT_TRUE(DB::Account->Token().empty());
        // Further steps give a repeated callback time to arrive before calls is checked again.
        world.Step(4);
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(OwnServerLogin::Instance()->cType, PlatformType::None);
        EXPECT_TRUE(world.Logged(c.logged));
        EXPECT_FALSE(world.Logged("no reply"));
    }
}

TEST_F(GuestLogin, FailingCodeIsLoggedAndHandedOnAndATokenlessReplySignsNobodyIn) {
    shelftest::LoopbackServer server;
    server.Handle("POST", "/connect/token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":7,"msg":"device banned","data":null})", "application/json");
    });
    UseService(server.BaseUrl(), kSecret);
    DB::Init();
    Outcome out;
    OwnServerLogin::Instance()->Login(PlatformType::Guest, Record(out));
    ASSERT_TRUE(Wait(out));
    // ok is 1 although the code is 7: it tells that a reply was read, not that the player was
    // signed in. Whoever handles the callback must still look at the reply, as LoginFinish does
    // below when it leaves bLogined false.
    EXPECT_EQ(out.ok, 1);
    ASSERT_TRUE(out.reply);
    EXPECT_EQ(out.reply->code, 7);
    EXPECT_TRUE(world.Logged("Request own server code:7 error:device banned"));
    DataCenterLoginMgr::I().LoginFinish(out.platform, out.ok, &*out.reply);
    EXPECT_FALSE(DataCenter::DataManager::I().bLogined);
    EXPECT_EQ(states.back(), GuestLoginState::Fail);
}

// The token request succeeds here and the document request fails, so the sign-in has to be undone:
// token, platform and pAuth must all be cleared, not just the failure reported.
TEST_F(GuestLogin, UnreadableDocumentSignsOutAgain) {
    shelftest::LoopbackServer server;
    server.Handle("POST", "/connect/token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":1,"msg":"ok","data":{"token":"t-1","user":{"UserId":"u-1"}}})", "application/json");
    });
    server.Handle("GET", "/data", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("down", "text/plain");
    });
    UseService(server.BaseUrl(), kSecret);
    DB::Init();
    // The data address is taken after UseService, so the download goes to the scripted server and
    // meets its 500.
    DataCenter::DataManager::I().SetUrl(Authentication::LoginCfg::OwnDataUrl());
    engine::Service<IOwnServerLogin>::Get().Login(
        PlatformType::Guest, [](PlatformType platform, int ok, const ServerInfo* reply) {
            DataCenterLoginMgr::I().LoginFinish(platform, ok, reply);
        });
    // Waits for the number of states, not their values, so a wrong Success shows up in the
    // comparison below rather than as a timeout.
    ASSERT_TRUE(world.RunUntil([&] { return states.size() == 2; }, 10.0));
    EXPECT_EQ(states, (std::vector<GuestLoginState>{GuestLoginState::Start, GuestLoginState::Fail}));
    EXPECT_FALSE(DataCenter::DataManager::I().bLogined);
    EXPECT_TRUE(DB::Account->Token().empty());
    EXPECT_TRUE(DB::Account->LoginPlatform().empty());
    EXPECT_FALSE(DataCenterLoginMgr::I().pAuth);
}

TEST_F(GuestLogin, SecondLoginWhileOneIsInFlightIsIgnored) {
    shelftest::LoopbackServer server;
    // The held reply keeps the first login in flight while the other two are tried. Neither of
    // those gets a callback, not even a failure, so a caller cannot count on one from every Login.
    server.Stall("POST", "/connect/token");
    UseService(server.BaseUrl(), kSecret);
    Outcome first, second, social;
    OwnServerLogin::Instance()->Login(PlatformType::Guest, Record(first));
    OwnServerLogin::Instance()->Login(PlatformType::Guest, Record(second));
    OwnServerLogin::Instance()->Login(PlatformType::Google, Record(social));
    ASSERT_TRUE(world.RunUntil([&] { return server.stalled() == 1; }, 10.0));
    server.Release();
    ASSERT_TRUE(Wait(first));
    // The extra steps let a wrongly queued login send its request or call back before the counts
    // are checked.
    world.Step(8);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls + social.calls, 0);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(GuestLogin, AbortedGuestRequestCallsNobodyBack) {
    shelftest::LoopbackServer server;
    server.Stall("POST", "/connect/token");
    UseService(server.BaseUrl(), kSecret);
    Outcome guest;
    OwnServerLogin::Instance()->Login(PlatformType::Guest, Record(guest));
    ASSERT_TRUE(world.RunUntil([&] { return server.stalled() == 1; }, 10.0));
    OwnServerLogin::Instance()->AbortGuestSignIn();
    world.Step(8);
    // The reply is let go only after the abort, to show that a late answer does not reach the old
    // callback either.
    server.Release();
    world.Step(8);
    EXPECT_EQ(guest.calls, 0);
    // The aborted login is over: the next one starts.
    EXPECT_EQ(OwnServerLogin::Instance()->cType, PlatformType::None);
    Outcome next;
    OwnServerLogin::Instance()->Login(PlatformType::Guest, Record(next));
    // The count includes the aborted request, so 2 means that the new login sent exactly one of
    // its own.
    EXPECT_TRUE(world.RunUntil([&] { return server.requestCount() == 2u; }, 10.0));
}

TEST_F(GuestLogin, SocialLoginSendsBothTokensAndWaitsForLogoutBeforeAnother) {
    shelftest::LoopbackServer server;
    server.Handle("POST", "/connect/token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":1,"msg":"ok","data":{"token":"t-9","user":{"UserId":"u-9"}}})", "application/json");
    });
    UseService(server.BaseUrl(), kSecret);
    auto activity = InstallActivity();
    std::vector<bool> mask;
    OwnServerLogin* login = OwnServerLogin::Instance();
    login->openMask = [&](bool on) { mask.push_back(on); };

    Outcome guest, google;
    login->Login(PlatformType::Guest, Record(guest));
    ASSERT_TRUE(Wait(guest));
    // The finished guest login does not stand in the way of a social one; only a social sign-in
    // sets the flag that does.
    login->Login(PlatformType::Google, Record(google));
    EXPECT_EQ(activity->Lines().back(), "com.pelmor.framework.GameActivity.GoogleLogin()");
    // Plays the platform's answer: the fields are split by bars, and the fourth is the token that
    // must turn up as external_token in the second request.
    engine::SendMessage("LoginManager", "LoginCall", "login|succ|google|platform-token-1|Ann");
    ASSERT_TRUE(Wait(google));
    EXPECT_EQ(google.platform, PlatformType::Google);
    EXPECT_EQ(google.ok, 1);
    ASSERT_TRUE(google.reply && google.reply->data);
    EXPECT_EQ(google.reply->data->token, "t-9");
    EXPECT_TRUE(login->_login);
    EXPECT_EQ(mask, std::vector<bool>{true});

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string device = engine::Device::Current().UniqueId();
    // The guest body is compared as a whole, so field order counts. It sends the device id as
    // external_token, while the social request carries that same id as guest_external_token beside
    // the platform's own token.
    EXPECT_EQ(requests[0].body, "grant_type=external&scope=all.full_access&client_id=tessarine&client_secret=" +
                                    std::string(kSecret) + "&external_token=" + device + "&provider=guest");
    EXPECT_EQ(Field(requests[1].body, "external_token"), "platform-token-1");
    EXPECT_EQ(Field(requests[1].body, "provider"), "google");
    EXPECT_EQ(Field(requests[1].body, "guest_external_token"), device);

    // A second social login waits for Logout; a refused sign-in clears the flag.
    Outcome again;
    login->Login(PlatformType::Facebook, Record(again));
    EXPECT_EQ(again.calls, 0);
    login->Logout(1);
    EXPECT_EQ(activity->Lines().back(), "com.pelmor.framework.GameActivity.GoogleLogout()");
    login->Login(PlatformType::Facebook, Record(again));
    // A cancel carries no token and ends the login with ok 0, without a request to the token
    // server. The single call in again also proves that the blocked attempt before Logout stayed
    // silent.
    engine::SendMessage("LoginManager", "LoginCall", "login|cancel|facebook");
    world.Step();
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(again.ok, 0);
    EXPECT_FALSE(login->_login);
    // The list was {true} after Google. The blocked attempt adds nothing, and the attempt let
    // through and then cancelled accounts for the last true and false.
    EXPECT_EQ(mask, (std::vector<bool>{true, true, false}));
}

}  // namespace
