// The store catalogue, the direct-purchase and gift indexes built by the
// configuration load, and the four gift condition rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/device/device.h"
#include "src/data/bag.h"
#include "src/core/logger.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/gift_stalls_ref.h"
#include "src/economy/store_ref.h"
#include "tests/support/config_fixture.h"
#include "tests/support/game_log.h"
#include "tests/support/world.h"

namespace {

using shelftest::World;

using shelftest::GameLog;

// The rows cover the four ways to be sold: by gifts, by direct purchases, by nothing and by both.
// The differing decimals of the prices test that two are always shown.
const char* kStores =
    "# Id,GoogleProductId,AppleProductId,ProductType,UsDollor\n"
    "1,p.gold,a.gold,0,4.99\n"
    "2,p.pass,a.pass,1,10\n"
    "3,p.plain,a.plain,0,1.5\n"
    "4,p.both,a.both,0,2\n";
// Gift 1 and 3 both on store row 1; gift 4 on row 4 with direct purchase 2.
const char* kGifts =
    "# Id,StoreId,PopPrefab,ShowTime,ShowWeek,PopConditions,PopLevelCondition,ContinueTime,IsOnce,IsLoop,"
    "IsUnlockAll,PopCycle,Name,Items,Discount,Decription,PopItemCondition\n"
    "1,1,GoldGift,,-1,,,24,0,0,0,0,Gold Chest,0:3200,30,,\n"
    "3,1,Other,,-1,,,24,0,0,0,0,Second,0:1,10,,\n"
    "4,4,Both,,-1,,,24,0,0,0,0,Gift Name,10:2,60,,\n"
    "7,9,Lost,,-1,,,24,0,0,0,0,Not sold,0:1,0,,\n";
// Rows 1 and 3 share store row 2 to test a second seller. Rows 2 and 3 hold the same item, 14, and
// differ in purchase type, so a lookup by type cannot pass by reading the items.
const char* kDirect =
    "# Id,StoreId,PurchaseType,Name,Discount,Items,IconRes,Decription\n"
    "1,2,3,Pass,0,,,\n"
    "2,4,8,Direct Name,50,14:8,,\n"
    "3,2,9,Second pass,0,14:1,,\n";

class Catalogue : public ::testing::Test {
protected:
    // May be called several times in a test to reload the configuration. The log is installed on
    // the first call alone, so messages of all loads are found in one place, and extra replaces
    // whole tables by path.
    bool Load(const std::map<std::string, std::string>& extra = {}) {
        if (!log) log = GameLog::Install();
        std::map<std::string, std::string> texts = {{"config/tables/Stores", kStores},
                                                    {"config/tables/Gift", kGifts},
                                                    {"config/tables/DirectPurchase", kDirect}};
        for (const auto& [k, v] : extra) texts[k] = v;
        return shelftest::LoadConfigTexts(world, texts);
    }
    World world;
    std::shared_ptr<GameLog> log;
    // The catalogue is one object that a load refills in place, so this reference stays good
    // across reloads. The entries inside are replaced.
    StoreRef& stores = StoreRef::Instance();
};

TEST_F(Catalogue, JoinsStoreRowsWithTheGiftsAndDirectPurchasesThatSellThem) {
    ASSERT_TRUE(Load());
    ASSERT_EQ(stores.DictionaryStoreInfos().size(), 4u);
    std::shared_ptr<StoreInfo> gold = stores[1];
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold, stores[std::string("p.gold")]) << "one object by both keys";
    // Gifts 1 and 3 both name store row 1. The later one is logged and dropped from the entry and
    // does not overwrite the earlier, so the order of the rows decides.
    EXPECT_EQ(gold->Gift->Id, 1) << "the first gift stays";
    EXPECT_TRUE(log->Has("storeInfo id:1 is have giftId:1"));
    EXPECT_EQ(gold->Name(), "Gold Chest");
    EXPECT_EQ(gold->ProductId(), "p.gold");

    std::shared_ptr<StoreInfo> pass = stores[2];
    // The same rule holds for direct purchases: row 1 stays and row 3, also on store row 2, is
    // reported.
    EXPECT_EQ(pass->DirectPurchase->Id, 1);
    EXPECT_TRUE(log->Has("storeInfo id:2 is have directId:1"));

    std::shared_ptr<StoreInfo> plain = StoreRef::Find(3);
    ASSERT_TRUE(plain);
    // An entry that nothing sells is still in the catalogue and answers with empty values, so
    // callers need no check for a missing gift or direct purchase.
    EXPECT_EQ(plain->Name(), "");
    EXPECT_EQ(plain->Items(), "");
    EXPECT_EQ(plain->Discount(), 0);

    std::shared_ptr<StoreInfo> both = stores[4];
    ASSERT_TRUE(both->Gift && both->DirectPurchase);
    // With both sellers present the gift decides all three values: "Gift Name" over "Direct Name",
    // "10:2" over "14:8" and 60 over 50.
    EXPECT_EQ(both->Name(), "Gift Name");
    EXPECT_EQ(both->Items(), "10:2");
    EXPECT_EQ(both->Discount(), 60);

    // Gift 7 names store row 9. A seller does not create a store entry, and an unknown key gives a
    // null pointer.
    EXPECT_FALSE(stores[9]) << "a gift's store row that is not in the table";
    EXPECT_FALSE(stores[std::string("p.none")]);

    // Half a clear: the id map goes, the product map stays until the next load.
    stores.Clear();
    // Code that looks up by product can therefore still find an entry that the id lookup no longer
    // has.
    EXPECT_FALSE(stores[1]);
    EXPECT_EQ(stores[std::string("p.gold")], gold);
    ASSERT_TRUE(Load());
    // The test still holds the old entry, so its address cannot be reused and the comparison is
    // sound. Pointers kept over a reload point to the old data.
    EXPECT_NE(stores[1], gold) << "a rebuild makes new entries";
}

TEST_F(Catalogue, PricesInTheDevicesNumberFormat) {
    ASSERT_TRUE(Load());
    EXPECT_EQ(stores[1]->Price, "$4.99");
    EXPECT_EQ(stores[2]->Price, "$10.00");
    auto device = std::make_unique<engine::FakeDevice>();
    // The device now writes a comma as the decimal mark. The price is a text made during the load,
    // so the tables have to be loaded again before it changes.
    device->culture = engine::text::Culture{',', '.'};
    engine::Device::SetCurrent(std::move(device));
    ASSERT_TRUE(Load());
    EXPECT_EQ(stores[1]->Price, "$4,99");
}

TEST_F(Catalogue, AnEmptyStoresTableSellsNothing) {
    // The gift and direct purchase tables are still filled here, so this also checks that their
    // joins cope with store rows that do not exist.
    ASSERT_TRUE(Load({{"config/tables/Stores", "# Id,GoogleProductId,AppleProductId,ProductType,UsDollor\n"}}));
    EXPECT_TRUE(stores.DictionaryStoreInfos().empty());
    EXPECT_FALSE(stores[1]);
    EXPECT_FALSE(stores[std::string("p.gold")]);
}

TEST_F(Catalogue, DirectPurchasesByTypeAndStall) {
    ASSERT_TRUE(Load({{"config/tables/DirectPurchaseStalls",
                       "# Id,Stalls,TriggerType,DirectPurchaseIds\n1,1,1,2|1\n2,1,1,9|3\n3,2,1,1\n"}}));
    DirectPurchaseRef& direct = DirectPurchaseRef::Instance();
    const auto ids = [](const std::vector<std::shared_ptr<const DirectPurchase>>& rows) {
        std::vector<int> out;
        for (const auto& r : rows) out.push_back(r->Id);
        return out;
    };
    // Purchase type 9 belongs to the Back prop and type 8 to the Hint prop.
    EXPECT_EQ(ids(DirectPurchaseRef::GetDirectPurchasesByPropID(PropID::Back)), std::vector<int>{3});
    EXPECT_EQ(ids(DirectPurchaseRef::GetDirectPurchasesByPropID(PropID::Hint)), std::vector<int>{2});
    auto stall = direct.GetStoreIdsInDirectPurchaseStalls(1, 1);
    ASSERT_TRUE(stall);
    // Table rows 1 and 2 name the same stall and trigger, so "2|1" and "9|3" are joined in file
    // order and the unknown 9 is skipped.
    EXPECT_EQ(ids(*stall), (std::vector<int>{2, 1, 3})) << "rows of one stall add up; id 9 has no row";
    EXPECT_FALSE(direct.GetStoreIdsInDirectPurchaseStalls(1, 3));
    // The arguments are the trigger first and the stall second, the reverse of the table's
    // columns. Table row 3 is stall 2 of trigger 1, so asking for trigger 2 and stall 1 finds
    // nothing.
    EXPECT_FALSE(direct.GetStoreIdsInDirectPurchaseStalls(2, 1));
    EXPECT_TRUE(direct.IsBattleDirectPurchase(1));
    EXPECT_FALSE(direct.IsBattleDirectPurchase(2));
    // An id without a row answers false and is no error.
    EXPECT_FALSE(direct.IsAdsDirectPurchase(9));
}

TEST_F(Catalogue, GiftStallsGiftsByStoreRowAndGradeDropTimes) {
    ASSERT_TRUE(Load({{"config/tables/GiftStalls", "# Id,Stalls,TriggerType,GiftIds\n1,3,2,5|x|7||9\n2,3,2,1|4\n"
                                                   "3,1,10,4|8\n"},
                      {"config/const/GiftConst", "#key,value,note\nGiftStallsDownTime,24|48,\n"}}));
    GiftStallsRef& gifts = GiftStallsRef::Instance();
    const std::vector<int>* cheap = gifts.GetGiftStallIDs(2, 3);
    ASSERT_TRUE(cheap);
    // The parts "x" and "" are passed over without losing the rest of the row. Ids 5 and 9 have no
    // gift row but stay in this list, as it holds bare ids; the list of gifts below drops such
    // ids.
    EXPECT_EQ(*cheap, (std::vector<int>{5, 7, 9, 1, 4}));
    EXPECT_FALSE(gifts.GetGiftStallIDs(2, 1));
    EXPECT_FALSE(gifts.GetGiftStallIDs(3, 3));
    auto energy = gifts.GetGiftStallGifts(10, 1);
    ASSERT_TRUE(energy);
    ASSERT_EQ(energy->size(), 1u) << "gift 8 has no row";
    EXPECT_EQ((*energy)[0]->Id, 4);
    EXPECT_FALSE(gifts.GetGiftStallGifts(10, 2));
    EXPECT_FALSE(gifts[8]);
    // The table gives hours and the list holds seconds: 24 * 3600 = 86400 and 48 * 3600 = 172800.
    EXPECT_EQ(gifts.DownGradeTimes(), (std::vector<int64_t>{86400, 172800}));
    EXPECT_EQ(gifts.GetGiftIDByStoreIndex(1), 1);
    EXPECT_EQ(gifts.GetGiftIDByStoreIndex(4), 4);
    // Store row 2 is sold by direct purchases alone, so there is no gift to name, and -1 stands
    // for that.
    EXPECT_EQ(gifts.GetGiftIDByStoreIndex(2), -1);
    EXPECT_TRUE(log->Has("Duplicate store id in gift config. Gift id 3, store id 1."));
    ASSERT_TRUE(gifts[3]) << "both gifts stay reachable by id";

    // A reload gives the same lists, not twice the ids.
    ASSERT_TRUE(Load({{"config/tables/GiftStalls", "# Id,Stalls,TriggerType,GiftIds\n1,3,2,5|x|7||9\n2,3,2,1|4\n"},
                      {"config/const/GiftConst", "#key,value,note\nGiftStallsDownTime,24|48,\n"}}));
    // Stall rows are added to a list, so the load has to empty the lists first. Otherwise this one
    // would hold ten ids.
    EXPECT_EQ(*gifts.GetGiftStallIDs(2, 3), (std::vector<int>{5, 7, 9, 1, 4}));
    EXPECT_EQ(gifts.DownGradeTimes().size(), 2u);
}

// ---- the condition rules ----

struct Pool : IGiftManager {
    std::vector<int> added;
    void LevelGiftPoolAdd(int giftId) override { added.push_back(giftId); }
};

class GiftConditions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        // The level rule reports to this service, so it is installed before any test runs a check.
        engine::Service<IGiftManager>::Install(pool);
        log = GameLog::Install();
    }
    static ::Gift Row(const std::string& week, const std::string& time) {
        ::Gift g;
        // The pool test looks for this id, so changing it here means changing it there.
        g.Id = 42;
        g.ShowWeek = week;
        g.ShowTime = time;
        return g;
    }
    // Noon is the default so that the date stays clear of midnight. The time zone case below
    // passes its own hour.
    void At(int y, int mo, int d, int h = 12) { world.clock().SetUtcMs(World::UtcMs(y, mo, d, h, 0, 0)); }
    World world;
    std::shared_ptr<GameLog> log;
    std::shared_ptr<Pool> pool = std::make_shared<Pool>();
};

TEST_F(GiftConditions, TimeRuleReadsWeekdaysAndDateWindowsInLocalTime) {
    struct Case {
        const char* name;
        const char* week;
        const char* time;
        int y, mo, d;
        bool valid;
    };
    // Weekdays count from 0 for Sunday, and -1 allows any day. Both the weekday and one of the
    // date windows must fit, but unreadable input opens the gift: with an empty or non-numeric
    // weekday list it is valid although its window closed in 2025, and a single date in place of a
    // window has the same effect.
    const Case cases[] = {
        {"first day of the window", "-1", "20260101-20260102", 2026, 1, 1, true},
        {"end day excluded", "-1", "20260101-20260102", 2026, 1, 2, false},
        {"second window", "-1", "20250101-20250201|20260301-20260401", 2026, 3, 10, true},
        {"Sunday", "0|6", "20260101-20270101", 2026, 3, 8, true},
        {"Saturday", "0|6", "20260101-20270101", 2026, 3, 7, true},
        {"Tuesday", "0|6", "20260101-20270101", 2026, 3, 10, false},
        {"weekend outside the windows", "0|6", "20250101-20250201", 2026, 3, 8, false},
        {"empty weekdays", "", "20250101-20250201", 2026, 3, 10, true},
        {"weekday not a number", "1|x", "20250101-20250201", 2026, 3, 10, true},
        {"a single date", "-1", "20250101", 2026, 3, 10, true},
        {"no dates", "-1", "", 2026, 3, 10, true},
        {"a window before a single date", "-1", "20250101-20250201|20260101", 2026, 3, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        At(c.y, c.mo, c.d);
        EXPECT_EQ(GiftPropConditionCheck::CheckGiftInValidTime(Row(c.week, c.time)), c.valid);
    }
    // 20:00 UTC on the last day is the next morning at +8.
    world.clock().SetZone("Asia/Shanghai");
    // It is 04:00 on 2 January there, and the end day is not part of the window. In UTC the date
    // would still be 1 January and the gift would be valid.
    At(2026, 1, 1, 20);
    EXPECT_FALSE(GiftPropConditionCheck::CheckGiftInValidTime(Row("-1", "20260101-20260102")));
}

TEST_F(GiftConditions, PlayerConditionsOnPassedLevelsPlayDaysAndPayment) {
    struct Case {
        const char* conditions;
        int passed, playDays;
        float paid;
        bool valid;
    };
    // Condition 1 asks for at least that many passed levels. Condition 5 asks for at least that
    // many play days from a player who has paid nothing, so 0.99 spent rules it out. Joined
    // conditions must all hold. An unknown number such as 7, or a part without a value, is
    // ignored, but "1:x" fails and is logged.
    const Case cases[] = {
        {"1:30", 29, 0, 0, false}, {"1:30", 30, 0, 0, true},   {"5:3", 0, 2, 0, false},
        {"5:3", 0, 3, 0, true},    {"5:3", 0, 3, 0.99f, false}, {"1:30|5:3", 30, 3, 0, true},
        {"", 0, 0, 0, true},       {"7:100", 0, 0, 0, true},    {"1", 0, 0, 0, true},
        {"1:x", 50, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.conditions) + " passed " + std::to_string(c.passed) + " days " +
                     std::to_string(c.playDays));
        DB::User->MaxPassedLevel(c.passed);
        DB::Track->PlayDays(c.playDays);
        DB::User->TotalConsume(c.paid);
        ::Gift g;
        g.PopConditions = c.conditions;
        EXPECT_EQ(GiftPropConditionCheck::CheckGiftInValidCondition(g), c.valid);
    }
    EXPECT_TRUE(log->Has("the condition \"1:x\" is not two numbers"));
}

TEST_F(GiftConditions, LevelConditionsOnFirstPlaysAndLosses) {
    struct Case {
        std::vector<std::pair<int, int>> entries;
        int level, fails;
        bool isNew;
        bool valid;
        bool pooled;
    };
    // An entry is a level and a number of losses. With 0 it asks for the first play of exactly
    // that level and also puts the gift in the pool. A positive number asks for the losses on that
    // one level, and a negative one for the losses from that level on, so {8, -2} fits level 10
    // but not 7. One fitting entry is enough, and no entries never fit.
    const Case cases[] = {
        {{{12, 0}}, 12, 0, true, true, true},     {{{12, 0}}, 12, 0, false, false, false},
        {{{12, 0}}, 13, 0, true, false, false},   {{{8, -2}}, 10, 2, false, true, false},
        {{{8, -2}}, 10, 1, false, false, false},  {{{8, -2}}, 7, 2, false, false, false},
        {{{8, 2}}, 8, 2, false, true, false},     {{{8, 2}}, 8, 2, true, false, false},
        {{{5, 1}, {8, 2}}, 8, 2, false, true, false}, {{}, 8, 2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " fails " << c.fails << " new " << c.isNew);
        // The pool is shared by the cases, so an id left from one case would spoil the next.
        pool->added.clear();
        // The level being played is the one after the highest passed, hence the minus 1.
        DB::User->MaxPassedLevel(c.level - 1);
        DB::User->LevelFailCount(c.fails);
        ::Gift g = Row("-1", "");
        for (auto [k, v] : c.entries) g.PopLevelCondition.insert({k, v});
        EXPECT_EQ(GiftPropConditionCheck::CheckGiftInValidLevelCondition(g, c.isNew), c.valid);
        EXPECT_EQ(pool->added, c.pooled ? std::vector<int>{42} : std::vector<int>{});
    }
}

TEST_F(GiftConditions, PropShortageIgnoresIdsThatAreNoProp) {
    ::Gift g;
    g.PopItemCondition.insert({10, 1});
    // The player owns none of 99, so counting it as a shortage would keep the last check with one
    // hint from turning false.
    g.PopItemCondition.insert({99, 1});
    DB::Bag->SetProp("Hint", 0);
    EXPECT_TRUE(GiftPropConditionCheck::CheckPopItemCondition(g));
    // The entry {10, 1} means fewer than 1, so owning exactly one hint already ends the shortage.
    DB::Bag->SetProp("Hint", 1);
    EXPECT_FALSE(GiftPropConditionCheck::CheckPopItemCondition(g));
    // A gift with no such condition answers false, so this rule alone does not make it pop.
    EXPECT_FALSE(GiftPropConditionCheck::CheckPopItemCondition(::Gift{}));
}

}  // namespace
