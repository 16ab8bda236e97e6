/*
 * Covers the game's timing helpers: GTimer's delays and ticks, the stored daily record of
 * GTimeCycle, named stopwatches, counters and callback chains. Two kinds of time are involved.
 * World::Step runs frames and so fires callbacks, while AdvanceMs only moves the clock, which is
 * seen at the next read or step. GTimeCycle loads its record when the singleton is first asked
 * for, so tests store the text before calling ins().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/g_timer.h"
#include "src/core/storage_mgr.h"
#include "src/core/time_triggers.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

TEST(CoreGTimer, DelaysTicksAndConditionObjects) {
    shelftest::World w;
    auto& timer = GSingleton<GTimer>::ins();
    // Asking for the timer also creates the scene object GTimerMono.
    EXPECT_NE(w.Find("GTimerMono"), nullptr);
    std::vector<std::string> log;
    GTimer::tickAction once([&log] { log.push_back("once"); });
    timer.addDelay(once, 0, nullptr);  // no time: nothing
    EXPECT_EQ(timer.delayCount(), 0u);
    timer.addDelay(once, 1.0f, nullptr);
    timer.addDelay(once, 0.5f, nullptr);  // the same callback: one entry, newer time
    EXPECT_EQ(timer.delayCount(), 1u);

    GTimer::tickAction three([&log] { log.push_back("tick"); });
    // Every 0.25 s, three times in all; after that the entry removes itself.
    timer.addTick(three, 0.25f, 3, nullptr);

    GameObject* owner = GameObject::Create("Owner");
    GTimer::tickAction owned([&log] { log.push_back("owned"); });
    // owner is the condition object: once it is destroyed, the delay is dropped at its due time
    // without running.
    timer.addDelay(owned, 0.25f, owner);
    engine::Destroy(owner);

    w.Step(4, 0.125);  // 0.5 s
    // Ticks come at 0.25 and 0.5 s. At 0.5 s the delay is due as well and runs before the tick.
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "once", "tick"}));
    // One more second, to 1.5 s: the third tick comes at 0.75 s. A leftover 1.0 s delay would show
    // up here as a second "once".
    w.Step(8, 0.125);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "once", "tick", "tick"}));
    EXPECT_EQ(timer.tickCount(), 0u);
    EXPECT_EQ(timer.delayCount(), 0u);  // the owned one was dropped when due
}

TEST(CoreGTimer, DestroyedReceiverIsReportedForceExecuteStillRuns) {
    shelftest::World w;
    auto& timer = GSingleton<GTimer>::ins();
    struct Host : engine::Component {
        // Points to a counter in the test, which can still be read after the component is
        // destroyed.
        int* runs = nullptr;
        void Fire() { ++*runs; }
    };
    int runs = 0;
    auto* host = GameObject::Create("Host")->AddComponent<Host>();
    host->runs = &runs;
    // Bind ties the callback to its receiver, so the timer can tell that the host is gone. It then
    // logs a message and does not call Fire.
    timer.addDelay(engine::Bind(host, &Host::Fire), 0.25f);
    engine::Destroy(host->gameObject());
    w.Step(4, 0.125);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(w.Logged("GTimer: willExecuteTick is 'null'"));

    int forced = 0;
    GTimer::tickAction plain([&forced] { ++forced; });
    // The callback is stored inside a wrapper, which is why it cannot be removed by passing the
    // original.
    timer.addDelayForceExecute(plain, 0.25f);
    timer.removeDelay(plain);  // does not find the wrapper
    w.Step(4, 0.125);
    EXPECT_EQ(forced, 1);
}

TEST(CoreGTimer, ReportsTheTimeSpentInTheBackground) {
    shelftest::World w;
    auto& timer = GSingleton<GTimer>::ins();
    std::vector<int> away;
    timer.onPauseResume = [&away](int seconds) { away.push_back(seconds); };
    w.Pause();
    w.clock().AdvanceMs(75'500);
    w.Resume();
    // Whole seconds are reported: 75.5 s away gives 75.
    EXPECT_EQ(away, std::vector<int>{75});
}

TEST(CoreGTimeCycle, StoredRecordRoundTripsByteForByte) {
    shelftest::World w;
    // The stored keys carry a leading d that callers leave out: getOnceState("guide") reads
    // "dguide".
    const std::string text =
        "{\"daysNewTime\":69,\"stateOnce\":{\"dguide\":false,\"dbox\":true},\"stateEveryday\":{\"dsign\":false},"
        "\"timerOnce\":{\"dchest\":999999},\"timerEnergy\":{\"dlife\":{\"nextTime\":5000,\"delta\":600}}}";
    GTimeCycle::GTimeCycleData d;
    ASSERT_TRUE(GTimeCycle::FromJson(text, d));
    EXPECT_EQ(GTimeCycle::ToJson(d), text);

    StorageMgr::SetString(GTimeCycle::KEY, text);
    // Day 69 is 31 + 28 + 10, equal to the stored daysNewTime.
    auto& cycle = GSingleton<GTimeCycle>::ins();  // 10 March: day 69, no new day
    EXPECT_FALSE(cycle.isNewDay);
    EXPECT_FALSE(cycle.getOnceState("guide"));
    EXPECT_FALSE(cycle.getEverydayState("sign"));
    // Reading states that exist leaves the stored text untouched. Only the missing one below
    // causes a write.
    EXPECT_EQ(StorageMgr::GetString(GTimeCycle::KEY, ""), text);
    EXPECT_TRUE(cycle.getEverydayState("new"));  // absent: stored as true
    EXPECT_NE(StorageMgr::GetString(GTimeCycle::KEY, "").find("\"dnew\":true"), std::string::npos);
}

TEST(CoreGTimeCycle, UnreadableRecordStartsFresh) {
    // Broken syntax, a JSON null and a field of the wrong type. All three lead to the same fresh
    // record, which is written back at once.
    for (std::string stored : {"{not json", "null", "{\"daysNewTime\":\"x\"}"}) {
        shelftest::World w;
        StorageMgr::SetString(GTimeCycle::KEY, stored);
        auto& cycle = GSingleton<GTimeCycle>::ins();
        EXPECT_EQ(cycle.data.daysNewTime, 69) << stored;
        EXPECT_EQ(StorageMgr::GetString(GTimeCycle::KEY, ""),
                  "{\"daysNewTime\":69,\"stateOnce\":{},\"stateEveryday\":{},\"timerOnce\":{},\"timerEnergy\":{}}");
        // A stored null starts fresh without a message; the other two are reported.
        EXPECT_EQ(w.Logged("starting afresh"), stored != "null") << stored;
    }
}

TEST(CoreGTimeCycle, TimersDaysAndFormat) {
    shelftest::World w;  // 2026-03-10 04:00 UTC, device up one hour
    // One day behind, so loading it starts a new day. Sections left out of the text are accepted.
    StorageMgr::SetString(GTimeCycle::KEY, "{\"daysNewTime\":68,\"stateEveryday\":{\"dsign\":false}}");
    auto& cycle = GSingleton<GTimeCycle>::ins();
    EXPECT_TRUE(cycle.isNewDay);
    EXPECT_TRUE(cycle.getEverydayState("sign"));  // emptied on the new day
    // From 04:00 UTC to midnight is 20 hours.
    EXPECT_EQ(cycle.secondsToNextDay, 20 * 3600);

    int end = cycle.setTimer("chest", 100);
    // The end is counted in device uptime: 3600 s already up plus the 100 asked for.
    EXPECT_EQ(end, 3600 + 100);
    // The result is the end of this request, 3610, but the stored end stays at 3700, as the 100 s
    // left below show.
    EXPECT_EQ(cycle.setTimer("chest", 10), 3600 + 10);  // never shortened
    EXPECT_EQ(cycle.getTimer("chest", 1000), 100);
    // The second argument is an upper limit on the result: 100 s are left, yet 50 is returned.
    EXPECT_EQ(cycle.getTimer("chest", 50), 50);

    cycle.setTimerEnergy("life", 10);
    w.clock().AdvanceMs(35'000);  // due at +10, now 25 s past it
    int round = 0;
    EXPECT_EQ(cycle.getTimerEnergy("life", round), 5);
    // With a 10 s period, 35 s contain the ends at 10, 20 and 30, so three rounds. The next is at
    // 40, leaving 5 s. Completed rounds are reported once, so the second read gives 0.
    EXPECT_EQ(round, 3);
    EXPECT_EQ(cycle.getTimerEnergy("life", round), 5);
    EXPECT_EQ(round, 0);

    int days = 0;
    cycle.onNewDay = [&days] { ++days; };
    // Goes from 04:00:35 to 00:00:35 on the next day. The change is noticed by the tick, so a step
    // must follow.
    w.clock().AdvanceMs(20LL * 3600 * 1000);
    w.Step(1, 1.0);  // the one-second tick
    EXPECT_EQ(days, 1);
    EXPECT_TRUE(cycle.isNewDay);

    struct Case {
        int seconds;
        bool hour0;
        const char* text;
    };
    // Hours appear when there are any or when hour0 is set. They are not split into days: 360000 s
    // is 100 hours.
    for (Case c : {Case{65, false, "01:05"}, Case{3725, false, "01:02:05"}, Case{5, true, "00:00:05"},
                   Case{360000, false, "100:00:00"}})
        EXPECT_EQ(cycle.GetFormatTime(c.seconds, c.hour0), c.text);
}

TEST(CoreGameTimeTrigger, StopwatchSkipsPausedTime) {
    shelftest::World w;
    auto* triggers = GameTimeTriggerMono::I();
    triggers->Create("level");
    w.clock().AdvanceMs(90'000);
    DispatcherMgr::Emit("GamePause", true, std::string("Pause"));
    w.clock().AdvanceMs(600'000);
    DispatcherMgr::Emit("GamePause", false, std::string("Pause"));
    w.clock().AdvanceMs(30'000);
    // 90 s were added up when the pause began. The 30 s since it ended are included only by
    // EndTime, which gives 120 and leaves out the 600 s of pause.
    EXPECT_EQ(triggers->GetTime("level"), 90);  // not brought up to date
    EXPECT_EQ(triggers->EndTime("level"), 120);
    w.clock().AdvanceMs(30'000);
    EXPECT_EQ(triggers->EndTime("level"), 120);  // ended

    auto* lost = triggers->Create("");  // key "1"
    EXPECT_EQ(lost->key, "1");
    w.clock().AdvanceMs(10'000);
    // Going to the background stops the count just as the GamePause event does, so 10 of the 110 s
    // remain.
    w.Pause();  // focus lost
    w.clock().AdvanceMs(100'000);
    w.Resume();
    EXPECT_EQ(triggers->EndTime(""), 10);
    triggers->Clear("");
    // A key that is no longer held gives 0.
    EXPECT_EQ(triggers->EndTime("1"), 0);
}

TEST(CoreCounters, LatchesAndChains) {
    shelftest::World w;
    std::vector<std::string> log;
    EXPECT_EQ(CounterMgr::Create([&log] { log.push_back("a"); }, "", false), "1");
    // The callback looks up its own counter to show whether the entry is removed before or after
    // it runs.
    std::string key = CounterMgr::Create(
        [&log] { log.push_back(CounterMgr::Count("2") == 0 ? "b gone" : "b kept"); }, "", true);
    EXPECT_EQ(key, "2");
    CounterMgr::Add("2");
    CounterMgr::Del("2");  // removed before its callback runs
    EXPECT_EQ(log, (std::vector<std::string>{"b gone"}));
    CounterMgr::Del("1");  // below 0: nothing
    EXPECT_TRUE(CounterMgr::Finish("") == false);  // "2" is gone
    CounterMgr::Init("1");
    // Finish runs the callback and returns true when the key exists.
    EXPECT_TRUE(CounterMgr::Finish("1"));
    EXPECT_EQ(log.back(), "a");
    CounterMgr::Create([] {}, "3", false);
    CounterMgr::Clear("");  // the last automatic key, "2": nothing there
    EXPECT_TRUE(CounterMgr::Finish("3"));

    LinearTriggerOne* chain = LinearTrigger::Create("");
    // Push adds at the end and Prepend at the front, so the callbacks run in the opposite order of
    // these calls.
    chain->Push([&log] { log.push_back("second"); }).Prepend([&log] { log.push_back("first"); });
    LinearTrigger::Next("");
    LinearTrigger::Next("");
    LinearTrigger::Next("");  // past the end: nothing
    EXPECT_EQ(log.back(), "second");
    // The entries are b gone, a, first and second; the third Next added nothing.
    EXPECT_EQ(log.size(), 4u);
    // Rewinds the chain, so the next call runs its first callback again.
    chain->Init();
    LinearTrigger::Next("1");
    EXPECT_EQ(log.back(), "first");
    LinearTrigger::Clear(chain);
    LinearTrigger::Push([&log] { log.push_back("x"); }, "1");  // gone: nothing
    // Still five: the rerun of first was the last entry, and the push to a cleared chain left no
    // trace.
    EXPECT_EQ(log.size(), 5u);
}

}  // namespace
