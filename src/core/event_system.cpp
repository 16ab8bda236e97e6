/*
 * Keeps one slot per exact event class, holding its handler list and its idle events, and does the
 * untyped work behind the header's templates. Registration, pooling and subscriber clean-up all
 * reach their slot through SlotOf, which creates it on first use. A running dispatch shares
 * ownership of the handler list, so a change made meanwhile goes to a fresh copy and the dispatch
 * finishes on the old one.
 */
#include "src/core/event_system.h"

#include <unordered_map>

#include "engine/core/kernel.h"
#include "engine/time/clock.h"

namespace Orvel::EventSystem {
namespace detail {
namespace {

struct Registry {
    // Keyed by exact class; order never shows.
    std::unordered_map<std::type_index, std::unique_ptr<ClassSlot>> slots;
    // Raised on each reset, so that SlotFor drops its cached slot pointers, which the reset has
    // left dangling.
    uint64_t generation = 1;
};

Registry& R() {
    static Registry* r = [] {
        auto* reg = new Registry();
        engine::RegisterReset([reg] {
            reg->slots.clear();
            ++reg->generation;
        });
        return reg;
    }();
    return *r;
}

}  // namespace

ClassSlot& SlotOf(std::type_index type) {
    auto& slot = R().slots[type];
    if (!slot) {
        // Held by pointer, so a rehash of the map does not move the slot and references to it last
        // until a reset.
        slot = std::make_unique<ClassSlot>();
        slot->idle.reserve(4);
    }
    return *slot;
}

uint64_t Generation() { return R().generation; }

}  // namespace detail

void Event::Stamp() { Timestamp = engine::Clock::TickCount(); }

std::unique_ptr<IEvent> EventPool::Get(std::type_index type) {
    auto& idle = detail::SlotOf(type).idle;
    if (idle.empty()) return nullptr;
    std::unique_ptr<IEvent> e = std::move(idle.back());
    idle.pop_back();
    return e;
}

void EventPool::Recycle(std::unique_ptr<IEvent> e) {
    if (!e) return;
    IEvent& ref = *e;
    // The dynamic class picks the slot, so an event handed over as IEvent still returns to its own
    // pool.
    auto& idle = detail::SlotOf(typeid(ref)).idle;
    e->Release();
    idle.push_back(std::move(e));
}

void EventDispatcher::RegisterRaw(std::type_index type, detail::Handler handler) {
    auto& slot = detail::SlotOf(type);
    if (!slot.handlers) {
        slot.handlers = std::make_shared<std::vector<detail::Handler>>();
        slot.handlers->reserve(4);
    } else if (slot.handlers.use_count() > 1) {
        slot.handlers = std::make_shared<std::vector<detail::Handler>>(*slot.handlers);  // being dispatched
    }
    slot.handlers->push_back(std::move(handler));
}

void EventDispatcher::UnregisterRaw(std::type_index type, const detail::Handler& handler) {
    auto& slot = detail::SlotOf(type);
    if (!slot.handlers) return;
    for (size_t i = 0; i < slot.handlers->size(); ++i) {
        if ((*slot.handlers)[i] == handler) {
            if (slot.handlers.use_count() > 1)
                slot.handlers = std::make_shared<std::vector<detail::Handler>>(*slot.handlers);
            // Removes the first match only: a handler registered twice must be unregistered twice.
            slot.handlers->erase(slot.handlers->begin() + static_cast<std::ptrdiff_t>(i));
            return;  // an emptied list stays
        }
    }
}

size_t EventDispatcher::HandlerCount(std::type_index type) {
    auto& slot = detail::SlotOf(type);
    return slot.handlers ? slot.handlers->size() : 0;
}

EventSubscriber& EventSubscriber::operator=(EventSubscriber&& other) {
    if (this != &other) {
        // Its own handlers go first; once the records are overwritten nothing here could
        // unregister them.
        RemoveAll();
        _subscriptions = std::move(other._subscriptions);
        other._subscriptions.clear();
    }
    return *this;
}

void EventSubscriber::Dispose() { RemoveAll(); }

void EventSubscriber::RemoveAll() {
    auto subs = std::move(_subscriptions);
    _subscriptions.clear();
    for (auto& s : subs) EventDispatcher::UnregisterRaw(s.first, s.second);
}

}  // namespace Orvel::EventSystem
