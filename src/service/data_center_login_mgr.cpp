#include "src/service/data_center_login_mgr.h"

#include <utility>

#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/service/log_event_login.h"

void DataCenterLoginMgr::Init() {
    bInitEnd = false;
    _request = {};
    _requestAborted = false;
    DataCenter::DataManager& dm = DataCenter::DataManager::I();
    dm.LoadLocalData();
    if (DB::Account && !DB::Account->Token().empty()) dm.Logined(DB::Account->Token(), DB::Account->Userid());
    if (DB::User && DB::User->MaxPassedLevel() == 0 && dm.bLogined) {
        std::weak_ptr<char> alive = _alive;
        _request = dm.HttpGet([this, alive](const DataCenter::Json* data) {
            if (alive.expired()) return;
            // The start-up waits for it a while only: a late copy is taken
            // all the same (a level won meanwhile is no more than the first).
            if (data && data->is_object() && !data->empty()) DataCenter::DataManager::I().LoadRemoteData(*data);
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

void DataCenterLoginMgr::LoginFinish(LoginPlatform platform, int code, const Authentication::ServerInfo* result) {
    pAuth.reset();
    if (code != 1 || !result) {
        if (platform == LoginPlatform::Abort) return;
        // How the request ended is the line before (the sender's or the reply's).
        engine::LogWarning("Login failed: no token from the token service");
        LoginFail(platform);
        return;
    }
    pAuth = result->data;
    SignIn(platform);
}

void DataCenterLoginMgr::SignIn(LoginPlatform type) {
    const std::string platform = Authentication::PlatformName(type);
    if (DB::Account) DB::Account->LoginPlatform(platform);
    if (!pAuth || pAuth->token.empty()) {
        engine::LogWarning("Login failed: the token reply holds no token");
        LoginFail(type);
        return;
    }
    const std::string userId = pAuth->user ? pAuth->user->UserId : std::string();
    // The token stays on the device: the record field is local and never
    // uploaded, and no log line shows it.
    if (DB::Account) {
        DB::Account->Token(pAuth->token);
        DB::Account->Userid(userId);
    }
    DataCenter::DataManager::I().Logined(pAuth->token, userId);
    std::weak_ptr<char> alive = _alive;
    _requestAborted = false;
    _request = DataCenter::DataManager::I().HttpGet([this, alive, platform](const DataCenter::Json* data) {
        if (!alive.expired()) OnDocument(data, platform);
    });
}

void DataCenterLoginMgr::AbortSignIn() {
    if (!_request.InFlight()) return;
    _requestAborted = true;
    _request.Abort();
}

void DataCenterLoginMgr::OnDocument(const DataCenter::Json* data, const std::string& platform) {
    const bool aborted = std::exchange(_requestAborted, false);
    _request = {};
    if (!data || !data->is_object()) {
        SignOut();
        if (aborted) return;
        engine::LogWarning("Login: the player document could not be read");
        // The sign-out has cleared the platform: every failed download
        // reports as a guest's.
        LoginFail(LoginPlatform::Guest);
        return;
    }
    DispatcherMgr::Emit("LoginFinishReadData", *data);
    Merge(*data);
    DispatcherMgr::Emit("AccountDataSynced");
    DispatcherMgr::Emit("Guest_Login", GuestLoginState::Success);
    if (onLoginAndGerDataSuccess) onLoginAndGerDataSuccess();
    LogEventLogin::LogInFinish(platform);
}

void DataCenterLoginMgr::SignOut() {
    if (DB::Account) DB::Account->Token("");
    pAuth.reset();
    DataCenter::DataManager::I().Logout();
    LogEventLogin::LogInOut(DB::Account ? DB::Account->LoginPlatform() : std::string());
    if (DB::Account) DB::Account->LoginPlatform("");
}

// A guest hears "Guest_Login" Fail; the message box of a failed social
// login belongs to the account panels, which are not part of this game yet.
void DataCenterLoginMgr::LoginFail(LoginPlatform platform) {
    if (platform == LoginPlatform::Guest) DispatcherMgr::Emit("Guest_Login", GuestLoginState::Fail);
}

void DataCenterLoginMgr::Merge(const DataCenter::Json& data) {
    DataCenter::DataManager& dm = DataCenter::DataManager::I();
    if (data.empty() || (DB::User && DB::User->MaxPassedLevel() > 0)) {
        dm.UploadDataAllToRemote();
        return;
    }
    dm.LoadRemoteData(data);
    dm.WriteLocalDataAll();
}

void DataCenterLoginMgr::Logout() {}
