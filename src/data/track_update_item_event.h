// The typed event the bag raises for every change that carries a source
// tag; the item analytics subscribe to it once at start-up.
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
};
