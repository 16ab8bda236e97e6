// The token login: an external-grant request to the game service's
// "/connect/token" that turns the device id (guest) or a platform sign-in's
// token into a bearer token. The reply goes to the caller's callback, which
// is the login manager's LoginFinish: ok 1 with the parsed reply when one
// arrived, ok 0 with none.
//
//   Authentication::OwnServerLogin::Instance()->Login(Authentication::PlatformType::Guest,
//       [](auto platform, int ok, const Authentication::ServerInfo* reply) { ... }, nullptr);
//
// The component lives on the persistent object "LoginManager", made on
// first use. The client secret is a setting ("clientSecret"); neither it nor
// any token is logged. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/service.h"
#include "engine/net/http_client.h"
#include "src/service/http_senders.h"

enum class GuestLoginState { Start = 0, Fail = 1, Success = 2 };

namespace Authentication {

enum class PlatformType { Facebook = 0, Google = 1, Apple = 2, Guest = 3, None = 4, Abort = 5 };

// "facebook", "google", "apple", "guest"; empty for None and Abort.
const char* PlatformName(PlatformType platform);

struct User {
    std::string Email;
    std::string DisplayName;
    std::string PhotoUrl;
    std::string ProviderId;
    std::string UserId;
    std::string ExternalId;
};

struct Data {
    std::optional<User> user;
    std::string token;
};

// The token reply; only code, msg and data are used.
struct ServerInfo {
    std::string access_token;
    int expires_in = 0;
    std::string token_type;
    std::string scope;
    int code = 0;
    std::string msg;
    std::optional<Data> data;
};

// False when body is not a token reply (not a JSON object, or a member of
// the wrong type).
bool ReadServerInfo(const std::string& body, ServerInfo& out);

class LoginCfg {
public:
    static constexpr const char* clientId = "tessarine";
    // The game service's base address + "/connect/token".
    static std::string OwnServerUrl();
    // The game service's base address + "/data".
    static std::string OwnDataUrl();
    static std::string ClientSecret();
};

using LoginCallback = std::function<void(PlatformType platform, int ok, const ServerInfo* reply)>;

// The platform sign-in bridge: Google and Facebook sign-in run in the
// phone's activity class; its answer comes back as the native message
// "LoginCall" to the object "LoginManager", one text of fields joined by
// "|": tag, "succ" or a failure word, platform, token, display name.
class SdkLoginListener : public engine::Component {
public:
    using Finished = std::function<void(bool ok, PlatformType platform, const std::string& token)>;
    Finished onFinished;

    void LoginCall(const std::string& param);

protected:
    void Awake() override;
};

class SdkLogin : public engine::Component {
public:
    static constexpr const char* kActivity = "com.pelmor.framework.GameActivity";

    void FacebookLogin();
    void FacebookLogout();
    void GoogleLogin();
    void GoogleLogout();
    // No Sign in with Apple here: does nothing.
    void AppleLogin(const void* /*siwa*/, SdkLoginListener* /*listener*/) {}
    int Ios_Version() const { return 0; }

    SdkLoginListener* sdkLoginListener = nullptr;

private:
    void Call(const char* method, PlatformType platform);
};

// Where the desktop build has no activity: a stand-in that answers a
// sign-in as the activity would (a "LoginCall" message). The default
// refuses at once ("login|fail|<platform>"); the game installs one that
// lets the player pick a test account.
class IDesktopSignIn {
public:
    static constexpr bool kQuietDefault = true;
    virtual ~IDesktopSignIn() = default;
    virtual void SignIn(PlatformType platform);
};

class OwnServerLogin : public engine::Component {
public:
    static OwnServerLogin* Instance();

    // siwa: the Apple sign-in control; none exists here, so an Apple login
    // is refused at once.
    void Login(PlatformType type, LoginCallback onLoginCallback, const void* siwa = nullptr);
    void LoginGuest();
    void AbortGuestSignIn();
    void Logout(int platformID);
    void LoginFail() { _login = false; }

    std::function<void(bool)> openMask;
    PlatformType cType = PlatformType::None;
    bool _login = false;
    SdkLogin* sdkLogin = nullptr;
    SdkLoginListener* sdkLoginListener = nullptr;

protected:
    void Awake() override;

private:
    void OnSignIn(bool ok, PlatformType platform, const std::string& token);
    void _onLoginRequestFinished(const engine::HttpResponse* resp);
    static HttpHeaders TokenForm(const std::string& externalToken, const std::string& provider);
    engine::HttpHandle PostTokenRequest(const HttpHeaders& form);

    HttpMgr* httpMgr = nullptr;
    LoginCallback onLoginCallback;
    engine::HttpHandle signReqGuest;
    bool signReqGuestAborted = false;  // the "AbortRequest" tag
};

}  // namespace Authentication

// The guest sign-in the start-up and the login manager use; its default is
// the token login above (tests install a held one).
class IOwnServerLogin {
public:
    static constexpr bool kQuietDefault = true;
    virtual ~IOwnServerLogin() = default;
    virtual void Login(Authentication::PlatformType type, Authentication::LoginCallback onLoginCallback);
};
