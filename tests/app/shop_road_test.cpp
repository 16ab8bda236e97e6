// The shop on the main road: from the home's top bar the store opens, a
// sandbox purchase of gold is confirmed on the sandbox panel, the gold
// arrives and the shop stays open, refreshed; a cancelled one grants
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/scene.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/sandbox_store.h"
#include "src/economy/store_dialog.h"
#include "tests/app/road_play.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

TEST(ShopRoad, TheShopOpensFromTheHomeAndASandboxPurchaseAddsTheGold) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    // A new player goes into level 1 and level 2; home through the failure.
    ASSERT_TRUE(road.UntilLevelPlaying());
    ASSERT_TRUE(road.PlayToWin());
    ASSERT_TRUE(road.NextFromVictory());
    ASSERT_TRUE(road.UntilLevelPlaying());
    ASSERT_TRUE(road.PlayToLose());
    ASSERT_TRUE(road.UntilOpen("FailureDialog"));
    ASSERT_TRUE(road.HomeFromFailure());
    road.Frames(64);
    engine::GameObject* plus = engine::FindObject("BtnStore");
    ASSERT_TRUE(plus);
    ASSERT_TRUE(road.Click(plus));
    ASSERT_TRUE(road.UntilOpen("StorePopDialog"));
    road.Frames(32);
    const engine::Ref<engine::GameObject> shop(engine::FindObject("StorePopDialog"));
    const int gold = DB::Bag->GetProp(PropID::Money);

    ASSERT_TRUE(road.Click(road.Part("Gold1", "BuyBtn")));
    ASSERT_TRUE(road.UntilOpen(SandboxPurchasePanel::kObjectName));
    EXPECT_EQ(shelftest::World::TextOf(road.Part(SandboxPurchasePanel::kObjectName, "Text")),
              "Test purchase: com.tessarine.shelf.gold500 $0.99");
    ASSERT_TRUE(road.Click(road.Part(SandboxPurchasePanel::kObjectName, "BtnCancel")));
    road.Frames(8);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold) << "cancelled: nothing granted";

    ASSERT_TRUE(road.Click(road.Part("Gold1", "BuyBtn")));
    ASSERT_TRUE(road.UntilOpen(SandboxPurchasePanel::kObjectName));
    ASSERT_TRUE(road.Click(road.Part(SandboxPurchasePanel::kObjectName, "BtnBuy")));
    road.Frames(8);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 500);
    EXPECT_EQ(DB::Track->BuyNum(), 1);
    EXPECT_TRUE(road.UntilOpen("RewardsDialog"));
    ASSERT_TRUE(shop) << "the shop stays open under the rewards dialog";
    StoreItem* cell = shelftest::World::FindPart(shop.get(), "Gold1")->GetComponent<StoreItem>();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->priceTex->text, "$0.99") << "refreshed with its price";
    EXPECT_TRUE(SandboxPurchaseService().Pending().empty()) << "confirmed to the sandbox store";
}

}  // namespace
