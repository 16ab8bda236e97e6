// PlayerManager: the player's daily upkeep and the reset of the whole game.
// It reads the level progress and stars, refills the daily ad allowances
// once per calendar day, refreshes the prop-gift cool-down, counts ad uses
// for props, and resets the account (back to a fresh player, then the game
// reloaded from the loading screen). All state lives in the records.
//
//   PlayerManager::Instance().CheckLoginDate();        // when a level is prepared
//   if (PlayerManager::Instance().GetLeftPropAdCount(PropID::Hint) > 0) ...
//   PlayerManager::Instance().ClearAccountData();       // after the service deleted the document
//
// It lives in economy because its allowances are the ad manager's constants
// and its reset reaches the gift manager, analytics and the screens; the
// loading screen it reopens is the start-up's template "LoadingScene".
// Main thread only.
#pragma once

#include "src/core/prop_id.h"
#include "src/core/singleton.h"

class PlayerManager : public Orvel::Singleton::Singleton<PlayerManager> {
public:
    int MaxPassedLevel() const;
    int CurrentStarCount() const;

    void CheckLoginDate();
    void CheckPropGiftDate();
    void UpdatePlayerDate();

    int GetMaxReviveAdCount() const;
    int GetMaxPropAdCount(PropID propID) const;
    int GetLeftPropAdCount(PropID propID) const;
    void ConsumePropAdCount(PropID propID, int count = 1);

    // Analytics, that user's stored upload queues deleted, then Loading.
    void ClearAccountData();
    void Loading();
    void ReloadGame();
};
