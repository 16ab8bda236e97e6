// Login analytics across application starts: the first start, another the
// same day, the next day, the login-fix day count, and once per process.
#include "src/service/log_event_login.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/device/device.h"
#include "src/data/db.h"
#include "tests/service/analytics_support.h"

namespace {

using namespace analyticstest;
using Strings = std::vector<std::string>;
using Json = engine::json::OrderedJson;
using shelftest::World;

// A device in a +8 zone; each Start is a new process reading its records.
struct LoginWorld {
    // 04:00 UTC is noon in the +8 zone, so the UTC date and the local date are both 10 March when
    // a test begins.
    World w{{.utcMs = World::UtcMs(2026, 3, 10, 4, 0, 0), .zone = "Asia/Shanghai"}};
    std::shared_ptr<FakeDifficulty> difficulty;
    int starts = 0;

    engine::FakeAnalyticsBridge& bridge() { return w.analytics(); }

    // Runs the start-up's login analytics in a fresh process.
    void Start() {
        // The first start runs in the process the World already has; only later starts call
        // NewProcess. Records are then cleared and set up again, so values from an earlier start
        // come back through LoadLocalData.
        if (starts++ > 0) w.NewProcess();
        DB::Clear();
        DB::Init();
        DB::Servlet().LoadLocalData();
        engine::Device::SetCurrent(std::make_unique<engine::FakeDevice>());
        // A new object per start, put in place before Init, so LoginFixDay read afterwards is what
        // this start reported and not a leftover.
        difficulty = std::make_shared<FakeDifficulty>();
        engine::Service<IDifficultyFacts>::Install(difficulty);
        LogEventLogin::Init();
    }
    // Flattens the recorded calls to "sink.call(event)", without the brackets when the event is
    // empty, as in "ThinkingAnalyticsSDK.userSet". The list keeps the order of sending, so
    // comparisons check that too.
    Strings Calls() {
        Strings out;
        for (const auto& r : bridge().calls())
            out.push_back(r.sink + "." + r.call + (r.event.empty() ? "" : "(" + r.event + ")"));
        return out;
    }
    // Looks only at the kAnalytics sink, as the same event may also go to other services. A null
    // result means the event was not sent there, which the tests use as a check.
    Json Props(const std::string& event) {
        for (const auto& r : bridge().calls())
            if (r.sink == kAnalytics && r.event == event) return r.Properties();
        return nullptr;
    }
    // User calls carry no event name, so they are found by the call itself; null means there was
    // none.
    Json User(const std::string& call) {
        for (const auto& r : bridge().calls())
            if (r.call == call) return r.Properties();
        return nullptr;
    }
};

const Strings kStartLogin{"ThinkingAnalyticsSDK.track(Start_Login)", "AppsflyerSDK.sendEvent(Start_Login)",
                          "FirebaseSDK.logEvent(Start_Login)"};

Strings Concat(std::initializer_list<Strings> parts) {
    Strings out;
    for (const Strings& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One world goes through four starts, each building on the records of the one before. The expected
// call lists hold one start's calls only, so they rely on NewProcess beginning with an empty
// bridge.
TEST(LogEventLogin, FirstStartSecondStartTheSameDayAndTheNextDay) {
    LoginWorld a;
    a.Start();
    EXPECT_EQ(a.Calls(),
              Concat({{"ThinkingAnalyticsSDK.track(LoginDaily_Firstday)", "AppsflyerSDK.sendEvent(LoginDaily_Firstday)",
                       "FirebaseSDK.logEvent(LoginDaily_Firstday)"},
                      kStartLogin,
                      {"ThinkingAnalyticsSDK.userSet", "ThinkingAnalyticsSDK.userSetOnce"}}));
    EXPECT_EQ(a.Props("LoginDaily_Firstday"), (Json{{"day", 1}}));
    EXPECT_EQ(a.Props("Start_Login"), Json::parse(R"({"LogType":"app","FirstBegin":true,"IsNew":true})"));
    // The nickname is read from the account record instead of spelled out, so the check holds for
    // whatever name the account has.
    EXPECT_EQ(a.User("userSet"),
              Json::parse(R"({"LoginType":"app","OpenNum":1,"PlayDays":1,"NowVersion":"1.0.0","MaxLevel":0,
                 "isBattlePassUser":false,"Avatar":false,"Music":"true","Sound":"true","AccountID":"",
                 "ResourceVersion":0,"nickname":")" +
                          DB::Account->GetName() + R"("})"));
    EXPECT_EQ(a.User("userSetOnce"), Json::parse(R"({"LoginTime":"2026-03-10 12:00:00","GameVersion":"1.0.0",
                 "PhoneModel":"Fake Phone","OSVersion":"FakeOS 1.0"})"));
    EXPECT_EQ(DB::AdsData->OpenAppCount(), 1);
    // Days of the year count from 1: 31 + 28 + 10 = 69.
    EXPECT_EQ(DB::AdsData->LastLoginDay(), 69);  // 10 March, by the UTC date
    EXPECT_EQ(DB::AdsData->LoginTime(), "2026-03-10 12:00:00");
    // The start's date with the time of day as zeros, although the start was at noon local time.
    EXPECT_EQ(DB::Track->BuyInterval(), "20260310000000");
    EXPECT_EQ(DB::User->MonthIssue(), "2026-03");
    // The stamp is the local clock reading taken as if it were UTC, in seconds: 12:00 and not the
    // real instant 04:00.
    EXPECT_EQ(DB::User->DifficultyLoginTimestamp(), World::UtcMs(2026, 3, 10, 12, 0, 0) / 1000);
    EXPECT_EQ(a.difficulty->LoginFixDay(), 0);

    a.w.clock().AdvanceMs(3 * 3600 * 1000);  // 15:00 local, 07:00 UTC
    // A marker value: it must outlive a start on the same day and go back to 0 on the next day.
    DB::Account->PopLoginTimes(2);
    a.Start();
    // A second start on the same day sends neither the daily event nor userSetOnce.
    EXPECT_EQ(a.Calls(), Concat({kStartLogin, {"ThinkingAnalyticsSDK.userSet"}}));
    EXPECT_EQ(a.Props("Start_Login")["FirstBegin"], false);
    EXPECT_EQ(a.User("userSet")["OpenNum"], 2);
    EXPECT_EQ(DB::AdsData->PlayDays(), 1);
    EXPECT_EQ(DB::Account->PopLoginTimes(), 2);
    EXPECT_EQ(a.difficulty->LoginFixDay(), 0);

    a.w.clock().AdvanceMs(24 * 3600 * 1000);
    a.Start();
    EXPECT_EQ(a.Props("LoginDaily_Firstday"), (Json{{"day", 2}}));
    EXPECT_EQ(DB::AdsData->PlayDays(), 2);
    EXPECT_EQ(DB::AdsData->OpenAppCount(), 3);
    EXPECT_EQ(DB::AdsData->LastLoginDay(), 70);
    EXPECT_EQ(DB::Account->PopLoginTimes(), 0);
    EXPECT_EQ(DB::Track->BuyInterval(), "20260310000000") << "kept once set";
    // The stamp was last written on 10 March and today is 11 March, so one date has passed.
    EXPECT_EQ(a.difficulty->LoginFixDay(), 1);
    EXPECT_TRUE(a.User("userSetOnce").is_null());

    // The same calendar day a year on compares as the same day.
    a.w.clock().SetUtcMs(World::UtcMs(2027, 3, 11, 4, 0, 0));
    a.Start();
    EXPECT_TRUE(a.Props("LoginDaily_Firstday").is_null());
    // 11 March 2027 is again day 70, equal to the stored LastLoginDay, so no new play day is
    // counted.
    EXPECT_EQ(DB::AdsData->PlayDays(), 2);
}

TEST(LogEventLogin, LoginFixCountsLocalCalendarDays) {
    struct Case {
        int64_t stampUtcMsAsLocal;  // the stored local reading
        int days;
    };
    // From 23:00 on 7 March to noon on 10 March only two full days pass, but three midnights do,
    // so the count is 3. A stamp at 00:30 on the 10th has the same date and gives 0.
    const Case cases[] = {
        {World::UtcMs(2026, 3, 7, 23, 0, 0), 3},  // 61 hours, three dates back
        {World::UtcMs(2026, 3, 10, 0, 30, 0), 0},
        {0, 0},  // no stamp yet: today
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        LoginWorld a;
        DB::Init();
        DB::User->DifficultyLoginTimestamp(c.stampUtcMsAsLocal / 1000);
        a.Start();
        EXPECT_EQ(a.difficulty->LoginFixDay(), c.days);
        // Whatever the old stamp was, even 0, the start replaces it with the current local
        // reading.
        EXPECT_EQ(DB::User->DifficultyLoginTimestamp(), World::UtcMs(2026, 3, 10, 12, 0, 0) / 1000);
    }
}

TEST(LogEventLogin, RunsOncePerProcessAndNamesAPushEntry) {
    struct Push : ILaunchFacts {
        bool OpenedByNotification() const override { return true; }
        std::optional<int> NotificationId() const override { return 77; }
    };
    LoginWorld a;
    // Has to be installed before Start, because Init builds Start_Login from the launch facts.
    engine::Service<ILaunchFacts>::Install(std::make_shared<Push>());
    a.Start();
    EXPECT_EQ(a.Props("Start_Login"), Json::parse(R"({"LogType":"push","FirstBegin":true,"IsNew":true,"PushID":77})"));
    a.bridge().ClearCalls();
    // Called directly, without NewProcess, so this is a second run in the same process: it logs a
    // line, sends nothing and leaves the open count at 1.
    LogEventLogin::Init();
    EXPECT_TRUE(a.bridge().calls().empty());
    EXPECT_EQ(DB::AdsData->OpenAppCount(), 1);
    EXPECT_TRUE(a.w.Logged("LogEventLogin.Init runs once per process"));
}

TEST(LogEventLogin, DialogEvents) {
    AnalyticsWorld a;
    LogEventLogin::LogInChoose("Settings", "google");
    LogEventLogin::LogInOut("facebook");
    EXPECT_EQ(Keys(a.Props("LogIn_Choose")), (Strings{"Level_ID", "IsNew", "OpenWay", "ResourceVersion", "LogInType"}));
    EXPECT_EQ(a.Props("LogIn_Out"),
              Json::parse(R"({"Level_ID":0,"IsNew":true,"ResourceVersion":0,"LogInType":"facebook"})"));
}

}  // namespace
