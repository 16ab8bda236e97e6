// The treasure chain: its issues, claims in order (free at once, paid
// through the shop's grant hook) with what they give, and the dialog's
// cards moving on after each claim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/shop_services.h"
#include "src/economy/store_ref.h"
#include "src/ui/dialog_base.h"
#include "src/liveops/treasure_chain/treasure_chain_manager.h"
#include "src/liveops/treasure_chain/treasure_chain_screens.h"
#include "src/liveops/treasure_chain/treasure_chain_services.h"
#include "tests/support/config_fixture.h"
#include "tests/support/game_log.h"
#include "tests/support/screens.h"
#include "tests/ui/ui_fixtures.h"

namespace {

using shelftest::World;

// Five stages: free, paid, free with four rewards, free, free.
const std::string kStages =
    "# Id,Stage,IsPaid,Price,StoreId,RewardContent,UsingBoxid\n"
    "1,1,0,0,0,0:100,BoxWood\n"
    "2,2,1,0.99,13,0:600|10:2,BoxSilver\n"
    "3,3,0,0,0,0:10|10:1|14:1|21:2,BoxGold\n"
    "4,4,0,0,0,14:1,BoxWood\n"
    "5,5,0,0,0,10:3,BoxWood\n";

// A store under the test's control: ready answers IsInitialized and starts is what Buy returns.
// Buy records the product before answering, so a purchase that fails to start is in the list as
// well.
struct FakeIap : IIAPManager {
    bool ready = true;
    bool starts = true;
    std::vector<std::string> bought;
    bool Buy(const StoreInfo& item) override {
        bought.push_back(item.ProductId());
        return starts;
    }
    bool IsInitialized() const override { return ready; }
};

// Starts the tests with the chain open: level 5 where 3 is needed, and the clock at 04:00 on 10
// March, inside the second weekly issue. Free and paid claims are observed through the bag, the
// fake store, the event counter and the analytics calls.
class TreasureChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::InstallEnglish(R"({"Language371": {"value": "{0}d {1}h"}, "Language376": {"value": "Earlier first"}})");
        // The database objects are static and may exist already from an earlier test, so Init runs
        // only if they do not.
        ASSERT_TRUE(DB::TreasureChain || DB::Init());
        DB::User->MaxPassedLevel(5);
        // The paid stage names store id 13. That row supplies the product id "stage" that the fake
        // store records, and the DirectPurchase row refers to the same id.
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            world, {{"config/tables/TreasureChain", kStages},
                    {"config/tables/Stores", "# Id,GoogleProductId,AppleProductId,ProductType,UsDollor\n13,stage,stage,0,0.99\n"},
                    {"config/tables/DirectPurchase",
                     "# Id,StoreId,PurchaseType,Name,Discount,Items,IconRes,Decription\n4,13,4,Stage,0,,,\n"}}));
        // Weekly issues from 1 March with a day's pause; the world says the 10th.
        cf_const::treasureChainStartTime = "20260301000000";
        // Six days of run and one of pause make a period of seven. Issues count from 0: issue 0
        // begins on 1 March, issue 1 on the 8th and issue 2 on the 15th.
        cf_const::treasureChainIssueContinuedTime = 6 * 86400;
        cf_const::treasureChainCoolDownTime = 86400;
        // Has to agree with the five rows of kStages, since a chain counts as finished when this
        // many stages are claimed.
        cf_const::treasureChainAllStageCount = 5;
        cf_const::treasureChainOpenMinLevel = 3;
        engine::Service<IIAPManager>::Install(iap);
        TreasureChainServices::InstallServices();
        DispatcherMgr::On("GetTreasureChainRewardCallBack", [this] { ++rewardEvents; });
        world.clock().SetUtcMs(World::UtcMs(2026, 3, 10, 4, 0, 0));
    }
    // Counts the reward events of one link type, "Free" or "Buy". An event without the property
    // reads as an empty string and matches neither.
    int Link(const std::string& type) {
        int n = 0;
        for (const auto* call : world.analytics().OfEvent("Endless_Treasure_Reward"))
            if (call->Properties().value("LinkType", "") == type) ++n;
        return n;
    }

    World world;
    std::shared_ptr<FakeIap> iap = std::make_shared<FakeIap>();
    int rewardEvents = 0;
};

TEST_F(TreasureChainTest, OnlyAGreaterIssueResetsAndAFullChainCountsAsClosed) {
    TreasureChainManager& chain = TreasureChainManager::Instance();
    DB::User->MaxPassedLevel(2);
    EXPECT_FALSE(chain.CheckIsOpening()) << "below the unlock level";
    DB::User->MaxPassedLevel(3);
    ASSERT_TRUE(chain.CheckIsOpening());
    EXPECT_EQ(DB::TreasureChain->LastTimeOpenIssues(), 1);
    // From 04:00 on the 10th to midnight at the start of the 14th is four days less four hours,
    // 331200 seconds.
    EXPECT_FLOAT_EQ(chain.GetRemainingTime(), 4 * 86400 - 4 * 3600) << "the run of the 8th ends on the 14th";

    // Two claims are recorded in issue 1 before the clock goes back into issue 0. As 0 is not
    // greater than the stored 1, nothing is reset, though the chain is open on that day too.
    DB::TreasureChain->HasReceivedIndex(2);
    world.clock().SetUtcMs(World::UtcMs(2026, 3, 6, 12, 0, 0));
    ASSERT_TRUE(chain.CheckIsOpening());
    EXPECT_EQ(DB::TreasureChain->HasReceivedIndex(), 2) << "a clock moved back keeps the claims";
    world.clock().SetUtcMs(World::UtcMs(2026, 3, 7, 12, 0, 0));
    EXPECT_FALSE(chain.CheckIsOpening()) << "the day of pause";

    // The first moment of issue 2 already belongs to it. The pop-up flag is set by hand beforehand
    // so that its reset can be seen together with that of the claims.
    world.clock().SetUtcMs(World::UtcMs(2026, 3, 15, 0, 0, 0));
    DB::TreasureChain->IsAutoEjectedDialog(true);
    ASSERT_TRUE(chain.CheckIsOpening());
    EXPECT_EQ(DB::TreasureChain->LastTimeOpenIssues(), 2);
    EXPECT_EQ(DB::TreasureChain->HasReceivedIndex(), 0);
    EXPECT_FALSE(DB::TreasureChain->IsAutoEjectedDialog());

    // The clock still lies within the run, so it is the full count alone that closes the chain and
    // brings the remaining time to 0.
    DB::TreasureChain->HasReceivedIndex(5);
    EXPECT_FALSE(chain.CheckIsOpening()) << "every stage claimed";
    EXPECT_EQ(chain.GetRemainingTime(), 0);
}

TEST_F(TreasureChainTest, EachClaimGivesItsStageAndAnnouncesItFreeAtOncePaidWhenThePurchaseCompletes) {
    auto log = shelftest::GameLog::Install();
    TreasureChainManager& chain = TreasureChainManager::Instance();
    ASSERT_TRUE(chain.CheckIsOpening());
    const int gold = DB::Bag->GetProp(PropID::Money);

    chain.TryBuyTreasureOnIndex(2);
    EXPECT_EQ(chain.HasReceivedCount(), 0) << "only the next stage can be claimed";
    chain.TryBuyTreasureOnIndex(1);
    EXPECT_EQ(chain.HasReceivedCount(), 1);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 100);
    EXPECT_EQ(rewardEvents, 1);
    EXPECT_EQ(Link("Free"), 1);

    // Three tries at the paid stage: with the store not ready Buy is not called, then Buy is
    // called and refused, then accepted. That leaves two recorded products and no claim, so
    // starting a purchase does not move the chain.
    iap->ready = false;
    chain.TryBuyTreasureOnIndex(2);
    EXPECT_TRUE(iap->bought.empty()) << "the store is not ready";
    iap->ready = true;
    iap->starts = false;
    chain.TryBuyTreasureOnIndex(2);
    iap->starts = true;
    chain.TryBuyTreasureOnIndex(2);
    EXPECT_EQ(iap->bought, (std::vector<std::string>{"stage", "stage"}));
    EXPECT_EQ(chain.HasReceivedCount(), 1) << "paid: claimed when the purchase completes";
    EXPECT_EQ(rewardEvents, 1);

    // Plays the shop's part when a purchase completes. The hook takes no stage number and claims
    // the next one, here stage 2 with 600 gold and 2 hints; with the 100 of stage 1 the gold is up
    // by 700.
    engine::Service<ITreasureChainPurchase>::Get().ReceivedIndexReward();
    EXPECT_EQ(chain.HasReceivedCount(), 2);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 700);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 2);
    EXPECT_EQ(rewardEvents, 2);
    EXPECT_EQ(Link("Buy"), 1);

    // With all five stages claimed, a completed purchase has no stage left to give. The hook then
    // leaves the count alone, announces nothing and writes a log line.
    DB::TreasureChain->HasReceivedIndex(5);
    engine::Service<ITreasureChainPurchase>::Get().ReceivedIndexReward();
    EXPECT_EQ(chain.HasReceivedCount(), 5) << "never past the last stage";
    EXPECT_EQ(rewardEvents, 2);
    EXPECT_TRUE(log->Has("all 5 stages claimed"));
}

TEST_F(TreasureChainTest, CountdownsShowDaysAndHoursFromADayOnElseTwoDigitClockParts) {
    EXPECT_EQ(TreasureCountdownText(5 * 3600 + 4 * 60 + 3, "Language371"), "05:04:03");
    EXPECT_EQ(TreasureCountdownText(12 * 3600 + 30 * 60 + 45, "Language371"), "12:30:45");
    // From a whole day on, the language text is used with days and remaining hours, and the 59
    // seconds are dropped. Below a day the text id plays no part in the result.
    EXPECT_EQ(TreasureCountdownText(86400 + 7 * 3600 + 59, "Language371"), "1d 7h");
}

class TreasureChainScreens : public TreasureChainTest {
protected:
    TreasureChainDialog* Open() {
        screens = std::make_unique<shelftest::Screens>(world);
        auto* dialog = screens->Open<TreasureChainDialog>(TreasureChainManager::DialogPath, 3);
        world.Step();
        return dialog;
    }
    // Lists the stage numbers from left to right and leaves out empty slots, so a row that has run
    // short near the end of the chain gives a shorter list.
    std::vector<int> Cards(TreasureChainDialog* d) {
        std::vector<int> out;
        for (auto& card : d->showItems)
            if (card) out.push_back(card->treasureIndex);
        return out;
    }
    // Built on the fixture's world. As a member of the derived class it is destroyed before world,
    // which it needs while it lives.
    std::unique_ptr<shelftest::Screens> screens;
};

TEST_F(TreasureChainScreens, ThreeCardsMoveOnAfterAClaimAndTheLastClaimClosesTheDialog) {
    ASSERT_TRUE(TreasureChainManager::Instance().CheckIsOpening());
    TreasureChainDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(DB::TreasureChain->IsAutoEjectedDialog());
    EXPECT_EQ(Cards(dialog), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(dialog->showItems[0]->isUnlocked);
    EXPECT_FALSE(dialog->showItems[1]->isUnlocked);
    EXPECT_EQ(dialog->treasureRoot->gameObject()->childCount(), 3u);

    // The list of cards shifts at once on the click, while the claimed card stays in the scene
    // until its exit has played. The many steps further down let that finish before the children
    // are counted.
    ASSERT_TRUE(world.Click(dialog->showItems[0]->buyButton->gameObject()));
    EXPECT_EQ(Cards(dialog), (std::vector<int>{2, 3, 4})) << "the row moves on, a new card enters";
    EXPECT_TRUE(dialog->showItems[0]->isUnlocked);
    EXPECT_EQ(dialog->showItems[0]->listType, 0);
    world.Step(128);
    EXPECT_EQ(dialog->treasureRoot->gameObject()->childCount(), 3u) << "the claimed card is gone";
    EXPECT_EQ(dialog->showItems[2]->transform().localScale(), glm::vec3(1));

    // Two left: no new card; the last claim closes the dialog.
    DB::TreasureChain->HasReceivedIndex(3);
    // The claims are set in the record and announced by hand, with no click. The dialog moves on
    // by one card per announcement and does not rebuild from the record: card 2 leaves, and 3
    // stays although it counts as claimed.
    DispatcherMgr::Emit("GetTreasureChainRewardCallBack");
    world.Step(128);
    EXPECT_EQ(Cards(dialog), (std::vector<int>{3, 4})) << "stale cards shift, none enters";
    int closed = 0;
    // Listens from before the last two claims, so a close after stage 4 would be counted too. The
    // total of 1 means that the dialog closed once.
    DispatcherMgr::On("Close_TreasureChain", [&closed] { ++closed; });
    TreasureChainManager::Instance().TryBuyTreasureOnIndex(4);
    TreasureChainManager::Instance().TryBuyTreasureOnIndex(5);
    world.Step(2);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(TreasureChainManager::Instance().CheckIsOpening());
}

TEST_F(TreasureChainScreens, TheDialogPopsUpByItselfOncePerIssueAndCardsTakeTheStoresPriceWhenItIsReady) {
    TreasureChainManager& chain = TreasureChainManager::Instance();
    screens = std::make_unique<shelftest::Screens>(world);
    // The call queues the dialog and does not open it. The flag that refuses a second showing is
    // set when the dialog opens, which is why the queue is popped before the next try.
    EXPECT_TRUE(chain.TryPopupTreasureChainDialog());
    EXPECT_EQ(PopDialogManager::Queue().size(), 1u);
    ASSERT_TRUE(PopDialogManager::Pop());  // the home's pop-up routine opens it
    world.Step();
    EXPECT_TRUE(DB::TreasureChain->IsAutoEjectedDialog());
    EXPECT_FALSE(chain.TryPopupTreasureChainDialog()) << "shown in this issue";

    auto* top = screens->layers()->GetLayerController(3)->CurrentContent();
    auto* dialog = top ? top->gameObject()->GetComponent<TreasureChainDialog>() : nullptr;
    ASSERT_NE(dialog, nullptr);
    TreasureChainItem* paid = dialog->showItems[1].get();
    ASSERT_EQ(paid->treasureIndex, 2);
    // The price arrives after the card was built with the table's one. The event that the store is
    // ready makes the open card read it again.
    StoreRef::Find(13)->Price = "0,99 €";
    DispatcherMgr::Emit("IAPInitFinishedCallBack");
    EXPECT_EQ(World::TextOf(paid->priceText->gameObject()), "0,99 €");

    world.clock().SetUtcMs(World::UtcMs(2026, 3, 15, 0, 0, 0));
    EXPECT_TRUE(chain.TryPopupTreasureChainDialog()) << "a new issue may pop it up again";
}

TEST_F(TreasureChainScreens, AStageOfFourRewardsShowsItsBoxAndALockedCardOnlyTips) {
    ASSERT_TRUE(TreasureChainManager::Instance().CheckIsOpening());
    // With one stage claimed the row starts at the paid stage, which puts the stage of four
    // rewards in the second, locked slot.
    DB::TreasureChain->HasReceivedIndex(1);
    TreasureChainDialog* dialog = Open();
    ASSERT_EQ(Cards(dialog), (std::vector<int>{2, 3, 4}));
    engine::GameObject* paidRewards = dialog->showItems[0]->rewardItemRoot->gameObject();
    // Two rewards are shown one by one, 600 gold and 2 hints. Stage 3 has four, which are replaced
    // by a single box.
    EXPECT_EQ(paidRewards->childCount(), 2u);
    EXPECT_EQ(World::TextOf(World::FindPart(paidRewards->child(0), "Count")), "x600");
    engine::GameObject* boxRewards = dialog->showItems[1]->rewardItemRoot->gameObject();
    ASSERT_EQ(boxRewards->childCount(), 1u);
    EXPECT_NE(boxRewards->child(0)->GetComponent<TreasureRewarditemBox>(), nullptr);
    // No price has come from the store here, so the card shows the table's dollar price.
    EXPECT_EQ(World::TextOf(dialog->showItems[0]->priceText->gameObject()), "$0.99");

    // The card belongs to stage 3 while stage 2 is still unclaimed. Its button can be pressed, but
    // neither a claim nor a purchase may follow.
    ASSERT_TRUE(world.Click(dialog->showItems[1]->buyButton->gameObject()));
    EXPECT_EQ(DB::TreasureChain->HasReceivedIndex(), 1) << "locked: a tip only";
    EXPECT_TRUE(iap->bought.empty());
}

}  // namespace
