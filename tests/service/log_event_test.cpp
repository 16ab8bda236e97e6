// The analytics facade: which service each send reaches, what the builder
// keeps, the attribution milestones, the revenue ladder, the first-day
// purchase report, and what never reaches a service.
#include "src/service/log_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings/settings.h"
#include "src/data/db.h"
#include "src/service/log_event_item.h"
#include "tests/service/analytics_support.h"

namespace {

using namespace analyticstest;
using Strings = std::vector<std::string>;

// Every row sends the same Level_ID property; only the event name and the send method differ. The
// route depends on both: Send(true) takes Ads_Suc to Firebase but not Level_Start, and SendAF does
// the same with af_NoADS and Level_Start.
TEST(LogEventRouting, EachSendReachesItsServices) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*send)(LogEvent::Builder&);
        Strings calls;
    };
    const Case cases[] = {
        {"Level_Start",
         [](LogEvent::Builder& b) { b.Send(true); },
         {"ThinkingAnalyticsSDK.track(Level_Start)", "AppsflyerSDK.sendEvent(Level_Start)"}},
        {"Ads_Suc",
         [](LogEvent::Builder& b) { b.Send(true); },
         {"ThinkingAnalyticsSDK.track(Ads_Suc)", "AppsflyerSDK.sendEvent(Ads_Suc)", "FirebaseSDK.logEvent(Ads_Suc)"}},
        {"Game_Pause", [](LogEvent::Builder& b) { b.Send(false); }, {"ThinkingAnalyticsSDK.track(Game_Pause)"}},
        {"af_NoADS",
         [](LogEvent::Builder& b) { b.SendAF(); },
         {"AppsflyerSDK.sendEvent(af_NoADS)", "FirebaseSDK.logEvent(af_NoADS)"}},
        {"Level_Start", [](LogEvent::Builder& b) { b.SendAF(); }, {"AppsflyerSDK.sendEvent(Level_Start)"}},
        {"", [](LogEvent::Builder& b) { b.UserSet(); }, {"ThinkingAnalyticsSDK.userSet"}},
        {"", [](LogEvent::Builder& b) { b.UserSetOnce(); }, {"ThinkingAnalyticsSDK.userSetOnce"}},
        {"", [](LogEvent::Builder& b) { b.UserAdd(); }, {"ThinkingAnalyticsSDK.userAdd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalyticsWorld a;
        LogEvent::Builder b = LogEvent::I().Track(c.name).Add("Level_ID", 3);
        c.send(b);
        EXPECT_EQ(a.Calls(), c.calls);
        // Each service that is reached must get the same payload, not just the first one.
        for (const auto& r : a.bridge().calls()) EXPECT_EQ(r.payload, std::optional<std::string>(R"({"Level_ID":3})"));
    }
}

TEST(LogEventBuilder, ValuesKeepTheirKindAndPlaceAndPricesPrintShort) {
    AnalyticsWorld a;
    LogEvent::I()
        .Track("Probe")
        .Add("text", "a")
        .Add("int", 7)
        .Add("long", int64_t{9007199254740993})
        .Add("price", 4.99f)
        .Add("ratio", 0.25)
        .Add("flag", true)
        .Add("missing", std::optional<double>())
        .Add("known", std::optional<double>(1.5))
        .Add("object", AnalyticsDictionary{{"k", 1}})
        .Add("text", std::string("b"))  // overwritten in its place
        .Send(false);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its exact digits show that the
    // value stayed an integer. 4.99f widened to a double would print a long tail of digits, yet
    // the payload has 4.99. An empty optional stays in the payload as null and is not dropped.
    EXPECT_EQ(a.bridge().calls().at(0).payload,
              R"({"text":"b","int":7,"long":9007199254740993,"price":4.99,"ratio":0.25,"flag":true,)"
              R"("missing":null,"known":1.5,"object":{"k":1}})");
}

// A bag change reported while another event is being built used to empty
// the one shared dictionary: the outer event lost what it had.
TEST(LogEventBuilder, AnEventBuiltDuringAnotherLeavesItWhole) {
    AnalyticsWorld a;
    // Comes before the bag change, so that the change is reported as Coins_Get.
    LogEventItem::Init();
    LogEvent::Builder buy = LogEvent::I().Track("Shoping_Commodity_Buy").Add("Commodity_ID", "gold_1");
    // Falls between the two Add calls of the purchase event, so a whole other event is built and
    // sent while that one is half done.
    DB::Bag->Modify(PropID::Money, 50, "Shop", true, "GPA.7");
    buy.Add("Price", 0.99f).Send(false);

    // Commodity_ID was added before the bag change and Price after it; both must be there, and
    // neither may turn up in Coins_Get.
    EXPECT_EQ(Keys(a.Props("Shoping_Commodity_Buy")), (Strings{"Commodity_ID", "Price"}));
    EXPECT_EQ(Keys(a.Props("Coins_Get")),
              (Strings{"CoinNum", "Type", "Dill_ID", "ResourceVersion", "Level_ID", "IsNew"}));
    EXPECT_EQ(a.User(), (AnalyticsDictionary{{"Money", 50}}));
}

// Each level sends the plain af_Level and fb_Level events. A milestone adds a second set with the
// level in the name, so level 7 gives six calls and level 21 only three.
TEST(LogEventMilestones, LevelSevenIsAMilestoneAndTwentyOneIsNot) {
    AnalyticsWorld a;
    LogEvent::I().AF_Level(7);
    EXPECT_EQ(a.Calls(), (Strings{"AppsflyerSDK.sendEvent(af_Level)", "FirebaseSDK.logEvent(af_Level)",
                                  "FacebookSDK.logAppEvent(fb_Level)", "AppsflyerSDK.sendEvent(af_Level_7)",
                                  "FirebaseSDK.logEvent(af_Level_7)", "FacebookSDK.logAppEvent(fb_Level_7)"}));
    EXPECT_EQ(a.Props("af_Level_7", kAttribution), (AnalyticsDictionary{{"Level", 7}}));
    // The last call is fb_Level_7, the Facebook one of the numbered set.
    EXPECT_FALSE(a.bridge().calls().back().payload.has_value()) << "Facebook milestones carry no properties";

    a.bridge().ClearCalls();
    LogEvent::I().AF_Level(21);
    EXPECT_EQ(a.Calls(), (Strings{"AppsflyerSDK.sendEvent(af_Level)", "FirebaseSDK.logEvent(af_Level)",
                                  "FacebookSDK.logAppEvent(fb_Level)"}));

    a.bridge().ClearCalls();
    std::string asked;
    // The name and the number are joined, "hint" and 10 giving fb_hint_10, and the callback is
    // asked with that Facebook name. Its answer affects the Facebook call only: af_hint_10 still
    // goes out twice, to Appsflyer and Firebase.
    LogEvent::I().TrackArrayAF("hint", 10, LogEvent::_AF_PropCount, [&](const std::string& fb) {
        asked = fb;
        return true;
    });
    EXPECT_EQ(asked, "fb_hint_10");
    EXPECT_EQ(a.bridge().OfEvent("fb_hint_10").size(), 0u) << "a callback that answers true keeps it back";
    EXPECT_EQ(a.bridge().OfEvent("af_hint_10").size(), 2u);
}

// The record keeps a running total and the next threshold. In "jump" the total goes from 0.04 to
// 0.25 and passes 0.05, 0.1 and 0.2 at once, but only 0.2 is reported and the threshold becomes
// 0.3. In "top" reaching 0.4 moves the threshold to 0.41, where it stays: a total of 0.9 reports
// nothing more.
TEST(RevenueLadder, ClimbsFromAFreshRecordReportingOneRungPerImpression) {
    struct Step {
        float revenue;
        const char* event;  // "" for none
        float value;
        // The threshold the record must hold after this step, also when the step reports no event.
        float nextThreshold;
    };
    struct Case {
        const char* name;
        // A threshold of 0 stands for a record that has not been used yet; the first impression
        // sets it to 0.05 without an event.
        float startTotal, startThreshold;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"fresh", 0, 0, {{0.03f, "", 0, 0.05f}, {0.03f, "ads_revenue_005", 0.05f, 0.1f}}},
        {"jump", 0.04f, 0.05f, {{0.21f, "ads_revenue_02", 0.2f, 0.3f}}},
        {"top", 0.35f, 0.4f, {{0.05f, "ads_revenue_04", 0.4f, 0.41f}, {0.5f, "", 0, 0.41f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalyticsWorld a;
        DB::Track->AdsRevenue(c.startTotal);
        DB::Track->AdsRevenueMax(c.startThreshold);
        // Added up in float and in the same order as the impressions, so rounding stays close to
        // the stored total. The threshold is a set value and no sum, so it is compared exactly.
        float total = c.startTotal;
        for (const Step& s : c.steps) {
            a.bridge().ClearCalls();
            LogEvent::I().Ads_UnitRevenue("Admob", "exact", s.revenue, "USD");
            total += s.revenue;
            EXPECT_FLOAT_EQ(DB::Track->AdsRevenue(), total);
            EXPECT_EQ(DB::Track->AdsRevenueMax(), s.nextThreshold);
            if (*s.event == '\0') {
                EXPECT_TRUE(a.bridge().calls().empty());
                continue;
            }
            EXPECT_EQ(a.Calls(), (Strings{std::string("AppsflyerSDK.sendEvent(") + s.event + ")",
                                          std::string("FirebaseSDK.logEvent(") + s.event + ")"}));
            // The value sent is the rung, not the impression's revenue or the total: 0.2 in
            // "jump", where the impression was 0.21.
            EXPECT_EQ(a.bridge().calls().at(0).payload,
                      R"({"value":)" + engine::json::FloatText(s.value) + R"(,"currency":"USD"})");
        }
    }
}

TEST(FirstDayPurchase, OnlyTheListedItemsOnTheFirstPlayDay) {
    AnalyticsWorld a;
    // The event name is made from the item name and the price, and that same text is the only
    // property key. Gold Chest sends nothing, so the two purchases leave just the calls for Remove
    // Ads.
    LogEvent::I().AF_PurchaseSpecial({"Remove Ads", "noads_1", 2.99f});
    LogEvent::I().AF_PurchaseSpecial({"Gold Chest", "gold_1", 4.99f});
    EXPECT_EQ(a.Calls(),
              (Strings{"AppsflyerSDK.sendEvent(af_Remove Ads_2.99)", "FirebaseSDK.logEvent(af_Remove Ads_2.99)"}));
    EXPECT_EQ(a.bridge().calls().at(0).payload, R"({"af_Remove Ads_2.99":2.99})");

    a.bridge().ClearCalls();
    LogEvent::I().AF_PurchaseSpecial({"GOLD PIG", "pig", 100.0f});
    // A whole price is written without decimals, 100 and not 100.0.
    EXPECT_EQ(a.bridge().calls().at(0).event, "af_GOLD PIG_100");

    a.bridge().ClearCalls();
    // From the second play day on, even a listed item sends nothing.
    DB::AdsData->PlayDays(2);
    LogEvent::I().AF_PurchaseSpecial({"Remove Ads", "noads_1", 2.99f});
    EXPECT_TRUE(a.bridge().calls().empty());
}

TEST(LogEventSecrets, NoSecretReachesAServiceOrTheLog) {
    AnalyticsWorld a;
    // Two secrets at different depths, clientSecret at the top and debugToken inside ads, beside
    // clientId, which is an ordinary value and must get through.
    engine::settings::SetDocument(
        {{"clientSecret", "cs-77"}, {"ads", {{"debugToken", "dt-88"}}}, {"clientId", "shelf"}});
    DB::Account->Token("bearer-99");
    // A property is dropped for its key, as with "token" and its plain value abc, or for its
    // value, when that equals the account token or a secret setting under a harmless key.
    LogEvent::I()
        .Track("LogIn_Finish")
        .Add("token", "abc")
        .Add("LogInType", "bearer-99")
        .Add("Note", "cs-77")
        .Add("Other", "dt-88")
        .Add("Client", "shelf")
        .Add("Level_ID", 3)
        .Send(true);
    for (const auto& r : a.bridge().calls()) EXPECT_EQ(r.payload, R"({"Client":"shelf","Level_ID":3})") << r.Line();
    EXPECT_TRUE(a.w.Logged("\"token\" holds a secret"));
    // The log may name the key of a dropped property but must not show its value.
    for (const char* secret : {"abc", "bearer-99", "cs-77", "dt-88"}) EXPECT_FALSE(a.w.Logged(secret)) << secret;
    // The settings document is shared by the whole program, so it is emptied again for the tests
    // that follow.
    engine::settings::SetDocument(nlohmann::json::object());
}

TEST(LogEventBridges, PropertiesThatCannotBeWrittenGoAsNull) {
    AnalyticsWorld a;
    // The bytes FF FE are not valid UTF-8, so the properties cannot be turned into JSON text. The
    // event is still sent, with null in their place, and the error is logged.
    LogEvent::I().Track("Name_Custom").Add("Name", std::string("\xff\xfe")).Send(false);
    EXPECT_EQ(a.bridge().calls().at(0).Line(), "ThinkingAnalyticsSDK.track(Name_Custom, null)");
    EXPECT_TRUE(a.w.Logged("ThinkingAnalytics: unexpected exception: "));
}

TEST(LogEventGroups, LevelIdNewPlayerAndOpenScreen) {
    AnalyticsWorld a;
    auto screens = a.Install<IScreenFacts, FakeScreens>();
    DB::User->MaxPassedLevel(5);
    // Builds one event with the given step and returns its properties; clearing the bridge first
    // makes call 0 the event just sent.
    auto props = [&](void (*build)(LogEvent::Builder&)) {
        a.bridge().ClearCalls();
        LogEvent::Builder b = LogEvent::I().Track("Probe");
        build(b);
        b.Send(false);
        return a.bridge().calls().at(0).Properties();
    };
    // With 5 levels passed, true reports 5 itself and false reports the next level, 6.
    EXPECT_EQ(props([](LogEvent::Builder& b) { b.CommonAttr(true); }),
              (AnalyticsDictionary{{"Level_ID", 5}, {"IsNew", true}}));
    EXPECT_EQ(props([](LogEvent::Builder& b) { b.CommonAttr(false); }),
              (AnalyticsDictionary{{"Level_ID", 6}, {"IsNew", true}}));
    // IsNew follows the play day count: it was true above and turns false on day 2.
    DB::AdsData->PlayDays(2);
    EXPECT_EQ(props([](LogEvent::Builder& b) { b.IsNew(); }), (AnalyticsDictionary{{"IsNew", false}}));

    struct Case {
        std::vector<std::pair<int, std::string>> shown;
        const char* openUI;
    };
    // Where several screens are shown, the one with the highest number is named: 3 wins over 1 and
    // 0. With none shown the result is Unknown.
    const Case cases[] = {
        {{}, "Unknown"},
        {{{0, "MainScene"}, {1, "GameHud"}, {3, "StoreDialog"}}, "StoreDialog"},
        {{{0, "MainScene"}, {1, "GameHud"}}, "GameHud"},
        {{{0, "MainScene"}}, "MainScene"},
    };
    for (const Case& c : cases) {
        // The test shares this object with the installed service, so the new list is what the next
        // CurrentUI reads.
        screens->shown = c.shown;
        EXPECT_EQ(props([](LogEvent::Builder& b) { b.CurrentUI(); }), (AnalyticsDictionary{{"OpenUI", c.openUI}}));
    }
}

TEST(LogEventInit, SendsTheStoredTeamStatus) {
    AnalyticsWorld a;
    LogEvent::I().Init();
    EXPECT_EQ(a.Calls(), Strings{"ThinkingAnalyticsSDK.userSet"});
    EXPECT_EQ(a.User(), (AnalyticsDictionary{{"TeamStatus", "Player"}}));
}

}  // namespace
