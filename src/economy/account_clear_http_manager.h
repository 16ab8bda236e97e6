// AccountClearHttpManager: the deletion of the player's document on the
// game service, before the device's copy is reset. The request is
// authorised by the login's bearer token alone (the service decides whose
// document goes); a second deletion while one is in flight is dropped.
//
//   AccountClearHttpManager::Instance().ClearAccountInfo([] { box->Close(); });
//
// Confirmed: the action, then the full reset of the player (analytics
// "AcountDate_Clear", every record back to its defaults, the game
// reloaded). Refused or no answer: the tip "Language644" and nothing
// changes. Without a stored token there is no document to delete: the
// local reset runs at once. Neither token is logged. Main thread only.
#pragma once

#include <functional>

#include "src/core/singleton.h"

class AccountClearHttpManager : public Orvel::Singleton::Singleton<AccountClearHttpManager> {
public:
    static constexpr const char* DELETEDATA = "AccountClearHttpManager_DELETE";

    void ClearAccountInfo(std::function<void()> action = {});
};
