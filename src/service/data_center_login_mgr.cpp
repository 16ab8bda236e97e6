#include "src/service/data_center_login_mgr.h"

#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"

const char* LoginPlatformName(LoginPlatform platform) {
    switch (platform) {
        case LoginPlatform::Guest: return "guest";
        case LoginPlatform::Google: return "google";
        case LoginPlatform::Facebook: return "facebook";
        case LoginPlatform::Apple: return "apple";
        case LoginPlatform::Abort: return "abort";
    }
    return "";
}

std::string LoginCfg::OwnDataUrl() { return engine::settings::String("gameServiceBaseUrl", "") + "/data"; }

std::function<void(bool)>& OwnServerLogin::openMask() {
    static engine::ResetSlot<std::function<void(bool)>> mask;
    return *mask;
}

void DataCenterLoginMgr::Init() {
    bInitEnd = false;
    _request.Abort();
    DataCenter::DataManager& dm = DataCenter::DataManager::I();
    dm.LoadLocalData();
    if (DB::Account && !DB::Account->Token().empty()) dm.Logined(DB::Account->Token(), DB::Account->Userid());
    if (DB::User && DB::User->MaxPassedLevel() == 0 && dm.bLogined) {
        std::weak_ptr<char> alive = _alive;
        _request = dm.HttpGet([this, alive](const DataCenter::Json* data) {
            if (alive.expired()) return;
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
}

void DataCenterLoginMgr::LoginFinish(LoginPlatform platform, int code, const LoginResult& result) {
    if (code != 1) {
        if (platform == LoginPlatform::Abort) return;
        engine::LogWarning("Login failed: " + std::to_string(code) + " " + result.msg);
        if (platform == LoginPlatform::Guest) DispatcherMgr::Emit("Guest_Login", std::string("Fail"));
        return;
    }
    if (!DB::Account) return;
    DB::Account->LoginPlatform(LoginPlatformName(platform));
    DB::Account->Token(result.token);
    DB::Account->Userid(result.userId);
    DataCenter::DataManager::I().Logined(result.token, result.userId);
    std::weak_ptr<char> alive = _alive;
    _request = DataCenter::DataManager::I().HttpGet([this, alive](const DataCenter::Json* data) {
        if (!alive.expired()) OnDocument(data, true);
    });
}

void DataCenterLoginMgr::OnDocument(const DataCenter::Json* data, bool /*fromLogin*/) {
    if (!data || !data->is_object()) {
        engine::LogWarning("Login: the player document could not be read");
        DispatcherMgr::Emit("Guest_Login", std::string("Fail"));
        return;
    }
    DispatcherMgr::Emit("LoginFinishReadData", *data);
    Merge(*data);
    DispatcherMgr::Emit("AccountDataSynced");
    DispatcherMgr::Emit("Guest_Login", std::string("Success"));
    if (onLoginAndGerDataSuccess) onLoginAndGerDataSuccess();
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
