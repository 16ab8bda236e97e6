// The daily ad reward boxes and the shop's free-gold counters, on a +8 zone
// so local days differ from UTC days.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "src/config/cf_const.h"
#include "src/data/db.h"
#include "src/economy/ad_reward_box_manager.h"
#include "tests/support/config_fixture.h"
#include "tests/support/world.h"

namespace {

using shelftest::World;

// Every test starts at 04:00 local and goes through Load, which fills the three tables and then
// the saved data; M() is the process-wide manager that reads both.
class AdBoxes : public ::testing::Test {
protected:
    // 2026-03-10 20:00 UTC is 04:00 local on 03-11.
    World world{{.utcMs = World::UtcMs(2026, 3, 10, 20, 0, 0), .zone = "Asia/Shanghai"}};
    // A fatal assertion in here returns from Load only, so the calling test would still run on.
    // The defaults give a one-day set, three watches a day and a 600 s wait.
    void Load(const std::string& boxes, const std::string& common = "FreeAdRewardBoxCD,1,\nFreeAdRewardBoxSwitch,True,\n",
              const std::string& ads = "AdFreeGoldDailyGoldTimes,3,\nAdFreeGoldGoldDailyCD,1,\nAdFreeGoldGoldGetCD,600,\n") {
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/tables/ShopAdBox", boxes},
                                                      {"config/const/CommonConst", common},
                                                      {"config/const/AdsConst", ads}}));
        // Saved data is set up once; a repeated Load swaps the tables but keeps the state.
        if (!DB::AdRewardBox) {
            ASSERT_TRUE(DB::Init());
        }
    }
    AdRewardBoxManager& M() { return AdRewardBoxManager::Instance(); }
    // The date is taken as if it were UTC, with no zone offset removed, because the stamp holds
    // local wall time in seconds.
    static int64_t LocalMidnight(int y, int mo, int d) { return World::UtcMs(y, mo, d, 0, 0, 0) / 1000; }
};

// The second column is the group: rows 1 and 2 compete for one place, 3 and 4 stand alone. A
// fourth column of -1 makes a box free, while 50 is a price.
const char* kBoxes = "1,1,0:10,-1,a,,0\n2,1,0:20,-1,b,,0\n3,2,21:2,50,c,,0\n4,3,3:1,80,d,,0\n";

TEST_F(AdBoxes, TheFirstSetIsDrawnPerGroupWithTheStampAtMidnightPlusTheDays) {
    Load(kBoxes);
    EXPECT_EQ(M().RewardBoxInfo().size(), 3u);
    M().UpdateInfo();
    const std::vector<int> ids = M().RewardList();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids[0] == 1 || ids[0] == 2);
    EXPECT_EQ(ids[1], 3) << "a group of one always gives it";
    EXPECT_EQ(ids[2], 4);
    EXPECT_EQ(M().OpenLevel(), 0);
    EXPECT_EQ(DB::AdRewardBox->TimeStamp(), LocalMidnight(2026, 3, 12));
    EXPECT_EQ(M().GetCDTimes(), 20 * 3600) << "04:00 local to midnight";
    EXPECT_TRUE(M().CheckHasFreeReward());
    // The opened count is also the index of the next box, so the free check moves from the first
    // box to box 3.
    M().AddOpenLevel();
    EXPECT_TRUE(M().CheckHasFreeReward() == false) << "box 3 costs gold";

    // Shortly before midnight a few seconds are left; after it a new set, opened count back to 0.
    world.clock().AdvanceMs((20 * 3600 - 5) * 1000LL);
    EXPECT_EQ(M().GetCDTimes(), 5);
    M().UpdateInfo();
    EXPECT_EQ(M().OpenLevel(), 1) << "the set still stands";
    // From five seconds before midnight to five past it, on local 03-12, so the next stamp is
    // 03-13.
    world.clock().AdvanceMs(10'000);
    M().UpdateInfo();
    EXPECT_EQ(M().OpenLevel(), 0);
    EXPECT_EQ(DB::AdRewardBox->TimeStamp(), LocalMidnight(2026, 3, 13));

    // A future stamp with no boxes draws again without resetting the count.
    DB::AdRewardBox->IdList.Clear();
    DB::AdRewardBox->OpenLevel(2);
    M().UpdateInfo();
    EXPECT_EQ(M().RewardList().size(), 3u);
    EXPECT_EQ(M().OpenLevel(), 2);
}

TEST_F(AdBoxes, UnlimitedEnergyBoxesAreSkippedInTheUnlimitedLevelsEvenWhenAGroupHasNothingElse) {
    // Box 1 holds item 21 and has an alternative in its group; box 3 holds it too but is alone in
    // group 2, so it has to be given anyway.
    Load("1,1,21:2,-1,a,,0\n2,1,0:5,-1,b,,0\n3,2,21:1|0:5,-1,c,,0\n");
    cf_const::unlimitedEnergyLv = 50;
    DB::User->MaxPassedLevel(3);
    // One draw could pick box 2 by luck; twenty in a row practically rule that out.
    for (int i = 0; i < 20; ++i) {
        M().UpdateAdRewardBoxIds();
        EXPECT_EQ(M().RewardList(), (std::vector<int>{2, 3})) << "the draw ends";
    }
}

TEST_F(AdBoxes, TheShopsFreeGoldWatchesRefillPerPeriodAndWaitAfterEachWatch) {
    Load(kBoxes);
    EXPECT_FALSE(M().CanWatchAdFreeGold()) << "no period yet";
    M().InitAdFreeData();
    EXPECT_EQ(DB::AdsData->AdFreeGoldTimes(), 3);
    EXPECT_TRUE(M().CanWatchAdFreeGold());
    M().UpdateAdFreeData();
    EXPECT_EQ(DB::AdsData->AdFreeGoldTimes(), 2);
    EXPECT_FALSE(M().CanWatchAdFreeGold());
    // Exactly the 600 s wait, so the limit itself already counts as over.
    world.clock().AdvanceMs(600'000);
    EXPECT_TRUE(M().CanWatchAdFreeGold()) << "600 UTC seconds later";
    // Updating does not check the wait: two calls in a row take the count from 2 to 0.
    M().UpdateAdFreeData();
    M().UpdateAdFreeData();
    world.clock().AdvanceMs(600'000);
    EXPECT_FALSE(M().CanWatchAdFreeGold()) << "no watch left, whatever the cool-down";
    M().InitAdFreeData();
    EXPECT_EQ(DB::AdsData->AdFreeGoldTimes(), 0) << "not before the next local day";
    // 04:20 plus 20 hours is 00:20 on the next local day.
    world.clock().AdvanceMs(20LL * 3600 * 1000);
    M().InitAdFreeData();
    EXPECT_EQ(DB::AdsData->AdFreeGoldTimes(), 3);
}

}  // namespace
