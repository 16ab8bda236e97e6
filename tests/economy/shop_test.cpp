// The purchase flow over the recording purchase service: the start, the
// grants of every product kind, the bookkeeping of user and restored
// purchases, purchases left pending, transactions granted once, the store
// dialog's cells and the pig bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/bundle/pack.h"
#include "engine/bridge/purchase_service.h"
#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/ui/text.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/energy_manager.h"
#include "src/economy/gift_manager.h"
#include "src/economy/iap_manager.h"
#include "src/economy/pig_bank.h"
#include "src/economy/rewards_dialog.h"
#include "src/economy/store_dialog.h"
#include "src/economy/stores_mgr.h"
#include "src/core/time_utils.h"
#include "src/ui/common_boxes.h"
#include "tests/support/config_fixture.h"
#include "tests/support/files.h"
#include "tests/support/game_log.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using shelftest::GameLog;
using shelftest::World;

// The row order matters as well as the values: the start test expects the products registered in
// file order, so row 8 comes second. Id 2 is left out so that a store cell asking for it finds
// nothing. Row 5 has no seller in the tables below, and row 6 is sold by a gift alone.
const char* kStores =
    "# Id,GoogleProductId,AppleProductId,ProductType,UsDollor\n"
    "1,p.gold,a.gold,0,0.99\n"
    "8,p.noads,a.noads,1,3.99\n"
    "3,p.energy,a.energy,0,1.99\n"
    "4,p.pig,a.pig,0,2.99\n"
    "5,p.plain,a.plain,0,1\n"
    "6,p.gift,a.gift,0,2\n"
    "7,p.bad,a.bad,0,1\n";
// Items are prop:amount pairs joined by "|". Row 2 gives the ad-free mark and 500 gold, row 3
// gives 24 hours of unlimited energy, and row 4 has no items because the pig bank decides what is
// paid. Row 5 holds an amount that is not a number, which makes its product impossible to grant.
const char* kDirect =
    "# Id,StoreId,PurchaseType,Name,Discount,Items,IconRes,Decription\n"
    "1,1,0,Gold,0,0:500,,\n"
    "2,8,1,No Ads,0,20:1|0:500,,\n"
    "3,3,7,Energy,0,21:24,,\n"
    "4,4,2,Pig,0,,,\n"
    "5,7,5,Broken,0,10:x,,\n";
// The discount of 2 on a $2 product is what the gift cell test turns into "200% more" and a full
// price of $4.00. ContinueTime is 24 hours, the base of that test's countdown.
const char* kGifts =
    "# Id,StoreId,PopPrefab,ShowTime,ShowWeek,PopConditions,PopLevelCondition,ContinueTime,IsOnce,IsLoop,"
    "IsUnlockAll,PopCycle,Name,Items,Discount,Decription,PopItemCondition\n"
    "1,6,G,,-1,,,24,0,0,0,0,Gift,0:100|10:2,2,,\n";
// The first stall puts direct purchases 1 and 3 in the dialog's direct cells, and the second puts
// the no-ads purchase in the gold gift area.
const char* kStalls = "# Id,Stalls,TriggerType,DirectPurchaseIds\n1,0,1,1|3\n2,0,2,2\n";
// The row Id is the number of bank purchases already made, so a first purchase moves the ceiling
// from 1000 to 1200. Both rows are sold through store row 4.
const char* kPigRows = "# Id,AddGold,MinBuyGold,MaxBuyGold,StoreId\n0,50,500,1000,4\n1,60,600,1200,4\n";

// Lets a test choose which gift the store dialog offers. Both pointers start null, which means no
// gift on offer, and a test may change them while the dialog is open.
struct Gifts : IGiftManager {
    std::shared_ptr<const ::Gift> high, low;
    std::shared_ptr<const ::Gift> HighGradeGift() const override { return high; }
    std::shared_ptr<const ::Gift> LowGradeGift() const override { return low; }
};

// Each test gets its own world, a purchase service that does nothing until told to, and one
// ordered list of the events heard. The shop is left waiting for the platform's answer after
// SetUp, so a test calls Ready or FailInit to finish the start.
class Shop : public ::testing::Test {
protected:
    // A derived fixture that needs other tables calls Start itself instead of this SetUp, since a
    // second Start would register the handlers again.
    void SetUp() override { Start(); }

    // The configuration tables of one start.
    static std::map<std::string, std::string> Tables() {
        return {
            {"config/tables/Stores", kStores},
            {"config/tables/DirectPurchase", kDirect},
            {"config/tables/Gift", kGifts},
            {"config/tables/DirectPurchaseStalls", kStalls},
            {"config/tables/GoldPigBankData", kPigRows},
            {"config/tables/Resource",
             "# Key,NormalName,ActivityName,Desc\nStorePropGift1,Prefabs/UI/Store/StorePropGift1,,\n"
             "StorePropGift2,Prefabs/UI/Store/StorePropGift2,,\n"},
            {"config/const/PigConst", "PigUnLockLevel,10,\n"},
            {"config/const/LevelDataConst",
             "PayingUsersEasyLevelMinLevel,3,\nPayingUsersDifficultyReduce,2,\nPayingUsersEasyLevelCount,5,\n"}};
    }

    // One start of the game on the world's data folder.
    void Start(const std::map<std::string, std::string>& extra = {}) {
        // The ASSERT macros leave just this function when they fail, so the steps after a failed
        // one are skipped.
        ASSERT_TRUE(DB::Init());
        DB::Servlet().LoadLocalData();
        log = GameLog::Install();
        std::map<std::string, std::string> texts = Tables();
        // An entry in extra replaces the whole table of that path, it does not add rows to it. A
        // caller who wants one more row passes the old text with the row appended.
        for (const auto& [k, v] : extra) texts[k] = v;
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, texts));
        // The fake is made anew on each start, so pending purchases and recorded lines of an
        // earlier start are gone from it. It is installed before the manager and before Init,
        // which sends the product list to it.
        store = std::make_shared<engine::FakePurchaseService>();
        engine::Service<engine::PurchaseService>::Install(store);
        iap = std::make_shared<IAPManager>();
        engine::Service<IIAPManager>::Install(iap);
        // These handlers go in before Init so that no event of the start can be missed. They write
        // to one list, which lets tests check the order between the init callback and the
        // dispatcher events.
        DispatcherMgr::On("IAPInitFinishedCallBack", [this] { events.push_back("IAPInitFinishedCallBack"); });
        DispatcherMgr::On("BuySuccessCallBack",
                          [this](const StoreInfo& i) { events.push_back("BuySuccessCallBack " + i.ProductId()); });
        DispatcherMgr::On("BuyFailCallBack",
                          [this](const StoreInfo& i) { events.push_back("BuyFailCallBack " + i.ProductId()); });
        // Init just sends the request here; the callback runs later, from SucceedInit. After a
        // failed start it is not called with false, as the failure test finds the list empty.
        StoresMgr::Instance().Init([this](bool ok) { events.push_back(ok ? "init true" : "init false"); });
    }

    void Restart() {
        // The data folder outlives the process, so saved progress and granted transactions are
        // read back by Start, while the singletons and services are set up again.
        world.NewProcess();
        events.clear();
        Start();
    }

    // Without prices the products keep the dollar texts made from the table. Purchases put in the
    // fake's pending list beforehand are delivered during this call.
    void Ready(std::vector<engine::StoreProduct> prices = {}) { store->SucceedInit(prices); }

    int Gold() const { return DB::Bag->GetProp(PropID::Money); }
    size_t Sent(const std::string& event) { return world.analytics().OfEvent(event).size(); }

    // The world is declared first so that it is built before the members below and destroyed after
    // them. The screens of derived fixtures, which are built on it, are gone before it too.
    World world;
    std::shared_ptr<GameLog> log;
    std::shared_ptr<engine::FakePurchaseService> store;
    std::shared_ptr<IAPManager> iap;
    std::vector<std::string> events;
};

TEST_F(Shop, AStartThatSucceedsLocalizesThePricesAndAnnouncesIt) {
    EXPECT_EQ(store->Lines().front(), "PurchaseService.Initialize(p.gold:0, p.noads:1, p.energy:0, p.pig:0, p.plain:0, "
                                      "p.gift:0, p.bad:0)");
    EXPECT_EQ(StoreRef::Find(1)->Price, "$0.99");
    // Products missing from this list, such as p.energy, are not localized at all. The two listed
    // ones cover a usable price and an empty one.
    Ready({{"p.gold", "1,09 €", true}, {"p.noads", "", true}});
    EXPECT_EQ(StoreRef::Find(1)->Price, "1,09 €");
    EXPECT_EQ(StoreRef::Find(8)->Price, "$3.99") << "an empty localized price keeps the dollar one";
    // The init callback comes before the event, so code waiting for the event finds the shop
    // already started.
    EXPECT_EQ(events, (std::vector<std::string>{"init true", "IAPInitFinishedCallBack"}));
    EXPECT_TRUE(iap->IsInitialized());
    // The manager ignores a new product list once it has started. The count of one line is the
    // Initialize call made by SetUp.
    iap->Init({{"x", 0}});
    EXPECT_EQ(store->Lines().size(), 1u) << "a second start registers nothing";
}

TEST_F(Shop, AStartThatFailsKeepsDollarPricesAndRefusesPurchases) {
    store->FailInit("PurchasingUnavailable");
    EXPECT_TRUE(world.Logged("IAP 初始化错误: PurchasingUnavailable"));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(StoreRef::Find(1)->Price, "$0.99");
    // A refused purchase is reported by the return value. Nothing reaches the platform, so no
    // later success or failure event will follow.
    EXPECT_FALSE(iap->Buy(*StoreRef::Find(1)));
    EXPECT_TRUE(world.Logged("ID:1. Not init."));
    bool called = false;
    // The callback is the failure callback. It runs even when the service never started, so a
    // screen waiting on it is released.
    iap->RestorePurchases([&] { called = true; });
    EXPECT_TRUE(called);
}

TEST_F(Shop, AUserPurchaseGrantsAndKeepsTheBookkeeping) {
    // Level 4 lies above the configured minimum of 3, so the purchase opens an easy range. It runs
    // from 4 + 2 = 6 and spans 5 levels, which makes 10 the last one.
    DB::User->MaxPassedLevel(4);
    Ready();
    ASSERT_TRUE(iap->Buy(*StoreRef::Find(1)));
    EXPECT_EQ(store->Lines().back(), "PurchaseService.InitiatePurchase(p.gold)");
    // Complete tells the platform that the purchase is finished and need not be delivered again.
    // It is returned after the goods are granted.
    EXPECT_EQ(store->Deliver("p.gold", "T1"), engine::ProcessingResult::Complete);
    EXPECT_EQ(Gold(), 500);
    EXPECT_TRUE(DB::User->IsPayingUsers());
    EXPECT_EQ(DB::User->FirstConsumeLv(), 4);
    EXPECT_FLOAT_EQ(DB::User->TotalConsume(), 0.99f) << "the store row was started by Buy";
    EXPECT_EQ(DB::Track->BuyNum(), 1);
    EXPECT_EQ(DB::Track->BuyInterval(), "20260310000000");
    EXPECT_FLOAT_EQ(DB::Track->PayTotalMoney(), 0.99f);
    EXPECT_EQ(DB::User->PayingUserDifficultyReduce(), 2);
    EXPECT_EQ(DB::User->PayingUserEasyLevelStart(), 6);
    EXPECT_EQ(DB::User->PayingUserEasyLevelEnd(), 10);
    EXPECT_GE(Sent("Shoping_Commodity_Reward"), 2u) << "analytics and attribution";
    EXPECT_EQ(events.back(), "BuySuccessCallBack p.gold");
    // The flag set by Buy is spent by this result. If it stayed set, a restored purchase arriving
    // later would be counted as the player's own.
    EXPECT_FALSE(iap->IsUserBuy());

    // A second one the next day, inside the easy range.
    DB::User->MaxPassedLevel(6);
    // The player has now passed level 6, so a range counted afresh would be 8 to 12. Since the old
    // range of 6 to 10 still holds, its start is kept and the end alone moves to 12.
    world.clock().Advance(86400);
    ASSERT_TRUE(iap->Buy(*StoreRef::Find(1)));
    store->Deliver("p.gold", "T2");
    EXPECT_EQ(DB::Track->BuyNum(), 2);
    EXPECT_EQ(DB::User->FirstConsumeLv(), 4) << "kept from the first purchase";
    EXPECT_EQ(DB::User->PayingUserEasyLevelStart(), 6) << "already inside the easy range";
    EXPECT_EQ(DB::User->PayingUserEasyLevelEnd(), 12);
    auto rewards = world.analytics().OfEvent("Shoping_Commodity_Reward");
    // RepeatTime is 1 on the second purchase, so it counts the repeats and not the purchases.
    EXPECT_EQ(rewards.back()->Properties()["RepeatTime"], 1);
}

TEST_F(Shop, ARestoredPurchaseIsGrantedWithoutThePlayersCountersAndAnalytics) {
    // The level is the same as in the user purchase test, so the easy range must again end at 10.
    // Restored purchases make a paying user just as bought ones do.
    DB::User->MaxPassedLevel(4);
    DB::GiftStalls->AddRecordStoreIndex(8);  // bought on this account before
    Ready();
    // A delivery that no Buy came before is treated as restored. TotalConsume adds up prices of
    // recorded store rows, so this one adds gold but not its $0.99, while row 8 counts with $3.99.
    store->Deliver("p.gold", "R1");  // never started in this run nor recorded
    store->Deliver("p.noads", "R2");
    EXPECT_EQ(Gold(), 1000);
    EXPECT_TRUE(DB::User->IsPayingUsers());
    EXPECT_EQ(DB::User->FirstConsumeLv(), 4);
    EXPECT_FLOAT_EQ(DB::User->TotalConsume(), 3.99f) << "only the recorded store row";
    EXPECT_EQ(DB::User->PayingUserEasyLevelEnd(), 10);
    // BuyNum, BuyInterval and PayTotalMoney describe what the player did on this device, so a
    // restore must leave them at their first values. The same goes for the purchase analytics.
    EXPECT_EQ(DB::Track->BuyNum(), 0);
    EXPECT_EQ(DB::Track->BuyInterval(), "");
    EXPECT_FLOAT_EQ(DB::Track->PayTotalMoney(), 0.0f);
    EXPECT_EQ(Sent("Shoping_Commodity_Reward"), 0u);
}

TEST_F(Shop, GrantsOfTheOtherKinds) {
    Ready();
    store->Deliver("p.noads", "A1");
    EXPECT_EQ(Gold(), 500);
    EXPECT_TRUE(DB::User->AdFree());
    // The count is compared with itself later and not with a fixed number, because one event may
    // be sent to more than one analytics receiver.
    const size_t noAds = Sent("af_NoADS");
    EXPECT_GT(noAds, 0u);
    // The new transaction id makes this a second purchase and not a repeat of the first. The gold
    // half of "20:1|0:500" is paid again, but the mark is already set and sends no event.
    store->Deliver("p.noads", "A2");
    EXPECT_EQ(Gold(), 1000) << "the gold again";
    EXPECT_EQ(Sent("af_NoADS"), noAds) << "the ad-free mark only once";

    // The energy in the bag is read first because the grant must leave it alone. The 24 in "21:24"
    // becomes 24 * 3600 = 86400 seconds of unlimited time in the energy manager, not an amount of
    // a prop.
    const int energy = DB::Bag->GetProp(PropID::Energy);
    store->Deliver("p.energy", "E1");
    EXPECT_EQ(EnergyManager::Instance().LeftEnergyUnlimitedTime(), 86400);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Energy), energy);
    EXPECT_EQ(DB::Bag->GetProp(PropID::EnergyTime), 0);
}

TEST_F(Shop, APurchaseThatCannotBeGrantedStaysPending) {
    Ready();
    const int gold = Gold();
    // Pending leaves the purchase with the platform, which can deliver it again later. Answering
    // Complete here would take the player's money without goods. The four deliveries fail at
    // different steps: no store row, no seller, unreadable items, and no service to grant the
    // gift.
    EXPECT_EQ(store->Deliver("p.unknown", "U1"), engine::ProcessingResult::Pending);
    EXPECT_TRUE(world.Logged("IAP PRODUCTID:p.unknown no find"));
    EXPECT_EQ(store->Deliver("p.plain", "U2"), engine::ProcessingResult::Pending) << "nothing sells it";
    EXPECT_EQ(store->Deliver("p.bad", "U3"), engine::ProcessingResult::Pending) << "its items do not parse";
    EXPECT_EQ(store->Deliver("p.gift", "U4"), engine::ProcessingResult::Pending) << "no gift manager grants it";
    EXPECT_EQ(store->Pending().size(), 4u);
    EXPECT_EQ(Gold(), gold);
    // The paying mark is set after a grant succeeds, so failed deliveries must not have started
    // the easy range or the spending totals either.
    EXPECT_FALSE(DB::User->IsPayingUsers()) << "no bookkeeping for what was not granted";
    EXPECT_EQ(events.back(), "BuyFailCallBack p.gift");
}

TEST_F(Shop, ATransactionIsGrantedOnceAlsoAfterARestart) {
    Ready();
    store->Deliver("p.gold", "T1");
    // The platform may deliver one purchase several times. The transaction id tells a repeat from
    // a new purchase, so the gold stays at 500.
    store->Deliver("p.gold", "T1");
    EXPECT_EQ(Gold(), 500);

    Restart();
    // This has to come before Ready, which delivers the pending list. The granted ids must have
    // been saved, as otherwise the new process would pay another 500.
    store->AddPending("p.gold", "T1");  // the platform never heard the confirmation
    Ready();
    EXPECT_EQ(Gold(), 500);
    EXPECT_TRUE(store->Pending().empty()) << "confirmed without a second grant";
    // A new id for the same product is paid, which shows that the check goes by transaction and
    // not by product.
    store->Deliver("p.gold", "T2");
    EXPECT_EQ(Gold(), 1000);
}

TEST_F(Shop, PurchasesWithoutATransactionIdAreEachGranted) {
    Ready();
    // Without an id two deliveries cannot be told apart. The manager then prefers to pay twice
    // over losing a purchase the player made, giving 500 + 500.
    EXPECT_EQ(store->Deliver("p.gold", ""), engine::ProcessingResult::Complete);
    EXPECT_EQ(store->Deliver("p.gold", ""), engine::ProcessingResult::Complete);
    EXPECT_EQ(Gold(), 1000);
}

TEST_F(Shop, FlagsAPurchaseAsTheUsersOnlyForTheFirstResultAfterBuy) {
    Ready();
    // The mark is a flag and not a counter. Two calls to Buy set it once, the first delivery
    // clears it, and the second delivery is booked as restored, so BuyNum ends at 1.
    ASSERT_TRUE(iap->Buy(*StoreRef::Find(1)));
    ASSERT_TRUE(iap->Buy(*StoreRef::Find(1)));
    store->Deliver("p.gold", "T1");
    store->Deliver("p.gold", "T2");
    EXPECT_EQ(DB::Track->BuyNum(), 1);
    store->Fail("p.gold", "UserCancelled");
    EXPECT_TRUE(world.Logged("IAP buy error: UserCancelled"));
    EXPECT_EQ(events.back(), "BuyFailCallBack p.gold");
}

TEST_F(Shop, RestoreRunsOnlyOnApplePlatforms) {
    Ready();
    // The callback reports failure alone: it must run on Android and must stay silent after a
    // successful restore on an Apple platform.
    bool failed = false;
    iap->RestorePurchases([&] { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_TRUE(world.Logged("RestorePurchases FAIL. Not supported on this platform. Current = Android"));

    store->platform = "IPhonePlayer";
    // The restored product goes through the same delivery as a purchase and pays its 500 gold. As
    // no Buy came first, BuyNum stays 0.
    store->SetRestored({{"p.gold", "OLD"}}, true);
    failed = false;
    iap->RestorePurchases([&] { failed = true; });
    EXPECT_FALSE(failed);
    EXPECT_EQ(Gold(), 500);
    EXPECT_EQ(DB::Track->BuyNum(), 0);
}

// A store row that a gift pack and a direct purchase both sell.
class SoldTwice : public Shop {
protected:
    void SetUp() override {
        // This replaces Shop's SetUp and does not call it, since the extra rows must be there when
        // the store catalogue is joined. The gift holds 100 gold and the direct purchase 300, so
        // the amount granted shows which one paid.
        Start({{"config/tables/Stores", std::string(kStores) + "9,p.both,a.both,0,1.99\n"},
               {"config/tables/Gift", std::string(kGifts) + "2,9,G,,-1,,,24,0,0,0,0,Pack,0:100,0,,\n"},
               {"config/tables/DirectPurchase", std::string(kDirect) + "6,9,5,Pack,0,0:300,,\n"}});
        // The real gift manager is needed here, because a gift's goods are granted through this
        // service. Without it the delivery would stay pending.
        engine::Service<IGiftManager>::Install(std::make_shared<GiftManagerService>());
    }
    size_t RewardDialogs() { return screens.layers()->gameObject()->GetComponentsInChildren<RewardsDialog>(false).size(); }
    shelftest::Screens screens{world};
};

TEST_F(SoldTwice, TheGoodsArriveOnceWithOneRewardsDialog) {
    Ready();
    const int gold = Gold();
    ASSERT_TRUE(iap->Buy(*StoreRef::Find(9)));
    EXPECT_EQ(store->Deliver("p.both", "B1"), engine::ProcessingResult::Complete);
    // The steps give a rewards dialog time to appear, and would also bring up a second one if both
    // sellers had opened theirs.
    world.Step(2);
    // Had both sellers paid, the gain would be 400, and the direct purchase alone would give 300.
    EXPECT_EQ(Gold(), gold + 100) << "the gift's goods, once";
    EXPECT_EQ(RewardDialogs(), 1u);
}

// ---- the store dialog --------------------------------------------------------------

class StoreScreen : public Shop {
protected:
    void SetUp() override {
        Shop::SetUp();
        // Shop's SetUp installs no gift manager. The dialog tests need one they can steer, and it
        // is in place before any of them opens the dialog.
        gifts = std::make_shared<Gifts>();
        engine::Service<IGiftManager>::Install(gifts);
    }
    StoreDialog* Open() {
        auto* dialog = screens.Open<StoreDialog>(StoreDialog::TemplatePath, 3);
        world.Step(2);
        return dialog;
    }
    // Returns null when the dialog has no part of that name or the part is no store cell.
    StoreItem* Cell(StoreDialog* d, const std::string& name) {
        engine::GameObject* go = screens.Part(d, name);
        return go ? go->GetComponent<StoreItem>() : nullptr;
    }
    std::string Text(engine::Ref<engine::Text>& t) { return t ? t->text : "<none>"; }
    shelftest::Screens screens{world};
    std::shared_ptr<Gifts> gifts;
};

TEST_F(StoreScreen, CellsShowDollarPricesUntilTheLocalizedOnesArrive) {
    // The dialog is opened before Ready on purpose: a player can reach the store before the
    // platform has answered.
    StoreDialog* d = Open();
    ASSERT_TRUE(d);
    StoreItem* gold = Cell(d, "Gold1");
    ASSERT_TRUE(gold);
    EXPECT_EQ(Text(gold->priceTex), "$0.99");
    EXPECT_TRUE(gold->buyBtn->interactable());
    EXPECT_FALSE(Cell(d, "Gold2")->gameObject()->activeSelf()) << "row 2 is not sold";
    EXPECT_TRUE(world.Logged("Gold2, stores no this index :2"));
    // The open dialog takes over the new price by itself when the start finishes; it is not opened
    // again.
    Ready({{"p.gold", "0,99 €", true}});
    EXPECT_EQ(Text(gold->priceTex), "0,99 €");
}

TEST_F(StoreScreen, DirectCellsShowTheirSingleRowAndNoAdsCellsHideForAnAdFreePlayer) {
    StoreDialog* d = Open();
    std::vector<StoreItem*> direct = d->directGiftRoot->GetComponentsInChildren<StoreItem>();
    ASSERT_EQ(direct.size(), 2u);
    // The cells follow the order of the ids in the stall row, "1|3". Gold is shown as an amount,
    // while unlimited energy is shown in hours.
    EXPECT_EQ(Text(direct[0]->coinInfo.numTex), "x500");
    EXPECT_EQ(Text(direct[1]->coinInfo.numTex), "24h");
    StoreItem* noAds = d->directGoldGiftRoot->GetComponentInChildren<StoreItem>();
    ASSERT_TRUE(noAds);
    EXPECT_TRUE(noAds->ads->activeSelf()) << "the ad-free marker";
    Ready();
    ASSERT_TRUE(iap->Buy(*StoreRef::Find(8)));
    store->Deliver("p.noads", "N1");
    // The cell disappears while the dialog is still open, so the purchase has to reach it through
    // an event and not just at the next opening.
    EXPECT_FALSE(noAds->gameObject()->activeSelf());
}

TEST_F(StoreScreen, AGiftCellShowsItsDiscountAndFullPrice) {
    gifts->low = StoreRef::Find(6)->Gift;
    // The gift was first shown an hour ago and lasts 24 hours, so 23 are left. A moment later the
    // countdown reads 22:59, and the seconds are cut off to keep the check independent of the
    // steps taken.
    DB::GiftStalls->LowGiftShownTimestamp(
        Orvel::Time::TimeUtils::TotalSeconds(Orvel::Time::TimeUtils::LocalNow()) - 3600);
    StoreDialog* d = Open();
    // The dialog makes a cell for each of the two gift grades and hides the one without a gift.
    // With the low grade alone set, that gift moves into the first cell.
    ASSERT_EQ(d->_giftItemList.size(), 2u);
    StoreItem* first = d->_giftItemList[0].get();
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_FALSE(d->_giftItemList[1]->gameObject()->activeSelf());
    EXPECT_EQ(Text(first->discountValue), "200% more");
    // The full price is the price times the discount factor: $2 * 2 = $4.00.
    EXPECT_EQ(Text(first->originalPriceTex), "$4.00");
    EXPECT_EQ(Text(first->cdTex).substr(0, 5), "22:59");
    // The countdown depends on the clock of the day and the cell's refresh on frame time, so both
    // are moved past the 23 hours left.
    world.clock().Advance(23 * 3600);
    world.Step(1, 23 * 3600 + 1);
    world.Step();
    EXPECT_FALSE(first->gameObject()->activeSelf()) << "an expired gift hides itself";
    gifts->low = nullptr;
    // The start event makes the open dialog ask the gift manager again. With no gift left, the
    // whole gift area goes, not just its cells.
    DispatcherMgr::Emit("IAPInitFinishedCallBack");
    EXPECT_FALSE(d->_giftRoot->activeSelf());
}

TEST_F(StoreScreen, TheGiftAndBattlePassCellsComeFromTheTheme) {
    struct Theme : IStoreCellSkins {
        std::vector<std::string> asked;
        // The interface's getters are const, hence the cast to record the request. Gift indexes
        // start at 1, and the order in the list is the order in which the dialog builds its cells.
        engine::Template GetStorePropGiftItemPrefab(int index) const override {
            const_cast<Theme*>(this)->asked.push_back("gift " + std::to_string(index));
            return engine::Template::Find("Prefabs/UI/Store/StoreDirectItem");
        }
        engine::Template GetBattlePassGiftItemPrefab() const override {
            const_cast<Theme*>(this)->asked.push_back("pass");
            return engine::Template::Find("Prefabs/UI/Store/StoreDirectItem");
        }
    };
    auto theme = std::make_shared<Theme>();
    engine::Service<IStoreCellSkins>::Install(theme);
    StoreDialog* d = Open();
    EXPECT_EQ(theme->asked, (std::vector<std::string>{"pass", "gift 1", "gift 2"}));
    ASSERT_EQ(d->_giftItemList.size(), 2u);
    // The direct cell template has no countdown label, so the missing label proves which template
    // was used.
    EXPECT_FALSE(d->_giftItemList[0]->cdTex) << "the theme's cell, not the normal gift cell";
    EXPECT_EQ(d->_battlePassRoot->GetComponentsInChildren<StoreItem>(true).size(), 1u);
}

TEST_F(StoreScreen, DirectCellsShowTheirIconUntilTheDialogGoes) {
    const std::filesystem::path dir = world.dataDir();
    // The icon has to exist in a real package, so the test writes a sprite, packs the folder and
    // points the bundle manager at the result. The odd size of 64 by 48 is checked later against
    // the size of the cell's image.
    shelftest::WriteText(dir / "content/ui/icons/Hint.sprite.json", R"({"width": 64, "height": 48})");
    engine::bundle::PackOptions o;
    o.source = dir / "content";
    o.output = dir / "package";
    ASSERT_TRUE(engine::bundle::Pack(o).ok);
    Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", (dir / "package").string());
    std::map<std::string, std::string> tables = Tables();
    std::string& direct = tables["config/tables/DirectPurchase"];
    // The first match is in row 1, so the no-ads row with the same ending stays without an icon.
    // The 7 is the length of "0:500,,".
    direct.replace(direct.find("0:500,,"), 7, "0:500,ui/icons/Hint,");
    ASSERT_TRUE(shelftest::LoadConfigTexts(world, tables));
    // The row is read again after the reload. This pointer is the test's own hold on the asset and
    // is not part of refCounter, which is 1 for the cell that shows it and 0 after the dialog is
    // gone.
    AssetRefPtr icon = DirectPurchaseRef::Instance()[1]->IconRes;
    ASSERT_TRUE(icon);
    StoreDialog* d = Open();
    std::vector<StoreItem*> cells = d->directGiftRoot->GetComponentsInChildren<StoreItem>();
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_TRUE(cells[0]->propsIcon);
    EXPECT_TRUE(cells[0]->propsIcon->gameObject()->activeSelf());
    EXPECT_EQ(cells[0]->propsIcon->sprite, "Hint");
    EXPECT_EQ(cells[0]->propsIcon->gameObject()->UseTransform<engine::RectTransform>().sizeDelta(), glm::vec2(64, 48))
        << "at the sprite's own size";
    EXPECT_FALSE(cells[1]->propsIcon->gameObject()->activeSelf()) << "an offer without an icon";
    EXPECT_EQ(icon->refCounter(), 1);
    // The step after the destroy lets the cells be torn down and give back their icons before the
    // count is read.
    engine::Destroy(d->gameObject());
    world.Step();
    EXPECT_EQ(icon->refCounter(), 0) << "released with the dialog";
}

TEST_F(StoreScreen, ASandboxLessBuyThatCannotStartClosesTheWaitingDialog) {
    StoreDialog* d = Open();
    StoreItem* gold = Cell(d, "Gold1");
    // Buy opens the waiting dialog before the manager is asked. When the manager refuses, no
    // purchase event will come to close it, so the cell has to do so. The click is still counted,
    // but no started purchase is.
    gold->Buy(nullptr);  // the service has not started
    EXPECT_TRUE(world.Logged("ID:1. Not init."));
    EXPECT_FALSE(SceneMgr::pWaiting());
    EXPECT_EQ(Sent("Shoping_Commodity_Click"), 1u);
    EXPECT_EQ(Sent("Shoping_Commodity_Buy"), 0u);
}

// ---- the store from a level screen and the sign-in prompt after a purchase ----------

class StoreFromLevel : public Shop {
protected:
    // Plays both the opener and the opened dialog. It keeps the close callback, so a test decides
    // when the player leaves the store, and with available set to false it acts as if no pop-up
    // could open.
    struct PopUp : IStorePopUp, IStoreDialog {
        bool available = true;
        std::vector<std::string> opened;
        std::function<void()> close;
        IStoreDialog* Open(const std::string& type, const std::string& way, bool maxLevel) override {
            opened.push_back(type + "/" + way + (maxLevel ? "/max" : ""));
            return available ? this : nullptr;
        }
        void SetCloseCallback(std::function<void()> callback) override { close = std::move(callback); }
    };
    // Records each offer with its trigger number and the pause flag. It returns false, so no gift
    // pop-up takes over and the test sees the store's own handling.
    struct Offers : Gifts {
        std::vector<std::string> popped;
        bool TryPopGiftImmediately(GiftTriggerType trigger, std::function<void()>, bool pause) override {
            popped.push_back(std::to_string(static_cast<int>(trigger)) + (pause ? " paused" : ""));
            return false;
        }
    };
    struct Opener : ILoginBoxOpener {
        int opened = 0;
        void OpenLoginBox() override { ++opened; }
    };

    void SetUp() override {
        Shop::SetUp();
        engine::Service<IStorePopUp>::Install(popUp);
        engine::Service<IGiftManager>::Install(offers);
        engine::Service<ILoginBoxOpener>::Install(opener);
        // Pausing and resuming are heard through this event. Writing them into the shared list
        // lets tests check that each pause is followed by its resume.
        DispatcherMgr::On("GamePause", [this](bool on, const std::string& from) {
            events.push_back(std::string("GamePause ") + (on ? "true " : "false ") + from);
        });
        subs.Subscribe<ShowLoginDialogEvent>([this](ShowLoginDialogEvent*) { events.push_back("ShowLoginDialogEvent"); });
    }

    // Puts a plain screen on a layer so that the layer counts as visible.
    void Show(int layer) {
        engine::GameObject* go = engine::GameObject::Create("Screen" + std::to_string(layer));
        go->UseTransform<engine::RectTransform>();
        screens.layers()->LoadContent(layer, go->AddComponent<Orvel::UI::Layer::LayerContent>());
    }

    shelftest::Screens screens{world};
    std::shared_ptr<PopUp> popUp = std::make_shared<PopUp>();
    std::shared_ptr<Offers> offers = std::make_shared<Offers>();
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
    Orvel::EventSystem::EventSubscriber subs;
};

TEST_F(StoreFromLevel, ClosingWithoutAPurchaseResumesTheLevelAndOffersAGift) {
    events.clear();
    // The second argument being true is the case in which a level is paused behind the store. The
    // resume and the gift offer must both wait until the close callback runs.
    StoresMgr::Instance().PopStoreDialog(GiftTriggerType::Gold, true, false);
    EXPECT_EQ(popUp->opened, (std::vector<std::string>{"NoGold/Result/max"}));
    EXPECT_EQ(events, (std::vector<std::string>{"GamePause true Store"}));
    ASSERT_TRUE(popUp->close);
    popUp->close();
    EXPECT_EQ(events.back(), "GamePause false Store");
    EXPECT_EQ(offers->popped, (std::vector<std::string>{"1 paused"}));
}

TEST_F(StoreFromLevel, APurchaseWhileTheStoreIsOpenOffersNoGiftAndNoStoreResumesAtOnce) {
    Ready();
    // With false as the second argument no level is paused, so no pause event may be sent. The
    // purchase made before closing is what holds back the gift.
    StoresMgr::Instance().PopStoreDialog(GiftTriggerType::Gold, false, false);
    ASSERT_TRUE(iap->Buy(*StoreRef::Find(1)));
    store->Deliver("p.gold", "T1");
    popUp->close();
    EXPECT_TRUE(offers->popped.empty()) << "the player bought something";
    EXPECT_EQ(std::count(events.begin(), events.end(), "GamePause true Store"), 0);

    // No store pop-up could open: the level resumes and the gift is offered at once.
    popUp->available = false;
    // The purchase of the first visit must not count for this one, so a gift is offered again. As
    // no dialog exists to call the close callback, the resume has to come from PopStoreDialog
    // itself, or the level would stay paused.
    events.clear();
    StoresMgr::Instance().PopStoreDialog(GiftTriggerType::Gold, true, false);
    EXPECT_EQ(events, (std::vector<std::string>{"GamePause true Store", "GamePause false Store"}));
    EXPECT_EQ(offers->popped, (std::vector<std::string>{"1 paused"}));
}

TEST_F(StoreFromLevel, TheSignInPromptIsForAGuestBelowTheDailyTimesAndWaitsForTheHome) {
    ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/const/GiftConst", "DailyLoginGuideFramePopTimes,2,\n"}}));
    events.clear();
    // At home: the prompt opens.
    Show(0);
    // Layer 0 is the home screen, and nothing covers it yet, so the box can open directly.
    StoresMgr::Instance().OpenLoginBox();
    EXPECT_EQ(opener->opened, 1);
    // During a level (or with the home hidden) the home shows it later.
    Show(1);
    // With layer 1 in front the box is not opened. An event is sent in its place, and opened keeps
    // its count from the first call.
    StoresMgr::Instance().OpenLoginBox();
    EXPECT_EQ(opener->opened, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"ShowLoginDialogEvent"}));
    // The home must be in view again for the cases below, so that a missing prompt is due to the
    // account and not to a covering layer.
    screens.layers()->GetLayerController(1)->CloseAll();

    struct Case {
        const char* platform;
        bool popBox;
        int popTimes;
    };
    // Each case breaks one condition: a player already signed in, a prompt switched off, and a
    // guest whose 2 prompts have reached the daily limit of 2. None of them may open the box or
    // leave an event for the home to act on later.
    for (const Case& c : {Case{"google", true, 0}, Case{"", false, 0}, Case{"", true, 2}}) {
        DB::Account->LoginPlatform(c.platform);
        DB::Account->IsPopLoginBox(c.popBox);
        DB::Account->PopLoginTimes(c.popTimes);
        events.clear();
        StoresMgr::Instance().OpenLoginBox();
        EXPECT_EQ(opener->opened, 1) << c.platform << " " << c.popBox << " " << c.popTimes;
        EXPECT_TRUE(events.empty());
    }
}

// ---- the pig bank -------------------------------------------------------------------

class PigBank : public Shop {
protected:
    shelftest::Screens screens{world};
};

TEST_F(PigBank, TheLadderTakesTheNearestRowAtOrBelowTheBuyCount) {
    struct Case {
        const char* rows;
        int count;
        int row;
    };
    // A count of 7 is past the end and stays on row 2. A count of 1 between rows 0 and 2 takes row
    // 0. When the count is below the lowest id, as with 1 and rows 3 and 5, the lowest row is
    // used.
    for (const Case& c : {Case{"0,1,10,100,4\n1,2,20,200,4\n2,3,30,300,4\n", 7, 2},
                          Case{"0,1,10,100,4\n2,3,30,300,4\n", 1, 0}, Case{"3,1,10,100,4\n5,3,30,300,4\n", 1, 3}}) {
        DB::Other->PigBankBuyCount(c.count);
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/tables/GoldPigBankData", std::string("# h\n") + c.rows}}));
        ASSERT_TRUE(PigBankManager::Instance().CurrentRow()) << c.rows;
        EXPECT_EQ(PigBankManager::Instance().CurrentRow()->Id, c.row) << c.rows;
    }
    ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/tables/GoldPigBankData", "# h\n"},
                                                   {"config/const/PigConst", "PigUnLockLevel,1,\n"}}));
    // Level 20 is well above the unlock level of 1, so the empty table alone keeps the bank
    // locked.
    DB::User->MaxPassedLevel(20);
    EXPECT_FALSE(PigBankManager::Instance().IsUnlock());
    EXPECT_TRUE(world.Logged("GoldPigBankData has no rows"));
}

TEST_F(PigBank, AWinFillsTheBankUpToItsCeilingAndShowsTheFullMarker) {
    // The ceiling of row 0 is 1000, so a win of 50 adds 20 and the rest is lost. The stored amount
    // is already right when Show returns; the steps after it merely play 1.5 seconds of animation.
    DB::Other->PigBankGold(980);
    auto* dialog = screens.Open<EndPigBankDialog>(EndPigBankDialog::TemplatePath, 3);
    ASSERT_TRUE(dialog);
    dialog->Show(50);
    EXPECT_EQ(DB::Other->PigBankGold(), 1000);
    world.Step(6, 0.25);
    EXPECT_TRUE(dialog->FullGoldObj->activeSelf());
    EXPECT_EQ(dialog->addPigGoldText->text, "1000");
    EXPECT_FLOAT_EQ(dialog->progressPigImage->fillAmount(), 1.0f);
}

TEST_F(PigBank, AWinIntoAFullBankPlaysTheOutClipTwiceWithoutTheCount) {
    DB::Other->PigBankGold(1000);
    auto* dialog = screens.Open<EndPigBankDialog>(EndPigBankDialog::TemplatePath, 3);
    ASSERT_TRUE(dialog);
    std::vector<std::string> completed;
    // The listener is added before Show so that the first clip cannot finish unheard.
    dialog->spineAnim->onComplete.Add([&completed](const std::string& clip) { completed.push_back(clip); });
    dialog->Show(50);
    EXPECT_EQ(DB::Other->PigBankGold(), 1000) << "nothing added";
    world.Step(6, 0.25);
    // The clip played a second time takes the place of the count-up, and the text stays hidden
    // because no gold was added.
    EXPECT_EQ(completed, (std::vector<std::string>{"out", "out"}));
    EXPECT_FALSE(dialog->TextObj->activeSelf());
}

TEST_F(PigBank, ABankPurchasePaysOutEmptiesAndStepsTheLadderWithOrWithoutTheDialog) {
    Ready();
    // The payout is the bank's content at the time of delivery, here 800, and comes from no table.
    // The purchase then steps the ladder to row 1, whose ceiling is 1200.
    DB::Other->PigBankGold(800);
    const int gold = Gold();
    store->Deliver("p.pig", "P1");
    EXPECT_EQ(Gold(), gold + 800);
    EXPECT_EQ(DB::Other->PigBankGold(), 0);
    EXPECT_EQ(DB::Other->PigBankBuyCount(), 1);
    EXPECT_EQ(PigBankManager::Instance().MaxGoldReward(), 1200);
    world.Step(12, 0.25);  // the gold animation closes after 2 s

    // 700 lies above row 1's minimum of 600, which makes the buy button usable.
    DB::Other->PigBankGold(700);
    auto* dialog = screens.Open<PigBankDialog>(PigBankDialog::TemplatePath, 3);
    world.Step(2);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->okButton->interactable());
    // Now both the purchase code and the open dialog hear of the success. The payout, the emptying
    // and the ladder step may happen once all the same: 800 + 700 = 1500 and a count of 2, not 3.
    store->Deliver("p.pig", "P2");
    EXPECT_EQ(DB::Other->PigBankBuyCount(), 2) << "the dialog does not step the ladder again";
    EXPECT_EQ(Gold(), gold + 1500);
    EXPECT_EQ(DB::Other->PigBankGold(), 0);
}

}  // namespace
