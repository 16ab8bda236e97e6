/*
 * Checks typed event dispatch: a sender passes a payload, the dispatcher fills a pooled event
 * object and hands it to the handlers registered for that exact event class, in the order they
 * were added. Handlers get in through EventDispatcher::Register or through an EventSubscriber,
 * which takes out what it added on Dispose or destruction. The dispatcher and the pool are reached
 * through static calls, so handlers, nested dispatches and destroyed objects all act on the same
 * shared registrations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "src/core/event_system.h"
#include "tests/support/world.h"

using namespace Orvel::EventSystem;

namespace {

// The payload belongs to an object the pool uses again, so a handler that wants Who() later has to
// copy the string.
class Scored : public EventBase<int, std::string> {
public:
    int Points() const { return Field1(); }
    const std::string& Who() const { return Field2(); }
};
class Ended : public EventBase<> {};
class Sender : public IEventSender {};

// Each handler writes its own letter before the points, so the list shows both who ran and in what
// order: 3 points through A gives "A3".
struct Observer {
    std::vector<std::string> got;
    void A(Scored* e) { got.push_back("A" + std::to_string(e->Points())); }
    void B(Scored* e) { got.push_back("B" + std::to_string(e->Points())); }
};

class TypedEvents : public ::testing::Test {
protected:
    shelftest::World world;
    Sender sender;
};

TEST_F(TypedEvents, RegistrationOrderExactClassAndUnregister) {
    Observer o;
    EventDispatcher::Register<Scored>(engine::Bind(&o, &Observer::A));
    EventDispatcher::Register<Scored>(engine::Bind(&o, &Observer::B));
    int ended = 0;
    EventDispatcher::Register<Ended>(engine::Delegate<void(Ended*)>([&](Ended*) { ++ended; }));
    EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 3, std::string("ann"));
    EXPECT_EQ(o.got, (std::vector<std::string>{"A3", "B3"}));
    EXPECT_EQ(ended, 0);
    // This Bind makes a new delegate, so the match is on the object and method bound, not on the
    // delegate instance.
    EventDispatcher::Unregister<Scored>(engine::Bind(&o, &Observer::A));
    o.got.clear();
    EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 4, std::string("bob"));
    EXPECT_EQ(o.got, std::vector<std::string>{"B4"});
}

TEST_F(TypedEvents, PoolHandsTheSameObjectWithTheNewPayloadEvenWithoutHandlers) {
    // Kept only to compare addresses; the events are not read through these after their dispatch.
    const Scored* seen[2] = {};
    std::string who[2];
    int n = 0;
    EventDispatcher::DispatchEvent(&sender, Witness<Ended>::_);  // never had a handler
    // Get moves the object out of the pool, so it is handed back below with Recycle.
    std::unique_ptr<IEvent> idle = EventPool::Get(typeid(Ended));
    EXPECT_NE(idle, nullptr);  // it went back to the pool
    EventPool::Recycle(std::move(idle));

    EventSubscriber subs;
    subs.Subscribe<Scored>([&](Scored* e) {
        // The index moves on only in the next statement, so the pointer and the name of one event
        // share a slot.
        seen[n] = e;
        who[n++] = e->Who();
    });
    EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 1, std::string("x"));
    EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 2, std::string("y"));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(who[1], "y");
}

TEST_F(TypedEvents, SubscriberDisposeRemovesEveryRegistrationOnce) {
    Observer o;
    EventSubscriber subs;
    subs.Subscribe<Scored>(engine::Bind(&o, &Observer::A));
    subs.Subscribe<Scored>(engine::Bind(&o, &Observer::A));
    EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 5, std::string());
    EXPECT_EQ(o.got, (std::vector<std::string>{"A5", "A5"}));
    // Takes out one of two equal registrations without the subscriber knowing, so Dispose meets an
    // entry that is already gone.
    EventDispatcher::Unregister<Scored>(engine::Bind(&o, &Observer::A));  // one by hand
    subs.Dispose();
    subs.Dispose();
    EXPECT_EQ(EventDispatcher::HandlerCount(typeid(Scored)), 0u);
}

// A screen that observes through a member subscriber and a member function.
class Screen : public engine::Component {
public:
    // Borrowed from the test, and must be set before the first dispatch because OnScored doesn't
    // check it.
    std::vector<std::string>* got = nullptr;
    EventSubscriber subs;
    void OnScored(Scored* e) { got->push_back("S" + std::to_string(e->Points())); }
};

TEST_F(TypedEvents, SubscriptionsEndWithTheirSubscriberAndMembersWithTheirObject) {
    std::vector<std::string> got;
    {
        EventSubscriber scoped;
        scoped.Subscribe<Scored>([&](Scored*) { got.push_back("scoped"); });
        EventSubscriber moved = std::move(scoped);  // the move carries them; the moved-from removes nothing
        // Had the moved-from subscriber kept its entry, this would remove the handler and the
        // dispatch below would record nothing.
        scoped.Dispose();
        EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 1, std::string());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"scoped"}));
    EXPECT_EQ(EventDispatcher::HandlerCount(typeid(Scored)), 0u) << "the destructor removed them";

    got.clear();
    auto* screen = engine::GameObject::Create("Screen")->AddComponent<Screen>();
    screen->got = &got;
    screen->subs.Subscribe(screen, &Screen::OnScored);
    EventSubscriber outside;  // outlives the screen
    outside.Subscribe(screen, &Screen::OnScored);
    // No subscriber owns this one, so only the bound object's lifetime can end it.
    EventDispatcher::Register(screen, &Screen::OnScored);
    EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 2, std::string());
    EXPECT_EQ(got, (std::vector<std::string>{"S2", "S2", "S2"}));
    engine::DestroyImmediate(screen->gameObject());
    // Three registrations less the one held by the member subscriber leaves two, still counted
    // although their target is destroyed.
    EXPECT_EQ(EventDispatcher::HandlerCount(typeid(Scored)), 2u) << "the screen's own subscriber went with it";
    EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 3, std::string());  // a use-after-free under ASan
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(TypedEvents, HandlersMayChangeRegistrationsAndNestDuringDispatch) {
    std::vector<std::string> order;
    EventSubscriber subs;
    engine::Delegate<void(Scored*)> late([&](Scored*) { order.push_back("late"); });
    subs.Subscribe<Scored>([&](Scored* e) {
        order.push_back("first" + std::to_string(e->Points()));
        // The nested event carries 2 points and skips this branch, which stops the recursion after
        // one level.
        if (e->Points() == 1) {
            EventDispatcher::Register<Scored>(late);
            EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 2, std::string());
            EXPECT_EQ(e->Points(), 1);  // the nested dispatch took another object
        }
    });
    EventDispatcher::DispatchEvent(&sender, Witness<Scored>::_, 1, std::string());
    // The nested dispatch already sees the late handler, but the outer one doesn't call a handler
    // added while it runs, so "late" appears once.
    EXPECT_EQ(order, (std::vector<std::string>{"first1", "first2", "late"}));
}

TEST_F(TypedEvents, ThrowingHandlerEndsTheDispatchAndReachesTheSender) {
    int after = 0;
    EventSubscriber subs;
    subs.Subscribe<Ended>([](Ended*) { throw engine::Failure("handler broke"); });
    // Registered after the throwing handler, so it would count to 1 if the dispatch carried on.
    subs.Subscribe<Ended>([&](Ended*) { ++after; });
    EXPECT_THROW(EventDispatcher::DispatchEvent(&sender, Witness<Ended>::_), engine::Failure);
    EXPECT_EQ(after, 0);
}

}  // namespace
