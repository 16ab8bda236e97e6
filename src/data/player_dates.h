// The player manager's daily renewals, as the level start calls them. The
// player manager installs the real one; until then there are no daily
// allowances to renew or clamp.
//
//   engine::Service<IPlayerDates>::Get().CheckLoginDate();
#pragma once

#include "engine/core/service.h"

class IPlayerDates {
public:
    virtual ~IPlayerDates() = default;
    // Renews the daily counters when a new day has begun since the last login.
    virtual void CheckLoginDate() {}
    // Clamps the day's remaining advert counts to the day's allowances.
    virtual void UpdatePlayerDate() {}
};
