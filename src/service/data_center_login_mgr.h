// The login manager of the game service: it connects the token login
// (own_server_login.h) with the player records. Init reads the device copy
// of every record, resumes a stored login and, for a player without
// progress who is logged in, downloads the player document before it ends.
// LoginFinish takes a token login's result, signs the data layer in with
// the new token and downloads the document; a document with data is
// announced as "LoginFinishReadData" (one argument: the data object), whose
// listener merges it and then copies the login into the account record. A
// reply without a token or a failed download signs out again and reports
// the failure ("Guest_Login" Fail for a guest, the message box "Language124"
// for a social login).
//
//   DataCenterLoginMgr::I().Init();                 // bInitEnd once it has finished
//   DataCenterLoginMgr::I().onLoginAndGerDataSuccess = [] { ... };
//   Authentication::OwnServerLogin::Instance()->Login(LoginPlatform::Google,
//       [](LoginPlatform p, int ok, const Authentication::ServerInfo* r) { DataCenterLoginMgr::I().LoginFinish(p, ok, r); });
//   DataCenterLoginMgr::I().SignOut(true);          // a fresh player, the game reloaded
//
// The bearer token stays on the device (a local field of the account
// record) and is never logged. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/component.h"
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

// What the login shows and resets through the modules above it: the busy
// mask, a one-button message box by language key, the sound settings, and
// the game's reload after a sign-out that clears the player. Installed by
// src/app; the default does nothing.
class ILoginScreens {
public:
    virtual ~ILoginScreens() = default;
    virtual void CloseWaiting() {}
    virtual void MessageBox(const std::string& /*languageKey*/) {}
    virtual void AudioInit() {}
    // Every content of layer 3 closed, then the player manager's reload.
    virtual void CloseAndReload() {}
};

class DataCenterLoginMgr : public Orvel::Singleton::Singleton<DataCenterLoginMgr> {
public:
    static DataCenterLoginMgr& I() { return Instance(); }

    // The auth data of the login in progress or of the current login.
    std::optional<Authentication::Data> pAuth;
    std::function<void()> onLoginAndGerDataSuccess;
    bool bInitEnd = false;

    void Init();
    // code 1: a token reply arrived (info is that reply); 0: none did.
    void LoginFinish(LoginPlatform paltform, int code, const Authentication::ServerInfo* info);
    // platform: the platform's name in lower case.
    void SignIn(const std::string& platform);
    // Aborts the document download of a sign-in in flight.
    void AbortSignIn();
    void _LoginFail(bool isJudge = false);
    // "facebook" 0, "google" 1, "apple" 2, anything else -1 (a guest).
    int GetPlatformID() const;
    // Signs out of the platform sign-in of the stored login.
    void Logout();
    // Ends the login; with clear also resets the player and reloads the game.
    void SignOut(bool clear);
    // After the data changed wholesale: sound settings, then "Update_UserData",
    // "Update_Account" and "Update_User_Name".
    void UpdateDataAll();
    // The managers' set-up of the data initialisation, at its end.
    void InitManagers();

private:
    void Finish();
    void OnDocument(const DataCenter::Json* data, const std::string& platform);

    engine::HttpHandle signReq;
    bool signReqAborted = false;  // the "AbortRequest" tag
    std::shared_ptr<char> _alive = std::make_shared<char>();
};

// A guest sign-in on demand for the ranking and team pages: onLogin hears
// every "Guest_Login" state while the component lives.
class GuestLoginControl : public engine::Component {
public:
    std::function<void(GuestLoginState)> onLogin;

    void Login();
    void _Login(GuestLoginState state);
    // Adds (false) or removes (true) the "Guest_Login" listener.
    void EventOperation(bool isOff);

protected:
    void Awake() override;
    void OnDestroy() override;
};
