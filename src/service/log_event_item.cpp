/*
 * Reports changes in the bag's item counts as analytics. Init registers a listener that unpacks
 * each TrackUpdateItemEvent into TrackUpdateItem, which compares the old and new counts, stores
 * the new count as a user property and then chooses an event layout for energy, money or other
 * items. Get_Energy, UsingItemOnFree and GetItemOnFree bypass that path: they send an event
 * straight from their arguments and compare no counts.
 */
#include "src/service/log_event_item.h"

#include <memory>

#include "engine/core/service.h"
#include "src/data/bag.h"
#include "src/service/log_event.h"

namespace {

using Orvel::EventSystem::EventSubscriber;

engine::ResetSlot<std::shared_ptr<EventSubscriber>>& Subscriber() {
    static engine::ResetSlot<std::shared_ptr<EventSubscriber>> slot;
    return slot;
}

// Keeps Dill_ID from being sent blank: an empty id becomes "None", while "a1" stays "a1".
std::string Deal(const std::string& dillId) { return dillId.empty() ? std::string("None") : dillId; }

}  // namespace

void LogEventItem::Init() {
    // Must be a reference: the assignment below has to fill the slot itself, which is how a second
    // Init finds the subscriber and returns.
    std::shared_ptr<EventSubscriber>& subscriber = *Subscriber();
    if (subscriber) return;
    subscriber = std::make_shared<EventSubscriber>();
    subscriber->Subscribe<TrackUpdateItemEvent>(&LogEventItem::OnTrackUpdateItem);
}

void LogEventItem::OnTrackUpdateItem(TrackUpdateItemEvent* evt) {
    TrackUpdateItem(evt->propID(), evt->oldCount(), evt->nowCOunt(), evt->splace(), evt->dillId());
}

void LogEventItem::TrackUpdateItem(PropID id, int oldCount, int nowCount, const std::string& s_place,
                                   const std::string& dillId) {
    // After this check "not less" means strictly more, so the gain branches below report amounts
    // above zero.
    if (oldCount == nowCount) return;
    LogEvent& log = LogEvent::I();
    const std::string name = DataCenter::PropIDName(id);
    const std::string deal = Deal(dillId);
    // Stores the total, not the change: 5 -> 8 sets 8, while the events below carry 3. It runs
    // before the energy return, so spent energy still refreshes its property.
    log.Track("").Add(name, nowCount).UserSet();

    if (id == PropID::Energy) {
        if (nowCount <= oldCount) return;  // spends are "Deduct_Energy"'s
        log.Track("Get_Energy")
            .Add("Type", s_place)
            .Add("EnergyType", "Num")
            .Add("EnergyCount", nowCount - oldCount)
            .Add("Dill_ID", deal)
            .CommonAttr(true)
            .ResourceVersion()
            .Send(false);
        return;
    }
    if (id == PropID::Money) {
        // The subtraction is swapped per branch to keep CoinNum positive: 100 -> 70 sends
        // "Coins_Use" with 30, 70 -> 120 sends "Coins_Get" with 50.
        if (nowCount < oldCount) {
            log.Track("Coins_Use")
                .Add("CoinNum", oldCount - nowCount)
                .Add("Type", s_place)
                .ResourceVersion()
                .CommonAttr(true)
                .Send(false);
        } else {
            log.Track("Coins_Get")
                .Add("CoinNum", nowCount - oldCount)
                .Add("Type", s_place)
                .Add("Dill_ID", deal)
                .ResourceVersion()
                .CommonAttr(true)
                .Send(false);
        }
        return;
    }
    if (nowCount < oldCount) {
        log.Track("Item_Use")
            .Add("ItemType", name)
            .Add("UseType", "Num")
            .ResourceVersion()
            .CommonAttr(false)
            .Send(true);
    } else {
        log.Track("Item_Get")
            .Add("ItemNum", nowCount - oldCount)
            .Add("ItemType", name)
            .Add("Type", s_place)
            .Add("UseType", "Num")
            .Add("Dill_ID", deal)
            .ResourceVersion()
            .CommonAttr(false)
            .Send(false);
    }
}

// Shares its event name with the counted energy above; EnergyType "Time" instead of "Num" tells
// the two apart.
void LogEventItem::Get_Energy(int energyCount, const std::string& place) {
    LogEvent::I()
        .Track("Get_Energy")
        .Add("EnergyCount", energyCount)
        .Add("ItemType", DataCenter::PropIDName(PropID::EnergyTime))
        .Add("EnergyType", "Time")
        .Add("Type", place)
        .ResourceVersion()
        .CommonAttr(false)
        .Send(false);
}

void LogEventItem::UsingItemOnFree(const std::string& itemType) {
    LogEvent::I()
        .Track("Item_Use")
        .Add("ItemType", itemType)
        .Add("UseType", "Free")
        .CommonAttr(false)
        .ResourceVersion()
        .Send(true);
}

void LogEventItem::GetItemOnFree(int number, const std::string& itemType, const std::string& dillId) {
    LogEvent::I()
        .Track("Item_Get")
        .Add("ItemNum", number)
        .Add("ItemType", itemType)
        .Add("Type", "ReviveItem")
        .Add("UseType", "Free")
        .Add("Dill_ID", Deal(dillId))
        .CommonAttr(false)
        .ResourceVersion()
        .Send(false);
}
