/*
 * Checks the event dispatcher by registering listeners that write their names into a shared log,
 * raising events and comparing the log with the expected call order. Table-driven cases cover the
 * order and changes made to the lists during an emit. The single tests after them cover
 * registration, argument conversion, failures, lifetimes and answering functions. The dispatcher
 * is reached only through static calls, so its tables are shared by whatever registers during a
 * test, while the log and the listener objects belong to the test's own fixture.
 */
#include "src/core/dispatcher_mgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "tests/support/world.h"

namespace {

using Table = DispatcherMgr::Table;

// What a test observed: the names of the listeners called, in order.
struct Calls {
    std::vector<std::string> got;
    void Add(const std::string& s) { got.push_back(s); }
    // Joins the recorded names with single spaces and empties the log, so that a second call
    // reports only what ran since the first. No calls gives an empty string, which tests use to
    // show that nobody was reached.
    std::string Take() {
        std::string s;
        for (const std::string& g : got) s += (s.empty() ? "" : " ") + g;
        got.clear();
        return s;
    }
};

// A listener object; its listeners are (this, method), as in the game.
struct Node {
    // Not owned: the log must outlive the node, and a node without one cannot be hit because the
    // pointer is used unchecked.
    Calls* calls;
    std::string name;
    std::function<void()> extra;  // runs after recording, when set

    // The name is recorded before the extra action runs, so names produced by an emit nested in
    // that action appear after this one, as in "N2 Q N1".
    void Hit(int) {
        calls->Add(name);
        if (extra) extra();
    }
    // Takes no parameter, so an emit with one argument passes it over. It also ignores the extra
    // action.
    void Hit0() { calls->Add(name); }
    // Removes itself by binding the same object and method afresh; this works because listeners
    // are matched by receiver and method, not by delegate instance. The key is fixed, so the
    // listener has to be registered on "K" in the normal table.
    void HitAndLeave(int) {
        calls->Add(name);
        DispatcherMgr::Off("K", engine::Bind(this, &Node::HitAndLeave));
    }
    // Needs its own version because Off and OffG work on separate tables: an Off here would leave
    // the global registration in place.
    void HitAndLeaveG(int) {
        calls->Add(name);
        DispatcherMgr::OffG("K", engine::Bind(this, &Node::HitAndLeaveG));
    }
};

// The listeners one case sets up; they live until the case ends.
struct Stage {
    Calls calls;
    // A deque keeps references to its elements valid when more are appended at the end. Bound
    // listeners hold raw node addresses and some cases add nodes during an emit, so a vector that
    // reallocated would leave those addresses dangling.
    std::deque<Node> nodes;
    Node& Make(std::string name, std::function<void()> extra = {}) {
        nodes.push_back(Node{&calls, std::move(name), std::move(extra)});
        return nodes.back();
    }
    // Each call gives a new delegate with the same identity for the same node, so a case can
    // register with one call and remove with another.
    auto Hit(Node& n) { return engine::Bind(&n, &Node::Hit); }
    // Creates a new node on each call, even for a name already used. A listener that must be
    // removed or registered again later therefore needs a node kept from Make and passed to the
    // other overload.
    auto Hit(std::string name, std::function<void()> extra = {}) { return Hit(Make(std::move(name), std::move(extra))); }
};

// The world is declared first, so it is built before the stage and destroyed after it.
class Dispatcher : public ::testing::Test {
protected:
    shelftest::World world;
    Stage stage;
};

// ---- the emit-order table --------------------------------------------------

struct OrderCase {
    const char* name;  // the test's name
    const char* what;
    // Runs inside the test body, not when the table is built, so no listener is registered during
    // static initialisation.
    std::function<void(Stage&)> setup;  // registers listeners on "K"
    int emits;                          // Emit("K", 1) this many times
    const char* expected;               // the calls; "|" separates emits
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// Setups register from oldest to newest, so within one kind of listener the expected names read in
// the reverse of the registration order.
const OrderCase kOrderCases[] = {
    {"GlobalOnceNormalNewestFirst",
     "global, then once, then normal; newest first; the once-listener runs once",
     [](Stage& s) {
         DispatcherMgr::On("K", s.Hit("N1"));
         DispatcherMgr::On("K", s.Hit("N2"));
         DispatcherMgr::Once("K", s.Hit("O"));
         DispatcherMgr::OnG("K", s.Hit("G"));
     },
     2, "G O N2 N1 | G N2 N1"},
    {"ParameterCountMustMatch",
     "only listeners whose parameter count equals the argument count are called",
     [](Stage& s) {
         DispatcherMgr::On("K", s.Hit("N1"));
         // Three listeners of the wrong arity surround N1: N0 and O0 take nothing and G2 takes two
         // arguments. Emitting one argument reaches none of them, in whichever table they sit, so
         // both emits give just "N1".
         DispatcherMgr::On("K", engine::Bind(&s.Make("N0"), &Node::Hit0));
         DispatcherMgr::Once("K", engine::Bind(&s.Make("O0"), &Node::Hit0));
         DispatcherMgr::OnG("K", engine::Delegate<void(int, int)>([&s](int, int) { s.calls.Add("G2"); }));
     },
     2, "N1 | N1"},
    {"AddedDuringEmitWaitsForTheNext",
     "a listener added during an emit is not called by it, but by the next one",
     [](Stage& s) {
         // The first emit calls N2 and N1 while N2 appends N3 and O. The second calls O, then N3,
         // N2 and N1; N2 then adds N3 again, which has no effect, and another O that would wait
         // for a third emit. The captured references stay valid after the setup returns because
         // they refer to the stage and to its deque element.
         Node& late = s.Make("N3");
         DispatcherMgr::On("K", s.Hit("N1"));
         DispatcherMgr::On("K", s.Hit("N2", [&s, &late] {
             DispatcherMgr::On("K", s.Hit(late));  // a duplicate from the second emit on
             DispatcherMgr::Once("K", s.Hit("O"));
         }));
     },
     2, "N2 N1 | O N3 N2 N1"},
    {"NormalSelfRemoval",
     "a normal listener removing itself is called once; the older ones still run",
     [](Stage& s) {
         DispatcherMgr::On("K", s.Hit("N1"));
         // N2 leaves [N1 N2 N3] while it is being called, giving [N1 N3]. The walk must still
         // reach N1 in the same emit, and the second emit finds only N3 and N1.
         DispatcherMgr::On("K", engine::Bind(&s.Make("N2"), &Node::HitAndLeave));
         DispatcherMgr::On("K", s.Hit("N3"));
     },
     2, "N3 N2 N1 | N3 N1"},
    {"GlobalSelfRemoval",
     "a global listener removing itself is called once; the older ones still run",
     [](Stage& s) {
         DispatcherMgr::OnG("K", s.Hit("G1"));
         DispatcherMgr::OnG("K", engine::Bind(&s.Make("G2"), &Node::HitAndLeaveG));
     },
     2, "G2 G1 | G1"},
    {"RemovingAnOlderListenerCallsEachOnce",
     "a listener removing an older one shifts the list under the walk; each listener still runs once",
     [](Stage& s) {
         Node& n1 = s.Make("N1");
         DispatcherMgr::On("K", s.Hit(n1));
         DispatcherMgr::On("K", s.Hit("N2"));
         // Removing N1 turns [N1 N2 N3] into [N2 N3], so N3 moves from index 2 to index 1. A plain
         // countdown would go to index 1 next and call N3 twice; the expected "N3 N2" rules that
         // out.
         DispatcherMgr::On("K", s.Hit("N3", [&s, &n1] { DispatcherMgr::Off("K", s.Hit(n1)); }));
     },
     1, "N3 N2"},
    {"ShortenedListStillReachesTheRemainingOlderListeners",
     "listeners registered before the emit and still registered run even when the list became shorter",
     [](Stage& s) {
         Node& n1 = s.Make("N1");
         Node& n2 = s.Make("N2");
         DispatcherMgr::On("K", s.Hit(n1));
         DispatcherMgr::On("K", s.Hit(n2));
         DispatcherMgr::On("K", s.Hit("N3"));
         // N4 starts at index 3 of four, and its two removals leave a list of two. The next index,
         // 2, is then past the end, yet N3 is still registered and must run. On the second emit
         // the removals find nothing and the result is the same.
         DispatcherMgr::On("K", s.Hit("N4", [&s, &n1, &n2] {
             DispatcherMgr::Off("K", s.Hit(n1));
             DispatcherMgr::Off("K", s.Hit(n2));  // [N3 N4]
         }));
     },
     2, "N4 N3 | N4 N3"},
    {"ReCreatedListWaitsForTheNextEmit",
     "the key's list is looked up again at each step; a list re-created meanwhile holds only newer listeners",
     [](Stage& s) {
         Node& x = s.Make("X");
         DispatcherMgr::On("K", s.Hit("N1"));
         // N1 is dropped with the list before its turn, so it never runs. X is in the new list
         // under the same key, but was registered during the emit and has to wait for the second
         // one.
         DispatcherMgr::On("K", s.Hit("N2", [&s, &x] {
             DispatcherMgr::Off("K");  // the whole list goes
             DispatcherMgr::On("K", s.Hit(x));
         }));
     },
     2, "N2 | X"},
    {"NestedEmitShorteningTheOnceList",
     "a nested emit that removes emptied once-slots does not make the outer walk skip an older once-listener",
     [](Stage& s) {
         DispatcherMgr::Once("K", s.Hit("O1"));
         DispatcherMgr::Once("K", engine::Bind(&s.Make("O0"), &Node::Hit0));
         // The once-list is [O1 O0 O2]. O2 runs first and its nested emit, having no argument,
         // matches only O0; the cleaning then takes out both used slots and leaves [O1]. The outer
         // walk must still find O1 at its new place, giving "O2 O0 O1".
         DispatcherMgr::Once("K", s.Hit("O2", [] { DispatcherMgr::Emit("K"); }));
     },
     1, "O2 O0 O1"},
    {"OnceEmptiedBeforeItRuns",
     "a once-listener is emptied before it runs: an emit of its key inside it does not call it again",
     [](Stage& s) {
         DispatcherMgr::On("K", s.Hit("N"));
         // The nested emit has one argument, so it would match O again if the slot were still
         // filled. Instead it calls only N, and the outer walk then calls N a second time: "O N
         // N".
         DispatcherMgr::Once("K", s.Hit("O", [] { DispatcherMgr::Emit("K", 2); }));
     },
     2, "O N N | N"},
    {"OnceNewestFirst",
     "once-listeners: newest first, each once",
     [](Stage& s) {
         DispatcherMgr::Once("K", s.Hit("O1"));
         DispatcherMgr::Once("K", s.Hit("O2"));
         DispatcherMgr::OnG("K", s.Hit("G"));
     },
     2, "G O2 O1 | G"},
    {"EmitsNest",
     "emits nest: a listener may raise another event",
     [](Stage& s) {
         DispatcherMgr::On("Other", s.Hit("Q"));
         DispatcherMgr::On("K", s.Hit("N1"));
         // The nested event finishes inside N2, so Q is logged before the outer walk goes on to
         // N1.
         DispatcherMgr::On("K", s.Hit("N2", [] { DispatcherMgr::Emit("Other", 3); }));
     },
     1, "N2 Q N1"},
};

// Uses WithParamInterface rather than TestWithParam because the fixture already derives from
// testing::Test, and TestWithParam would bring in a second copy of that base.
class EmitOrder : public Dispatcher, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(EmitOrder, CallsListenersInTheRuleOrder) {
    const OrderCase& c = GetParam();
    c.setup(stage);
    std::string all;
    for (int i = 0; i < c.emits; ++i) {
        // The log is taken after each emit, so a call that slips from one emit into the next shows
        // up as a name on the wrong side of the bar.
        DispatcherMgr::Emit("K", 1);
        all += (i ? " | " : "") + stage.calls.Take();
    }
    EXPECT_EQ(all, c.expected) << c.what;
}

// The case name becomes part of the test name, so it has to be unique in the table and made of
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Table, EmitOrder, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// ---- registration ------------------------------------------------------------

TEST_F(Dispatcher, OnTwiceRegistersOnceOnceTwiceRegistersTwice) {
    Node& n = stage.Make("N");
    DispatcherMgr::On("K", stage.Hit(n));
    DispatcherMgr::On("K", stage.Hit(n));
    DispatcherMgr::OnG("K", stage.Hit(n));
    DispatcherMgr::OnG("K", stage.Hit(n));
    // The node was registered four times, twice in each table. Duplicates are dropped within a
    // table, but the normal and global registrations do not count as duplicates of each other.
    EXPECT_EQ(DispatcherMgr::Count(Table::methods, "K"), 1u);
    EXPECT_EQ(DispatcherMgr::Count(Table::gmethods, "K"), 1u);

    Node& o = stage.Make("O");
    DispatcherMgr::Once("Once", stage.Hit(o));
    DispatcherMgr::Once("Once", stage.Hit(o));
    // Once keeps duplicates, so one emit calls the same listener twice and then leaves no key
    // behind.
    EXPECT_EQ(DispatcherMgr::Count(Table::methods_once, "Once"), 2u);
    DispatcherMgr::Emit("Once", 1);
    EXPECT_EQ(stage.calls.Take(), "O O");
    EXPECT_FALSE(DispatcherMgr::Has(Table::methods_once, "Once"));
    DispatcherMgr::Emit("Once", 1);
    EXPECT_EQ(stage.calls.Take(), "");
}

void FreeListener(int) {}

TEST_F(Dispatcher, IdentityIsDelegateIdentity) {
    Node a = {&stage.calls, "A", {}};
    Node b = {&stage.calls, "B", {}};
    DispatcherMgr::On("K", engine::Bind(&a, &Node::Hit));
    DispatcherMgr::On("K", engine::Bind(&b, &Node::Hit));    // another receiver
    DispatcherMgr::On("K", engine::Bind(&a, &Node::Hit0));   // another method
    DispatcherMgr::On("K", &FreeListener);
    DispatcherMgr::On("K", &FreeListener);                   // the same function
    auto lambda = [](int) {};
    DispatcherMgr::On("K", lambda);
    DispatcherMgr::On("K", lambda);                          // two closures: two listeners
    engine::Delegate<void(int)> kept(lambda);
    DispatcherMgr::On("K", kept);
    DispatcherMgr::On("K", engine::Delegate<void(int)>(kept));  // a copy shares the identity
    // Ten registrations less three duplicates: the second FreeListener, and the copy of kept,
    // which matches the original, account for two; the count is of A's Hit, B's Hit, A's Hit0, the
    // function, two closures and kept.
    EXPECT_EQ(DispatcherMgr::Count(Table::methods, "K"), 7u);

    DispatcherMgr::Off("K", lambda);  // a fresh closure matches nothing
    EXPECT_EQ(DispatcherMgr::Count(Table::methods, "K"), 7u);
    DispatcherMgr::Off("K", kept);
    DispatcherMgr::Off("K", &FreeListener);
    DispatcherMgr::Off("K", engine::Bind(&a, &Node::Hit));
    // Left are B's Hit, A's Hit0 and the two closures. Only B is logged by the emit, since Hit0
    // does not match one argument and the closures do nothing.
    EXPECT_EQ(DispatcherMgr::Count(Table::methods, "K"), 4u);
    DispatcherMgr::Emit("K", 1);
    EXPECT_EQ(stage.calls.Take(), "B");
}

TEST_F(Dispatcher, RemovingTheLastListenerRemovesTheKey) {
    Node& n = stage.Make("N");
    Node& m = stage.Make("M");
    DispatcherMgr::Off("K", stage.Hit(n));  // nothing registered: nothing happens
    DispatcherMgr::OffG("K", stage.Hit(n));
    DispatcherMgr::On("K", stage.Hit(n));
    DispatcherMgr::On("K", stage.Hit(m));
    DispatcherMgr::Off("K", stage.Hit(n));
    EXPECT_TRUE(DispatcherMgr::Has(Table::methods, "K"));
    // Removing an absent listener must not disturb the one that remains; the key goes only when M
    // is removed as well.
    DispatcherMgr::Off("K", stage.Hit(n));  // no longer there
    DispatcherMgr::Off("K", stage.Hit(m));
    EXPECT_FALSE(DispatcherMgr::Has(Table::methods, "K"));
    DispatcherMgr::Emit("K", 1);
    EXPECT_EQ(stage.calls.Take(), "");

    // The global list, and the key forms.
    DispatcherMgr::OnG("K", stage.Hit(n));
    DispatcherMgr::OffG("K", stage.Hit(n));
    EXPECT_FALSE(DispatcherMgr::Has(Table::gmethods, "K"));
    DispatcherMgr::On("K", stage.Hit(n));
    DispatcherMgr::On("K", stage.Hit(m));
    DispatcherMgr::OnG("K", stage.Hit(n));
    DispatcherMgr::OnG("K", stage.Hit(m));
    // The form without a listener drops the key's whole normal list but leaves both global
    // listeners, which need OffG.
    DispatcherMgr::Off("K");
    EXPECT_FALSE(DispatcherMgr::Has(Table::methods, "K"));
    EXPECT_EQ(DispatcherMgr::Count(Table::gmethods, "K"), 2u);
    DispatcherMgr::OffG("K");
    EXPECT_FALSE(DispatcherMgr::Has(Table::gmethods, "K"));
    DispatcherMgr::Off("Nobody");
    DispatcherMgr::OffG("Nobody");
    DispatcherMgr::Emit("Nobody", 1, 2);  // an event nobody listens to has no effect
}

TEST_F(Dispatcher, ClearKeepsGlobalListeners) {
    DispatcherMgr::OnG("K", stage.Hit("G"));
    DispatcherMgr::On("K", stage.Hit("N"));
    DispatcherMgr::Once("K", stage.Hit("O"));
    DispatcherMgr::OnB("Ask", [](int x) { return x + 1; });
    DispatcherMgr::Clear();
    EXPECT_FALSE(DispatcherMgr::Has(Table::methods, "K"));
    EXPECT_FALSE(DispatcherMgr::Has(Table::methods_once, "K"));
    EXPECT_FALSE(DispatcherMgr::Has(Table::methodsback, "Ask"));
    DispatcherMgr::Emit("K", 1);
    EXPECT_EQ(stage.calls.Take(), "G");
    EXPECT_FALSE(DispatcherMgr::EmitB<int>("Ask", 1).has_value());
}

TEST_F(Dispatcher, TheHarnessResetEmptiesAllFourTables) {
    DispatcherMgr::OnG("K", stage.Hit("G"));
    DispatcherMgr::On("K", stage.Hit("N"));
    DispatcherMgr::Once("K", stage.Hit("O"));
    DispatcherMgr::OnB("Ask", [](int x) { return x; });
    // Unlike Clear, the reset also drops global listeners, so none can carry over past it.
    engine::RunResets();
    EXPECT_FALSE(DispatcherMgr::Has(Table::gmethods, "K"));
    EXPECT_FALSE(DispatcherMgr::Has(Table::methods, "K"));
    EXPECT_FALSE(DispatcherMgr::Has(Table::methods_once, "K"));
    EXPECT_FALSE(DispatcherMgr::Has(Table::methodsback, "Ask"));
}

// ---- arguments ----------------------------------------------------------------

enum class GuestLoginState { Start = 0, Fail = 1, Success = 2 };

TEST_F(Dispatcher, ArgumentsReachTheParametersInOrder) {
    std::string got;
    DispatcherMgr::On("GamePause", [&](bool pause, const std::string& who) {
        got += (pause ? "pause:" : "resume:") + who + ";";
    });
    // The three emits pass a string literal, a string_view and a std::string to the same const
    // std::string& parameter.
    DispatcherMgr::Emit("GamePause", true, "Store");
    DispatcherMgr::Emit("GamePause", false, std::string_view("Victory"));
    DispatcherMgr::Emit("GamePause", true, std::string("Pause"));
    EXPECT_EQ(got, "pause:Store;resume:Victory;pause:Pause;");

    DispatcherMgr::On("Win", [&](int a, int64_t b, float c) {
        got = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
    });
    DispatcherMgr::Emit("Win", 3, 4, 1.5f);  // an int widens to int64_t
    EXPECT_EQ(got, "3,4,1.500000");

    GuestLoginState state = GuestLoginState::Start;
    DispatcherMgr::On("Guest_Login", [&](GuestLoginState s) { state = s; });
    DispatcherMgr::Emit("Guest_Login", GuestLoginState::Success);
    EXPECT_EQ(state, GuestLoginState::Success);

    std::any seen;
    // Starts as a non-null pointer, so that finding null afterwards proves the listener received
    // the null argument.
    const Node* ptr = &stage.Make("P");
    DispatcherMgr::On("Any", [&](std::any a, const Node* p) {
        seen = std::move(a);
        ptr = p;
    });
    DispatcherMgr::Emit("Any", 7, nullptr);  // std::any takes anything; null gives a null pointer
    EXPECT_EQ(std::any_cast<int>(seen), 7);
    EXPECT_EQ(ptr, nullptr);

    int four = 0;
    // Each argument lands in its own decimal place, so any swap would change 1234.
    DispatcherMgr::On("Four", [&](int a, int b, int c, int d) { four = a * 1000 + b * 100 + c * 10 + d; });
    DispatcherMgr::Emit("Four", 1, 2, 3, 4);
    EXPECT_EQ(four, 1234);

    std::vector<std::any> boxed{std::any(5), std::any(6)};
    int sum = 0;
    DispatcherMgr::On("Array", [&](int a, int b) { sum = a + b; });
    // Takes arguments already boxed in a vector and spreads them over the parameters, rather than
    // passing the vector as one argument.
    DispatcherMgr::EmitArgs("Array", boxed);
    EXPECT_EQ(sum, 11);
}

TEST_F(Dispatcher, AnEmitWithoutArgumentsSkipsOneParameterListeners) {
    DispatcherMgr::On("K", stage.Hit("N"));
    DispatcherMgr::Once("K", stage.Hit("O"));
    DispatcherMgr::Emit("K");
    EXPECT_EQ(stage.calls.Take(), "");
    // A once-listener skipped for its parameter count is not used up; the next emit with one
    // argument still calls it.
    EXPECT_EQ(DispatcherMgr::Count(Table::methods_once, "K"), 1u);
    DispatcherMgr::Emit("K", 1);
    EXPECT_EQ(stage.calls.Take(), "O N");
}

TEST_F(Dispatcher, ATypeMismatchFailsAndLeavesEmitAtOnce) {
    DispatcherMgr::On("K", stage.Hit("N1"));
    // G has already run when this listener refuses the int, and N1 is older, so it is never
    // reached. The log therefore holds only "G".
    DispatcherMgr::On("K", [](const std::string&) {});  // newer: runs before N1
    DispatcherMgr::OnG("K", stage.Hit("G"));
    try {
        DispatcherMgr::Emit("K", 5);
        FAIL() << "no failure";
    } catch (const engine::Failure& f) {
        EXPECT_STREQ(f.what(), "DispatcherMgr \"K\": parameter 0 of a listener takes std::string, the argument is int")
            << f.what();
    }
    EXPECT_EQ(stage.calls.Take(), "G");  // N1 not called

    // Narrowing and sign changes do not convert.
    DispatcherMgr::On("F", [](float) {});
    EXPECT_THROW(DispatcherMgr::Emit("F", 1.5), engine::Failure);
    DispatcherMgr::On("U", [](unsigned) {});
    // For int to unsigned the value decides: -1 is refused, while 1 on the next line is accepted
    // by the same listener.
    EXPECT_THROW(DispatcherMgr::Emit("U", -1), engine::Failure);
    DispatcherMgr::Emit("U", 1);
    DispatcherMgr::On("B", [](bool) {});
    EXPECT_THROW(DispatcherMgr::Emit("B", 1), engine::Failure);

    // A failure raised inside a listener leaves the emit the same way.
    DispatcherMgr::OnG("T", stage.Hit("G"));
    DispatcherMgr::On("T", stage.Hit("N"));
    // Once-listeners run between the global and normal ones, so the throw comes after G and before
    // N.
    DispatcherMgr::Once("T", [](int) { throw engine::Failure("boom"); });
    EXPECT_THROW(DispatcherMgr::Emit("T", 1), engine::Failure);
    EXPECT_EQ(stage.calls.Take(), "G");
}

TEST_F(Dispatcher, AFailingOnceListenersSlotIsCleanedByTheNextEmit) {
    DispatcherMgr::Once("K", [](int) { throw engine::Failure("boom"); });
    EXPECT_THROW(DispatcherMgr::Emit("K", 1), engine::Failure);
    // The throw skips the cleaning, so the slot still counts although its listener was emptied
    // before running. An emit that matches nothing is enough to remove it and, with it, the key.
    EXPECT_EQ(DispatcherMgr::Count(Table::methods_once, "K"), 1u);  // the emptied slot
    DispatcherMgr::Emit("K");  // no listener matches; the cleaning still runs
    EXPECT_FALSE(DispatcherMgr::Has(Table::methods_once, "K"));
}

// ---- lifetimes -------------------------------------------------------------------

class Listening : public engine::Component {
public:
    // Points to a counter outside the component, so the test can still read it after the object is
    // destroyed.
    int* hits = nullptr;
    void OnUpdate(int) { ++*hits; }
};

TEST_F(Dispatcher, AListenerOfADestroyedObjectDoesNothing) {
    int hits = 0;
    engine::GameObject* go = engine::GameObject::Create("Listener");
    Listening* c = go->AddComponent<Listening>();
    c->hits = &hits;
    DispatcherMgr::On("K", engine::Bind(c, &Listening::OnUpdate));
    DispatcherMgr::On("K", c, &Listening::OnUpdate);  // the member form is the same listener
    EXPECT_EQ(DispatcherMgr::Count(Table::methods, "K"), 1u);
    DispatcherMgr::OnG("K", c, &Listening::OnUpdate);
    DispatcherMgr::Emit("K", 1);
    // One hit comes from the normal table and one from the global table; the second On was a
    // duplicate and adds none.
    EXPECT_EQ(hits, 2);
    DispatcherMgr::OffG("K", c, &Listening::OnUpdate);
    EXPECT_FALSE(DispatcherMgr::Has(Table::gmethods, "K"));
    DispatcherMgr::OnG("K", c, &Listening::OnUpdate);
    DispatcherMgr::Once("K", c, &Listening::OnUpdate);
    // At this point the component is registered in the normal, global and once tables. Had any of
    // them still called it, the count would have risen above 2.
    engine::DestroyImmediate(go);
    DispatcherMgr::Emit("K", 1);
    EXPECT_EQ(hits, 2);
}

TEST_F(Dispatcher, AListenerStaysAliveWhileItRunsAfterItWasRemoved) {
    std::string seen;
    engine::Delegate<void(int)> self;
    // A text too long for the small-string buffer: reading it from a freed
    // closure is a use after free that the sanitiser reports.
    self = engine::Delegate<void(int)>([&seen, &self, text = std::string(64, 'x')](int) {
        DispatcherMgr::OffG("K", self);
        DispatcherMgr::Off("K", self);
        DispatcherMgr::Clear();
        seen += text.substr(0, 2);
    });
    DispatcherMgr::OnG("K", self);
    DispatcherMgr::On("K", self);
    DispatcherMgr::Emit("K", 1);
    // The text is added once, not twice: the global call removes the normal registration before
    // the walk gets to it.
    EXPECT_EQ(seen, "xx");  // the global one ran and removed both
    EXPECT_FALSE(DispatcherMgr::Has(Table::gmethods, "K"));
    EXPECT_FALSE(DispatcherMgr::Has(Table::methods, "K"));
}

// ---- answering functions ---------------------------------------------------------

TEST_F(Dispatcher, OnBKeepsTheFirstAnswerAndEmitBConvertsIt) {
    EXPECT_FALSE(DispatcherMgr::EmitB<int>("Double", 2).has_value());  // no answer
    DispatcherMgr::OnB("Double", [](int x) { return x * 2; });
    DispatcherMgr::OnB("Double", [](int x) { return x * 3; });  // the first stays
    // The result is an optional, so comparing it with 10 also checks that an answer came back. A
    // result of 15 would mean that the second function had replaced the first.
    EXPECT_EQ(DispatcherMgr::EmitB<int>("Double", 5), 10);
    EXPECT_EQ(DispatcherMgr::EmitB<int64_t>("Double", 5), 10);  // widens
    EXPECT_EQ(std::any_cast<int>(*DispatcherMgr::EmitB<std::any>("Double", 5)), 10);

    EXPECT_THROW(DispatcherMgr::EmitB<std::string>("Double", 5), engine::Failure);  // another type
    EXPECT_THROW(DispatcherMgr::EmitB<int>("Double", "five"), engine::Failure);     // the parameter refuses

    // A null argument arrives as an empty std::any, and returning an empty one makes EmitB report
    // no value, just as if nobody had answered.
    DispatcherMgr::OnB("Name", [](const std::any& a) -> std::any {
        if (!a.has_value()) return {};  // the null result
        return std::string("n") + std::to_string(std::any_cast<int>(a));
    });
    EXPECT_EQ(DispatcherMgr::EmitB<std::string>("Name", 4), "n4");
    EXPECT_FALSE(DispatcherMgr::EmitB<std::string>("Name", nullptr).has_value());

    // An optional result is unwrapped: the caller asks for std::string and gets "yes" for 1, while
    // nullopt for -1 becomes no value.
    DispatcherMgr::OnB("Maybe", [](int x) -> std::optional<std::string> {
        if (x < 0) return std::nullopt;
        return "yes";
    });
    EXPECT_EQ(DispatcherMgr::EmitB<std::string>("Maybe", 1), "yes");
    EXPECT_FALSE(DispatcherMgr::EmitB<std::string>("Maybe", -1).has_value());
}

}  // namespace
