/*
 * Carries a login from the token reply to the player document, and undoes it when the download
 * fails. LoginFinish keeps the auth data, SignIn signs the data layer in and starts the download,
 * and OnDocument announces the data or calls SignOut. Init uses the same signReq handle for its
 * own download. signReqAborted separates a deliberate abort from a failure, and _alive tells a
 * late reply that the manager is gone. GuestLoginControl passes "Guest_Login" states on to its
 * onLogin.
 */
#include "src/service/data_center_login_mgr.h"

#include <utility>

#include "engine/log/log.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/service/log_event_login.h"

namespace {

ILoginScreens& Screens() { return engine::Service<ILoginScreens>::Get(); }

}  // namespace

void DataCenterLoginMgr::Init() {
    bInitEnd = false;
    signReq = {};
    signReqAborted = false;
    DataCenter::DataManager& dm = DataCenter::DataManager::I();
    // Must come before the login check, which takes the stored token and user id from the account
    // record.
    dm.LoadLocalData();
    if (DB::Account && !DB::Account->Token().empty()) dm.Logined(DB::Account->Token(), DB::Account->Userid());
    // Other players finish at once. Here bInitEnd stays false until the reply arrives.
    if (DB::User && DB::User->MaxPassedLevel() == 0 && dm.bLogined) {
        std::weak_ptr<char> alive = _alive;
        signReq = dm.HttpGet([this, alive](const DataCenter::Json* data) {
            if (alive.expired()) return;
            // The start-up waits for it a while only: a late copy is taken
            // all the same (a level won meanwhile is no more than the first).
            if (data && data->is_object() && !data->empty()) DataCenter::DataManager::I().LoadRemoteData(*data);
            // Reached with or without usable data, so a failed download does not hold up the
            // start.
            Finish();
        });
        return;
    }
    Finish();
}

void DataCenterLoginMgr::Finish() {
    bInitEnd = true;
    DataCenter::DataManager::I().DequeueEanble();
    InitManagers();
}

void DataCenterLoginMgr::InitManagers() { engine::Service<ILoginManagersInit>::Get().InitManagers(); }

void DataCenterLoginMgr::LoginFinish(LoginPlatform paltform, int code, const Authentication::ServerInfo* info) {
    // Cleared first, so a failed attempt leaves no auth data of an earlier login behind.
    pAuth.reset();
    if (code != 1 || !info) {
        Screens().CloseWaiting();
        // An abort only takes down the busy mask; it logs nothing and shows no message.
        if (paltform == LoginPlatform::Abort) return;
        // How the request ended is the line before (the sender's or the reply's).
        engine::LogWarning("Login failed: no token from the token service");
        if (paltform == LoginPlatform::Guest) {
            DispatcherMgr::Emit("Guest_Login", GuestLoginState::Fail);
        } else {
            Screens().MessageBox("Language124");
        }
        return;
    }
    // Has to be set before SignIn, which reads the token and user id from it.
    pAuth = info->data;
    SignIn(Authentication::PlatformName(paltform));
}

void DataCenterLoginMgr::SignIn(const std::string& platform) {
    // Stored before the token is checked, because _LoginFail reads it back through GetPlatformID
    // to choose between the guest event and the message box.
    if (DB::Account) DB::Account->LoginPlatform(platform);
    if (!pAuth || pAuth->token.empty()) {
        engine::LogWarning("Login failed: the token reply holds no token");
        Screens().CloseWaiting();
        _LoginFail();
        return;
    }
    const std::string userId = pAuth->user ? pAuth->user->UserId : std::string();
    // The account record takes the token once the document is handled.
    DataCenter::DataManager::I().Logined(pAuth->token, userId);
    std::weak_ptr<char> alive = _alive;
    // Clears a leftover mark, so that only an abort of this download counts.
    signReqAborted = false;
    signReq = DataCenter::DataManager::I().HttpGet([this, alive, platform](const DataCenter::Json* data) {
        if (!alive.expired()) OnDocument(data, platform);
    });
}

void DataCenterLoginMgr::AbortSignIn() {
    if (!signReq.InFlight()) return;
    // Set before Abort, so OnDocument finds the mark even if the callback runs inside that call.
    signReqAborted = true;
    signReq.Abort();
}

void DataCenterLoginMgr::OnDocument(const DataCenter::Json* data, const std::string& platform) {
    // Read and cleared in one step: the mark serves this reply and does not reach the next.
    const bool aborted = std::exchange(signReqAborted, false);
    signReq = {};
    // An empty object is no failure; only a missing document or one that is not an object ends the
    // login.
    if (!data || !data->is_object()) {
        // Takes back the token and the data layer's login from SignIn; false leaves the local
        // player data in place. An aborted download is undone as well, but without a failure
        // message.
        SignOut(false);
        Screens().CloseWaiting();
        if (aborted) return;
        engine::LogWarning("Login: the player document could not be read");
        _LoginFail();
        return;
    }
    DispatcherMgr::Emit("LoginFinishReadData", *data);
    if (onLoginAndGerDataSuccess) onLoginAndGerDataSuccess();
    LogEventLogin::LogInFinish(platform);
}

// After a failed download the sign-out has cleared the platform, so that
// case reports as a guest's.
void DataCenterLoginMgr::_LoginFail(bool /*isJudge*/) {
    if (GetPlatformID() == -1) {
        DispatcherMgr::Emit("Guest_Login", GuestLoginState::Fail);
    } else {
        Screens().MessageBox("Language124");
    }
}

// A missing account record counts as a guest too.
int DataCenterLoginMgr::GetPlatformID() const {
    const std::string platform = DB::Account ? DB::Account->LoginPlatform() : std::string();
    if (platform == "facebook") return 0;
    if (platform == "google") return 1;
    if (platform == "apple") return 2;
    return -1;
}

void DataCenterLoginMgr::Logout() { Authentication::OwnServerLogin::Instance()->Logout(GetPlatformID()); }

void DataCenterLoginMgr::SignOut(bool clear) {
    if (DB::Account) DB::Account->Token("");
    pAuth.reset();
    DataCenter::DataManager& dm = DataCenter::DataManager::I();
    dm.Logout();
    // The platform must be reported before the next line empties it.
    LogEventLogin::LogInOut(DB::Account ? DB::Account->LoginPlatform() : std::string());
    if (DB::Account) DB::Account->LoginPlatform("");
    if (!clear) return;
    dm.InitLocalDataAll();
    dm.DelLocalDataAll();
    // Follows the two data calls so that the listeners read the reset state; the reload comes
    // last.
    UpdateDataAll();
    Screens().CloseAndReload();
}

void DataCenterLoginMgr::UpdateDataAll() {
    Screens().AudioInit();
    DispatcherMgr::Emit("Update_UserData");
    DispatcherMgr::Emit("Update_Account");
    DispatcherMgr::Emit("Update_User_Name");
}

// ---- GuestLoginControl ----

void GuestLoginControl::Awake() { DispatcherMgr::On("Guest_Login", this, &GuestLoginControl::_Login); }

void GuestLoginControl::OnDestroy() { DispatcherMgr::Off("Guest_Login", this, &GuestLoginControl::_Login); }

void GuestLoginControl::EventOperation(bool isOff) {
    if (isOff) {
        DispatcherMgr::Off("Guest_Login", this, &GuestLoginControl::_Login);
    } else {
        DispatcherMgr::On("Guest_Login", this, &GuestLoginControl::_Login);
    }
}

void GuestLoginControl::Login() {
    if (DataCenter::DataManager::I().bLogined) {
        // Already logged in: the state goes straight to this component's onLogin, and no
        // "Guest_Login" is emitted to others.
        _Login(GuestLoginState::Success);
        return;
    }
    // The callback captures nothing of this component, which may be destroyed before the reply; a
    // failure comes back through the "Guest_Login" event.
    Authentication::OwnServerLogin::Instance()->Login(
        LoginPlatform::Guest, [](LoginPlatform platform, int ok, const Authentication::ServerInfo* reply) {
            DataCenterLoginMgr::I().LoginFinish(platform, ok, reply);
        });
}

void GuestLoginControl::_Login(GuestLoginState state) {
    if (onLogin) onLogin(state);
}
