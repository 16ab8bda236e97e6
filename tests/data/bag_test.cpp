// The bag: counts by item name, the change counters, the energy cap, the
// order of its events, the upload entries and what a restart brings back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/event_system.h"
#include "src/data/db.h"
#include "tests/data/records_support.h"
#include "tests/support/world.h"

namespace {

using DataCenter::Bag;

// Looks the store up on each call, because Restart swaps the installed one; a reference kept
// across a restart would belong to the closed store.
engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }

// A world with fresh records, logged in, and an energy cap.
struct BagWorld {
    // Declared first, so the world exists before the other members and the constructor body use
    // it, and is destroyed after them.
    shelftest::World w;
    // A default member initializer runs before the constructor body, so this holds the cap as it
    // was before the body overwrites it.
    int savedCap = cf_const::maxEnergyUpperLimit;
    recordtest::PendingUploads queue;
    Bag* bag = nullptr;

    // The records are created by DB::Init, so the login flag and the bag pointer can only be set
    // after it. The flag matters to the upload checks: a change made while logged out is stored
    // but not queued.
    explicit BagWorld(int energyCap = 5) {
        cf_const::maxEnergyUpperLimit = energyCap;
        DB::Init();
        DB::Servlet().bLogined = true;
        bag = DB::Bag;
    }
    // The cap is a static shared by the whole test process, so it is put back; otherwise later
    // tests would run with this world's small cap.
    ~BagWorld() { cf_const::maxEnergyUpperLimit = savedCap; }

    // A new process on the same device: the store reopened, fresh records
    // read from it.
    void Restart() {
        // The order matters. The old store is dropped before anything reads again, Clear empties
        // the registry because Init fails while names are still registered, and Init yields mere
        // defaults until LoadLocalData fills them from the device. The bag pointer is taken again
        // because the old one belongs to the previous set of records.
        engine::Service<engine::PrefStore>::Install(nullptr);
        DB::Clear();
        DB::Init();
        DB::Servlet().LoadLocalData();
        bag = DB::Bag;
    }
};

// Keeps the iteration order of the dictionary, so the comparisons below check the order of the
// names as well as their presence.
std::vector<std::string> Names(const DataCenter::DictStringInt& dict) {
    std::vector<std::string> names;
    for (const auto& entry : dict) names.push_back(entry.first);
    return names;
}

TEST(Bag, FreshBagHoldsTheSixDefaultNames) {
    BagWorld b;
    EXPECT_EQ(Names(b.bag->Prop()),
              (std::vector<std::string>{"Money", "Star", "Energy", "Hint", "Back", "Resurgence"}));
    // Asking for a name the bag does not hold gives 0 and must not add it: the size is still 6
    // afterwards.
    EXPECT_EQ(b.bag->GetProp(PropID::CardSystemCard), 0);
    EXPECT_EQ(b.bag->Prop().size(), 6u);
}

TEST(Bag, ModifyReturnsTheOldCountAndCountsEveryChange) {
    BagWorld b;
    EXPECT_EQ(b.bag->Modify(PropID::Hint, 2, "Game", ""), 0);
    EXPECT_EQ(b.bag->GetUseNum(PropID::Hint), 1);
    EXPECT_EQ(b.bag->GetUseNumTotal(PropID::Hint), 0);  // the first change stores 0
    // A change queues two entries, the new count and the lifetime counter. The counter lags one
    // behind the number of changes, since the first one stores 0.
    EXPECT_EQ(b.queue.Lines(), (std::vector<std::string>{"Bag.prop.Hint=2", "Bag.useNumTotal.Hint=0"}));

    EXPECT_EQ(b.bag->Modify(PropID::Hint, -1, "Game", ""), 2);  // a spend counts like a gain
    EXPECT_EQ(b.bag->GetProp(PropID::Hint), 1);
    EXPECT_EQ(b.bag->GetUseNum(PropID::Hint), 2);
    EXPECT_EQ(b.bag->GetUseNumTotal(PropID::Hint), 1);

    // On the device each count has a key of its own, while the lifetime counters share one JSON
    // text. The whole count dictionary and the session counter have no key.
    EXPECT_EQ(Prefs().GetInt("Bag.prop.Hint", -9), 1);
    EXPECT_EQ(Prefs().GetString("Bag.useNumTotal", ""), R"({"Hint":1})");
    EXPECT_FALSE(Prefs().HasKey("Bag.prop"));
    EXPECT_FALSE(Prefs().HasKey("Bag.useNum"));
    // The upload names the lifetime counter per item, unlike the device entry, which holds the
    // whole map.
    EXPECT_EQ(b.queue.Lines(), (std::vector<std::string>{"Bag.prop.Hint=1", "Bag.useNumTotal.Hint=1"}));

    // No lower bound: spending more coins than there are goes negative.
    b.bag->SetProp("Money", 20);
    // 20 - 50 is stored as -30; the lower bound of 0 tested below is for energy.
    EXPECT_EQ(b.bag->Modify(PropID::Money, -50, "BuyProp", ""), 20);
    EXPECT_EQ(Prefs().GetInt("Bag.prop.Money", 0), -30);
}

TEST(Bag, EnergyIsBoundedOnEveryChangeAndOnDisplay) {
    // The stored result is start + change held between 0 and the cap of 5: 3 + 4 = 7 gives 5, 7 -
    // 1 = 6 gives 5, and 2 - 3 = -1 gives 0.
    struct Case {
        int start, change, stored;
    };
    const Case cases[] = {
        {3, 1, 4},    // below the cap
        {3, 4, 5},    // gain capped
        {5, 1, 5},    // at the cap
        {7, -1, 5},   // above the cap: a decrease is capped too
        {2, -3, 0},   // never below 0: a spend takes what is there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.change);
        // A new world per case, so no count, stored entry or handler of one case reaches the next.
        BagWorld b(5);
        std::vector<std::string> shown;
        DispatcherMgr::On("UpdateEnergy",
                          [&shown](int o, int n) { shown.push_back(std::to_string(o) + "->" + std::to_string(n)); });
        b.bag->SetProp("Energy", c.start);
        // SetProp applies no cap: with a start of 7 Modify returns 7 as the old count and then
        // stores 5.
        EXPECT_EQ(b.bag->Modify(PropID::Energy, c.change, "Time", true, ""), c.start);
        EXPECT_EQ(Prefs().GetInt("Bag.prop.Energy", -99), c.stored);
        // Displays get the bounded count, not the raw sum, and are told even when nothing changes:
        // 5 + 1 at the cap is announced as 5->5.
        EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(c.start) + "->" + std::to_string(c.stored)}));
        // Energy is left out of both change counters, although it goes through the same Modify as
        // the other items.
        EXPECT_EQ(b.bag->GetUseNum(PropID::Energy), 0);
        EXPECT_FALSE(b.bag->UseNumTotal().contains("Energy"));
    }

    // Shown gains stop at the cap: at 5, raw 4 + 3 is announced as 5.
    BagWorld b(5);
    std::vector<std::string> shown;
    DispatcherMgr::On("UpdateEnergy",
                      [&shown](int o, int n) { shown.push_back(std::to_string(o) + "->" + std::to_string(n)); });
    b.bag->SetProp("Energy", 5);
    // The old count shown is the 4 passed in, not the 5 the bag holds, so a caller can replay a
    // gain that is already stored.
    b.bag->ModifyShow(PropID::Energy, 4, 3);
    EXPECT_EQ(shown, (std::vector<std::string>{"4->5"}));
}

TEST(Bag, AnalyticsComeBeforeTheStoreAndDisplaysAfter) {
    BagWorld b;
    // Puts a real 0 on the device, so an event raised before the write reads stored=0 and not the
    // fallback -1.
    b.bag->SetProp("Hint", 0);
    std::vector<std::string> seen;
    // Reads the device at the moment an event arrives. An old value there means the event came
    // before the write, a new one that it came after.
    auto stored = [] { return std::to_string(Prefs().GetInt("Bag.prop.Hint", -1)); };
    DispatcherMgr::On("TrackUpdateItem", [&](PropID id, int o, int n, std::string place) {
        seen.push_back("track " + std::to_string(static_cast<int>(id)) + " " + std::to_string(o) + " " +
                       std::to_string(n) + " " + place + " stored=" + stored());
    });
    DispatcherMgr::On("UpdateHint", [&](int o, int n) {
        seen.push_back("show " + std::to_string(o) + " " + std::to_string(n) + " stored=" + stored());
    });
    Orvel::EventSystem::EventSubscriber subs;
    // The same change is also reported as a typed event, which carries the last argument of Modify
    // in addition; the untyped event has no place for it.
    subs.Subscribe<LogEventItem::TrackUpdateItemEvent>([&](LogEventItem::TrackUpdateItemEvent* e) {
        seen.push_back("typed " + std::to_string(static_cast<int>(e->propID())) + " " + std::to_string(e->oldCount()) +
                       " " + std::to_string(e->nowCOunt()) + " " + e->splace() + " " + e->dillId() +
                       " stored=" + stored());
    });

    b.bag->Modify(PropID::Hint, 3, "Store", true, "deal-1");
    b.bag->Modify(PropID::Hint, 1, "", true, "");       // no tag: stored and shown only
    b.bag->Modify(PropID::Hint, 1, "Game", false, "");  // shown later by the caller
    // With a pointer the caller's running count is shown as the old value and advanced by the
    // gain, 4 to 5, so a series of shown gains can continue from it. Without further arguments the
    // present count is shown unchanged: 3 + 1 + 1 = 5, hence 5 5.
    int running = 4;
    b.bag->ModifyShow(PropID::Hint, &running, 1);
    b.bag->ModifyShow(PropID::Hint);
    subs.Dispose();

    // The second typed line has two spaces after Game because the last argument was empty. The
    // change without a tag leaves just its show line, and the one with the false flag leaves no
    // show line.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "track 10 0 3 Store stored=0",
                        "typed 10 0 3 Store deal-1 stored=0",
                        "show 0 3 stored=3",
                        "show 3 4 stored=4",
                        "track 10 4 5 Game stored=4",
                        "typed 10 4 5 Game  stored=4",
                        "show 4 5 stored=5",
                        "show 5 5 stored=5",
                    }));
    EXPECT_EQ(running, 5);
}

TEST(Bag, SetPropAddsANameSilently) {
    BagWorld b;
    int events = 0;
    DispatcherMgr::On("TrackUpdateItem", [&](PropID, int, int, std::string) { ++events; });
    DispatcherMgr::On("UpdateCardSystemCard", [&](int, int) { ++events; });
    // CardSystemCard is not among the six default names, so this adds an entry. It is stored and
    // queued like a change, but raises no event and leaves the counter at 0.
    b.bag->SetProp("CardSystemCard", 4);
    EXPECT_EQ(b.bag->GetProp(PropID::CardSystemCard), 4);
    EXPECT_EQ(Prefs().GetInt("Bag.prop.CardSystemCard", 0), 4);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(b.bag->GetUseNum(PropID::CardSystemCard), 0);
    EXPECT_EQ(b.queue.Lines(), (std::vector<std::string>{"Bag.prop.CardSystemCard=4"}));
}

TEST(Bag, RestartKeepsEveryStoredItemAndResetForgetsThem) {
    BagWorld b;
    b.bag->Modify(PropID::ExtraTime, 2, "Game", "");
    b.bag->Modify(PropID::Hint, 3, "Game", "");

    b.Restart();
    EXPECT_EQ(b.bag->GetProp(PropID::ExtraTime), 2);
    EXPECT_EQ(b.bag->GetProp(PropID::Hint), 3);
    // One change before the restart stored a total of 0, so 0 is the value read back here, not a
    // lost counter.
    EXPECT_EQ(b.bag->GetUseNumTotal(PropID::Hint), 0);
    EXPECT_EQ(b.bag->GetUseNum(PropID::Hint), 0);  // memory only
    // The item without a default is found again through its own stored key and comes after the six
    // defaults.
    EXPECT_EQ(Names(b.bag->Prop()),
              (std::vector<std::string>{"Money", "Star", "Energy", "Hint", "Back", "Resurgence", "ExtraTime"}));

    // The account reset writes the defaults over the device copy; the old
    // ExtraTime count must not come back with the next start.
    DB::Servlet().InitLocalDataAll();
    // InitLocalDataAll resets memory and the write carries that to the device. ExtraTime is no
    // longer in the bag by then, so its old key has to go as well, or the restart would find it
    // again.
    DB::Servlet().WriteLocalDataAll();
    b.Restart();
    EXPECT_EQ(b.bag->GetProp(PropID::ExtraTime), 0);
    EXPECT_EQ(b.bag->Prop().size(), 6u);

    // Adds a name beyond the defaults once more, so the delete is checked for both sorts of key.
    b.bag->SetProp("ExtraTime", 1);
    DB::Servlet().DelLocalDataAll();
    EXPECT_FALSE(Prefs().HasKey("Bag.prop.ExtraTime"));
    EXPECT_FALSE(Prefs().HasKey("Bag.prop.Money"));
}

TEST(Bag, ChangesWhileLoggedOutAreStoredButNotQueued) {
    BagWorld b;
    DB::Servlet().bLogined = false;
    b.bag->Modify(PropID::Back, 2, "Game", "");
    EXPECT_EQ(Prefs().GetInt("Bag.prop.Back", 0), 2);
    EXPECT_TRUE(b.queue.Empty());

    DB::Servlet().bLogined = true;
    b.bag->Modify(PropID::Back, 1, "Game", "");
    // Uploads carry absolute values, so the change made while logged out is still contained: 2 + 1
    // = 3, and a total of 1 after two changes.
    EXPECT_EQ(b.queue.Lines(), (std::vector<std::string>{"Bag.prop.Back=3", "Bag.useNumTotal.Back=1"}));
}

}  // namespace
