// The typed event the bag raises for every change that carries a source
// tag; the item analytics subscribe to it once at start-up. The reporting
// half of LogEventItem (Init and the item events) belongs to the analytics
// and is defined with them in src/service/log_event_item.cpp.
//
//   subs.Subscribe<LogEventItem::TrackUpdateItemEvent>([](LogEventItem::TrackUpdateItemEvent* e) {
//       if (e->oldCount() != e->nowCOunt()) Report(e->propID(), e->splace());
//   });
#pragma once

#include <string>

#include "src/core/event_system.h"
#include "src/core/prop_id.h"

class LogEventItem {
public:
    LogEventItem() = delete;

    // Payload: the item, its count before and after (energy already capped),
    // the source tag and the purchase transaction id (empty when none).
    class TrackUpdateItemEvent : public Orvel::EventSystem::EventBase<PropID, int, int, std::string, std::string> {
    public:
        PropID propID() const { return Field1(); }
        int oldCount() const { return Field2(); }
        int nowCOunt() const { return Field3(); }
        const std::string& splace() const { return Field4(); }
        const std::string& dillId() const { return Field5(); }
    };

    // Subscribes OnTrackUpdateItem once; later calls change nothing.
    static void Init();
    static void OnTrackUpdateItem(TrackUpdateItemEvent* evt);
    // Gain and use events of one change (none when the count is unchanged)
    // and the item's count as a user property.
    static void TrackUpdateItem(PropID id, int oldCount, int nowCount, const std::string& s_place,
                                const std::string& dillId);
    // Unlimited-energy time granted by a reward.
    static void Get_Energy(int energyCount, const std::string& place);
    // A prop used from a free allowance, not from the bag.
    static void UsingItemOnFree(const std::string& itemType);
    static void GetItemOnFree(int number, const std::string& itemType, const std::string& dillId);
};
