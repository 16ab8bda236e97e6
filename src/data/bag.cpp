/*
 * Keeps item counts in the prop map and passes every counted change through one route. Modify
 * works out the new count and hands old and new to _Modify, which reports to analytics, stores
 * through SetProp and then, if asked, tells the displays. Energy takes a branch of its own that
 * bounds the result. ReadLocalData, WriteLocalData and DelLocalData carry the same map to and from
 * the device preferences, one key per item.
 */
#include "src/data/bag.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_utils.h"
#include "src/data/assemble_db.h"

namespace DataCenter {

namespace {

// Counts on devices are found only under this prefix, so changing it leaves the stored ones
// unread.
constexpr const char* kPropKeyPrefix = "Bag.prop.";

// Ids whose stored keys are looked for even when prop has no entry for them. An id missing here is
// read back only if prop already holds its name.
constexpr PropID kAllPropIDs[] = {PropID::Money,      PropID::Star,          PropID::Energy, PropID::Hint,
                                  PropID::ExtraTime,  PropID::Back,          PropID::AdFree, PropID::EnergyTime,
                                  PropID::Resurgence, PropID::CardSystemCard};

// Counts wrap like the 32-bit integers stored on devices and the service.
int WrapAdd(int a, int b) {
    // Added as unsigned because signed overflow is undefined in C++. 2147483647 + 1 gives
    // -2147483648.
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
}

engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }

}  // namespace


DictStringInt DefaultBagProps() {
    DictStringInt props;
    for (PropID id : {PropID::Money, PropID::Star, PropID::Energy, PropID::Hint, PropID::Back, PropID::Resurgence}) {
        props.insert({PropIDName(id), 0});
    }
    return props;
}

int64_t UtcNowSeconds() {
    using Orvel::Time::TimeUtils;
    return TimeUtils::TotalSeconds(TimeUtils::UtcNow());
}

DC_RECORD_DEFINE(IBag, DC_FIELDS_IBag)

int Bag::EnergyUpperLimit() { return cf_const::maxEnergyUpperLimit; }

// An item without an entry reads as 0, so callers need not know which names the defaults hold.
int Bag::GetProp(PropID id) const {
    auto it = prop.find(PropIDName(id));
    return it == prop.end() ? 0 : it->second;
}

int Bag::GetUseNum(PropID id) const {
    auto it = useNum.find(PropIDName(id));
    return it == useNum.end() ? 0 : it->second;
}

int Bag::GetUseNumTotal(PropID id) const {
    auto it = useNumTotal.find(PropIDName(id));
    return it == useNumTotal.end() ? 0 : it->second;
}

// Takes the value as given: the energy bounds are applied in ModifyEnergy, not here. While Ass is
// null only the map in memory changes.
void Bag::SetProp(const std::string& key, int value) {
    prop.insert_or_assign(key, value);
    if (Ass) Ass->SaveForced("prop." + key, static_cast<int32_t>(value));
}

int Bag::Modify(PropID id, int n_count, const std::string& s_place, bool b_update, const std::string& dillId) {
    // Energy returns here, so its changes never reach the two counters below.
    if (id == PropID::Energy) return ModifyEnergy(n_count, s_place, b_update, dillId);
    int old = GetProp(id);
    _Modify(id, old, WrapAdd(old, n_count), b_update, s_place, dillId);

    // Both counters step by 1 per call, whatever n_count is. Starting with no entries, three
    // changes leave useNum at 3 and useNumTotal at 2.
    std::string name = PropIDName(id);
    auto use = useNum.find(name);
    if (use != useNum.end()) {
        use.value() = WrapAdd(use->second, 1);
    } else {
        useNum.insert({name, 1});
    }
    // The first change stores 0: stored counters on devices and on the
    // service are one less than the changes, and the prop guides expect it.
    auto total = useNumTotal.find(name);
    SetUseNumTotal(name, total != useNumTotal.end() ? WrapAdd(total->second, 1) : 0);
    return old;
}

int Bag::Modify(PropID id, int n_count, const std::string& s_place, const std::string& dillId) {
    return Modify(id, n_count, s_place, true, dillId);
}

// Returns the count before, not the amount taken: with 3 in the bag and n_count -5, the sum -2
// becomes 0, the call returns 3 and only 3 were spent. A grant that crosses the cap loses the
// excess.
int Bag::ModifyEnergy(int n_count, const std::string& s_place, bool b_update, const std::string& dillId) {
    int old = GetProp(PropID::Energy);
    // Never below 0: a spend larger than the count takes what is there.
    _Modify(PropID::Energy, old, std::max(0, std::min(WrapAdd(old, n_count), EnergyUpperLimit())), b_update, s_place,
            dillId);
    return old;
}

void Bag::ModifyShow(PropID id, int n_raw, int n_count) { _DispatcherUpdateProp(id, n_raw, WrapAdd(n_raw, n_count)); }

// Lets an animation count up in steps: from 10, two calls with 5 send (10, 15) and then (15, 20).
// A null pointer sends nothing.
void Bag::ModifyShow(PropID id, int* n_raw, int n_count) {
    if (!n_raw) return;
    _DispatcherUpdateProp(id, *n_raw, WrapAdd(*n_raw, n_count));
    *n_raw = WrapAdd(*n_raw, n_count);
}

void Bag::ModifyShow(PropID id) {
    int count = GetProp(id);
    _DispatcherUpdateProp(id, count, count);
}

void Bag::_Modify(PropID id, int old_count, int new_count, bool b_update, const std::string& s_place,
                  const std::string& dillId) {
    if (!s_place.empty()) {
        DispatcherMgr::Emit("TrackUpdateItem", id, old_count, new_count, s_place);
        Orvel::EventSystem::EventDispatcher::DispatchEvent(
            this, Orvel::EventSystem::Witness<LogEventItem::TrackUpdateItemEvent>::_, id, old_count, new_count, s_place,
            dillId);
    }
    // Stored before the display event, so a display that reads the bag in its handler finds the
    // new count.
    SetProp(PropIDName(id), new_count);
    if (b_update) _DispatcherUpdateProp(id, old_count, new_count);
}

void Bag::_DispatcherUpdateProp(PropID id, int old_count, int new_count) {
    // ModifyShow comes here without passing ModifyEnergy, so the cap has to be applied again. The
    // old value goes out as given.
    if (id == PropID::Energy) new_count = std::min(new_count, EnergyUpperLimit());
    DispatcherMgr::Emit("Update" + PropIDName(id), old_count, new_count);
}

// Every item with a stored count comes back, also one the defaults do not
// name (an ExtraTime count must survive an offline restart).
void Bag::ReadLocalData() {
    engine::PrefStore& prefs = Prefs();
    std::vector<std::string> names;
    names.reserve(prop.size());
    for (const auto& entry : prop) names.push_back(entry.first);
    for (const std::string& name : names) {
        auto it = prop.find(name);
        // The present count is passed as the fallback for an item with no stored key.
        it.value() = prefs.GetInt(kPropKeyPrefix + name, it->second);
    }
    for (PropID id : kAllPropIDs) {
        std::string name = PropIDName(id);
        std::string key = kPropKeyPrefix + name;
        // HasKey tells a stored 0 from nothing stored. Without it, every listed id would gain an
        // entry of 0.
        if (prop.find(name) == prop.end() && prefs.HasKey(key)) prop.insert({name, prefs.GetInt(key, 0)});
    }
}

// The device keeps exactly the items in memory, so a reset's defaults do not
// bring back an old count of an item they leave out.
void Bag::WriteLocalData() {
    engine::PrefStore& prefs = Prefs();
    for (const auto& entry : prop) prefs.SetInt(kPropKeyPrefix + entry.first, entry.second);
    for (PropID id : kAllPropIDs) {
        std::string name = PropIDName(id);
        std::string key = kPropKeyPrefix + name;
        // The check against prop spares the keys written just above.
        if (prop.find(name) == prop.end() && prefs.HasKey(key)) prefs.DeleteKey(key);
    }
}

// The first pass also reaches names outside kAllPropIDs, which SetProp accepts; the second reaches
// listed ids stored on the device but absent from memory. The counts in prop stay.
void Bag::DelLocalData() {
    engine::PrefStore& prefs = Prefs();
    for (const auto& entry : prop) prefs.DeleteKey(kPropKeyPrefix + entry.first);
    for (PropID id : kAllPropIDs) {
        std::string key = kPropKeyPrefix + PropIDName(id);
        if (prefs.HasKey(key)) prefs.DeleteKey(key);
    }
}

}  // namespace DataCenter
