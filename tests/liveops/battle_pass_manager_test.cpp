// The battle pass's rules on injected clocks: choosing and starting issues,
// the key ladder, pending rewards, claims (and the claims it refuses), the
// purchase, the banner's time limit and the display list.
#include <gtest/gtest.h>

#include "engine/bridge/analytics_bridge.h"
#include "src/core/dispatcher_mgr.h"
#include "src/economy/shop_services.h"
#include "src/data/bag.h"
#include "src/economy/energy_manager.h"
#include "src/liveops/battle_pass/battle_pass_services.h"
#include "tests/liveops/battle_pass_fixture.h"
#include "tests/support/game_log.h"

namespace {

using passtest::PassFixture;
using shelftest::World;

constexpr int64_t kDay = 86400;

// A moment in March 2026 in milliseconds; the pass keeps its times in seconds, hence the division
// by 1000 in the checks.
int64_t Utc(int d, int h = 0, int mi = 0, int s = 0) { return World::UtcMs(2026, 3, d, h, mi, s); }

// Has no set-up of its own: each test loads its rows and picks its moment to sync, since starting
// an issue is what is being tested.
class BattlePassIssues : public PassFixture {};

// Rows of the 1st (7 days, cool-down 3) and the 20th (7 days, none); the
// server says the 5th, 12:00.
TEST_F(BattlePassIssues, TheFirstRowRunsFromThePlayersStartAndTheNextWaitsForTheTwentieth) {
    Load();
    EXPECT_FALSE(pass.TrySetNewIssue()) << "no issue before the server clock is known";
    StartIssue();
    ASSERT_TRUE(pass.CurrentShortBattlePass());
    EXPECT_EQ(pass.CurrentShortBattlePass()->Id, 1);
    // The issue opens at the player's own start, the 5th at 12:00, and not at the row's 1st; seven
    // days from there give the 12th at 12:00.
    EXPECT_EQ(DB::BattlePass->OpenTime(), Utc(5, 12) / 1000);
    EXPECT_EQ(pass.EndTimestamp(), Utc(12, 12) / 1000);
    EXPECT_EQ(DB::BattlePass->UnlockLevel(), 0);
    EXPECT_EQ(DB::BattlePass->RewardsPool(), 1);
    EXPECT_TRUE(pass.IsActivityOpen());

    // Just the device clock moves here, without a new sync, and the open state follows it. The
    // last second still counts as open, the end itself does not.
    world.clock().SetUtcMs(Utc(12, 11, 59, 59));
    EXPECT_TRUE(pass.IsActivityOpen());
    world.clock().SetUtcMs(Utc(12, 12));
    EXPECT_FALSE(pass.IsActivityOpen()) << "open until the 12th at 12:00";

    // Take level 0's free reward, or it holds every later issue back.
    ASSERT_TRUE(pass.CollectNormalReward(0));
    SetNow(Utc(15, 0));
    EXPECT_FALSE(pass.TrySetNewIssue()) << "the threshold itself: the 12th 00:00 plus 3 days";
    SetNow(Utc(15, 0, 0, 1));
    EXPECT_FALSE(pass.TrySetNewIssue()) << "the first window ended the 11th, the second is still ahead";
    SetNow(Utc(19, 23, 59, 59));
    EXPECT_FALSE(pass.TrySetNewIssue());
    // The start of a row is inclusive: a second before midnight is refused, midnight is accepted.
    SetNow(Utc(20, 0));
    ASSERT_TRUE(pass.TrySetNewIssue());
    EXPECT_EQ(pass.CurrentShortBattlePass()->Id, 2);
    EXPECT_EQ(DB::BattlePass->ShortIssue(), 2);
}

TEST_F(BattlePassIssues, APendingRewardHoldsTheNextIssueBackAndANewIssueResetsAllButTheGuide) {
    // A row with "default" for its start has no date of its own, so the same row can be chosen
    // again once its two days and its cool-down are over.
    Load(passtest::kLadder4, "# Id,StarTime,KeepDuration,CoolDown,RewardsId\n1,default,2,1,1\n");
    StartIssue();
    // Two keys reach level 1. With the purchase that makes four rewards to claim, the free and the
    // paid one of levels 0 and 1, and each of them holds the next issue back.
    Win(2);
    pass.BoughtBattlePass();
    DB::BattlePass->IsBeenGuided(true);
    SetNow(Utc(30));
    EXPECT_FALSE(pass.TrySetNewIssue()) << "level 0 and 1 rewards are still pending";
    for (int level : {0, 1}) {
        ASSERT_TRUE(pass.CollectNormalReward(level));
        if (level) {
            ASSERT_TRUE(pass.CollectCostReward(level));
        }
    }
    // Level 0's paid reward is left out of the loop and claimed last. The top was not reached, so
    // no ultimate reward is pending and the way is free.
    ASSERT_TRUE(pass.CollectCostReward(0));
    ASSERT_FALSE(pass.HasReward());
    ASSERT_TRUE(pass.TrySetNewIssue()) << "the default row repeats";
    EXPECT_EQ(DB::BattlePass->UnlockLevel(), 0);
    EXPECT_EQ(DB::BattlePass->KeyCount(), 0);
    EXPECT_TRUE(DB::BattlePass->GottenIds().empty());
    EXPECT_FALSE(DB::BattlePass->IsBought());
    EXPECT_TRUE(DB::BattlePass->IsBeenGuided());
    EXPECT_EQ(DB::BattlePass->OpenTime(), Utc(30) / 1000);
}

TEST_F(BattlePassIssues, BelowTheUnlockLevelNoIssueStarts) {
    Load();
    // Load sets 5 passed levels, so this has to come after it; the pass unlocks at 3.
    DB::User->MaxPassedLevel(2);
    Sync();
    EXPECT_FALSE(pass.TrySetNewIssue());
    EXPECT_EQ(pass.GetListCount(), 0);
    EXPECT_FALSE(pass.IsActivityValid());
}

// Starts each test inside the first issue, on the 5th at 12:00, with no keys and nothing claimed.
class BattlePassProgress : public PassFixture {
protected:
    void SetUp() override {
        Load();
        StartIssue();
    }
    // The flag lives on the controller and tells about the latest key: AddKey sets it when a level
    // is reached and clears it otherwise.
    bool LevelUp() const { return BattlePassController::Instance().IsLevelUp; }
};

TEST_F(BattlePassProgress, KeysClimbTheLadderOneLevelAtATimeAndStopAtTheTop) {
    // Each row is the state after one more key, carried on from the row before. The second key
    // completes level 1 and the count restarts at 0; the fifth completes level 2. Keys six and
    // seven are dropped, with the count left at 0.
    struct Step {
        int unlocked, keys;
        bool levelUp;
    };
    // Level 1 needs 2 keys, level 2 (the top) 3.
    const Step steps[] = {{0, 1, false}, {1, 0, true}, {1, 1, false}, {1, 2, false},
                          {2, 0, true},  {2, 0, false}, {2, 0, false}};
    for (const Step& s : steps) {
        Win();
        EXPECT_EQ(pass.UnlockedLevel(), s.unlocked);
        EXPECT_EQ(pass.KeyCount(), s.keys);
        EXPECT_EQ(LevelUp(), s.levelUp);
    }
    EXPECT_TRUE(pass.AtTop());
}

TEST_F(BattlePassProgress, NoKeyOutsideAValidIssue) {
    // Raised by hand, so the check below proves that a refused key clears it too.
    BattlePassController::Instance().IsLevelUp = true;
    world.clock().SetUtcMs(Utc(13));
    Win();
    EXPECT_EQ(pass.KeyCount(), 0);
    EXPECT_FALSE(LevelUp());
}

TEST_F(BattlePassProgress, PendingRewards) {
    EXPECT_TRUE(pass.HasReward()) << "level 0's free reward of a fresh issue";
    ASSERT_TRUE(pass.CollectNormalReward(0));
    EXPECT_FALSE(pass.HasReward());
    // Five keys are the whole ladder, 2 for level 1 and 3 for level 2.
    Win(5);
    ASSERT_TRUE(pass.AtTop());
    EXPECT_TRUE(pass.HasReward());
    ASSERT_TRUE(pass.CollectNormalReward(1));
    ASSERT_TRUE(pass.CollectNormalReward(2));
    EXPECT_FALSE(pass.HasReward()) << "not bought: nothing more, even at the top";
    pass.BoughtBattlePass();
    EXPECT_TRUE(pass.HasReward()) << "the paid column opened";
    for (int level : {0, 1, 2}) ASSERT_TRUE(pass.CollectCostReward(level));
    EXPECT_TRUE(pass.HasReward()) << "the ultimate reward";
    ASSERT_TRUE(pass.GetUltimateReward());
    EXPECT_FALSE(pass.HasReward());
    world.clock().SetUtcMs(Utc(25));
    // Forgetting the claims makes the rewards pending again. TrySetNewIssue is not called, so the
    // ended issue is still the current one.
    DB::BattlePass->GottenIds({});
    EXPECT_TRUE(pass.HasReward()) << "an ended issue keeps its rewards pending";
}

TEST_F(BattlePassProgress, TheManagerRefusesClaimsTheLadderDoesNotAllow) {
    auto log = shelftest::GameLog::Install();
    int announced = 0;
    // Counts successful claims: of the seven tried below one goes through, so a refusal that
    // announced itself would show.
    DispatcherMgr::On("GotBattlePassReward", [&announced] { ++announced; });
    EXPECT_FALSE(pass.CollectNormalReward(1)) << "locked";
    EXPECT_FALSE(pass.CollectCostReward(0)) << "not bought";
    EXPECT_FALSE(pass.GetUltimateReward()) << "not bought, not at the top";
    ASSERT_TRUE(pass.CollectNormalReward(0));
    EXPECT_FALSE(pass.CollectNormalReward(0)) << "taken already";
    pass.BoughtBattlePass();
    EXPECT_FALSE(pass.GetUltimateReward()) << "bought but below the top";
    EXPECT_FALSE(pass.CollectCostReward(3)) << "the ultimate row is no item level";
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(DB::BattlePass->IsGetUltimateReward());
    EXPECT_TRUE(log->Has("not unlocked"));
    EXPECT_TRUE(log->Has("not bought"));
    EXPECT_TRUE(log->Has("ultimate reward is refused"));
}

TEST_F(BattlePassProgress, ThePurchaseMarksLevelZerosPaidRewardWithoutGoods) {
    BattlePass::InstallServices();
    IBattlePassPurchase& purchase = engine::Service<IBattlePassPurchase>::Get();
    ASSERT_TRUE(purchase.IsAvailableForPurchase());
    // Level 0's paid reward is 20 gold in the ladder, so an unchanged amount proves that the claim
    // was marked without handing out the goods.
    const int gold = DB::Bag->GetProp(PropID::Money);
    purchase.BoughtBattlePass();
    purchase.CollectCostReward(purchase.GetFirstLevelInList());
    EXPECT_TRUE(pass.IsBought());
    EXPECT_TRUE(pass.IsPaidRewardCollected(0));
    EXPECT_FALSE(pass.IsNormalRewardCollected(0));
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold);
    EXPECT_FALSE(purchase.IsAvailableForPurchase());
    // The 300 is BattlePassHitPointTime from the fixture's constants.
    EXPECT_EQ(EnergyManager::Instance().GetRecoverCD(), 300) << "energy recovers at the pass's interval";
    bool userSet = false;
    // Looks through all recorded calls and is content with one; calls without the property count
    // as false.
    for (const auto& r : world.analytics().calls())
        if (r.call == "userSet" && r.Properties().value("isBattlePassUser", false)) userSet = true;
    EXPECT_TRUE(userSet);
    // The reward is reported once even though no goods were given.
    EXPECT_EQ(world.analytics().OfEvent("Master_Pass_Reward").size(), 1u);
}

TEST_F(BattlePassProgress, TheBannerShowsOnlyWhileMoreThanTheLimitIsLeft) {
    // The issue ends the 12th at 12:00; the limit is 3600 s.
    world.clock().SetUtcMs(Utc(12, 10, 59, 59));
    // 3601 seconds are left here, one more than the limit; a second later the banner is gone.
    EXPECT_TRUE(pass.ShowBanner());
    world.clock().SetUtcMs(Utc(12, 11));
    EXPECT_FALSE(pass.ShowBanner()) << "exactly the limit left";
    // Back to almost seven days before the end, so that the purchase is the one reason left to
    // hide the banner.
    world.clock().SetUtcMs(Utc(5, 13));
    pass.BoughtBattlePass();
    EXPECT_FALSE(pass.ShowBanner());
}

TEST_F(BattlePassProgress, TheDisplayListAndTheHeadLevels) {
    const auto& list = pass.BattlePassList();
    // A title, levels 0 to 2 and a bottom entry make five; the ultimate row of the ladder gets no
    // level entry of its own.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.front().ScrollType, BattlePassManager::BattlePassScrollType::Title);
    EXPECT_EQ(list[1].Reward->Level, 0);
    EXPECT_EQ(list[3].Reward->Level, 2);
    EXPECT_EQ(list.back().ScrollType, BattlePassManager::BattlePassScrollType::Bottom);
    int level = 0, condition = 0;
    // Gives the level being worked towards and its keys: level 1 and 2 keys in a fresh issue.
    pass.GetCurrentLevelAndCondition(level, condition);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(condition, 2);
    Win(5);
    pass.GetCurrentLevelAndCondition(level, condition);
    EXPECT_EQ(level, 2) << "at the top, the top itself";
    // At the top this reports the top level with the 3 keys it took.
    ASSERT_TRUE(pass.TryGetPrepositionCondition(level, condition));
    EXPECT_EQ(level, 2);
    EXPECT_EQ(condition, 3);
}

}  // namespace
