/*
 * Runs the offer shown after repeated failures, both as a box and as a banner, against fake gift,
 * store and purchase services. SetUp loads two packs, hands the first to the gift fake and starts
 * a level. Each test then adjusts the fakes, mostly before opening a screen, and reads back its
 * items, texts and background. What leaving the box costs is read from the fixture's call log,
 * which OpenBox clears so that only later steps appear. Purchase results arrive as dispatcher
 * events, sent by hand here.
 */
#include <gtest/gtest.h>

#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/ui/common_boxes.h"
#include "src/economy/economy_services.h"
#include "src/level_ui/fail_offers.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/ui_services.h"
#include "tests/level_ui/results_fixture.h"
#include "tests/support/config_fixture.h"

namespace lutest {
namespace {

// A gear of 0 means no offer; the other values used here pick the background. Both fields can be
// changed while the fake is installed.
struct Gifts : IGiftManager {
    int gear = 1;
    std::shared_ptr<const ::Gift> pack;
    int ConsecutiveFailGear() const override { return gear; }
    std::shared_ptr<const ::Gift> GetGiftInfo() const override { return pack; }
};
struct Store : IPurchaseService {
    bool ready = true;
    bool IsInitialized() const override { return ready; }
};
struct Purchases : IIAPManager {
    // Refuses purchases until a test sets it; asked counts the attempts either way.
    bool start = false;
    int asked = 0;
    bool Buy(const StoreInfo&) override {
        ++asked;
        return start;
    }
};

struct FailOffers : ::testing::Test {
    ResultsFixture f;
    std::shared_ptr<Gifts> gifts = std::make_shared<Gifts>();
    std::shared_ptr<Store> store = std::make_shared<Store>();
    std::shared_ptr<Purchases> purchases = std::make_shared<Purchases>();

    void SetUp() override {
        // Pack 1 is sold as store entry 7 at 4.99. Pack 2 names entry 99, which the Stores text
        // lacks, so it can't be priced or offered.
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            f.board.world, {{"config/tables/Stores", "7,com.shelf.failpack,,1,4.99\n"},
                            {"config/tables/Gift", "1,7,,,,,,0,0,0,0,0,FailPack,10:3|14:2|0:100,0,,\n"
                                                   "2,99,,,,,,0,0,0,0,0,NoStore,10:1,0,,\n"}}));
        auto table = ConfigManager::Instance().GetConfig<GiftConfig>();
        ASSERT_TRUE(table);
        gifts->pack = table->GetRowData(1);
        engine::Service<IGiftManager>::Install(gifts);
        engine::Service<IPurchaseService>::Install(store);
        engine::Service<IIAPManager>::Install(purchases);
        f.Start({{.shelves = {{.size = 3}}, .stash = "AAABBB"}}, 30, 4);
    }
    // When there is nothing to offer the box is gone by the end of the 40 frames, so the returned
    // pointer must not be used then; such tests look it up by name instead.
    ConsecutiveFailBox* OpenBox() {
        auto* box = SceneMgr::AddTopNode<ConsecutiveFailBox>(ConsecutiveFailBox::TemplatePath);
        f.Frames(40);
        f.Calls();
        return box;
    }
    // Lists the visible items depth first in child order as "id:count", with a "+" where the add
    // sign is shown. For example, "14:X2+" is two of item 14 with the sign.
    std::string Items(engine::Component* screen) {
        std::string out;
        engine::GameObject* root = screen->gameObject();
        std::vector<PropItem*> items;
        std::function<void(engine::GameObject*)> walk = [&](engine::GameObject* go) {
            if (auto* item = go->GetComponent<PropItem>(); item && go->activeInHierarchy()) items.push_back(item);
            for (size_t i = 0; i < go->childCount(); ++i) walk(go->child(i));
        };
        walk(root);
        for (PropItem* item : items) {
            out += (out.empty() ? "" : " ") + std::to_string(item->GetPropId()) + ":" + item->_count->text;
            if (item->_add && item->_add->gameObject()->activeSelf()) out += "+";
        }
        return out;
    }
    bool Open(const char* name) { return engine::FindObject(name) != nullptr; }
};

TEST_F(FailOffers, BoxShowsThePackSortedWithItsPrice) {
    ConsecutiveFailBox* box = OpenBox();
    // The table lists the items as 10, 14, 0; the box puts 14 first. The banner keeps the table's
    // order.
    EXPECT_EQ(Items(box), "14:X2 10:X3 0:X100");
    EXPECT_TRUE(f.screens.Active(box, "ItemPart1"));
    EXPECT_EQ(f.screens.Text(box, "BuyBtn"), "$4.99");
    EXPECT_TRUE(box->_buyButton->interactable());
    EXPECT_EQ(box->_bg->sprite, "ui_fail_gift_1");
    EXPECT_EQ(box->_des->key, "Language379");
}

TEST_F(FailOffers, BoxBackgroundByGearAndNoOfferWithoutAGearOrAStoreEntry) {
    gifts->gear = 5;
    // Gear 5 has no picture of its own and falls back to the plain panel, where gear 1 uses
    // "ui_fail_gift_1".
    ConsecutiveFailBox* box = OpenBox();
    EXPECT_EQ(box->_bg->sprite, "ui_panel_rim");
    // Removes this box before the next openings, or the lookup by name would still find it.
    engine::Destroy(box->gameObject());
    f.Frames(1);

    gifts->gear = 0;
    OpenBox();
    EXPECT_FALSE(Open("ConsecutiveFailBox"));
    gifts->gear = 1;
    gifts->pack = ConfigManager::Instance().GetConfig<GiftConfig>()->GetRowData(2);
    OpenBox();
    EXPECT_FALSE(Open("ConsecutiveFailBox"));
    auto* banner = SceneMgr::AddNode<ConsecutiveFailBanner>(ConsecutiveFailBanner::TemplatePath, 1);
    ASSERT_NE(banner, nullptr);
    // Unlike the box, a banner with nothing to offer stays in the scene, only inactive.
    EXPECT_FALSE(banner->gameObject()->activeSelf());
}

// Closing the box costs one energy on either path. With energy left the level replays, and the
// interstitial comes before the second streak.lose; without it the player goes home, and the
// interstitial comes last.
TEST_F(FailOffers, GivingUpSpendsEnergyOnceThenReplaysOrGoesHome) {
    ConsecutiveFailBox* box = OpenBox();
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(box, "CloseBtn")));
    f.Frames(2);
    // The box breaks the streak, and so does the game manager's replay.
    EXPECT_EQ(f.Calls(), "energy-1 streak.lose ad.interstitial(AdInterstitial) streak.lose");
    EXPECT_EQ(DB::User->LevelFailCount(), 1);  // the replay
    EXPECT_FALSE(Open("ConsecutiveFailBox"));

    f.energy = false;
    box = OpenBox();
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(box, "CloseBtn")));
    f.Frames(2);
    EXPECT_EQ(f.Calls(), "energy-1 streak.lose streak.lose ad.interstitial(AdInterstitial)");
    EXPECT_EQ(DB::User->LevelFailCount(), 2);  // home
}

TEST_F(FailOffers, BuyingStartsThePurchaseAndAnySuccessClosesTheBox) {
    ConsecutiveFailBox* box = OpenBox();
    // While the store isn't initialized the click never reaches Buy, so asked stays 0.
    store->ready = false;
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(box, "BuyBtn")));
    EXPECT_EQ(purchases->asked, 0);
    store->ready = true;
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(box, "BuyBtn")));
    EXPECT_EQ(purchases->asked, 1);
    EXPECT_EQ(SceneMgr::pWaiting().get(), nullptr);  // not started: the waiting dialog closed again
    purchases->start = true;
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(box, "BuyBtn")));
    EXPECT_NE(SceneMgr::pWaiting().get(), nullptr);
    // An empty StoreInfo is enough: the box doesn't compare it with its own pack.
    DispatcherMgr::Emit("BuySuccessCallBack", StoreInfo{});
    f.Frames(2);
    EXPECT_FALSE(Open("ConsecutiveFailBox"));
    EXPECT_EQ(f.Calls(), "");  // no energy spent
}

TEST_F(FailOffers, BannerRowByItemCountAndBackgroundByGear) {
    gifts->gear = 2;
    auto* banner = SceneMgr::AddNode<ConsecutiveFailBanner>(ConsecutiveFailBanner::TemplatePath, 1);
    ASSERT_NE(banner, nullptr);
    f.Frames(2);
    // Three items select the second row layout, index 1. Every item but the first carries the add
    // sign.
    EXPECT_EQ(banner->_root.get(), banner->_showRoot[1].get());
    EXPECT_EQ(Items(banner), "10:X3 14:X2+ 0:X100+");
    EXPECT_EQ(Shown(banner, {"Background1", "Background2", "Background3"}), "Background1- Background2+ Background3-");
    EXPECT_EQ(f.screens.Text(banner, "BuyBtn"), "$4.99");
    DispatcherMgr::Emit("ConsecutiveFailGiftBuySuccess");
    // Hidden as soon as the event is sent, with no frame run in between.
    EXPECT_FALSE(banner->gameObject()->activeSelf());
}

}  // namespace
}  // namespace lutest
