// The winning streak and the level chest on the main road with the shipped
// content (an issue every day from midnight for two days, past level 15):
// three wins in a row fill the streak's bar and the level chest, the
// victory dialog shows the streak's banner only on its levels, its next
// button goes home while the dialog is due, and the home shows the
// streak's progress in the dialog and the entrance.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/scene.h"
#include "src/data/db.h"
#include "src/economy/energy_manager.h"
#include "src/economy/gift_pop.h"
#include "src/liveops/victories/victories_activity_mgr.h"
#include "src/liveops/victories/victories_screens.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"
#include "tests/app/road_play.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

// The streak dialog the home pops by itself, past what it queued before it.
VictoriesActivityDialog* UntilStreakDialog(roadplay::Road& road) {
    for (int i = 0; i < 20 * 64; ++i) {
        if (engine::GameObject* go = engine::FindObject("VictoriesActivityDialog"))
            if (auto* d = go->GetComponent<VictoriesActivityDialog>()) return d;
        // Offers the home pops first are closed, as a player would.
        if (GiftPop* gift = GiftPop::ins().get(); gift && !gift->Closing())
            road.Click(shelftest::World::FindPart(gift->gameObject(), "CloseBtn"));
        for (const char* box : {"BattlePassDialog", "BattlePassGuideBox", "LoginDialogBox", "GoldBlockBox",
                                "StarActivityActivationBox", "TreasureChainDialog"})
            if (!road.Click(road.Part(box, "CloseBtn"))) road.Click(road.Part(box, "BtnClose"));
        // The visit's pop-up budget may be spent on others: the entrance then.
        if (i == 10 * 64) road.Click(engine::FindObject("VictoriesActivityEntrance"));
        road.Frames(4);
    }
    return nullptr;
}

TEST(VictoriesRoad, ThreeWinsInARowFillTheStreakAndTheLevelChest) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    ASSERT_TRUE(road.UntilLevelPlaying());
    // A player at the streak's unlock level, on the level chest of levels 11
    // to 20. The first level (level 1 again) counts for the streak only.
    DB::User->MaxPassedLevel(15);
    DB::Chest->IdLv(2);
    DB::Chest->Id(4);  // a star chest of 250: the wins do not fill it

    for (int win = 1; win <= 3; ++win) {
        SCOPED_TRACE("win " + std::to_string(win));
        ASSERT_TRUE(road.PlayToWin());
        ASSERT_TRUE(road.UntilVictory());
        road.Frames(100);  // the chest's count
        EXPECT_EQ(DB::VictoriesActivity->CurrentProgress(), win);
        const int passed = DB::User->MaxPassedLevel();
        EXPECT_EQ(passed, 14 + win);
        engine::GameObject* banner = road.Part("VictoryDialog", "VictoriesBanner");
        engine::GameObject* pass = road.Part("VictoryDialog", "BattlePassBanner");
        ASSERT_TRUE(banner && pass);
        const int next = (passed + 1) % 10;
        EXPECT_EQ(banner->activeSelf(), (next == 3 || next == 6 || next == 9) && !pass->activeSelf())
            << "level " << passed + 1 << " is next";
        EXPECT_FALSE(banner->activeSelf() && pass->activeSelf()) << "one banner at most";
        engine::GameObject* chest = road.Part("LevelChestVictory", "Num");
        ASSERT_TRUE(chest);
        EXPECT_EQ(shelftest::World::TextOf(chest), std::to_string(passed - 10) + "/10");
        EXPECT_FALSE(road.Part("VictoryDialog", "AnimationMask")->activeSelf()) << "the count released the dialog";

        ASSERT_TRUE(road.NextFromVictory());
        if (win == 2) {
            // Nothing due at home: straight into the next level.
            ASSERT_TRUE(road.UntilLevelPlaying());
            continue;
        }
        // The started issue's dialog (after win 1) and the reached chest
        // (after win 3) send the next button home, where the dialog pops.
        for (int i = 0; i < 20 * 64 && !road.HomeShown(); ++i) road.Frames(1);
        ASSERT_TRUE(road.HomeShown());
        VictoriesActivityDialog* dialog = UntilStreakDialog(road);
        if (!dialog) {
            auto* layers = Orvel::UI::Layer::LayerManager::Instance();
            for (int l : {3, 5})
                if (auto* c = layers->GetLayerController(l))
                    if (auto* cur = c->CurrentContent()) ADD_FAILURE() << "layer " << l << ": " << cur->gameObject()->name();
            for (auto& d : SceneMgr::showingDialogs()) if (d) ADD_FAILURE() << "showing " << d->name();
        }
        ASSERT_TRUE(dialog);
        road.Frames(8);
        EXPECT_NEAR(dialog->barImg->fillAmount(), static_cast<float>(win) / 11.0f, 1e-4f);
        EXPECT_EQ(dialog->canReceiveNum, win == 3 ? 1 : 0);
        EXPECT_EQ(dialog->highestValueTex->text, "Max:" + std::to_string(win));
        engine::GameObject* entrance = engine::FindObject("VictoriesActivityEntrance");
        ASSERT_TRUE(entrance);
        EXPECT_TRUE(entrance->activeInHierarchy());
        auto* icon = entrance->GetComponent<VictoriesActivityEntrance>();
        EXPECT_TRUE(icon->timeTex->gameObject()->activeSelf());
        if (win == 1) {
            // Play from the dialog: the unlimited energy, then a level.
            ASSERT_TRUE(road.Click(road.Part("VictoriesActivityDialog", "BtnPlay")));
            EXPECT_GT(EnergyManager::Instance().LeftEnergyUnlimitedTime(), 0);
            ASSERT_TRUE(road.UntilLevelPlaying());
            continue;
        }
        const int gold = DB::Bag->GetProp(PropID::Money);
        ASSERT_TRUE(road.Click(road.Part("VictoriesActivityDialog", "BtnPlay")));
        ASSERT_TRUE(road.UntilOpen("RewardsDialog"));
        EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 150) << "the first chest of the content's second group";
        EXPECT_EQ(VictoriesActivityMgr::I().JudgeAutoEject(), 0);
    }
}

}  // namespace
