// The bag: the player's count of every currency and prop, keyed by the
// PropID member's name ("Hint", not 10), plus the energy timers, two change
// counters and the novice-grant flag. Every change is stored at once under
// "Bag.prop.<name>" and queued for upload as "prop.<name>"; a change with a
// source tag is reported to analytics ("TrackUpdateItem", then
// LogEventItem::TrackUpdateItemEvent) before it is stored, and displays are
// told through "Update<name>" (old, new) when the caller asks:
//
//   int before = DB::Bag->Modify(PropID::Money, -cost, "BuyProp", true, "");
//   DB::Bag->Modify(PropID::Hint, 3, "NoviceGift", false, "");   // animate...
//   DB::Bag->ModifyShow(PropID::Hint);                           // ...then show
//
// Energy never rises above the energy cap (the cap applies to decreases too
// and to the shown value) and never falls below 0. Other counts are not
// bounded: spenders check first.
#pragma once

#include <string>

#include "src/core/event_system.h"
#include "src/core/prop_id.h"
#include "src/data/db_record.h"
#include "src/data/track_update_item_event.h"

namespace DataCenter {

using ::PropIDName;

// The names Money, Star, Energy, Hint, Back and Resurgence at 0, in this order.
DictStringInt DefaultBagProps();
// Now in UTC seconds from the epoch.
int64_t UtcNowSeconds();

// clang-format off
#define DC_FIELDS_IBag(X) \
    X(::DataCenter::DictStringInt, prop, Prop, ::DataCenter::DefaultBagProps(), None, Remote, Plain) \
    X(::DataCenter::DictStringInt, useNum, UseNum, {}, None, Local, Plain) \
    X(std::string, energyGainTime, EnergyGainTime, "", Save, Remote, Plain) \
    X(std::string, energyUnlimitedTime, EnergyUnlimitedTime, "", Save, Remote, Plain) \
    X(int64_t, energyRecoverCDStartUTCTime, EnergyRecoverCDStartUTCTime, ::DataCenter::UtcNowSeconds(), \
      Save, Remote, Stamp) \
    X(int64_t, energyUnlimitedUTCTime, EnergyUnlimitedUTCTime, 0, Save, Remote, Stamp) \
    X(bool, isGetNoviceProp, IsGetNoviceProp, false, Save, Remote, Plain) \
    X(::DataCenter::DictStringInt, useNumTotal, UseNumTotal, {}, Save, Remote, Dict)
// clang-format on

class Bag;
class IBag {
    DC_RECORD_DECLARE(IBag, Bag, DC_FIELDS_IBag)
};

class Bag : public IBag, public Orvel::EventSystem::IEventSender {
public:
    // The highest energy count the bag keeps (a global constant).
    static int EnergyUpperLimit();

    int GetProp(PropID id) const;
    int GetUseNum(PropID id) const;
    int GetUseNumTotal(PropID id) const;

    // Sets one count by name and stores it; no event, no counters.
    void SetProp(const std::string& key, int value);

    // Adds n_count (negative to spend) and returns the count before.
    // s_place: source tag, empty for none; b_update: tell the displays now;
    // dillId: purchase transaction id, only passed on to analytics.
    int Modify(PropID id, int n_count, const std::string& s_place, bool b_update, const std::string& dillId);
    int Modify(PropID id, int n_count, const std::string& s_place, const std::string& dillId);
    int ModifyEnergy(int n_count, const std::string& s_place, bool b_update, const std::string& dillId);

    // Display event only; counts untouched.
    void ModifyShow(PropID id, int n_raw, int n_count);
    // The same, then advances the caller's shown value by n_count.
    void ModifyShow(PropID id, int* n_raw, int n_count);
    // The current count as both values.
    void ModifyShow(PropID id);

    // Hooks the store calls after its own per-field work.
    void ReadLocalData();
    void WriteLocalData();
    void DelLocalData();

private:
    void _Modify(PropID id, int old_count, int new_count, bool b_update, const std::string& s_place,
                 const std::string& dillId);
    void _DispatcherUpdateProp(PropID id, int old_count, int new_count);
};

}  // namespace DataCenter
