// Offers and unlocks on the main road, headless, on the packed content:
// giving a level up after the day's third loss in a row offers the
// consecutive-failure pack, which bought in the sandbox store pays its goods
// once; winning the level that unlocks goods shows the
// unlock progress, then the new goods, then the victory dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "engine/core/game_object.h"
#include "engine/time/clock.h"
#include "src/config/cf_const.h"
#include "src/data/db.h"
#include "src/economy/gift_pop.h"
#include "src/economy/sandbox_store.h"
#include "src/economy/stores_mgr.h"
#include "src/level_ui/fail_offers.h"
#include "src/data/bag.h"
#include "src/level_ui/product_unlock_dialogs.h"
#include "src/ui/screen_helpers.h"
#include "tests/app/road_play.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

// The failure dialog's close button, once it has come in.
bool GiveUp(roadplay::Road& road) {
    if (!road.UntilOpen("FailureDialog")) return false;
    for (int i = 0; i < 200; ++i) {
        if (road.Click(road.Part("FailureDialog", "CloseBtn"))) return true;
        road.Frames(8);
    }
    return false;
}

TEST(GiftRoad, ThirdLossOfTheDayOffersTheFailurePackOnGivingUp) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    ASSERT_TRUE(road.UntilLevelPlaying());
    ASSERT_TRUE(road.PlayToWin());
    cf_const::consecutiveFailGear = {3};
    ASSERT_TRUE(road.NextFromVictory());
    // Two losses earlier today; this one is the third.
    DB::ConsecutiveFailuresGift->ConsecutiveFailTime(engine::Clock::UtcNow().day);
    DB::ConsecutiveFailuresGift->ConsecutiveFailCount(2);
    ASSERT_TRUE(road.UntilLevelPlaying());
    ASSERT_TRUE(road.PlayToLose());
    EXPECT_EQ(DB::ConsecutiveFailuresGift->ConsecutiveFailCount(), 3);
    ASSERT_TRUE(GiveUp(road));
    road.Frames(64);
    engine::GameObject* boxGo = engine::FindObject("ConsecutiveFailBox");
    ASSERT_NE(boxGo, nullptr);
    EXPECT_EQ(DB::ConsecutiveFailuresGift->ConsecutiveFailGear(), 1);
    EXPECT_EQ(DB::ConsecutiveFailuresGift->ConsecutiveFailPopCount(), 1);

    // The pack bought in the sandbox store: its goods arrive once.
    auto* box = boxGo->GetComponent<ConsecutiveFailBox>();
    ASSERT_TRUE(box && box->_storeInfo);
    std::vector<std::pair<int, int>> goods;
    ASSERT_TRUE(StoresMgr::SplitItems(box->_storeInfo->Items(), goods));
    std::map<int, int> before;
    for (const auto& [id, count] : goods) before[id] = DB::Bag->GetProp(static_cast<PropID>(id));
    bool pressed = false;
    for (int i = 0; i < 40 && !pressed; ++i) {  // past the box's opening
        pressed = road.Click(road.Part("ConsecutiveFailBox", "BuyBtn"));
        if (!pressed) road.Frames(8);
    }
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(road.UntilOpen(SandboxPurchasePanel::kObjectName));
    ASSERT_TRUE(road.Click(road.Part(SandboxPurchasePanel::kObjectName, "BtnBuy")));
    road.Frames(16);
    for (const auto& [id, count] : goods) {
        if (id == static_cast<int>(PropID::AdFree) || id == static_cast<int>(PropID::EnergyTime)) continue;
        EXPECT_EQ(DB::Bag->GetProp(static_cast<PropID>(id)), before[id] + count) << "item " << id;
    }
    EXPECT_EQ(DB::Track->BuyNum(), 1);
    EXPECT_TRUE(SandboxPurchaseService().Pending().empty()) << "confirmed to the sandbox store";
    // The rewards dialog taken: nothing more arrives.
    road.Frames(64);
    for (const auto& [id, count] : goods) {
        if (id == static_cast<int>(PropID::AdFree) || id == static_cast<int>(PropID::EnergyTime)) continue;
        EXPECT_EQ(DB::Bag->GetProp(static_cast<PropID>(id)), before[id] + count) << "item " << id;
    }
}

TEST(GiftRoad, WinningTheUnlockLevelShowsProgressThenTheNewGoods) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    ASSERT_TRUE(road.UntilLevelPlaying());
    ASSERT_TRUE(road.PlayToWin());
    ASSERT_TRUE(road.UntilOpen("VictoryDialog"));
    DB::User->MaxPassedLevel(4);  // the next level is 5, which unlocks three goods
    ASSERT_TRUE(road.NextFromVictory());
    ASSERT_TRUE(road.UntilLevelPlaying());
    ASSERT_TRUE(road.PlayToWin());
    ASSERT_TRUE(road.UntilOpen("ProductUnlockProgressDialog", 20));
    road.Frames(4);
    EXPECT_EQ(shelftest::World::TextOf(road.Part("ProductUnlockProgressDialog", "Num")), "5/5");
    ASSERT_TRUE(road.UntilOpen("ProductUnlockDialog", 20));
    road.Frames(4);
    engine::GameObject* scene = engine::FindObject("UnlockItem3D");
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->Find("UnlockCamera/Positions3"), nullptr);
    int models = 0;
    for (size_t i = 0; i < scene->childCount(); ++i)
        if (scene->child(i)->GetComponent<AutoRotate>()) ++models;
    EXPECT_EQ(models, 3);
    ASSERT_TRUE(road.Click(road.Part("ProductUnlockDialog", "ReceiveBtn")));
    ASSERT_TRUE(road.UntilOpen("VictoryDialog", 10));
    road.Frames(64);
    EXPECT_EQ(engine::FindObject("UnlockItem3D"), nullptr) << "the 3D scene goes with the dialog";
}

}  // namespace
