// Energy (lives): how it recovers over time up to a maximum, what giving up
// a level costs, and when it is free (early levels, a period of unlimited
// energy, or energy switched off by configuration). The state lives in the
// bag record (the count, the start of the running recovery interval, the
// end of unlimited energy), so it survives restarts and travels with the
// player document; the manager only holds its two pending alerts.
//
//   EnergyManager& energy = EnergyManager::Instance();
//   if (energy.HasEnergy()) ... else open the get-energy box;
//   energy.ConsumeEnergy();                       // a level given up
//   energy.AddEnergyUnlimitedTime(2 * 3600);      // a grant of two hours
//
// The level road reaches it through the energy service:
//
//   if (engine::Service<IEnergyManager>::Get().HasEnergy()) ...
//
// "Now" is the device clock in UTC, whole seconds; the server clock is not
// used. Recovery and the end of unlimited energy run from real-time alerts,
// at most one of each pending (a refresh replaces them). Events:
// "EnergyUnlimitedTimeEnded" (also once at start-up when there is none) and
// "ForceUpdate" + "Energy" when unlimited energy was extended. Main thread.
#pragma once

#include <cstdint>

#include "engine/core/service.h"
#include "src/core/singleton.h"

// What the level builder and the level screens ask of energy.
class IEnergyManager {
public:
    // The real manager is the default: there is no stand-in to run on.
    class Forward;
    using DefaultService = Forward;
    static constexpr bool kQuietDefault = true;

    virtual ~IEnergyManager() = default;
    // Enough energy to enter a level.
    virtual bool HasEnergy() const = 0;
    // Spends one level's energy (a level given up).
    virtual void ConsumeEnergy() = 0;
};

// What energy asks of the battle pass: while the pass of the battle-pass
// record runs and is bought, energy recovers at its own interval. Without
// the battle pass, never.
class IBattlePassState {
public:
    virtual ~IBattlePassState() = default;
    virtual bool IsActivityValid() const { return false; }
    virtual bool IsBought() const { return false; }
};

class EnergyManager : public Orvel::Singleton::Singleton<EnergyManager> {
public:
    // Migrates the old date-text end of unlimited energy, then ends or
    // schedules unlimited energy and applies recovery.
    void Init();

    int EnergyCount() const;
    // Now minus the start of the running interval; negative when the start
    // lies in the future (a clock set back).
    int64_t PastRecoverTime() const;
    // Seconds per recovered energy: the battle pass's while it runs and is
    // bought, else the global one. 0 or less is a configuration error.
    int GetRecoverCD() const;
    // Adds the energy earned since the stored start (up to the recovery
    // maximum) and schedules the next recovery.
    void RefreshEnergy();
    // Spends the give-up cost unless energy is free now.
    void ConsumeEnergy();
    bool IsInUnlimitedEnergyLevel() const;
    bool HasUnlimitedEnergy() const;
    bool HasEnergy() const;
    int64_t EnergyUnlimitedUTCTime() const;
    // Seconds of unlimited energy left, at least 0.
    int LeftEnergyUnlimitedTime() const;
    void RefreshEnergyUnlimitedTime();
    // Extends a running period, or starts one from now.
    void AddEnergyUnlimitedTime(int seconds);

    static int64_t Now();

private:
    void ScheduleRecovery(int64_t utcSeconds);
    void CancelRecovery();

    int _recoverAlert = 0;
    int64_t _recoverDue = 0;
    int _unlimitedAlert = 0;
};

class IEnergyManager::Forward final : public IEnergyManager {
public:
    bool HasEnergy() const override { return EnergyManager::Instance().HasEnergy(); }
    void ConsumeEnergy() override { EnergyManager::Instance().ConsumeEnergy(); }
};
