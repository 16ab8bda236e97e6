// The sign-in road over a scripted service: the token login's states, the
// platform sign-in answer, the resume of a stored login and the login
// manager's failure paths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/bridge/platform_bridge.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/net/fake_http.h"
#include "engine/prefs/pref_store.h"
#include "engine/settings/settings.h"
#include "src/app/services.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/storage_mgr.h"
#include "src/data/db.h"
#include "src/service/data_center_login_mgr.h"
#include "src/social/login_finish_listen.h"
#include "tests/support/world.h"

namespace {

using Authentication::OwnServerLogin;
using Authentication::PlatformType;
using engine::FakeHttp;
using engine::HttpMethod;

// Runs the sign-in code against a fake HTTP service and a fake platform bridge. A guest login
// posts for a token by itself, while a social login calls the platform and goes on when the test
// sends the platform's LoginCall answer. An accepted token leads to a GET of the player's
// document, and the callback given to OwnServerLogin hands the result to DataCenterLoginMgr. Tests
// read the outcome from the states and documents heard through DispatcherMgr, the message keys,
// the bridge's lines and the stored account. The login lives in process-wide singletons, so SetUp
// has to prepare them before a test acts.
constexpr const char* kToken = "http://svc/connect/token";
constexpr const char* kData = "http://svc/data";

// Keeps the message keys in order, so a test can tell a failure that spoke to the player from a
// silent one.
class RecordingScreens final : public ILoginScreens {
public:
    std::vector<std::string> messages;
    int closedWaiting = 0;
    void CloseWaiting() override { ++closedWaiting; }
    void MessageBox(const std::string& key) override { messages.push_back(key); }
};

// Builds a success reply by pasting both values into the JSON unescaped, so they must hold no
// quotes or backslashes. TokenReply("t-guest", "u-guest") puts t-guest in data.token and u-guest
// in data.user.UserId.
std::string TokenReply(const std::string& token, const std::string& user) {
    return R"({"code":1,"msg":"ok","data":{"token":")" + token + R"(","user":{"UserId":")" + user + R"("}}})";
}

// Reads one field of a form body without decoding it. The & put before both body and name keeps
// external_token from matching inside guest_external_token. It also shifts positions by one, so
// the index found is where the name starts in body: for "a=1&token=x" and "token" it is 4, and the
// value starts at 4 + 5 + 1 = 10. The last field has no & after it and runs to the end.
std::string Field(const engine::HttpRequest& r, const std::string& name) {
    const std::string& body = r.body;
    size_t at = ("&" + body).find("&" + name + "=");
    if (at == std::string::npos) return "<absent>";
    size_t start = at + name.size() + 1;
    size_t end = body.find('&', start);
    return body.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class SignIn : public ::testing::Test {
protected:
    shelftest::World world;
    // Not owned here. A test that installs another fake must point this at the new one, or Count()
    // reads the old requests.
    FakeHttp* http = nullptr;
    std::shared_ptr<engine::FakePlatformBridge> activity = std::make_shared<engine::FakePlatformBridge>();
    std::shared_ptr<RecordingScreens> screens = std::make_shared<RecordingScreens>();
    std::vector<GuestLoginState> states;
    int documents = 0;

    // The recording screens and the fake bridge go in after App::InstallServices, so a default set
    // there for the same service cannot take their place. The base URL must agree with kToken and
    // kData, which spell out the full addresses that the scripted replies are matched by.
    void SetUp() override {
        engine::settings::SetDocument({{"gameServiceBaseUrl", "http://svc"}, {"clientSecret", "secret-1"}});
        App::InstallServices();
        engine::Service<ILoginScreens>::Install(screens);
        engine::Service<engine::PlatformBridge>::Install(activity);
        http = &FakeHttp::Install();
        DB::Init();
        DataCenter::DataManager::I().SetUrl(Authentication::LoginCfg::OwnDataUrl());
        DataCenter::DataManager::I().LoadLocalData();
        LoginFinishListen::Create();
        world.Step();
        DispatcherMgr::On("Guest_Login", [this](GuestLoginState s) { states.push_back(s); });
        DispatcherMgr::On("LoginFinishReadData", [this](const DataCenter::Json&) { ++documents; });
    }

    // Joins the two halves of a login: OwnServerLogin obtains the token and its callback passes
    // the result to DataCenterLoginMgr. Without this callback the manager would not hear of the
    // outcome.
    static void Login(PlatformType type) {
        OwnServerLogin::Instance()->Login(type, [](PlatformType p, int ok, const Authentication::ServerInfo* r) {
            DataCenterLoginMgr::I().LoginFinish(p, ok, r);
        });
    }
    // Counts exact matches of method and URL; each comparison yields 0 or 1, which is added to n.
    int Count(HttpMethod method, const std::string& url) const {
        int n = 0;
        for (const auto& r : http->requests()) n += r.method == method && r.url == url;
        return n;
    }
    int Calls(const std::string& line) const {
        int n = 0;
        for (const auto& l : activity->Lines()) n += l == line;
        return n;
    }
};

TEST_F(SignIn, ASocialLoginAfterTheGuestTokenAbortsTheGuestDownloadAndSignsInWithBothTokens) {
    http->On(HttpMethod::Post, kToken, FakeHttp::Reply(200, TokenReply("t-google", "u-google")));
    // A one-time reply is used before the standing one, so the first token request gets the
    // guest's token and the later one gets Google's.
    http->Once(HttpMethod::Post, kToken, FakeHttp::Reply(200, TokenReply("t-guest", "u-guest")));
    http->On(HttpMethod::Get, kData, FakeHttp::Reply(200, R"({"code":1,"msg":"ok","data":{}})"));
    // The delay of 50 keeps the guest's document download open while the Google login starts,
    // which is the moment this test is about.
    http->Once(HttpMethod::Get, kData, FakeHttp::Reply(200, R"({"code":1,"msg":"ok","data":{}})").After(50));

    Login(PlatformType::Guest);
    // While the guest's token request runs, other logins are ignored.
    Login(PlatformType::Google);
    EXPECT_EQ(Calls("com.pelmor.framework.GameActivity.GoogleLogin()"), 0);
    // The GET goes out once the guest's token is accepted. From here on another login may start,
    // although the guest's document has not arrived.
    ASSERT_TRUE(world.RunUntil([&] { return Count(HttpMethod::Get, kData) == 1; }));
    EXPECT_EQ(DataCenter::DataManager::I().sToken, "t-guest");

    Login(PlatformType::Google);
    EXPECT_EQ(Calls("com.pelmor.framework.GameActivity.GoogleLogin()"), 1);
    engine::SendMessage("LoginManager", "LoginCall", "login|succ|google|google-token|Ann");
    ASSERT_TRUE(world.RunUntil([&] { return documents == 1 && states.back() == GuestLoginState::Success; }));
    // Waits beyond the guest's delay of 50. A guest download that was still alive would deliver
    // its document in this time and raise the count to 2.
    world.Step(60);

    EXPECT_EQ(documents, 1) << "the guest's download was aborted";
    // The requests so far are the guest's token POST at 0, the guest's GET at 1 and Google's token
    // POST at 2.
    const auto& social = http->requests()[2];
    EXPECT_EQ(Field(social, "external_token"), "google-token");
    EXPECT_EQ(Field(social, "provider"), "google");
    // The social request names the device's guest as well as the Google account; the guest's own
    // request has no such field.
    EXPECT_EQ(Field(social, "guest_external_token"), engine::Device::Current().UniqueId());
    EXPECT_EQ(Field(http->requests()[0], "guest_external_token"), "<absent>");
    // No request of the login may hang: each has its connect and total limits.
    for (const auto& r : http->requests()) {
        EXPECT_GT(r.connectTimeout, 0) << r.url;
        EXPECT_GT(r.timeout, 0) << r.url;
    }
    EXPECT_EQ(DB::Account->LoginPlatform(), "google");
    EXPECT_EQ(DB::Account->Token(), "t-google");
    EXPECT_EQ(DataCenterLoginMgr::I().GetPlatformID(), 1);
    EXPECT_TRUE(screens->messages.empty());
}

TEST_F(SignIn, AFailedSocialTokenShowsTheMessageAndLetsTheNextSocialLoginStart) {
    http->On(HttpMethod::Post, kToken, FakeHttp::Fail(engine::HttpEndState::NetworkError));
    Login(PlatformType::Google);
    engine::SendMessage("LoginManager", "LoginCall", "login|succ|google|google-token|Ann");
    ASSERT_TRUE(world.RunUntil([&] { return !screens->messages.empty(); }));
    EXPECT_EQ(screens->messages, std::vector<std::string>{"Language124"});
    // The failure must clear this flag, because a login that still counts as running makes the
    // next social login be ignored. The second GoogleLogin() call below proves that it was let
    // through.
    EXPECT_FALSE(OwnServerLogin::Instance()->_login);
    EXPECT_FALSE(DataCenter::DataManager::I().bLogined);
    Login(PlatformType::Google);
    EXPECT_EQ(Calls("com.pelmor.framework.GameActivity.GoogleLogin()"), 2);
}

TEST_F(SignIn, AFailedDocumentDownloadOfASocialLoginSignsOutWithoutAMessage) {
    http->On(HttpMethod::Post, kToken, FakeHttp::Reply(200, TokenReply("t-google", "u-google")));
    // The token is granted here and the document fails, so the login has to be undone: the stored
    // token is emptied and the platform id goes back to -1.
    http->On(HttpMethod::Get, kData, FakeHttp::Reply(500, "down"));
    Login(PlatformType::Google);
    engine::SendMessage("LoginManager", "LoginCall", "login|succ|google|google-token|Ann");
    ASSERT_TRUE(world.RunUntil([&] { return !states.empty(); }));
    EXPECT_EQ(states, std::vector<GuestLoginState>{GuestLoginState::Fail});
    EXPECT_TRUE(screens->messages.empty());
    EXPECT_FALSE(DataCenter::DataManager::I().bLogined);
    EXPECT_EQ(DataCenterLoginMgr::I().GetPlatformID(), -1);
    EXPECT_TRUE(DB::Account->Token().empty());
    // The social flag stays until Logout; a guest login is still accepted.
    Login(PlatformType::Facebook);
    EXPECT_EQ(Calls("com.pelmor.framework.GameActivity.FacebookLogin()"), 0);
    Login(PlatformType::Guest);
    EXPECT_EQ(OwnServerLogin::Instance()->cType, PlatformType::Guest);
}

TEST_F(SignIn, ThePlatformAnswerIsDecodedFieldByField) {
    // Answers have the form login|result|platform|token|name. A failed result drops the token even
    // if one was sent. A platform that is missing or not known counts as Apple, and a missing
    // token is read as empty. The display name is stored just for an Apple answer that brings a
    // name, so "Ann" and "Bob" leave "before" in place.
    struct Case {
        std::string answer;
        bool ok;
        PlatformType platform;
        std::string token;
        std::string appleName;  // stored afterwards
    } cases[] = {
        {"login|succ|google|tok-g|Ann", true, PlatformType::Google, "tok-g", "before"},
        {"login|fail|facebook|tok-f|Bob", false, PlatformType::Facebook, "", "before"},
        {"login|succ|apple|tok-a|Cleo", true, PlatformType::Apple, "tok-a", "Cleo"},
        {"login|succ|apple|tok-a|", true, PlatformType::Apple, "tok-a", "before"},
        {"login|succ|weibo|tok-w", true, PlatformType::Apple, "tok-w", "before"},
        {"login|succ", true, PlatformType::Apple, "", "before"},
    };
    auto* listener = OwnServerLogin::Instance()->sdkLoginListener;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Set again for every case, or the name "Cleo" stored by the third one would show up in
        // the fourth.
        StorageMgr::SetString("Apple_user_displayName", "before");
        // The starting values differ from what each case expects, so a callback that does not run
        // fails the checks.
        bool ok = !c.ok;
        PlatformType platform = PlatformType::None;
        std::string token = "unset";
        // Taking over onFinished stops the answer here, so the decoding is tested without a token
        // request following it.
        listener->onFinished = [&](bool o, PlatformType p, const std::string& t) {
            ok = o;
            platform = p;
            token = t;
        };
        engine::SendMessage("LoginManager", "LoginCall", c.answer);
        world.Step();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(platform, c.platform);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(StorageMgr::GetString("Apple_user_displayName", ""), c.appleName);
    }
}

TEST_F(SignIn, ARestartResumesTheStoredLoginAndANewPlayerTakesTheServerCopy) {
    struct Case {
        int passed;
        int downloads;
        int levelAfter;
    } cases[] = {{0, 1, 6}, {2, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passed);
        // A new fake for each case starts the request list at zero, so the counts and
        // requests()[0] belong to this case alone.
        http = &FakeHttp::Install();
        http->On(HttpMethod::Get, kData,
                 FakeHttp::Reply(200, R"({"code":1,"msg":"ok","data":{"User":{"maxPassedLevel":6}}})"));
        // Plays the part of a login left by an earlier run. Init must resume it from the account
        // record, without posting for a new token.
        DB::Account->Token("t-stored");
        DB::Account->Userid("u-stored");
        DB::User->MaxPassedLevel(c.passed);
        DataCenter::DataManager::I().CLearData();
        DataCenterLoginMgr::I().Init();
        ASSERT_TRUE(world.RunUntil([] { return DataCenterLoginMgr::I().bInitEnd; }));
        EXPECT_TRUE(DataCenter::DataManager::I().bLogined);
        EXPECT_EQ(DataCenter::DataManager::I().sToken, "t-stored");
        EXPECT_EQ(Count(HttpMethod::Get, kData), c.downloads);
        EXPECT_EQ(Count(HttpMethod::Post, kToken), 0);
        EXPECT_EQ(DB::User->MaxPassedLevel(), c.levelAfter);
        // The second case expects no download, so there may be no first request to look at.
        if (c.downloads) {
            bool bearer = false;
            for (const auto& h : http->requests()[0].headers) bearer = bearer || h.value == "Bearer t-stored";
            EXPECT_TRUE(bearer);
        }
    }
}

TEST_F(SignIn, SigningOutForgetsTheLoginAndGuestControlReportsAnExistingOne) {
    DB::Account->Token("t-1");
    DB::Account->LoginPlatform("google");
    DataCenter::DataManager::I().Logined("t-1", "u-1");
    std::vector<GuestLoginState> page;
    engine::GameObject* go = engine::GameObject::Create("RankPage");
    auto* control = go->AddComponent<GuestLoginControl>();
    control->onLogin = [&](GuestLoginState s) { page.push_back(s); };
    // A login already exists, so the control reports Success at once, before the world is stepped
    // and without a request.
    control->Login();
    EXPECT_EQ(page, std::vector<GuestLoginState>{GuestLoginState::Success});
    EXPECT_TRUE(http->requests().empty());

    DataCenterLoginMgr::I().SignOut(false);
    EXPECT_EQ(DataCenterLoginMgr::I().GetPlatformID(), -1);
    EXPECT_TRUE(DB::Account->Token().empty());
    EXPECT_FALSE(DataCenter::DataManager::I().bLogined);
    // The fallback "x" would come back if the key were missing, so this checks that the emptied
    // token was written to the store.
    EXPECT_EQ(engine::Service<engine::PrefStore>::Get().GetString("Account.token", "x"), "");
    bool reported = false;
    for (const auto& line : world.analytics().Lines()) reported = reported || line.find("LogIn_Out") != std::string::npos;
    EXPECT_TRUE(reported);

    // Without a login the control starts a guest login and hears its states.
    http->On(HttpMethod::Post, kToken, FakeHttp::Fail(engine::HttpEndState::NetworkError));
    control->Login();
    // page still holds the Success from the first call, so three entries mean that both Start and
    // Fail have arrived.
    ASSERT_TRUE(world.RunUntil([&] { return page.size() == 3; }));
    EXPECT_EQ(page, (std::vector<GuestLoginState>{GuestLoginState::Success, GuestLoginState::Start,
                                                  GuestLoginState::Fail}));
}

}  // namespace
