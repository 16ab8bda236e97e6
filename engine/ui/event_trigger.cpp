#include "engine/ui/event_trigger.h"

namespace engine {

void EventTrigger::Add(EventTriggerType type, Event<BaseEventData&>::Handler handler) {
    Entry entry{type, {}};
    entry.callback.Add(std::move(handler));
    triggers.push_back(std::move(entry));
}

void EventTrigger::Fire(EventTriggerType type, BaseEventData& e) {
    Ref<Component> self(this);
    const size_t n = triggers.size();
    for (size_t i = 0; i < n && self && i < triggers.size(); ++i) {
        if (triggers[i].eventID != type) continue;
        Event<BaseEventData&> callback = triggers[i].callback;  // a handler may change the list
        callback.Invoke(e);
    }
}

}  // namespace engine
