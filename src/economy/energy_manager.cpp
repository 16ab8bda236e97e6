/*
 * Keeps the rules of energy: recovery over time, spending, and periods without cost. The lasting
 * state is in DB::Bag, as a count, a recovery start and an unlimited end, both in UTC seconds.
 * Recovery is not ticked but computed from the clock whenever RefreshEnergy runs; TimeManager
 * alerts call it again when the next point is due, and another alert watches the unlimited end.
 * Init needs the bag in place, as it converts an old end date and sets the first alerts.
 */
#include "src/economy/energy_manager.h"

#include <algorithm>
#include <string>

#include "engine/time/clock.h"
#include "src/config/cf_const.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/player_manager.h"
#include "src/service/log_event.h"

namespace {

using Orvel::Time::TimeManager;

std::shared_ptr<const CommonConst> Common() { return ConfigManager::Instance().GetConfig<CommonConst>(); }

int EnergyReduceValue() {
    auto common = Common();
    return common ? common->EnergyReduceValue : 0;
}

// The old end of unlimited energy was the device's date text: the desktop's
// culture writes "MM/dd/yyyy HH:mm:ss", local time.
bool ReadLegacyEnd(const std::string& text, int64_t& utcSeconds) {
    Orvel::Time::DateTime end;
    for (const char* format : {"MM/dd/yyyy HH:mm:ss", Orvel::Time::TimeUtils::TimeFormatFull}) {
        if (Orvel::Time::TimeUtils::TryGetDateTimeByString(text, format, true, end)) {
            // The clock's milliseconds become the seconds that the bag and the alerts use.
            utcSeconds = engine::Clock::FromLocal(end.time) / 1000;
            return true;
        }
    }
    return false;
}

}  // namespace

int64_t EnergyManager::Now() { return engine::Clock::UtcNowSeconds(); }

void EnergyManager::Init() {
    // Converts only while no UTC end is stored, so a newer value is not overwritten. The text is
    // cleared even if it could not be read, so this is tried once.
    if (DB::Bag && DB::Bag->EnergyUnlimitedUTCTime() == 0 && !DB::Bag->EnergyUnlimitedTime().empty()) {
        int64_t end = 0;
        if (ReadLegacyEnd(DB::Bag->EnergyUnlimitedTime(), end)) DB::Bag->EnergyUnlimitedUTCTime(end);
        DB::Bag->EnergyUnlimitedTime("");
    }
    RefreshEnergyUnlimitedTime();
    RefreshEnergy();
}

int EnergyManager::EnergyCount() const { return DB::Bag ? DB::Bag->GetProp(PropID::Energy) : 0; }

int64_t EnergyManager::PastRecoverTime() const {
    return DB::Bag ? Now() - DB::Bag->EnergyRecoverCDStartUTCTime() : 0;
}

// A valid, bought battle pass brings its own interval. Without the config table that is 0, which
// callers take as no recovery.
int EnergyManager::GetRecoverCD() const {
    const IBattlePassState& pass = engine::Service<IBattlePassState>::Get();
    if (DB::BattlePass && pass.IsActivityValid() && pass.IsBought()) {
        auto common = Common();
        return common ? common->BattlePassHitPointTime : 0;
    }
    return cf_const::addEnergyTime;
}

void EnergyManager::RefreshEnergy() {
    if (!DB::Bag) return;
    const int count = EnergyCount();
    const int max = cf_const::maxEnergyRecover;
    if (count >= max) {
        CancelRecovery();
        return;
    }
    const int64_t past = PastRecoverTime();
    // A start in the future, as after the clock was set back, earns nothing and is left as it is.
    if (past < 0) return;
    const int cd = GetRecoverCD();
    if (cd <= 0) {
        // A division by it would end the game; no recovery instead.
        Logs::Common()->Error("Energy: the recovery interval is {0} s, so no energy recovers", cd);
        CancelRecovery();
        return;
    }
    // Counts whole intervals and stops at the maximum. With 600 s, 1500 s past, a count of 2 and a
    // maximum of 5, the target is 4 and 2 are gained. The start moves on by 1200 s, so the other
    // 300 s still count towards the next point.
    const int64_t target = std::min<int64_t>(past / cd + count, max);
    const int gained = static_cast<int>(target - count);
    if (target < max) {
        const int64_t start = DB::Bag->EnergyRecoverCDStartUTCTime() + static_cast<int64_t>(cd) * gained;
        if (gained > 0) DB::Bag->EnergyRecoverCDStartUTCTime(start);
        ScheduleRecovery(start + cd);
    } else {
        CancelRecovery();
    }
    // Comes after the new start is stored, because the widget reacts to the bag's change by
    // reading that start for its countdown.
    if (gained > 0) DB::Bag->ModifyEnergy(gained, "Time", true, "");
}

void EnergyManager::ConsumeEnergy() {
    const int cost = EnergyReduceValue();
    if (IsInUnlimitedEnergyLevel() || cost == 0 || HasUnlimitedEnergy()) {
        LogEvent::I().Deduct_Energy(1000);
        return;
    }
    if (!DB::Bag) return;
    const int count = EnergyCount();
    if (count <= 0) return;
    // The clock restarts whenever a spend takes the count from full to below
    // the maximum: from above it too, or its stale start would pay out at once.
    const int max = cf_const::maxEnergyRecover;
    // With a maximum of 5 and a cost of 1, going from 5 to 4 restarts the clock; 7 to 6 needs
    // none, and 4 to 3 keeps the one already running.
    if (count >= max && count - cost < max) {
        const int64_t now = Now();
        DB::Bag->EnergyRecoverCDStartUTCTime(now);
        const int cd = GetRecoverCD();
        if (cd > 0)
            ScheduleRecovery(now + cd);
        else
            Logs::Common()->Error("Energy: the recovery interval is {0} s, so no energy recovers", cd);
    }
    DB::Bag->ModifyEnergy(-cost, "Game", true, "");
    LogEvent::I().Deduct_Energy(EnergyCount());
}

bool EnergyManager::IsInUnlimitedEnergyLevel() const {
    const int level = cf_const::unlimitedEnergyLv;
    // The value -1 makes every level free. Otherwise a limit of 10 holds until level 10 has been
    // passed.
    if (level == -1) return true;
    return PlayerManager::Instance().MaxPassedLevel() < level;
}

bool EnergyManager::HasUnlimitedEnergy() const {
    const int64_t end = EnergyUnlimitedUTCTime();
    if (end < 1) return false;
    return Now() < end;
}

bool EnergyManager::HasEnergy() const {
    return EnergyCount() >= EnergyReduceValue() || IsInUnlimitedEnergyLevel() || HasUnlimitedEnergy();
}

int64_t EnergyManager::EnergyUnlimitedUTCTime() const { return DB::Bag ? DB::Bag->EnergyUnlimitedUTCTime() : 0; }

int EnergyManager::LeftEnergyUnlimitedTime() const {
    return std::max(0, static_cast<int>(EnergyUnlimitedUTCTime() - Now()));
}

// Drops the previous alert first, so one at most is pending. The alert calls this method again,
// which then clears the end and emits the event. Init with no period stored emits it too, so
// listeners must accept it at any time.
void EnergyManager::RefreshEnergyUnlimitedTime() {
    const int64_t end = EnergyUnlimitedUTCTime();
    TimeManager* time = TimeManager::Instance();
    if (time && _unlimitedAlert) time->CancelAlert(_unlimitedAlert);
    _unlimitedAlert = 0;
    if (end > Now()) {
        if (!time) return;
        const int id = time->SetupAlertUTC(end, [] { EnergyManager::Instance().RefreshEnergyUnlimitedTime(); });
        if (id != 0) _unlimitedAlert = id;
        return;
    }
    if (DB::Bag) DB::Bag->EnergyUnlimitedUTCTime(0);
    DispatcherMgr::Emit("EnergyUnlimitedTimeEnded");
}

void EnergyManager::AddEnergyUnlimitedTime(int seconds) {
    if (!DB::Bag) return;
    const int64_t now = Now();
    const int64_t end = DB::Bag->EnergyUnlimitedUTCTime();
    // A running period is extended from its end, an expired one starts from now: 100 s left plus
    // 60 gives 160.
    const int64_t base = end == 0 || end < now ? now : end;
    DB::Bag->EnergyUnlimitedUTCTime(base + seconds);
    RefreshEnergyUnlimitedTime();
    DispatcherMgr::Emit(std::string("ForceUpdate") + PropIDName(PropID::Energy));
}

void EnergyManager::ScheduleRecovery(int64_t utcSeconds) {
    TimeManager* time = TimeManager::Instance();
    if (!time) return;
    // The pending alert is already the one asked for.
    if (_recoverAlert != 0 && _recoverDue == utcSeconds && time->HasAlert(_recoverAlert)) return;
    CancelRecovery();
    _recoverDue = utcSeconds;
    // A due time already past runs at once, inside this call (id 0), and
    // that run keeps its own alert.
    const int id = time->SetupAlertUTC(utcSeconds, [] { EnergyManager::Instance().RefreshEnergy(); });
    if (id != 0) _recoverAlert = id;
}

// Leaves _recoverDue as it was; ScheduleRecovery compares it only while an alert id is set.
void EnergyManager::CancelRecovery() {
    if (_recoverAlert == 0) return;
    if (TimeManager* time = TimeManager::Instance()) time->CancelAlert(_recoverAlert);
    _recoverAlert = 0;
}
