// Typed pooled events. An event is a small object of one class per kind of
// happening, carrying up to five payload values; the sender takes one from
// a per-class pool, hands it to every handler registered for exactly that
// class (in registration order) and returns it to the pool.
//
//   class LoadingProgressUpdated : public EventBase<float> {
//   public:
//       float Progress() const { return Field1(); }
//   };
//   EventDispatcher::DispatchEvent(this, Witness<LoadingProgressUpdated>::_, 0.5f);
//
//   EventSubscriber subs;
//   subs.Subscribe<LoadingProgressUpdated>([](LoadingProgressUpdated* e) { ... });
//   subs.Subscribe(this, &LoadingScreen::OnProgress);   // a member: dies with this
//   subs.Dispose();                                      // or let subs go out of scope
//
// An event object is valid only while its handlers run. Handlers may
// register or remove handlers of the same class while it is dispatched:
// the dispatch walks the list as it was when it began.
//
// A member function of an engine object is held with the object's weak
// handle (engine::Delegate): once the object is freed it is not called.
// A subscriber removes what it subscribed when it is destroyed, so one
// kept as a member of its observer leaves nothing behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/delegate.h"

namespace Orvel::EventSystem {

class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void Release() = 0;
};

class Event : public IEvent {
public:
    // Millisecond tick count when the event was last initialised.
    int32_t Timestamp = 0;
    void Release() override {}

protected:
    template <class X>
    static const X& Return(const X& x) {
        return x;
    }
    void Stamp();
};

// Marker of classes that send typed events.
class IEventSender {
public:
    virtual ~IEventSender() = default;
};

// Names an event class at call sites; its value is never read.
template <class T>
struct Witness {
    static const Witness _;
};
template <class T>
const Witness<T> Witness<T>::_{};

template <class... T>
class EventBase;

template <>
class EventBase<> : public Event {
public:
    virtual void Initialize() { Stamp(); }
};

template <class T1>
class EventBase<T1> : public Event {
public:
    virtual void Initialize(T1 p1) {
        Stamp();
        _field1 = std::move(p1);
    }
    const T1& Field1() const { return Return(_field1); }

protected:
    T1 _field1{};
};

template <class T1, class T2>
class EventBase<T1, T2> : public Event {
public:
    virtual void Initialize(T1 p1, T2 p2) {
        Stamp();
        _field1 = std::move(p1);
        _field2 = std::move(p2);
    }
    const T1& Field1() const { return Return(_field1); }
    const T2& Field2() const { return Return(_field2); }

protected:
    T1 _field1{};
    T2 _field2{};
};

template <class T1, class T2, class T3>
class EventBase<T1, T2, T3> : public Event {
public:
    virtual void Initialize(T1 p1, T2 p2, T3 p3) {
        Stamp();
        _field1 = std::move(p1);
        _field2 = std::move(p2);
        _field3 = std::move(p3);
    }
    const T1& Field1() const { return Return(_field1); }
    const T2& Field2() const { return Return(_field2); }
    const T3& Field3() const { return Return(_field3); }

protected:
    T1 _field1{};
    T2 _field2{};
    T3 _field3{};
};

template <class T1, class T2, class T3, class T4, class T5>
class EventBase<T1, T2, T3, T4, T5> : public Event {
public:
    virtual void Initialize(T1 p1, T2 p2, T3 p3, T4 p4, T5 p5) {
        Stamp();
        _field1 = std::move(p1);
        _field2 = std::move(p2);
        _field3 = std::move(p3);
        _field4 = std::move(p4);
        _field5 = std::move(p5);
    }
    const T1& Field1() const { return Return(_field1); }
    const T2& Field2() const { return Return(_field2); }
    const T3& Field3() const { return Return(_field3); }
    const T4& Field4() const { return Return(_field4); }
    const T5& Field5() const { return Return(_field5); }

protected:
    T1 _field1{};
    T2 _field2{};
    T3 _field3{};
    T4 _field4{};
    T5 _field5{};
};

namespace detail {

using Handler = engine::Delegate<void(IEvent*)>;

// Everything the dispatcher and the pool keep for one event class.
struct ClassSlot {
    std::shared_ptr<std::vector<Handler>> handlers;  // copy-on-write
    std::vector<std::unique_ptr<IEvent>> idle;       // most recently recycled last
};

ClassSlot& SlotOf(std::type_index type);
uint64_t Generation();

template <class T>
ClassSlot& SlotFor() {
    // Cached per class; the cache is refreshed after a reset.
    static ClassSlot* cached = nullptr;
    static uint64_t gen = 0;
    if (!cached || gen != Generation()) {
        cached = &SlotOf(typeid(T));
        gen = Generation();
    }
    return *cached;
}

// Wraps a handler of T* so that its identity stays the caller's.
template <class T>
Handler Wrap(const engine::Delegate<void(T*)>& h);

}  // namespace detail

class EventPool {
public:
    // The most recently recycled idle event of exactly that class, or null.
    static std::unique_ptr<IEvent> Get(std::type_index type);
    template <class T>
    static std::unique_ptr<T> GetOrCreate() {
        auto& idle = detail::SlotFor<T>().idle;
        if (!idle.empty()) {
            std::unique_ptr<IEvent> e = std::move(idle.back());
            idle.pop_back();
            return std::unique_ptr<T>(static_cast<T*>(e.release()));
        }
        return std::make_unique<T>();
    }
    template <class T, class... P>
    static std::unique_ptr<T> Get(const Witness<T>&, P&&... payload) {
        auto e = GetOrCreate<T>();
        e->Initialize(std::forward<P>(payload)...);
        return e;
    }
    static void Recycle(std::unique_ptr<IEvent> e);
};

class EventDispatcher {
public:
    template <class T>
    static void Register(engine::Delegate<void(T*)> handler) {
        RegisterRaw(typeid(T), detail::Wrap<T>(handler));
    }
    template <class T>
    static void Unregister(const engine::Delegate<void(T*)>& handler) {
        UnregisterRaw(typeid(T), detail::Wrap<T>(handler));
    }
    template <class T, class R, class C>
    static void Register(R* receiver, void (C::*method)(T*)) {
        Register<T>(engine::Delegate<void(T*)>(receiver, method));
    }
    template <class T, class R, class C>
    static void Unregister(R* receiver, void (C::*method)(T*)) {
        Unregister<T>(engine::Delegate<void(T*)>(receiver, method));
    }

    // The sender passes itself; the tag names the event class.
    template <class T, class... P>
    static void DispatchEvent(IEventSender* sender, const Witness<T>& tag, P&&... payload) {
        DoFire<T>(sender, EventPool::Get<T>(tag, std::forward<P>(payload)...));
    }

    template <class T>
    static void DoFire(IEventSender* /*sender*/, std::unique_ptr<T> e) {
        detail::ClassSlot& slot = detail::SlotFor<T>();
        if (std::shared_ptr<const std::vector<detail::Handler>> snap = slot.handlers) {
            for (const detail::Handler& h : *snap) h(e.get());
        }
        // A throwing handler skips this: the event is freed, not pooled.
        EventPool::Recycle(std::move(e));
    }

    static void RegisterRaw(std::type_index type, detail::Handler handler);
    static void UnregisterRaw(std::type_index type, const detail::Handler& handler);
    static size_t HandlerCount(std::type_index type);
};

// Records what one observer subscribed, so that Dispose removes it all.
class EventSubscriber {
public:
    EventSubscriber() = default;
    // A copy would remove the original's handlers when it goes.
    EventSubscriber(const EventSubscriber&) = delete;
    EventSubscriber& operator=(const EventSubscriber&) = delete;
    EventSubscriber(EventSubscriber&& other) noexcept : _subscriptions(std::move(other._subscriptions)) {
        other._subscriptions.clear();
    }
    EventSubscriber& operator=(EventSubscriber&& other);
    virtual ~EventSubscriber() { RemoveAll(); }

    template <class T>
    void Subscribe(engine::Delegate<void(T*)> handler) {
        detail::Handler h = detail::Wrap<T>(handler);
        _subscriptions.emplace_back(std::type_index(typeid(T)), h);
        EventDispatcher::RegisterRaw(typeid(T), h);
    }
    template <class T, class F>
    void Subscribe(F f) {
        Subscribe<T>(engine::Delegate<void(T*)>(std::move(f)));
    }
    // A member function; on an engine object it is guarded by its handle.
    template <class T, class R, class C>
    void Subscribe(R* receiver, void (C::*method)(T*)) {
        Subscribe<T>(engine::Delegate<void(T*)>(receiver, method));
    }

    virtual void Dispose();

private:
    void RemoveAll();

    std::vector<std::pair<std::type_index, detail::Handler>> _subscriptions;
};

namespace detail {
template <class T>
Handler Wrap(const engine::Delegate<void(T*)>& h) {
    return Handler::Rebind(h, [h](IEvent* e) { h(static_cast<T*>(e)); });
}
}  // namespace detail

}  // namespace Orvel::EventSystem
