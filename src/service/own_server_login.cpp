/*
 * Exchanges a guest's device id or a platform sign-in token for a login reply from the game
 * service. A guest login posts the token form directly. Google and Facebook go through SdkLogin to
 * the platform, whose answer comes back as a "LoginCall" message, is split by SdkLoginListener and
 * reaches OnSignIn, which posts the form. Both routes end in _onLoginRequestFinished, which parses
 * the reply and calls the caller back. cType marks the login in progress and blocks another;
 * _login separately blocks further platform logins until a failure, LoginFail or Logout clears it.
 */
#include "src/service/own_server_login.h"

#include <utility>
#include <vector>

#include "engine/bridge/platform_bridge.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/device/device.h"
#include "engine/json/json.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "engine/text/format.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/storage_mgr.h"
#include "src/service/data_center_login_mgr.h"

namespace Authentication {

namespace {

engine::ResetSlot<engine::Ref<OwnServerLogin>>& InstanceSlot() {
    static engine::ResetSlot<engine::Ref<OwnServerLogin>> slot;
    return slot;
}

// A member absent or null leaves out untouched; one of another type fails.
bool Text(const engine::json::Json& j, const char* name, std::string& out) {
    auto it = j.find(name);
    // For example, a null "msg" succeeds and leaves the text as it was, while "msg": 5 fails and
    // makes ReadServerInfo reject the whole reply.
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool Int(const engine::json::Json& j, const char* name, int& out) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return true;
    // Only whole JSON numbers pass: a quoted "1" or 1.5 fails.
    if (!it->is_number_integer()) return false;
    out = it->get<int>();
    return true;
}

// Stops at the first member of a wrong type, which can leave u half filled; ReadData therefore
// reads into a local and drops it on failure.
bool ReadUser(const engine::json::Json& j, User& u) {
    return j.is_object() && Text(j, "Email", u.Email) && Text(j, "DisplayName", u.DisplayName) &&
           Text(j, "PhotoUrl", u.PhotoUrl) && Text(j, "ProviderId", u.ProviderId) && Text(j, "UserId", u.UserId) &&
           Text(j, "ExternalId", u.ExternalId);
}

bool ReadData(const engine::json::Json& j, Data& d) {
    if (!j.is_object() || !Text(j, "token", d.token)) return false;
    auto it = j.find("user");
    // A missing user still counts as success, so d.user has to be tested before use.
    if (it == j.end() || it->is_null()) return true;
    User u;
    if (!ReadUser(*it, u)) return false;
    d.user = std::move(u);
    return true;
}

}  // namespace

// The names go out as the form's "provider" and are also the words LoginCall compares with its own
// literals, so both places must change together.
const char* PlatformName(PlatformType platform) {
    switch (platform) {
        case PlatformType::Facebook: return "facebook";
        case PlatformType::Google: return "google";
        case PlatformType::Apple: return "apple";
        case PlatformType::Guest: return "guest";
        case PlatformType::None:
        case PlatformType::Abort: break;
    }
    return "";
}

bool ReadServerInfo(const std::string& body, ServerInfo& out) {
    engine::json::Json j;
    if (!engine::json::Parse(body, j) || !j.is_object()) return false;
    // Filled locally and moved to out only at the end, so a failed read leaves out untouched.
    ServerInfo info;
    if (!Text(j, "access_token", info.access_token) || !Int(j, "expires_in", info.expires_in) ||
        !Text(j, "token_type", info.token_type) || !Text(j, "scope", info.scope) || !Int(j, "code", info.code) ||
        !Text(j, "msg", info.msg))
        return false;
    // "data" is optional: a true result does not promise that info.data holds a value.
    if (auto it = j.find("data"); it != j.end() && !it->is_null()) {
        Data d;
        if (!ReadData(*it, d)) return false;
        info.data = std::move(d);
    }
    out = std::move(info);
    return true;
}

// The path is appended as it is, so the base address setting should not end in a slash.
std::string LoginCfg::OwnServerUrl() { return engine::settings::String("gameServiceBaseUrl", "") + "/connect/token"; }
std::string LoginCfg::OwnDataUrl() { return engine::settings::String("gameServiceBaseUrl", "") + "/data"; }
std::string LoginCfg::ClientSecret() { return engine::settings::String("clientSecret", ""); }

OwnServerLogin* OwnServerLogin::Instance() {
    if (OwnServerLogin* login = InstanceSlot()->get()) return login;
    // The object's name is part of the message route: sign-in answers are sent to "LoginManager",
    // so renaming it would cut them off.
    engine::GameObject* go = engine::GameObject::Create("LoginManager");
    engine::DontDestroyOnLoad(go);
    OwnServerLogin* login = go->AddComponent<OwnServerLogin>();
    *InstanceSlot() = login;
    return login;
}

void OwnServerLogin::Awake() {
    // Reuses components already on the object and adds only those missing, so no second listener
    // appears beside an existing one.
    httpMgr = gameObject()->GetComponent<HttpMgr>();
    if (!httpMgr) httpMgr = gameObject()->AddComponent<HttpMgr>();
    sdkLogin = gameObject()->GetComponent<SdkLogin>();
    if (!sdkLogin) sdkLogin = gameObject()->AddComponent<SdkLogin>();
    sdkLoginListener = gameObject()->GetComponent<SdkLoginListener>();
    if (!sdkLoginListener) sdkLoginListener = gameObject()->AddComponent<SdkLoginListener>();
    sdkLogin->sdkLoginListener = sdkLoginListener;
    signReqGuest = {};
    signReqGuestAborted = false;
    // Login refuses to start unless this is None.
    cType = PlatformType::None;
}

void OwnServerLogin::Login(PlatformType type, LoginCallback callback, const void* siwa) {
    // Tested before the callback is stored, so a call made during a running login does not replace
    // that login's callback. The refused caller gets no answer.
    if (cType != PlatformType::None) return;
    onLoginCallback = std::move(callback);
    // Guest logins neither set _login nor raise the mask.
    if (type == PlatformType::Guest) {
        cType = PlatformType::Guest;
        LoginGuest();
        return;
    }
    if (_login) return;
    _login = true;
    AbortGuestSignIn();
    if (openMask) openMask(true);
    cType = type;
    engine::Ref<OwnServerLogin> self(this);
    // Set before the sign-in starts, because an answer may arrive during that very call. The
    // lambda looks the component up through the Ref when it runs instead of trusting a raw
    // pointer.
    sdkLoginListener->onFinished = [self](bool ok, PlatformType platform, const std::string& token) {
        if (OwnServerLogin* login = self.get()) login->OnSignIn(ok, platform, token);
    };
    if (type == PlatformType::Google) {
        sdkLogin->GoogleLogin();
    } else if (type == PlatformType::Facebook) {
        sdkLogin->FacebookLogin();
    } else if (type == PlatformType::Apple) {
        // Without the Apple sign-in control the sign-in would never answer.
        if (!siwa) OnSignIn(false, type, {});
        else sdkLogin->AppleLogin(siwa, sdkLoginListener);
    }
}

// The token request's form, in the order the service reads it.
HttpHeaders OwnServerLogin::TokenForm(const std::string& externalToken, const std::string& provider) {
    HttpHeaders form;
    form["grant_type"] = "external";
    form["scope"] = "all.full_access";
    form["client_id"] = LoginCfg::clientId;
    form["client_secret"] = LoginCfg::ClientSecret();
    form["external_token"] = externalToken;
    form["provider"] = provider;
    return form;
}

// Guest and platform requests finish in the same handler, which tells them apart by cType. Only
// LoginGuest keeps the returned handle, so AbortGuestSignIn reaches guest requests alone.
engine::HttpHandle OwnServerLogin::PostTokenRequest(const HttpHeaders& form) {
    HttpHeaders headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    return httpMgr->Post(LoginCfg::OwnServerUrl(), headers, form,
                         engine::Bind(this, &OwnServerLogin::_onLoginRequestFinished));
}

void OwnServerLogin::LoginGuest() {
    DispatcherMgr::Emit("Guest_Login", GuestLoginState::Start);
    // Cleared first, so that an earlier abort is not applied to the new request.
    signReqGuestAborted = false;
    // The device id serves as the guest's external token, so the guest is identified by the
    // device.
    signReqGuest = PostTokenRequest(TokenForm(engine::Device::Current().UniqueId(), "guest"));
}

void OwnServerLogin::OnSignIn(bool ok, PlatformType platform, const std::string& token) {
    if (!ok) {
        // Lets the player try again: while _login stays set, Login turns platform sign-ins away.
        _login = false;
        if (openMask) openMask(false);
        // cType is cleared only after the callback, which receives it as an argument. A Login made
        // from inside the callback is therefore still refused.
        if (onLoginCallback) onLoginCallback(cType, 0, nullptr);
        cType = PlatformType::None;
        return;
    }
    HttpHeaders form = TokenForm(token, PlatformName(platform));
    // Same device id that LoginGuest sends as "external_token", so the service receives the guest
    // identity next to the platform token.
    form["guest_external_token"] = engine::Device::Current().UniqueId();
    PostTokenRequest(form);
}

void OwnServerLogin::AbortGuestSignIn() {
    DataCenterLoginMgr::I().AbortSignIn();
    if (signReqGuest.InFlight()) {
        // Set before Abort() so the finish handler sees the flag even if Abort() runs it directly.
        signReqGuestAborted = true;
        signReqGuest.Abort();
    }
}

void OwnServerLogin::Logout(int platformID) {
    // The ids match PlatformType: 1 is Google, 0 is Facebook. With another id no platform is
    // called and only _login is cleared.
    if (platformID == 1) sdkLogin->GoogleLogout();
    if (platformID == 0) sdkLogin->FacebookLogout();
    _login = false;
}

void OwnServerLogin::_onLoginRequestFinished(const engine::HttpResponse* resp) {
    // Read before the two resets below, which wipe both values. An aborted request leaves without
    // calling the callback.
    const bool aborted = signReqGuest && signReqGuestAborted;
    signReqGuest = {};
    signReqGuestAborted = false;
    if (aborted) {
        // A newer login keeps its own type; an abort with none (a page
        // left during the guest request) ends the guest login, or no later
        // login could start.
        if (cType == PlatformType::Guest) cType = PlatformType::None;
        return;
    }
    ServerInfo reply;
    if (!resp || !ReadServerInfo(resp->body, reply)) {
        // A failed exchange was logged by the sender; a reply that came is told here.
        if (resp)
            engine::LogWarning(engine::text::Format("Login: the token service's reply cannot be read (HTTP {0}, {1} bytes)",
                                                    resp->status, resp->body.size()));
        if (openMask) openMask(false);
        // Only the failure branch clears _login. After a readable reply it stays set, and a
        // further platform login waits for LoginFail or Logout.
        _login = false;
        if (onLoginCallback) onLoginCallback(cType, 0, nullptr);
    } else {
        // A code other than 1 is logged but still handed over with ok 1, so the callback has to
        // check reply->code itself.
        if (reply.code != 1)
            engine::LogError(engine::text::Format("Request own server code:{0} error:{1}", reply.code, reply.msg));
        if (reply.data && reply.data->user && cType == PlatformType::Apple)
            reply.data->user->DisplayName = StorageMgr::GetString("Apple_user_displayName", "");
        // The pointer refers to a local and is valid only during the call; a callback must copy
        // what it wants to keep.
        if (onLoginCallback) onLoginCallback(cType, 1, &reply);
    }
    cType = PlatformType::None;
}

// ---- platform sign-in bridge ----

namespace {

// Keeps empty fields so that positions hold: "a||b" gives "a", "" and "b", and an empty text gives
// one empty field.
std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        // Continues after the bar. For "ab|c" the first bar is at 2, giving "ab"; the search
        // resumes at 3, finds none, and the rest, "c", is the last field.
        start = bar + 1;
    }
    return out;
}

}  // namespace

void SdkLoginListener::Awake() {
    engine::Ref<SdkLoginListener> self(this);
    AddMessageHandler("LoginCall", [self](const std::string& param) {
        if (SdkLoginListener* l = self.get()) l->LoginCall(param);
    });
}

void SdkLoginListener::LoginCall(const std::string& param) {
    const std::vector<std::string> f = SplitFields(param);
    // A field past the end reads as empty, so a short message cannot index out of range.
    // "login|fail|google" has no token or display name and still parses.
    auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::string(); };
    const bool ok = field(1) == "succ";
    const std::string name = field(2);
    // Any name other than these two is taken as Apple, so a new platform needs its own test here.
    const PlatformType platform = name == "facebook" ? PlatformType::Facebook
                                  : name == "google" ? PlatformType::Google
                                                     : PlatformType::Apple;
    // Stored only when a name came, because Apple supplies it on the first authorisation only; a
    // later sign-in without one must not erase it. _onLoginRequestFinished reads it back.
    if (ok && platform == PlatformType::Apple && !field(4).empty())
        StorageMgr::SetString("Apple_user_displayName", field(4));
    // "login|succ|google|t1" reports true, Google and "t1"; on failure the token is passed as
    // empty whatever the message held.
    if (onFinished) onFinished(ok, platform, ok ? field(3) : std::string());
}

void SdkLogin::Call(const char* method, PlatformType platform) {
    engine::PlatformBridge& bridge = engine::Service<engine::PlatformBridge>::Get();
    bridge.Call(kActivity, method, {});
    // The desktop has no activity to answer a sign-in: its stand-in does.
    if (platform != PlatformType::None && dynamic_cast<engine::DesktopPlatformBridge*>(&bridge))
        engine::Service<IDesktopSignIn>::Get().SignIn(platform);
}

void SdkLogin::FacebookLogin() { Call("FacebookLogin", PlatformType::Facebook); }
void SdkLogin::FacebookLogout() { Call("FacebookLogout", PlatformType::None); }
void SdkLogin::GoogleLogin() { Call("GoogleLogin", PlatformType::Google); }
void SdkLogin::GoogleLogout() { Call("GoogleLogout", PlatformType::None); }

void IDesktopSignIn::SignIn(PlatformType platform) {
    // Takes the same route as a real answer: LoginCall parses the text and OnSignIn ends the login
    // with ok 0.
    engine::SendMessage("LoginManager", "LoginCall", std::string("login|fail|") + PlatformName(platform));
}

}  // namespace Authentication

void IOwnServerLogin::Login(Authentication::PlatformType type, Authentication::LoginCallback onLoginCallback) {
    // Passes no Apple control, so an Apple login started through this interface fails without a
    // request to the service.
    Authentication::OwnServerLogin::Instance()->Login(type, std::move(onLoginCallback), nullptr);
}
