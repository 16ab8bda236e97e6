// The login manager of the game service, in the part the start-up uses:
// Init reads the device copy of every record, resumes a stored login and,
// for a player without progress who is logged in, downloads the player
// document before it ends; LoginFinish takes a token login's result (the
// token stays in the account record, which is never uploaded), signs the
// data layer in and downloads the document; a reply without a token or a
// document that cannot be read signs out again and reports "Guest_Login"
// Fail. The token login is own_server_login.h.
//
//   DataCenterLoginMgr::I().Init();                 // bInitEnd once it has finished
//   DataCenterLoginMgr::I().onLoginAndGerDataSuccess = [] { ... };
//   engine::Service<IOwnServerLogin>::Get().Login(LoginPlatform::Guest,
//       [](LoginPlatform p, int ok, const Authentication::ServerInfo* r) { DataCenterLoginMgr::I().LoginFinish(p, ok, r); });
//
// A downloaded document with data is announced as "LoginFinishReadData"
// (one argument: the data object) and merged: a player without progress
// takes the server copy of every record; one with progress keeps the local
// records and uploads them. Then "AccountDataSynced". Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/service.h"
#include "engine/net/http_client.h"
#include "src/core/singleton.h"
#include "src/data/data_info.h"
#include "src/service/own_server_login.h"

using LoginPlatform = Authentication::PlatformType;
using Authentication::LoginCfg;

// The managers set up once the local save is read (and, for a new player
// who is logged in, the server copy merged), before the configuration
// loads: energy. Installed by src/app; without it, none.
class ILoginManagersInit {
public:
    virtual ~ILoginManagersInit() = default;
    virtual void InitManagers() {}
};

class DataCenterLoginMgr : public Orvel::Singleton::Singleton<DataCenterLoginMgr> {
public:
    static DataCenterLoginMgr& I() { return Instance(); }

    // The auth data of the login in progress or of the current login.
    std::optional<Authentication::Data> pAuth;
    bool bInitEnd = false;
    std::function<void()> onLoginAndGerDataSuccess;

    void Init();
    // code 1: a token reply arrived (result is that reply); 0: none did.
    void LoginFinish(LoginPlatform platform, int code, const Authentication::ServerInfo* result);
    // Aborts the document download of a sign-in in flight.
    void AbortSignIn();
    // Signs out of the social-login service of the stored platform; the
    // desktop has none, so nothing more happens here.
    void Logout();

    // The managers' set-up of the data initialisation, at its end.
    void InitManagers();

private:
    void Finish();
    void SignIn(LoginPlatform platform);
    void OnDocument(const DataCenter::Json* data, const std::string& platform);
    void SignOut();
    void Merge(const DataCenter::Json& data);

    void LoginFail(LoginPlatform platform);

    engine::HttpHandle _request;
    bool _requestAborted = false;
    std::shared_ptr<char> _alive = std::make_shared<char>();
};
