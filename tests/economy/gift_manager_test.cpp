// The gift manager: grades, pools and current gifts, purchases, the price
// text of an old price, and the offer triggers with their counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/device/device.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/gift_manager.h"
#include "src/economy/rewards_dialog.h"
#include "src/economy/gift_stalls_ref.h"
#include "src/economy/shop_services.h"
#include "src/ui/dialog_base.h"
#include "src/ui/ui_services.h"
#include "tests/support/config_fixture.h"
#include "src/economy/gift_pop.h"
#include "src/economy/gift_prop_dialog.h"
#include "src/ui/scene_mgr.h"
#include "src/home/gift_buttons_box.h"
#include "tests/support/game_log.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using shelftest::World;

// Records pop requests instead of drawing anything, and keeps the newest onClose unrun. A test
// therefore decides itself when the pop-up closes, by calling lastClose.
struct Pops : IGiftPop {
    struct Shown {
        bool isAutoPop;
        int giftId;
        int storeId;
        bool isShowTime;
    };
    std::vector<Shown> shown;
    std::function<void()> lastClose;
    void pop(bool isAutoPop, int giftId, const StoreInfo& info, bool isShowTime, std::function<void()> onClose) override {
        shown.push_back({isAutoPop, giftId, info.Id(), isShowTime});
        // A later pop overwrites this, so just the continuation of the newest pop-up can still be
        // run.
        lastClose = std::move(onClose);
    }
};

// A store whose readiness a test switches by hand. It starts ready, so offers can show unless a
// test clears the flag.
struct Store : IPurchaseService {
    bool ready = true;
    bool IsInitialized() const override { return ready; }
};

// The column order here must match the order in which GiftRow writes its values, seventeen in all;
// a column added in one place needs the same in the other.
const char* kGiftHead =
    "# Id,StoreId,PopPrefab,ShowTime,ShowWeek,PopConditions,PopLevelCondition,ContinueTime,IsOnce,IsLoop,"
    "IsUnlockAll,PopCycle,Name,Items,Discount,Decription,PopItemCondition\n";

// Builds one line of the Gift table. GiftRow(11, 11, 24) gives
// "11,11,GoldGift,,-1,,,24,0,0,0,0,Gift 11,0:100|1:2,0,," and a newline. hours lands in
// ContinueTime, showTime in ShowTime and extra in the last column, PopItemCondition. The tests use
// -1 hours for a gift without a limit and 0 for one that does not pop by itself.
std::string GiftRow(int id, int store, int hours, const std::string& showTime = "", const std::string& extra = "") {
    return std::to_string(id) + "," + std::to_string(store) + ",GoldGift," + showTime + ",-1,,," + std::to_string(hours) +
           ",0,0,0,0,Gift " + std::to_string(id) + ",0:100|1:2,0,," + extra + "\n";
}

// Keyed by id, so that a test can replace a single row, as in gifts[11] = GiftRow(...), before it
// hands the map to Load.
std::map<int, std::string> Plain(std::initializer_list<int> ids) {
    std::map<int, std::string> out;
    for (int id : ids) out[id] = GiftRow(id, id, 24);
    return out;
}

// Writes small configuration tables, starts the data on them and installs recording services, so a
// test can set the stored gift record directly and move the clock by hand.
class Gifts : public ::testing::Test {
protected:
    void SetUp() override { log = shelftest::GameLog::Install(); }

    // Store row n sells gift n; every gift lasts 24 hours unless changed.
    bool Load(std::map<int, std::string> gifts, const std::string& stalls, const std::string& consts = "",
              const std::string& extraStores = "") {
        std::string giftText = kGiftHead;
        std::string storeText = "# Id,GoogleProductId,AppleProductId,ProductType,UsDollor\n";
        for (const auto& [id, row] : gifts) {
            giftText += row;
            // The store row takes the map key as its id, which fits the store id that Plain gives
            // its gifts. A replaced row must keep that id too, or its gift would point at another
            // row.
            storeText += std::to_string(id) + ",p." + std::to_string(id) + ",a." + std::to_string(id) + ",0,4.99\n";
        }
        // Rows added here have no gift of their own, unlike those built in the loop.
        storeText += extraStores;
        // Grades run from 1 to 5 and start at 2. GiftStallsDownTime holds hours: 48 for grade 2,
        // 24 for grade 3 and 12 from grade 4 up. GiftStallsUpCondition holds purchase counts;
        // grade 2 rises at its second purchase.
        const std::string constText = "#key,value,note\nGiftStallsMin,1,\nGiftStallsMax,5,\nGiftStallsDefault,2,\n"
                                      "GiftStallsDownTime,48|24|12,\nGiftStallsUpCondition,1|2|3,\n" +
                                      consts;
        // A table that fails to load ends the call before the data is started on it, and the
        // caller's ASSERT_TRUE stops the test there.
        if (!shelftest::LoadConfigTexts(world, {{"config/tables/Gift", giftText},
                                                {"config/tables/Stores", storeText},
                                                {"config/tables/GiftStalls", "# Id,Stalls,TriggerType,GiftIds\n" + stalls},
                                                {"config/const/GiftConst", constText}}))
            return false;
        if (!DB::Init()) return false;
        // Installing happens on each Load, so a test that wants another IGiftPop must install it
        // after Load, or this would put pops back.
        engine::Service<IGiftManager>::Install(std::make_shared<GiftManagerService>());
        engine::Service<IGiftPop>::Install(pops);
        engine::Service<IPurchaseService>::Install(store);
        return true;
    }
    int64_t Now() { return world.clock().UtcNowMs() / 1000; }  // UTC zone: local seconds the same
    // Takes fractions of an hour: 1.0 / 3600 is one second and 0.25 is fifteen minutes. The clock
    // is set, not stepped, so no frame runs in between.
    void AdvanceHours(double hours) { world.clock().SetUtcMs(world.clock().UtcNowMs() + static_cast<int64_t>(hours * 3600000)); }

    // Declared first, so it is built before the other members and destroyed after them.
    World world;
    std::shared_ptr<shelftest::GameLog> log;
    std::shared_ptr<Pops> pops = std::make_shared<Pops>();
    std::shared_ptr<Store> store = std::make_shared<Store>();
    // Bound while the fixture is built, before a configuration exists, so a test calls Load before
    // it uses gm.
    GiftManager& gm = GiftManager::Instance();
};

// Grade 2 stalls: high normal 11,12, low normal 21,22, high random 31,32,33,
// low random 41,42; grade 3 high normal 13.
const char* kStalls =
    "1,2,3,11|12\n2,2,2,21|22\n3,2,13,31|32|33\n4,2,12,41|42\n5,3,3,13\n";
// The gifts that kStalls names, all with a 24-hour limit and no date window.
std::map<int, std::string> AllGifts() { return Plain({11, 12, 13, 21, 22, 31, 32, 33, 41, 42}); }

// Checks both sides of the limit for every grade. Grade 3, for example, still holds after 86,399
// seconds and falls to 2 at 86,400.
TEST_F(Gifts, GradeDropsOneStepAfterItsDownTime) {
    ASSERT_TRUE(Load(AllGifts(), kStalls));
    struct Case {
        int grade;
        double hours;  // without a purchase until the drop; 0: never
    };
    for (const Case c : {Case{2, 48}, Case{3, 24}, Case{4, 12}, Case{5, 12}, Case{1, 0}}) {
        SCOPED_TRACE(c.grade);
        // Grade and start time are written directly, so a case does not depend on where the one
        // before it ended.
        DB::GiftStalls->CurrentGrade(c.grade);
        DB::GiftStalls->GradeFreshTime(Now());
        // Grade 1 is the lowest, so it gets 1000 hours, far beyond the longest down time, to show
        // that it has nowhere to fall.
        const double wait = c.hours > 0 ? c.hours : 1000;
        AdvanceHours(wait - 1.0 / 3600);
        gm.CheckDownGrade();
        EXPECT_EQ(gm.GetCurrentGrade(), c.grade) << "one second early";
        AdvanceHours(1.0 / 3600);
        gm.CheckDownGrade();
        EXPECT_EQ(gm.GetCurrentGrade(), c.hours > 0 ? c.grade - 1 : c.grade);
        if (c.hours > 0) {
            // The restart is what keeps a second call from falling further. From grade 5, the 12
            // hours that led to grade 4 would otherwise also be enough to leave grade 4 at once.
            EXPECT_EQ(DB::GiftStalls->GradeFreshTime(), Now()) << "the step restarts the clock";
            gm.CheckDownGrade();
            EXPECT_EQ(gm.GetCurrentGrade(), c.grade - 1) << "one step per call";
        }
    }
}

TEST_F(Gifts, GradeRisesWithPurchasesAndStopsAtTheTop) {
    ASSERT_TRUE(Load(AllGifts(), kStalls));
    DB::GiftStalls->CurrentGrade(2);
    // With GiftStallsUpCondition at 1|2|3, grade 2 needs two purchases, so this first one is just
    // counted.
    gm.OnStorePurchased();
    EXPECT_EQ(DB::GiftStalls->CurrentGrade(), 2);
    EXPECT_EQ(DB::GiftStalls->BuyCount(), 1);
    gm.OnStorePurchased();
    EXPECT_EQ(DB::GiftStalls->CurrentGrade(), 3) << "the second purchase at grade 2";
    EXPECT_EQ(DB::GiftStalls->BuyCount(), 0);
    // Row 5 is the one stall of grade 3 in kStalls, so the pool holds its single gift and nothing
    // left over from 11 and 12.
    EXPECT_EQ(DB::GiftStalls->HighGradeNormalPool.Get(), std::vector<int>{13}) << "pools of the new grade";

    // The rise above left BuyCount at 0, so the four purchases that follow count from there.
    DB::GiftStalls->CurrentGrade(5);
    for (int i = 0; i < 4; ++i) gm.OnStorePurchased();
    EXPECT_EQ(DB::GiftStalls->CurrentGrade(), 5);
    EXPECT_EQ(DB::GiftStalls->BuyCount(), 4) << "at the top nothing resets";
}

// One call has to set the default grade, start both clocks, fill the pools from the stalls of
// grade 2 and draw a gift for each of the two slots.
TEST_F(Gifts, FirstHomeVisitFillsSlotsAndPools) {
    ASSERT_TRUE(Load(AllGifts(), kStalls));
    const int64_t now = Now();
    gm.UpdateGiftInfo();
    DataCenter::GiftStalls& r = *DB::GiftStalls;
    EXPECT_EQ(r.CurrentGrade(), 2);
    EXPECT_EQ(r.GradeFreshTime(), now);
    EXPECT_EQ(r.CurrentHighGradeGift(), 11);
    EXPECT_EQ(r.HighGiftShownTimestamp(), now);
    // Drawing a gift takes it out of its pool: 11|12 gives 11 to the slot and keeps 12 for the
    // next draw.
    EXPECT_EQ(r.HighGradeNormalPool.Get(), std::vector<int>{12});
    EXPECT_EQ(r.CurrentLowGradeGift(), 21);
    EXPECT_EQ(r.LowGradeNormalPool.Get(), std::vector<int>{22});
    std::vector<int> high = r.HighGradeRandomPool.Get();
    std::vector<int> low = r.LowGradeRandomPool.Get();
    // The order inside a random pool is no part of the rule, so the copies are sorted before they
    // are compared. Both pools are still whole, because the normal pools had a valid gift to give.
    std::sort(high.begin(), high.end());
    std::sort(low.begin(), low.end());
    EXPECT_EQ(high, (std::vector<int>{31, 32, 33}));
    EXPECT_EQ(low, (std::vector<int>{41, 42}));
    ASSERT_TRUE(gm.HighGradeGift());
    EXPECT_EQ(gm.HighGradeGift()->Id, 11);
}

TEST_F(Gifts, NextGiftSkipsInvalidGiftsAndFallsBackToTheRandomPool) {
    auto gifts = AllGifts();
    gifts[11] = GiftRow(11, 11, 24, "20200101-20200201");  // outside its date window
    ASSERT_TRUE(Load(gifts, kStalls));
    // Called for its effect, not its value: it settles the grade before NextGift draws, without
    // going through UpdateGiftInfo and its filling of the slots.
    gm.GetCurrentGrade();
    gm.NextGift(GiftManager::HighGradeGiftIndex);
    EXPECT_EQ(DB::GiftStalls->CurrentHighGradeGift(), 12);
    // The pool was 11|12. Gift 11 is passed over but not discarded, so it can still be drawn once
    // its window opens.
    EXPECT_EQ(DB::GiftStalls->HighGradeNormalPool.Get(), std::vector<int>{11}) << "a gift that fails stays";

    // Normal pool without a valid gift: the random pool, never the current gift.
    DB::GiftStalls->LowGradeNormalPool.Set({11});
    DB::GiftStalls->LowGradeRandomPool.Set({41});
    DB::GiftStalls->CurrentLowGradeGift(41);
    gm.NextGift(GiftManager::LowGradeGiftIndex);
    // The random pool holds 41 and the slot shows 41. Since the current gift may not follow
    // itself, the slot ends empty, which is stored as 0.
    EXPECT_EQ(DB::GiftStalls->CurrentLowGradeGift(), 0) << "only the current gift was left";
    DB::GiftStalls->LowGradeRandomPool.Set({});
    gm.NextGift(GiftManager::LowGradeGiftIndex);
    // The refill brings back 41 and 42, and one of them is drawn. Which one is left open, so the
    // test asks for a filled slot and for one gift remaining in the pool.
    EXPECT_NE(DB::GiftStalls->CurrentLowGradeGift(), 0) << "an empty random pool is refilled first";
    EXPECT_EQ(DB::GiftStalls->LowGradeRandomPool.Count(), 1);
}

TEST_F(Gifts, CurrentGiftLastsItsContinueTime) {
    auto gifts = AllGifts();
    // The low slot gets a gift without a time limit, to be compared with the high slot's 24 hours
    // under the same clock.
    gifts[21] = GiftRow(21, 21, -1);
    // With 0 a slot can be refreshed again later in the same run; the next test covers the value
    // 1.
    ASSERT_TRUE(Load(gifts, kStalls, "IsNewUdapteModel,0,\n"));
    gm.UpdateGiftInfo();
    ASSERT_EQ(DB::GiftStalls->CurrentHighGradeGift(), 11);
    ASSERT_EQ(DB::GiftStalls->CurrentLowGradeGift(), 21);
    // 86,399 seconds after the gift was set it must still stand; the second added below reaches
    // the limit exactly, and that already counts as expired.
    AdvanceHours(24 - 1.0 / 3600);
    gm.RefreshGift(GiftManager::HighGradeGiftIndex);
    EXPECT_EQ(DB::GiftStalls->CurrentHighGradeGift(), 11);
    AdvanceHours(1.0 / 3600);  // T + 86400
    gm.RefreshGift(GiftManager::HighGradeGiftIndex);
    gm.RefreshGift(GiftManager::LowGradeGiftIndex);
    EXPECT_EQ(DB::GiftStalls->CurrentHighGradeGift(), 12);
    EXPECT_EQ(DB::GiftStalls->CurrentLowGradeGift(), 21) << "no limit: it stays";

    // A row gone after a configuration change counts as expired.
    DB::GiftStalls->CurrentHighGradeGift(99);
    gm.RefreshGift(GiftManager::HighGradeGiftIndex);
    // 11 and 12 have both been drawn from the normal pool by now, so the test asks that 99 is
    // gone, not which gift follows it.
    EXPECT_NE(DB::GiftStalls->CurrentHighGradeGift(), 99);
    EXPECT_TRUE(log->Has("current gift 99 has no row"));
}

TEST_F(Gifts, NewUpdateModelRefreshesOnlyTheFirstVisitOfARun) {
    ASSERT_TRUE(Load(AllGifts(), kStalls, "IsNewUdapteModel,1,\n"));
    gm.UpdateGiftInfo();
    ASSERT_EQ(DB::GiftStalls->CurrentHighGradeGift(), 11);
    // Frees the high slot after the first visit has used up this run's refresh. The second
    // UpdateGiftInfo could fill it with 12 but must leave it at 0.
    gm.BuyCallBack(11);
    gm.UpdateGiftInfo();
    EXPECT_EQ(DB::GiftStalls->CurrentHighGradeGift(), 0) << "a slot freed later in the run stays empty";
}

TEST_F(Gifts, GiftPurchaseGrantsOnceAndFreesOnlyItsFirstSlot) {
    ASSERT_TRUE(Load(AllGifts(), kStalls));
    gm.UpdateGiftInfo();
    // Puts 11 in a second place besides the high slot, so that one purchase matches twice and the
    // order of the search shows.
    DB::GiftStalls->LevelGiftPool.Set({11});
    int announced = 0;
    DispatcherMgr::On("BuySuccessCallBack", [&announced](StoreInfo) { ++announced; });
    const int gold = DB::Bag->GetProp(PropID::Money);
    // The false marks a purchase that is granted without counting towards the grade; the call with
    // true below is the one that raises BuyCount.
    gm.DealPurchase(*StoreRef::Find(11), false, "deal");
    // The 100 comes from the first item of the row, "0:100".
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 100);
    EXPECT_EQ(DB::GiftStalls->CurrentHighGradeGift(), 0);
    EXPECT_EQ(DB::GiftStalls->LevelGiftPool.Get(), std::vector<int>{11}) << "the first match only";
    EXPECT_EQ(DB::GiftStalls->BuyCount(), 0) << "not the player's purchase of this run";
    EXPECT_EQ(announced, 1);

    // This purchase counts, but one is still short of the two that grade 2 needs, so BuyCount
    // stays readable at 1 instead of being reset by a rise.
    gm.DealPurchase(*StoreRef::Find(21), true, "deal2");
    EXPECT_EQ(DB::GiftStalls->BuyCount(), 1);
    EXPECT_EQ(DB::GiftStalls->CurrentLowGradeGift(), 0);
}

// The price is split into symbol and number, the number is multiplied by the sale factor, and the
// symbol goes back on its side: 4.99 times 2 is "$9.98", and "4,99 €" times 3 is "14,97 €". A text
// without a number gives "0", while an empty text stays empty.
TEST_F(Gifts, OldPriceInTheDevicesCulture) {
    ASSERT_TRUE(Load(AllGifts(), kStalls));
    struct Case {
        engine::text::Culture culture;
        const char* price;
        float sale;
        const char* expected;
    };
    const engine::text::Culture point = engine::text::Culture::Invariant();
    const engine::text::Culture comma{',', '.'};
    for (const Case& c : {Case{point, "$4.99", 2, "$9.98"}, Case{comma, "4,99 €", 3, "14,97 €"},
                          Case{point, "US$ 4.99", 1, "US$ 4.99"}, Case{point, "free", 2, "0"}, Case{point, "", 2, ""}}) {
        SCOPED_TRACE(c.price);
        // The culture is read from the current device, so each case installs a device of its own.
        // It must be filled in before the move, which hands over its ownership.
        auto device = std::make_unique<engine::FakeDevice>();
        device->culture = c.culture;
        engine::Device::SetCurrent(std::move(device));
        EXPECT_EQ(GiftManager::MoneyStrSale(c.price, c.sale), c.expected);
    }
    std::string symbol, value;
    bool left = false;
    // The outer spaces go, but the space between symbol and number stays with the symbol, so
    // joining the two parts again gives the original spacing. left starts false, so the true below
    // comes from the call.
    GiftManager::MoneySplit(" US$ 4.99 ", symbol, value, left);
    EXPECT_EQ(symbol, "US$ ");
    EXPECT_EQ(value, "4.99");
    EXPECT_TRUE(left);
}

TEST_F(Gifts, HomePopQueuesOneGradedGiftOnceAndNeverInALevel) {
    auto gifts = AllGifts();
    // The gift still takes the high slot; its 0 hours just keep it from opening by itself, which
    // leaves the low gift as the one candidate.
    gifts[11] = GiftRow(11, 11, 0);  // never pops by itself
    ASSERT_TRUE(Load(gifts, kStalls));
    // The queue is static and not part of the fixture, so entries from elsewhere are dropped
    // before its size is checked.
    PopDialogManager::Clear();
    gm.UpdateGiftInfo();
    // Asked twice before anything is shown: the second call must notice that the opener is already
    // waiting. After the pop, the stored LowGradeBoxPop flag takes over that duty.
    gm.CheckGiftPop();
    gm.CheckGiftPop();
    ASSERT_EQ(PopDialogManager::Queue().size(), 1u) << "the low opener, once";
    // Runs the queued opener, which is when the request reaches Pops.
    ASSERT_TRUE(PopDialogManager::Pop());
    ASSERT_EQ(pops->shown.size(), 1u);
    EXPECT_EQ(pops->shown[0].giftId, 21);
    EXPECT_TRUE(pops->shown[0].isAutoPop && pops->shown[0].isShowTime);
    EXPECT_TRUE(DB::GiftStalls->LowGradeBoxPop());
    gm.CheckGiftPop();
    EXPECT_TRUE(PopDialogManager::Queue().empty()) << "each gift pops by itself once";
}

TEST_F(Gifts, ImmediateOfferRunsItsContinuationOnCloseOrAtOnce) {
    // The added row is a stall of grade 2 with trigger type 10 and the single gift 12, so the
    // outcome of the offer is fixed.
    ASSERT_TRUE(Load(AllGifts(), kStalls + std::string("6,2,10,12\n")));
    gm.GetCurrentGrade();
    int continued = 0;
    EXPECT_TRUE(gm.TryPopGiftImmediately(10, [&continued] { ++continued; }, false));
    ASSERT_EQ(pops->shown.size(), 1u);
    EXPECT_EQ(pops->shown[0].giftId, 12);
    EXPECT_FALSE(pops->shown[0].isAutoPop);
    // While the pop-up is open the continuation belongs to it. A caller that waits on it goes on
    // only after the close.
    EXPECT_EQ(continued, 0);
    pops->lastClose();
    EXPECT_EQ(continued, 1);
    // A refused offer still runs the continuation, so the caller is not left hanging. With the
    // close above and the two refusals here and below, the count reaches 3.
    EXPECT_FALSE(gm.TryPopGiftImmediately(1, [&continued] { ++continued; }, false)) << "no stall";
    store->ready = false;
    EXPECT_FALSE(gm.TryPopGiftImmediately(10, [&continued] { ++continued; }, false));
    EXPECT_EQ(continued, 3);
    EXPECT_EQ(pops->shown.size(), 1u);
}

// Calls that come too early are counted as well: after a show the next three are refused, so calls
// 1 and 5 of the seven show the gift. Those two shows are also the daily limit set in the
// constants.
TEST_F(Gifts, PropShortageGiftCountsShowsAndCoolDown) {
    auto gifts = AllGifts();
    gifts[50] = GiftRow(50, 50, 24, "", "10:1");  // offered while fewer than one hint
    ASSERT_TRUE(Load(gifts, kStalls + std::string("7,2,22,50\n"),
                     "IGGiftShowTimesDaily,2,\nIGGiftShowLevelsDaily,3,\n"));
    gm.GetCurrentGrade();
    std::vector<bool> shown;
    for (int i = 0; i < 7; ++i) shown.push_back(gm.TryPopPropLessGift());
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, false, true, false, false}));
    EXPECT_EQ(pops->shown.size(), 2u);
    // The call just before was refused. The reset clears the counters, so the very next call shows
    // the gift again.
    GiftManager::ResetPopPropLessGift();
    EXPECT_TRUE(gm.TryPopPropLessGift());
}

TEST_F(Gifts, NoAdsOfferArmsWithinItsCapAndCoolDown) {
    ASSERT_TRUE(Load(AllGifts(), kStalls,
                     "NoAdsPopIsOpen,1,\nNoAdsPopShowTimes,3,\nAdStoreIndex,33,\nUnlockNoAdsLv,0,\n"
                     "NoAdsSettlementPopNextShowCD,15,\nNoAdsGamePopNextShowCD,15,\n"));
    PopDialogManager::Clear();
    // Arming and showing are separate steps: this call checks the cap and the cool-down, and
    // ShowAdFreeGift uses the arming up.
    gm.SetAdFreeGiftStage();
    EXPECT_TRUE(gm.AdFreeGiftStage());
    // With true the offer goes into the dialog queue and opens when it is popped; with false, as
    // in the loop below, it opens directly.
    EXPECT_TRUE(gm.ShowAdFreeGift(true));
    EXPECT_FALSE(gm.ShowAdFreeGift(true)) << "one arming, one offer";
    ASSERT_EQ(PopDialogManager::Queue().size(), 1u);
    PopDialogManager::Pop();
    ASSERT_EQ(pops->shown.size(), 1u);
    EXPECT_EQ(pops->shown[0].storeId, 33);

    AdvanceHours(10.0 / 60);
    gm.SetAdFreeGiftStage();
    EXPECT_FALSE(gm.AdFreeGiftStage()) << "10 minutes against a 15-minute cool-down";
    // These rounds fall 25, 40 and 55 minutes after the first arming. They add two shows to the
    // first one, which makes three, the value of NoAdsPopShowTimes.
    for (int i = 0; i < 3; ++i) {
        AdvanceHours(0.25);
        gm.SetAdFreeGiftStage();
        gm.ShowAdFreeGift(false);
    }
    EXPECT_EQ(DB::AdsData->NoAdsPopShowTimes(), 3) << "three armings in a lifetime";
    EXPECT_EQ(pops->shown.size(), 3u);
    DB::User->AdFree(true);
    // The counter goes back to 0 and an hour passes, so neither the cap nor the cool-down can
    // explain the refusal, just the AdFree flag.
    DB::AdsData->NoAdsPopShowTimes(0);
    AdvanceHours(1);
    gm.SetAdFreeGiftStage();
    EXPECT_FALSE(gm.AdFreeGiftStage()) << "an ad-free player";
}

// Store row 70 exists but no gift sells it. Arming does not look for the gift, so it succeeds, and
// the refusal comes when the offer is to be shown, on both ways of showing it.
TEST_F(Gifts, TheNoAdsOfferOfARowWithoutAGiftShowsNothing) {
    ASSERT_TRUE(Load(AllGifts(), kStalls, "NoAdsPopIsOpen,1,\nNoAdsPopShowTimes,3,\nAdStoreIndex,70,\nUnlockNoAdsLv,0,\n",
                     "70,p.70,a.70,0,1.99\n"));
    PopDialogManager::Clear();
    gm.SetAdFreeGiftStage();
    ASSERT_TRUE(gm.AdFreeGiftStage());
    EXPECT_FALSE(gm.ShowAdFreeGift(true));
    EXPECT_FALSE(gm.ShowAdFreeGift(false));
    EXPECT_TRUE(PopDialogManager::Queue().empty());
    EXPECT_TRUE(pops->shown.empty());
    int closed = 0;
    // Pops does not run onClose itself, so a count of 1 means that GiftPop::pop ran it directly
    // for the null gift.
    GiftPop::pop(true, nullptr, *StoreRef::Find(70), true, [&closed] { ++closed; });
    EXPECT_EQ(closed, 1) << "no pop-up: the continuation runs at once";
}

TEST_F(Gifts, ConsecutiveFailuresReachTheirGear) {
    ASSERT_TRUE(Load(AllGifts(), kStalls + std::string("8,2,14,41|42\n")));
    // The thresholds are global and can be changed, so the test sets its own: four failures reach
    // the second one, which is gear 2.
    cf_const::consecutiveFailGear = {2, 4};
    EXPECT_FALSE(gm.GetGiftInfo()) << "gear 0: no offer";
    gm.AddConsecutiveFailCount();
    EXPECT_EQ(DB::ConsecutiveFailuresGift->ConsecutiveFailCount(), 1);
    EXPECT_FALSE(gm.IsShowConsecutiveBox());
    for (int i = 0; i < 3; ++i) gm.AddConsecutiveFailCount();
    EXPECT_TRUE(gm.IsShowConsecutiveBox());
    EXPECT_EQ(gm.ConsecutiveFailGear(), 2);
    ASSERT_TRUE(gm.GetGiftInfo());
    // The gear picks the gift by position in the stall's list: gear 2 of 41|42 is 42.
    EXPECT_EQ(gm.GetGiftInfo()->Id, 42);
    gm.ConsecutiveFailCountAdd();
    EXPECT_EQ(gm.ConsecutiveFailOpenCount(), 1);

    // The new day must clear both the number of openings and the gear, without any call that
    // resets them.
    AdvanceHours(24);  // another UTC day
    EXPECT_EQ(gm.ConsecutiveFailOpenCount(), 0);
    EXPECT_EQ(gm.ConsecutiveFailGear(), 0);
    gm.AddConsecutiveFailCount();
    gm.AddConsecutiveFailCount();
    gm.ResetConsecutiveFailInfo();
    EXPECT_EQ(DB::ConsecutiveFailuresGift->ConsecutiveFailCount(), 0) << "a win";

    cf_const::consecutiveFailGear = {};
    // The gear is forced to 1 so that gear 0 cannot be the reason for the missing gift: trigger
    // type 14 has a stall at grade 2 but none at grade 3.
    DB::ConsecutiveFailuresGift->ConsecutiveFailGear(1);
    DB::GiftStalls->CurrentGrade(3);
    EXPECT_FALSE(gm.GetGiftInfo()) << "no stall at the grade";
}

}  // namespace

namespace {

// Runs the same configuration with the real pop-up on a screen, and counts purchases instead of
// making them.
class GiftPopUp : public Gifts {
protected:
    shelftest::Screens screens{world};
    // Must follow Load, which installs the recording Pops under the same interface.
    void Install() {
        engine::Service<IGiftPop>::Install(std::make_shared<GiftPopService>());
        engine::Service<IIAPManager>::Install(purchases);
    }
    struct Purchases : IIAPManager {
        int started = 0;
        // Counts the call and reports success, since the counter is above 0 after the increment.
        bool Buy(const StoreInfo&) override { return ++started > 0; }
    };
    std::shared_ptr<Purchases> purchases = std::make_shared<Purchases>();
};

// Hours are not turned into days and may grow past two digits, minutes and seconds are padded to
// two, and a fraction of a second is cut off: 3659.5 gives "01:00:59".
TEST(GiftCountdown, HoursMinutesAndSeconds) {
    EXPECT_EQ(GiftPop::CountdownText(100 * 3600), "100:00:00");
    EXPECT_EQ(GiftPop::CountdownText(65), "00:01:05");
    EXPECT_EQ(GiftPop::CountdownText(3600 + 59.5), "01:00:59");
}

TEST_F(GiftPopUp, ImmediateOfferShowsForItsTimeFromOpeningAndSignalsItsClose) {
    auto gifts = AllGifts();
    gifts[12] = GiftRow(12, 12, 1);  // one hour
    ASSERT_TRUE(Load(gifts, kStalls + std::string("6,2,10,12\n")));
    Install();
    gm.GetCurrentGrade();
    int continued = 0;
    int closedSignals = 0;
    int accountSignals = 0;
    DispatcherMgr::On("Popup_Closed", [&closedSignals] { ++closedSignals; });
    DispatcherMgr::On("Update_Account", [&accountSignals] { ++accountSignals; });
    ASSERT_TRUE(gm.TryPopGiftImmediately(10, [&continued] { ++continued; }, false));
    // Eight frames of a quarter second are two seconds, so the hour of gift 12 has 3598 seconds
    // left, shown as 00:59:58.
    for (int i = 0; i < 8; ++i) world.Step(1, 0.25);
    ASSERT_TRUE(GiftPop::ins()) << "no slot holds it, yet it stays open";
    GiftPop* popUp = GiftPop::ins().get();
    EXPECT_EQ(popUp->titleTex->text, "Gift 12");
    EXPECT_EQ(popUp->timerTxt->text, "00:59:58");
    EXPECT_EQ(popUp->priceTxt->text, "$4.99");
    EXPECT_FALSE(popUp->priceOldTxt->gameObject()->activeSelf()) << "no discount";
    EXPECT_EQ(popUp->pGridLayout->gameObject()->childCount(), 2u) << "two item cells";
    ASSERT_TRUE(screens.Click(popUp, "CloseBtn"));
    // Ten seconds of frames let the closing finish; the continuation and the signal are checked
    // after the dialog is gone.
    for (int i = 0; i < 40; ++i) world.Step(1, 0.25);
    EXPECT_FALSE(GiftPop::ins());
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(closedSignals, 1);
    EXPECT_GE(accountSignals, 1);
}

TEST_F(GiftPopUp, CountdownEndsTheOfferButNoLimitNeverDoes) {
    auto gifts = AllGifts();
    gifts[11] = GiftRow(11, 11, -1, "", "");
    ASSERT_TRUE(Load(gifts, kStalls));
    Install();
    gm.UpdateGiftInfo();
    GiftPop::pop(true, GiftStallsRef::Instance()[11], *StoreRef::Find(11), true);
    for (int i = 0; i < 8; ++i) world.Step(1, 0.25);
    ASSERT_TRUE(GiftPop::ins());
    EXPECT_FALSE(GiftPop::ins()->timerTxt->transform().parent()->gameObject()->activeSelf()) << "no countdown";
    GiftPop::ins()->close(false);
    // The first pop-up has to be gone before the second opens, since ins() holds one at a time.
    for (int i = 0; i < 40; ++i) world.Step(1, 0.25);

    // The low gift was set 24 h ago less two seconds: it closes itself.
    DB::GiftStalls->LowGiftShownTimestamp(Now() - 24 * 3600 + 2);
    GiftPop::pop(true, GiftStallsRef::Instance()[21], *StoreRef::Find(21), true);
    // One and a half seconds, short of the two that are left, so the pop-up must still be there;
    // the next loop runs well past the end.
    for (int i = 0; i < 6; ++i) world.Step(1, 0.25);
    ASSERT_TRUE(GiftPop::ins());
    for (int i = 0; i < 40; ++i) world.Step(1, 0.25);
    EXPECT_FALSE(GiftPop::ins());
}

TEST_F(GiftPopUp, BuyClosesAndStartsThePurchaseOnlyWhenTheStoreIsReady) {
    ASSERT_TRUE(Load(AllGifts(), kStalls));
    Install();
    // With the store not ready the click starts no purchase and does not mark the dialog as closed
    // by a buy, so the same button works once the store is ready.
    store->ready = false;
    GiftPop::pop(false, GiftStallsRef::Instance()[11], *StoreRef::Find(11), false);
    world.Step(1, 0.25);
    ASSERT_TRUE(screens.Click(GiftPop::ins().get(), "BuyBtn"));
    EXPECT_EQ(purchases->started, 0);
    EXPECT_FALSE(GiftPop::ins()->isBuyClose) << "stays open";
    store->ready = true;
    ASSERT_TRUE(screens.Click(GiftPop::ins().get(), "BuyBtn"));
    EXPECT_EQ(purchases->started, 1);
    EXPECT_TRUE(GiftPop::ins()->isBuyClose);
}

}  // namespace

namespace {

class GiftButtons : public Gifts {
protected:
    shelftest::Screens screens{world};
};

TEST_F(GiftButtons, EachCurrentGiftHasAButtonAndOnlyTimedOnesCountDown) {
    auto gifts = AllGifts();
    gifts[21] = GiftRow(21, 21, -1);  // no time limit
    ASSERT_TRUE(Load(gifts, kStalls));
    gm.UpdateGiftInfo();
    // 65 seconds of the 24 hours are left, so the countdown starts just above one minute.
    DB::GiftStalls->HighGiftShownTimestamp(Now() - 24 * 3600 + 65);
    engine::GameObject* root = engine::GameObject::Create("Root");
    root->UseTransform<engine::RectTransform>();
    GiftButtonsBox* box = GiftButtonsBox::Create(&root->transform());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GiftButtonsBox::Create(&root->transform()), box) << "one live box";
    world.Step(1, 0.25);
    EXPECT_TRUE(box->_highGift->gameObject()->activeSelf());
    // The frame before may have moved the last digit from 5 to 4, so the comparison stops one
    // character short of it.
    EXPECT_EQ(box->_highGift->timerTxt->text.substr(0, 7), "00:01:0");
    EXPECT_TRUE(box->_lowGift->gameObject()->activeSelf()) << "a gift without a limit keeps its button";
    EXPECT_FALSE(box->_lowGift->timerTxt->gameObject()->activeSelf()) << "and shows no countdown";
    EXPECT_FALSE(box->_levelGift->gameObject()->activeSelf()) << "no level gift";

    // 280 frames of a quarter second are 70 seconds, past the 65 that were left.
    world.Step(70 * 4, 0.25);
    EXPECT_FALSE(box->_highGift->gameObject()->activeSelf()) << "its time is over";
    EXPECT_TRUE(box->_lowGift->gameObject()->activeSelf());

    // A bought gift's button goes with the grant's refresh, once its
    // rewards are taken.
    gm.DealPurchase(*StoreRef::Find(21), true, "deal");
    world.Step(1, 0.25);
    auto rewards = screens.layers()->gameObject()->GetComponentsInChildren<RewardsDialog>(false);
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_TRUE(box->_lowGift->gameObject()->activeSelf()) << "until the rewards are taken";
    ASSERT_TRUE(screens.Click(rewards[0], "ReceiveBtn"));
    world.Step(8, 0.25);
    EXPECT_FALSE(box->_lowGift->gameObject()->activeSelf());
}

}  // namespace

namespace {

TEST_F(GiftPopUp, PropPanelRowsBuyRefreshAndLockedRowsShowTheTip) {
    ASSERT_TRUE(Load(AllGifts(), kStalls));
    Install();
    auto* panel = SceneMgr::AddTopNode<GiftPropDialog>(GiftPropDialog::TemplatePath);
    ASSERT_NE(panel, nullptr);
    // Set before the first step, so that the rows are filled from this gift when the frame runs.
    panel->_gift = GiftStallsRef::Instance()[11];
    world.Step(1, 0.25);
    ASSERT_EQ(panel->items.size(), 3u);
    GiftPropDialogItem* row = panel->items[0].get();
    EXPECT_TRUE(row->gameObject()->activeSelf());
    EXPECT_EQ(row->priceTxt->text, "$4.99");
    EXPECT_EQ(row->tfItemsRoot->gameObject()->childCount(), 2u);

    // No stopCloseCallback set: the buy goes on without it.
    row->Buy(row->BtnBuy.get());
    EXPECT_EQ(purchases->started, 1);
    std::vector<bool> stops;
    row->stopCloseCallback = [&stops](bool stop) { stops.push_back(stop); };
    row->Buy(row->BtnBuy.get());
    EXPECT_EQ(stops, std::vector<bool>{true});

    // The address of the first cell tells a rebuilt row from an untouched one, which the number of
    // cells alone could not.
    engine::GameObject* firstCell = row->tfItemsRoot->gameObject()->child(0);
    DispatcherMgr::Emit("BuySuccessCallBack", *StoreRef::Find(12));
    world.Step(1, 0.25);
    EXPECT_EQ(row->tfItemsRoot->gameObject()->child(0), firstCell) << "another row's purchase changes nothing";
    DispatcherMgr::Emit("BuySuccessCallBack", *StoreRef::Find(11));
    DispatcherMgr::Emit("BuySuccessCallBack", *StoreRef::Find(11));  // announced twice for gifts
    // Both announcements come before this frame, so the cells of two rebuilds would show up
    // together if the old ones were not removed: 4 instead of 2.
    world.Step(1, 0.25);
    EXPECT_EQ(row->tfItemsRoot->gameObject()->childCount(), 2u) << "rebuilt, not doubled";
    EXPECT_NE(row->tfItemsRoot->gameObject()->child(0), firstCell);

    row->bIsUnlock = false;
    row->Buy(row->BtnBuy.get());
    // The count is still the 2 from the purchases above; the locked row opens the tip instead.
    EXPECT_EQ(purchases->started, 2) << "a locked row buys nothing";
    EXPECT_NE(engine::FindObject("GiftTipsDialog"), nullptr);
}

}  // namespace
