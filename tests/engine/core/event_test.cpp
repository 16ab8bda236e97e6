#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/event.h"
#include "engine/core/failure.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "tests/support/world.h"

namespace {

struct Listener {
    std::vector<int> got;
    void On(int v) { got.push_back(v); }
    void Other(int v) { got.push_back(-v); }
};

TEST(Delegate, EqualByReceiverAndMethodLambdasUnique) {
    Listener a, b;
    using D = engine::Delegate<void(int)>;
    EXPECT_EQ(engine::Bind(&a, &Listener::On), engine::Bind(&a, &Listener::On));
    EXPECT_FALSE(engine::Bind(&a, &Listener::On) == engine::Bind(&b, &Listener::On));
    EXPECT_FALSE(engine::Bind(&a, &Listener::On) == engine::Bind(&a, &Listener::Other));
    auto lambda = [](int) {};
    D l1(lambda), l2(lambda);
    EXPECT_FALSE(l1 == l2);
    D copy = l1;
    EXPECT_EQ(copy, l1);
}

TEST(Event, DuplicatesRunTwiceAndRemoveTakesTheLastOne) {
    Listener a;
    engine::Event<int> ev;
    ev.Add(engine::Bind(&a, &Listener::On));
    ev.Add(engine::Bind(&a, &Listener::Other));
    ev.Add(engine::Bind(&a, &Listener::On));
    ev.Invoke(1);
    EXPECT_EQ(a.got, (std::vector<int>{1, -1, 1}));
    a.got.clear();
    EXPECT_TRUE(ev.Remove(engine::Bind(&a, &Listener::On)));
    ev.Invoke(2);
    EXPECT_EQ(a.got, (std::vector<int>{2, -2}));  // the last On went, the first stays in front
}

TEST(Event, InvocationWalksASnapshot) {
    engine::Event<> ev;
    std::vector<std::string> order;
    engine::Delegate<void()> second([&] { order.push_back("second"); });
    engine::Delegate<void()> late([&] { order.push_back("late"); });
    ev.Add([&] {
        order.push_back("first");
        ev.Remove(second);
        ev.Add(late);
    });
    ev.Add(second);
    ev.Invoke();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    order.clear();
    ev.Invoke();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "late"}));
}

// A plain base class of a component, whose methods are bound through it.
struct Counting {
    int counted = 0;
    void Count() { ++counted; }
};

// A bound component that is gone is skipped rather than called.
class Target : public engine::Component, public Counting {
public:
    int calls = 0;
    void Hit() { ++calls; }
};

TEST(Event, HandlerBoundToADestroyedComponentIsSkipped) {
    shelftest::World w;
    auto* t = engine::GameObject::Create("T")->AddComponent<Target>();
    engine::Event<> ev;
    ev.Add(engine::Bind(t, &Target::Hit));
    // A method of a plain base is guarded by the component all the same.
    ev.Add(engine::Bind(t, &Counting::Count));
    EXPECT_EQ(engine::Bind(t, &Counting::Count), engine::Bind(static_cast<Counting*>(t), &Counting::Count));
    ev.Invoke();
    EXPECT_EQ(t->calls, 1);
    EXPECT_EQ(t->counted, 1);
    engine::DestroyImmediate(t->gameObject());
    ev.Invoke();  // would be a use-after-free under ASan
    EXPECT_EQ(ev.Count(), 2u);
}

// A failure in a listener ends the invocation; the frame loop logs it.
class Emitter : public engine::Component {
public:
    engine::Event<> ev;
    std::vector<std::string>* order = nullptr;

protected:
    void Update() override {
        order->push_back("before");
        ev.Invoke();
        order->push_back("after");
    }
};

TEST(Event, FailureInAListenerEndsTheInvocationAndIsLoggedByTheFrame) {
    shelftest::World w;
    std::vector<std::string> order;
    auto* e = engine::GameObject::Create("E")->AddComponent<Emitter>();
    e->order = &order;
    e->ev.Add([&] { order.push_back("one"); });
    e->ev.Add([] { throw engine::Failure("listener failed"); });
    e->ev.Add([&] { order.push_back("three"); });
    w.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "one"}));
    EXPECT_TRUE(w.Logged("listener failed"));
    EXPECT_TRUE(w.Logged("Emitter.Update on \"E\""));
}

}  // namespace

#include "engine/core/ordered_map.h"

namespace {
TEST(OrderedMap, KeepsInsertionOrderThroughErase) {
    engine::OrderedMap<std::string, int> m;
    for (const char* k : {"zeta", "alpha", "mid"}) m[k] = 1;
    m.erase("alpha");
    m["beta"] = 2;
    std::string keys;
    for (auto it = m.begin(); it != m.end(); ++it) keys += it->first + ",";
    EXPECT_EQ(keys, "zeta,mid,beta,");
}
}  // namespace
