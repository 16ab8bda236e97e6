/*
 * Runs the level chest and the model chest against small tables and checks their labels, clips,
 * claims and grants. Each test writes the stored progress first and then places a chest from its
 * template, because the chest draws itself from that data. A claim pays out and advances the
 * record at once, while the rewards dialog follows on the layers; the chest redraws after that
 * dialog is received. Time is stepped by hand, with a default step of 1/64 s.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/rewards_dialog.h"
#include "src/liveops/chests/level_chest.h"
#include "src/liveops/chests/model_chest.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

// Chests 1 to 4 defined; from chest 5 on, 10 levels each from level 100,
// with 50 to 80 gold.
const std::string kLevelChests =
    "# Id,LevelId,RewardItems,CardBoxId,CardRandom\n"
    "1,10,5:8,0,0\n"
    "2,25,0:200|10:1,0,0\n"
    "3,45,0:300,0,0\n"
    "4,70,0:400,0,0\n"
    "5,100,0:500,0,0\n";

// A single row, so each draw gives chest 1, which needs 30 stars.
const std::string kModelChests =
    "# Id,CompletedNum,RewardItems,CardBoxId,CardRandom\n"
    "1,30,0:100|10:1,0,0\n";

class Chests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            world, {{"config/tables/LevelChest", kLevelChests}, {"config/tables/ModelChest", kModelChests}}));
    }
    // Puts the template under the layer manager's object and runs one frame, so the chest has
    // started before a test reads it.
    template <class C>
    C* Place(const char* path) {
        engine::GameObject* go = engine::Instantiate(path, screens.layers()->gameObject());
        world.Step();
        return go->GetComponent<C>();
    }
    LevelChestControl* LevelChest(int idLv, int passed, const char* path = LevelChestControl::HomeTemplatePath) {
        // Both values are written before the chest is placed, since its first drawing reads them.
        DB::Chest->IdLv(idLv);
        DB::User->MaxPassedLevel(passed);
        return Place<LevelChestControl>(path);
    }
    // Searches the whole layer tree, so the dialog is found on whichever layer it opens; null
    // means that none is up.
    static RewardsDialog* Rewards() {
        auto* layers = Orvel::UI::Layer::LayerManager::Instance();
        return layers ? layers->gameObject()->GetComponentInChildren<RewardsDialog>() : nullptr;
    }

    shelftest::World world;
    shelftest::Screens screens{world};
};

TEST_F(Chests, ALevelChestSpansItsRowOrTheRepeatingSpanFromTheLastRow) {
    struct Case {
        int idLv, passed;
        const char* shown;
    };
    // A chest counts from the previous row's level to its own: chest 2 runs from 10 to 25, so
    // level 20 gives 10/15. From chest 5 on, each span is 10 levels starting at 100, so chest 7
    // starts at 120 and level 125 gives 5/10.
    for (const Case& c : {Case{1, 4, "4/10"}, Case{2, 20, "10/15"}, Case{4, 70, "25/25"}, Case{5, 100, "0/10"},
                          Case{7, 125, "5/10"}}) {
        LevelChestControl* chest = LevelChest(c.idLv, c.passed);
        ASSERT_NE(chest, nullptr);
        EXPECT_EQ(chest->ttNum->text, c.shown) << "chest " << c.idLv;
        // Chest 4 is the one full case, 25/25, and a full chest plays "close-idle".
        EXPECT_EQ(chest->anim->currentClip(), std::string(c.idLv == 4 ? "close-idle" : "idle"));
        engine::Destroy(chest->gameObject());
    }
}

// The first row's 5:8 is read as a range and multiplied by ten, giving 50, 60, 70 or 80 gold. With
// 200 draws, missing one of the four values is next to impossible.
TEST_F(Chests, RepeatingChestsHoldTenTimesAWholeNumberFromTheFirstRowsRange) {
    LevelChestControl* chest = LevelChest(6, 100);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(chest->SetChestData());
        seen.insert(chest->sRewards);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"0:50", "0:60", "0:70", "0:80"}));
}

TEST_F(Chests, OnTheVictoryDialogTheLevelJustWonCountsUpAndAFullChestClaimsItself) {
    int masks = 0;
    DispatcherMgr::On("HideVictoryAnimationMask", [&masks] { ++masks; });
    LevelChestControl* chest = LevelChest(2, 25, LevelChestControl::VictoryTemplatePath);
    // Level 25 is 15 levels past the 10 where chest 2 starts. The label begins one lower, before
    // the level just won, and counts up to it.
    EXPECT_EQ(chest->ttNum->text, "14/15");
    world.Step(64);  // the one-second count
    EXPECT_EQ(chest->ttNum->text, "15/15");
    EXPECT_EQ(Rewards(), nullptr);
    world.Step(80);  // 1.25 s
    EXPECT_EQ(Rewards(), nullptr);
    // 80 steps after the count were 1.25 s; these 4 bring it to about 1.31 s, just past the delay
    // of 1.3 s.
    world.Step(4);
    RewardsDialog* rewards = Rewards();
    ASSERT_NE(rewards, nullptr) << "1.3 s after the count";
    EXPECT_EQ(rewards->_rewardType, RewardType::Chest);
    EXPECT_EQ(DB::Chest->IdLv(), 3);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 200);
    EXPECT_EQ(masks, 0) << "the mask waits for the rewards dialog";
}

TEST_F(Chests, AnIncompleteChestOnTheVictoryDialogReleasesTheMaskAfterItsCount) {
    int masks = 0;
    DispatcherMgr::On("HideVictoryAnimationMask", [&masks] { ++masks; });
    LevelChestControl* chest = LevelChest(2, 20, LevelChestControl::VictoryTemplatePath);
    EXPECT_EQ(chest->ttNum->text, "9/15");
    // Two steps more than the one-second count, so its end has been handled when the label and the
    // mask are checked.
    world.Step(66);
    EXPECT_EQ(chest->ttNum->text, "10/15");
    EXPECT_EQ(masks, 1);
    // About 1.6 s more, longer than a full chest waits before it claims itself, so a wrong claim
    // would show by now.
    world.Step(100);
    EXPECT_EQ(Rewards(), nullptr);
}

TEST_F(Chests, TheFirstChestIsTheNovicePresentationAndTheHomeChestIsClaimedByATap) {
    LevelChestControl* chest = LevelChest(1, 10);
    EXPECT_EQ(chest->anim->currentClip(), "close-idle");
    chest->ClickBtnGet(nullptr);  // the home element's claim is a tap
    world.Step();
    EXPECT_EQ(Rewards(), nullptr);
    EXPECT_TRUE(screens.Click(chest, "Btn"));
    RewardsDialog* rewards = Rewards();
    ASSERT_NE(rewards, nullptr);
    EXPECT_EQ(rewards->_rewardType, RewardType::Novice);
    EXPECT_EQ(DB::Chest->IdLv(), 2);
    rewards->ClickReceive(nullptr);
    world.Step(200);
    // Chest 2 starts at level 10, the highest level passed, so the new count is 0 of 15.
    EXPECT_EQ(chest->ttNum->text, "0/15");
    EXPECT_EQ(chest->anim->currentClip(), "idle");
    ASSERT_EQ(world.analytics().OfEvent("LevelBox_Reward").size(), 1u);
    EXPECT_EQ(world.analytics().OfEvent("LevelBox_Reward")[0]->Properties()["RewardType"], "Free");
}

TEST_F(Chests, ATableThatCannotGiveTheChestShowsNoneAndSaysWhy) {
    struct Case {
        const char* table;
        int idLv;
        const char* log;
    };
    // The second table has two rows, so chest 3 falls under the repeating rule and needs the first
    // row's reward as a single pair. 0:100|10:1 holds two, which is refused.
    for (const Case& c : {Case{"# Id,LevelId,RewardItems,CardBoxId,CardRandom\n", 1, "LevelChest table is empty"},
                          Case{"1,10,0:100|10:1,0,0\n2,20,0:200,0,0\n", 3, "is not a:b"}}) {
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/tables/LevelChest", c.table}}));
        // Cleared after the table is loaded, so the message that is found comes from placing this
        // chest.
        world.ClearLogs();
        LevelChestControl* chest = LevelChest(c.idLv, 30);
        EXPECT_FALSE(chest->gameObject()->activeSelf()) << c.log;
        EXPECT_TRUE(world.Logged(c.log));
        chest->ClickBtnGet(nullptr);
        // The claim on a hidden chest must leave the chest number where it was.
        EXPECT_EQ(DB::Chest->IdLv(), c.idLv);
        engine::Destroy(chest->gameObject());
        world.Step();
    }
}

TEST_F(Chests, TheModelChestFillsWithTheStarBalanceAndItsClaimSpendsItAllOnce) {
    DB::Bag->SetProp("Star", 7);
    ModelChestControl* chest = Place<ModelChestControl>(ModelChestControl::HomeTemplatePath);
    EXPECT_EQ(DB::Chest->Id(), 1) << "drawn on first use";
    EXPECT_EQ(chest->valueTex->text, "7/30");
    EXPECT_EQ(chest->anim->currentClip(), "idle");
    EXPECT_TRUE(screens.Click(chest, "Btn"));
    EXPECT_EQ(Rewards(), nullptr) << "not full";

    DB::Bag->SetProp("Star", 45);
    // The chest redraws on this event. Without it the new balance of 45 would not be on the label,
    // which is capped at 30/30.
    DispatcherMgr::Emit("Update_Account");
    EXPECT_EQ(chest->valueTex->text, "30/30");
    EXPECT_EQ(chest->anim->currentClip(), "close-idle");
    EXPECT_TRUE(screens.Click(chest, "Btn"));
    ASSERT_NE(Rewards(), nullptr);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Star), 0) << "all 45 spent at the claim";
    EXPECT_TRUE(DB::Chest->IsReceived());
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 100);
    // The chest is marked as received until the dialog is done, and that mark stops a second
    // grant.
    chest->ClickBtnGet(nullptr);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 100) << "a second claim does nothing";

    Rewards()->ClickReceive(nullptr);
    world.Step(200);
    EXPECT_FALSE(DB::Chest->IsReceived()) << "a new chest is drawn";
    EXPECT_EQ(chest->valueTex->text, "0/30");
    EXPECT_EQ(world.analytics().OfEvent("ModelBox_Reward").size(), 1u);
}

}  // namespace
