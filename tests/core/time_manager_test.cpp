/*
 * Drives TimeManager, TimeUtils and a small stopwatch with a simulated clock and a fake HTTP
 * service. The manager asks the server for the time during its update, retries with growing
 * pauses, and then derives server time from the reply plus elapsed real time. Its alerts are
 * queued by due time and run from World::Step, apart from UTC alerts already past, which run
 * inside the call. Tests set the fake reply before stepping, since the first step already sends a
 * request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/host/host.h"
#include "engine/net/fake_http.h"
#include "engine/time/clock.h"
#include "engine/time/time.h"
#include "src/app/services.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "tests/support/world.h"

using Orvel::Time::DateTime;
using Orvel::Time::DateTimeKind;
using Orvel::Time::TimeManager;
using Orvel::Time::TimeUtils;

namespace {

class Clocked : public ::testing::Test {
protected:
    void SetUp() override {
        engine::host::SetSettings({{"gameServiceBaseUrl", "http://game.test"}, {"commonServiceToken", "tok"}});
        App::InstallServices();
    }
    // Puts the host settings back to an empty object, so the test URL and token do not leak into
    // later tests.
    void TearDown() override { engine::host::SetSettings(nlohmann::json::object()); }
    shelftest::World world;
    // Built after world and before SetUp, so the fake is in place when the services are installed.
    engine::FakeHttp& http = engine::FakeHttp::Install();
};

TEST_F(Clocked, ServerTimeIsTheServerBasePlusRealTimeSinceTheReply) {
    // The asterisk answers every GET address. The data field holds the time as yyyyMMddHHmmss.
    http.On(engine::HttpMethod::Get, "*", engine::FakeHttp::Reply(200, R"({"code":1,"data":"20240301120000"})"));
    int synced = 0;
    DispatcherMgr::On("ServerTimeSynced", [&] { ++synced; });
    TimeManager* tm = TimeManager::Instance();
    EXPECT_FALSE(tm->IsServerTimeSynced());
    // Before a sync there is no server base, so the result is just the real time since startup.
    EXPECT_DOUBLE_EQ(tm->ServerTimeUTC(), engine::Time::realtimeSinceStartup());
    world.Step(1, 0.25);  // the update sends; the frame's completions deliver at 0.25 s
    ASSERT_TRUE(tm->IsServerTimeSynced());
    EXPECT_EQ(synced, 1);
    const double base = 1709294400.0;  // 2024-03-01 12:00:00 UTC
    world.Step(4, 0.25);
    EXPECT_DOUBLE_EQ(tm->ServerTimeUTC(), base + 1.0);  // one real second since the reply
    // An ASSERT, as the next lines index the list. One request after five frames also shows that a
    // successful sync is not repeated.
    ASSERT_EQ(http.requests().size(), 1u);
    const auto& req = http.requests()[0];
    EXPECT_NE(req.url.find("/common/time?format=yyyyMMddHHmmss"), std::string::npos);
    EXPECT_NE(engine::FindHeader(req.headers, "CommonServiceToken"), nullptr);
    EXPECT_EQ(*engine::FindHeader(req.headers, "Authorization"), "Bearer ");
}

TEST_F(Clocked, FailedSyncRetriesWithBackOffAndAnUnparsableTimeIsAFailure) {
    // The request itself succeeds with code 1; only the time inside cannot be parsed, and that has
    // to count as a failed attempt.
    http.On(engine::HttpMethod::Get, "*", engine::FakeHttp::Reply(200, R"({"code":1,"data":"not a time"})"));
    TimeManager* tm = TimeManager::Instance();
    // 30 s of frames: attempts at 0, then 1, 2, 4, 8 s after each failure, capped later.
    world.Step(120, 0.25);
    EXPECT_FALSE(tm->IsServerTimeSynced());
    // With those pauses the attempts fall at about 0, 1, 3, 7 and 15 s. The next pause is long
    // enough that no sixth comes within the 30 s.
    EXPECT_EQ(http.requests().size(), 5u);
    EXPECT_TRUE(world.Logged("时间配置错误"));
    // Replaces the bad reply. The 70 steps add 17.5 s, enough for the next retry to come round and
    // succeed.
    http.On(engine::HttpMethod::Get, "*", engine::FakeHttp::Reply(200, R"({"code":1,"data":"20240301120000"})"));
    world.Step(70, 0.25);
    EXPECT_TRUE(tm->IsServerTimeSynced());
    size_t after = http.requests().size();
    world.Step(40, 0.25);
    EXPECT_EQ(http.requests().size(), after);  // no more requests once synced
}

TEST_F(Clocked, AlertsRunNewestFirstAmongEqualsAndStrictlyAfterTheirDueTime) {
    // Keeps the time sync failing, so only the alerts matter here.
    http.On(engine::HttpMethod::Get, "*", engine::FakeHttp::Fail(engine::HttpEndState::NetworkError));
    TimeManager* tm = TimeManager::Instance();
    std::vector<std::string> order;
    tm->SetupAlert(0.5f, [&] { order.push_back("a"); });
    tm->SetupAlert(0.5f, [&] { order.push_back("b"); });
    tm->SetupAlert(0.25f, [&] { order.push_back("early"); });
    // The returned id is what CancelAlert takes.
    int cancelled = tm->SetupAlert(0.25f, [&] { order.push_back("cancelled"); });
    tm->CancelAlert(cancelled);
    tm->SetupAlert(0, [&] { order.push_back("zero"); });
    EXPECT_TRUE(order.empty());  // never inside the call
    world.Step(1, 0.25);         // now 0.25: "zero" is due, 0.25 is not strictly passed
    EXPECT_EQ(order, std::vector<std::string>{"zero"});
    world.Step(1, 0.25);
    world.Step(1, 0.25);
    // early runs at 0.5 s, once 0.25 is strictly passed, and b and a run at 0.75 s. For the same
    // due time the one set up later goes first, hence b before a.
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "early", "b", "a"}));
    tm->CancelAlert(cancelled);  // long gone: nothing happens

    std::vector<std::string> utc;
    int64_t now = engine::Clock::UtcNowSeconds();
    // A moment already past runs the callback inside the call and returns 0, as there is nothing
    // left to cancel. The current second is not past yet, so the next alert is queued and gets a
    // positive id.
    EXPECT_EQ(tm->SetupAlertUTC(now - 1, [&] { utc.push_back("past"); }), 0);
    EXPECT_EQ(utc, std::vector<std::string>{"past"});
    EXPECT_GT(tm->SetupAlertUTC(now, [&] { utc.push_back("now"); }), 0);
    world.Step(1, 0.25);
    EXPECT_EQ(utc, (std::vector<std::string>{"past", "now"}));
}

// A screen whose alerts must not outlive it.
class Tip : public engine::Component {
public:
    // Points to the test's list, which outlives the component, so calls can be examined after a
    // tip is destroyed.
    std::vector<std::string>* seen = nullptr;
    void Close() { seen->push_back(name() + ".Close"); }
};

TEST_F(Clocked, AlertsOfAnObjectDoNotRunOnceItIsFreed) {
    http.On(engine::HttpMethod::Get, "*", engine::FakeHttp::Fail(engine::HttpEndState::NetworkError));
    TimeManager* tm = TimeManager::Instance();
    std::vector<std::string> seen;
    auto* kept = engine::GameObject::Create("Kept")->AddComponent<Tip>();
    auto* gone = engine::GameObject::Create("Gone")->AddComponent<Tip>();
    // Both tips get the same three alerts, covering the member function, the lambda and the UTC
    // form. Passing t as owner ties an alert to that object's life.
    for (Tip* t : {kept, gone}) {
        t->seen = &seen;
        tm->SetupAlert(0.25f, t, &Tip::Close);
        tm->SetupAlert(0.25f, t, [t] { t->seen->push_back(t->name() + ".lambda"); });
        tm->SetupAlertUTC(engine::Clock::UtcNowSeconds(), t, [t] { t->seen->push_back(t->name() + ".utc"); });
    }
    // The cast selects the form that takes an owner, with a null one. Such an alert is expected
    // not to run.
    tm->SetupAlert(0.25f, static_cast<const engine::Object*>(nullptr), [&] { seen.push_back("no owner"); });
    // Frees the object within the call, so its alerts are still queued when their owner is gone.
    engine::DestroyImmediate(gone->gameObject());
    world.Step(3, 0.25);  // a use-after-free under ASan if a freed tip were called
    // The UTC alert is due first. Lambda and Close are due together, so the newer lambda leads.
    EXPECT_EQ(seen, (std::vector<std::string>{"Kept.utc", "Kept.lambda", "Kept.Close"}));
    // The alerts of the freed tip must leave the queue too, not merely stay silent.
    EXPECT_EQ(tm->PendingAlerts(), 0u);
}

TEST(TimeUtils, ConversionsUnderUtcAndADstZone) {
    for (const char* zone : {"UTC", "America/New_York"}) {
        SCOPED_TRACE(zone);
        // 06:30 UTC is 01:30 in New York, half an hour before the clocks go forward that night.
        shelftest::World w({.utcMs = shelftest::World::UtcMs(2026, 3, 8, 6, 30, 0), .zone = zone});
        DateTime day2{{1970, 1, 2, 0, 0, 0}, DateTimeKind::Local};
        // The second day of 1970 gives 86400 in both zones and for both kinds: the date fields are
        // counted as they stand, with no shift by the zone's offset.
        EXPECT_EQ(TimeUtils::TotalSeconds(day2), 86400);
        day2.kind = DateTimeKind::Utc;
        EXPECT_EQ(TimeUtils::TotalSeconds(day2), 86400);
        EXPECT_EQ(TimeUtils::TotalDays(day2), 1);

        DateTime t = TimeUtils::GetDateTimeByString("20240301120000", TimeUtils::TimeFormatFull, false);
        EXPECT_EQ(TimeUtils::ToStringFull(t), "20240301120000");
        EXPECT_EQ(TimeUtils::ToStringDate(t), "20240301");
        EXPECT_EQ(TimeUtils::TotalSeconds(t), 1709294400);
        EXPECT_EQ(TimeUtils::ToStringFull(TimeUtils::GetDateTimeBySeconds(1709294400)), "20240301120000");

        // The text does not fit the full format, so the error is logged and the current local time
        // is returned in its place.
        DateTime bad = TimeUtils::GetDateTimeByString("2024-03-01", TimeUtils::TimeFormatFull, true);
        EXPECT_TRUE(w.Logged("时间配置错误"));
        EXPECT_EQ(bad.time, engine::Clock::LocalNow());
        DateTime out;
        // 30 February fits the pattern but is no real date.
        EXPECT_FALSE(TimeUtils::TryGetDateTimeByString("20240230", TimeUtils::TimeFormatDate, true, out));
    }

    int d, h, m, s;
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit. The form below has no days and folds them
    // into the hours: 24 + 1 = 25.
    TimeUtils::SecondsToDetailTime(90061, d, h, m, s);
    EXPECT_EQ(std::vector<int>({d, h, m, s}), std::vector<int>({1, 1, 1, 1}));
    int64_t hours;
    TimeUtils::SecondsToDetailTime(90061, hours, m, s);
    EXPECT_EQ(hours, 25);
    // The fraction is cut, so 3725.9 is 1 h 2 min 5 s. Below one day the result is a clock time;
    // from the 25 hours of the next case on, the given day and hour pattern is used.
    EXPECT_EQ(TimeUtils::GetTimeStringBySeconds(3725.9f, std::string("{0}d{1}h")), "01:02:05");
    EXPECT_EQ(TimeUtils::GetTimeStringBySeconds(90000.0f, std::string("{0}d{1}h")), "1d1h");
}

TEST(TimeUtils, StopwatchAddsOnlyWhileRunning) {
    shelftest::World w;
    Orvel::Time::TimeTriggerOne sw;
    sw.Init();
    w.clock().AdvanceMs(90'000);
    sw.Update(TimeUtils::LocalNow());
    EXPECT_EQ(sw.nTime, 90);
    // Ends the stopwatch, so the 10 s that follow are not added to the 90.
    sw.bEnd = true;
    w.clock().AdvanceMs(10'000);
    sw.Update(TimeUtils::LocalNow());
    EXPECT_EQ(sw.nTime, 90);
}

}  // namespace
