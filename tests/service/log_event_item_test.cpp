// Item analytics: the gain and use events of bag changes and the item's
// user property, directly and through the bag's event.
#include "src/service/log_event_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/config/cf_const.h"
#include "src/data/db.h"
#include "tests/service/analytics_support.h"

namespace {

using namespace analyticstest;
using Strings = std::vector<std::string>;
using Json = engine::json::OrderedJson;

// An empty event name marks a case where only the user property goes out, such as spent energy;
// the property check is then skipped.
TEST(TrackUpdateItem, EnergyGoldAndOtherItems) {
    struct Case {
        const char* name;
        PropID id;
        int oldCount, nowCount;
        const char* place;
        const char* dill;
        Strings calls;  // after the user property
        const char* event;
        const char* props;
    };
    // Amounts are sent as positive differences: gold from 100 to 40 is Coins_Use with 60, from 40
    // to 90 Coins_Get with 50. An empty order id is sent as "None". A used hint goes to three
    // SDKs, the coin events to one.
    const Case cases[] = {
        {"energy gained",
         PropID::Energy,
         2,
         5,
         "Chest",
         "",
         {"ThinkingAnalyticsSDK.track(Get_Energy)"},
         "Get_Energy",
         R"({"Type":"Chest","EnergyType":"Num","EnergyCount":3,"Dill_ID":"None","Level_ID":4,"IsNew":true,"ResourceVersion":0})"},
        {"energy spent", PropID::Energy, 5, 4, "Level", "", {}, "", ""},
        {"gold spent",
         PropID::Money,
         100,
         40,
         "Revive",
         "",
         {"ThinkingAnalyticsSDK.track(Coins_Use)"},
         "Coins_Use",
         R"({"CoinNum":60,"Type":"Revive","ResourceVersion":0,"Level_ID":4,"IsNew":true})"},
        {"gold bought",
         PropID::Money,
         40,
         90,
         "Shop",
         "GPA.1",
         {"ThinkingAnalyticsSDK.track(Coins_Get)"},
         "Coins_Get",
         R"({"CoinNum":50,"Type":"Shop","Dill_ID":"GPA.1","ResourceVersion":0,"Level_ID":4,"IsNew":true})"},
        {"hint used",
         PropID::Hint,
         3,
         2,
         "Game",
         "",
         {"ThinkingAnalyticsSDK.track(Item_Use)", "AppsflyerSDK.sendEvent(Item_Use)", "FirebaseSDK.logEvent(Item_Use)"},
         "Item_Use",
         R"({"ItemType":"Hint","UseType":"Num","ResourceVersion":0,"Level_ID":5,"IsNew":true})"},
        {"back granted",
         PropID::Back,
         0,
         2,
         "Chest",
         "",
         {"ThinkingAnalyticsSDK.track(Item_Get)"},
         "Item_Get",
         R"({"ItemNum":2,"ItemType":"Back","Type":"Chest","UseType":"Num","Dill_ID":"None","ResourceVersion":0,"Level_ID":5,"IsNew":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalyticsWorld a;
        // With four levels passed, the energy and gold events report Level_ID 4, while the item
        // events report the level being played, 5.
        DB::User->MaxPassedLevel(4);
        LogEventItem::TrackUpdateItem(c.id, c.oldCount, c.nowCount, c.place, c.dill);
        Strings expected{"ThinkingAnalyticsSDK.userSet"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(a.Calls(), expected);
        // The user property comes first and carries the new total, not the difference.
        EXPECT_EQ(a.bridge().calls().at(0).Properties(), (Json{{DataCenter::PropIDName(c.id), c.nowCount}}));
        if (*c.event) {
            EXPECT_EQ(a.Props(c.event), Json::parse(c.props));
        }
    }
}

TEST(TrackUpdateItem, UnchangedCountsAndUntaggedChangesSendNothing) {
    AnalyticsWorld a;
    // Called directly, before Init, so the equal counts are rejected by the tracker itself and not
    // by the bag.
    LogEventItem::TrackUpdateItem(PropID::Hint, 2, 2, "Shop", "");
    LogEventItem::Init();
    DB::Bag->Modify(PropID::Money, 0, "Shop", true, "");
    // The gold does change here, but the empty place marks the change as not to be reported, so
    // not even the user property is sent.
    DB::Bag->Modify(PropID::Money, 10, "", true, "");
    EXPECT_TRUE(a.bridge().calls().empty());
}

TEST(TrackUpdateItem, ThroughTheBagOnceEvenWhenInitRunsTwice) {
    AnalyticsWorld a;
    // The cap is a global that outlives this test, so it is saved here and put back at the end.
    const int savedCap = cf_const::maxEnergyUpperLimit;
    cf_const::maxEnergyUpperLimit = 5;
    LogEventItem::Init();
    // A second subscription would double every call and break the exact list below.
    LogEventItem::Init();
    // This untagged change brings the stock to 3 without a report.
    DB::Bag->ModifyEnergy(3, "", false, "");
    DB::Bag->Modify(PropID::Energy, 5, "Gift", true, "");  // capped: 3 -> 5
    DB::Bag->Modify(PropID::Energy, 1, "Gift", true, "");  // cut to no change
    EXPECT_EQ(a.Calls(), (Strings{"ThinkingAnalyticsSDK.userSet", "ThinkingAnalyticsSDK.track(Get_Energy)"}));
    // The event reports what was really gained, 5 - 3 = 2, not the 5 that were asked for.
    EXPECT_EQ(a.Props("Get_Energy")["EnergyCount"], 2);
    cf_const::maxEnergyUpperLimit = savedCap;
}

TEST(ItemEvents, FreeAllowancesAndGrantedEnergyTime) {
    AnalyticsWorld a;
    // This overload grants energy for a time, so it is reported as "Time" and not as the "Num" of
    // a counted gain.
    LogEventItem::Get_Energy(2, "VictoriesActivity");
    LogEventItem::UsingItemOnFree("Hint");
    // With no place given, the event falls back to "ReviveItem" as its Type, and the order id to
    // "None".
    LogEventItem::GetItemOnFree(1, "Back", "");
    EXPECT_EQ(a.Props("Get_Energy"),
              Json::parse(R"({"EnergyCount":2,"ItemType":"EnergyTime","EnergyType":"Time","Type":"VictoriesActivity",
                              "ResourceVersion":0,"Level_ID":1,"IsNew":true})"));
    EXPECT_EQ(a.Props("Item_Use", kFirebase),
              Json::parse(R"({"ItemType":"Hint","UseType":"Free","Level_ID":1,"IsNew":true,"ResourceVersion":0})"));
    EXPECT_EQ(a.Props("Item_Get"),
              Json::parse(R"({"ItemNum":1,"ItemType":"Back","Type":"ReviveItem","UseType":"Free","Dill_ID":"None",
                              "Level_ID":1,"IsNew":true,"ResourceVersion":0})"));
}

}  // namespace
