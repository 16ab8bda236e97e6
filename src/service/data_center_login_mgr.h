// The login manager of the game service, in the part the start-up uses:
// Init reads the device copy of every record, resumes a stored login and,
// for a player without progress who is logged in, downloads the player
// document before it ends; LoginFinish takes a login's result, signs the
// data layer in and downloads the document. The sign-in itself is the
// guest login (IOwnServerLogin), installed by the login module.
//
//   DataCenterLoginMgr::I().Init();                 // bInitEnd once it has finished
//   DataCenterLoginMgr::I().onLoginAndGerDataSuccess = [] { ... };
//   engine::Service<IOwnServerLogin>::Get().Login(LoginPlatform::Guest,
//       [](LoginPlatform p, int code, const LoginResult& r) { DataCenterLoginMgr::I().LoginFinish(p, code, r); });
//
// A downloaded document with data is announced as "LoginFinishReadData"
// (one argument: the data object) and merged: a player without progress
// takes the server copy of every record; one with progress keeps the local
// records and uploads them. Then "AccountDataSynced". Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/service.h"
#include "engine/net/http_client.h"
#include "src/core/singleton.h"
#include "src/data/data_info.h"

enum class LoginPlatform { Guest, Google, Facebook, Apple, Abort };

const char* LoginPlatformName(LoginPlatform platform);

struct LoginResult {
    std::string token;
    std::string userId;
    std::string msg;
};

class LoginCfg {
public:
    // The service's base address + "/data".
    static std::string OwnDataUrl();
};

// The guest sign-in against the game service's token endpoint. The default
// has no service to reach: every login fails on the spot with code -1.
class IOwnServerLogin {
public:
    using Callback = std::function<void(LoginPlatform platform, int code, const LoginResult& result)>;
    virtual ~IOwnServerLogin() = default;
    virtual void Login(LoginPlatform type, Callback onLoginCallback) {
        if (onLoginCallback) onLoginCallback(type, -1, LoginResult{{}, {}, "Please check the network！"});
    }
};

class OwnServerLogin {
public:
    // The busy-mask switch of social sign-ins, set by the start-up.
    static std::function<void(bool)>& openMask();
};

class DataCenterLoginMgr : public Orvel::Singleton::Singleton<DataCenterLoginMgr> {
public:
    static DataCenterLoginMgr& I() { return Instance(); }

    bool bInitEnd = false;
    std::function<void()> onLoginAndGerDataSuccess;

    void Init();
    void LoginFinish(LoginPlatform platform, int code, const LoginResult& result);
    // Signs out of the social-login service of the stored platform; the
    // desktop has none, so nothing more happens here.
    void Logout();

private:
    void Finish();
    void OnDocument(const DataCenter::Json* data, bool fromLogin);
    void Merge(const DataCenter::Json& data);

    engine::HttpHandle _request;
    std::shared_ptr<char> _alive = std::make_shared<char>();
};
