// Offers and unlocks on the main road, headless, on the packed content:
// giving a level up after the day's third loss in a row offers the
// consecutive-failure pack; winning the level that unlocks goods shows the
// unlock progress, then the new goods, then the victory dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/game_object.h"
#include "engine/time/clock.h"
#include "src/config/cf_const.h"
#include "src/data/db.h"
#include "src/economy/gift_pop.h"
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
    EXPECT_NE(engine::FindObject("ConsecutiveFailBox"), nullptr);
    EXPECT_EQ(DB::ConsecutiveFailuresGift->ConsecutiveFailGear(), 1);
    EXPECT_EQ(DB::ConsecutiveFailuresGift->ConsecutiveFailPopCount(), 1);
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
