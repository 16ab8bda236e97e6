/*
 * Exercises the upkeep of the player's counters: the daily refill, the prop gift cool-down, the ad
 * allowances, the account wipe and the reload. The fixture gives each test a world with a settable
 * clock, small constant tables and new records. A test then writes record fields or moves the
 * clock, calls the manager and reads the records, and in places the preference store, back. The
 * manager is a singleton and the records hang off static pointers, so a test sets the values it
 * depends on instead of relying on a neighbour.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/app/services.h"
#include "src/config/cf_const.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/player_manager.h"
#include "tests/support/config_fixture.h"
#include "tests/support/world.h"

using shelftest::World;

namespace {

class PlayerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // All six limits differ, so a refill that read the wrong row or the wrong player group
        // shows up as a wrong number.
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            world, {{"config/const/AdsConst",
                     "#key,value,note\nReviveAdNum,2,\nPayingUsersReviveAdNum,5,\nHintAdNum,3,\nPayingUsersHintAdNum,6,\n"
                     "BackAdNum,1,\nPayingUsersBackAdNum,4,\n"},
                    {"config/const/GiftConst", "#key,value,note\nIGGiftShowRefreshCD,2,\n"}}));
        // The free gold allowance is in neither table above, so it is assigned directly, with a
        // value unlike the ad limits.
        cf_const::freeGoldNum = 9;
        ASSERT_TRUE(DB::Init());
    }
    // Records hold seconds while the world's clock takes milliseconds, hence the division here and
    // the factor of 1000 at each SetUtcMs. The hour defaults to noon.
    static int64_t UtcSeconds(int y, int mo, int d, int h = 12) { return World::UtcMs(y, mo, d, h, 0, 0) / 1000; }
    World world;
    PlayerManager& pm = PlayerManager::Instance();
};

TEST_F(PlayerManagerTest, DailyRefillComparesWholeCalendarDates) {
    struct Case {
        const char* name;
        int64_t last;
        int64_t now;
        bool refilled;
    };
    // Each row defeats a shortcut. Comparing day numbers would miss March 5 to April 5, adding the
    // month would still miss April 5 of the next year, and waiting for 24 hours would miss March
    // 31 23:00 to April 1 00:00, one hour apart. The same-day row spans 22 hours without a refill.
    const Case cases[] = {
        {"next day", UtcSeconds(2026, 3, 5), UtcSeconds(2026, 3, 6), true},
        {"same day", UtcSeconds(2026, 3, 6, 1), UtcSeconds(2026, 3, 6, 23), false},
        {"same day number a month later", UtcSeconds(2026, 3, 5), UtcSeconds(2026, 4, 5), true},
        {"across the month change", UtcSeconds(2026, 3, 31, 23), UtcSeconds(2026, 4, 1, 0), true},
        {"same day number a year later", UtcSeconds(2025, 4, 5), UtcSeconds(2026, 4, 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DB::User->LoginTimestamp(c.last);
        // Zero differs from every refill value, so a counter still at 0 afterwards proves that no
        // refill ran.
        DB::User->SurHintAdNum(0);
        DB::User->SurBackAdNum(0);
        DB::User->SurReviveAdNum(0);
        DB::User->SurFreeGoldNum(0);
        DB::User->SurFreezeAdNum(7);
        world.clock().SetUtcMs(c.now * 1000);
        pm.CheckLoginDate();
        // The stamp moves only together with a refill; in the same-day row it stays at 01:00.
        EXPECT_EQ(DB::User->LoginTimestamp(), c.refilled ? c.now : c.last);
        EXPECT_EQ(DB::User->SurHintAdNum(), c.refilled ? 3 : 0);
        EXPECT_EQ(DB::User->SurBackAdNum(), c.refilled ? 1 : 0);
        EXPECT_EQ(DB::User->SurReviveAdNum(), c.refilled ? 2 : 0);
        EXPECT_EQ(DB::User->SurFreeGoldNum(), c.refilled ? 9 : 0);
        EXPECT_EQ(DB::User->SurFreezeAdNum(), 7) << "not refilled";
        // The fallback of -1 matches no expected count, so equality shows that the setter wrote
        // through to the store, also in the row without a refill.
        EXPECT_EQ(engine::Service<engine::PrefStore>::Get().GetInt("User.surHintAdNum", -1), DB::User->SurHintAdNum());
    }
    // A second check the same day changes nothing.
    DB::User->SurHintAdNum(1);
    // Clock and login stamp both stand at April 5, 2026 after the last row. A repeated refill
    // would turn the 1 back into 3.
    pm.CheckLoginDate();
    EXPECT_EQ(DB::User->SurHintAdNum(), 1);
}

TEST_F(PlayerManagerTest, PropGiftRefreshesAfterTheCoolDownInLocalDays) {
    const int64_t march5 = UtcSeconds(2026, 3, 5);  // UTC zone: local seconds are the same
    DB::GiftStalls->PropGiftRefreshTimestamp(march5);
    DB::GiftStalls->PropGiftShowTimes(3);
    DB::GiftStalls->PropGiftCDLevelTimes(4);
    world.clock().SetUtcMs(UtcSeconds(2026, 3, 6) * 1000);
    pm.CheckPropGiftDate();  // one day: below the two-day cool-down
    EXPECT_EQ(DB::GiftStalls->PropGiftShowTimes(), 3);
    EXPECT_EQ(DB::GiftStalls->PropGiftRefreshTimestamp(), march5);
    world.clock().SetUtcMs(UtcSeconds(2026, 4, 5) * 1000);  // same day number, a month on
    // 31 days have passed, but subtracting day numbers would give 0 and hold the refresh back.
    pm.CheckPropGiftDate();
    EXPECT_EQ(DB::GiftStalls->PropGiftShowTimes(), 0);
    EXPECT_EQ(DB::GiftStalls->PropGiftCDLevelTimes(), 0);
    // The stamp takes the current time, so the next cool-down counts from this refresh.
    EXPECT_EQ(DB::GiftStalls->PropGiftRefreshTimestamp(), UtcSeconds(2026, 4, 5));
}

TEST_F(PlayerManagerTest, AllowancesAndAdUses) {
    EXPECT_EQ(pm.GetMaxPropAdCount(PropID::Hint), 3);
    // No maximum is reported for this prop, although its remaining uses are counted in
    // SurFreezeAdNum below.
    EXPECT_EQ(pm.GetMaxPropAdCount(PropID::ExtraTime), 0);
    DB::User->IsPayingUsers(true);
    EXPECT_EQ(pm.GetMaxPropAdCount(PropID::Hint), 6);
    EXPECT_EQ(pm.GetMaxPropAdCount(PropID::Back), 4);
    EXPECT_EQ(pm.GetMaxReviveAdCount(), 5);

    DB::User->SurFreezeAdNum(0);
    pm.ConsumePropAdCount(PropID::ExtraTime, 1);
    // Consuming stops at zero instead of going negative.
    EXPECT_EQ(DB::User->SurFreezeAdNum(), 0);
    DB::User->SurFreezeAdNum(2);
    pm.ConsumePropAdCount(PropID::ExtraTime, 1);
    EXPECT_EQ(DB::User->SurFreezeAdNum(), 1);

    DB::User->SurReviveAdNum(-1);
    DB::User->SurHintAdNum(10);
    // Repairs counters outside their range, using the paying limits set above: -1 is refilled to 5
    // and 10 is cut to 6.
    pm.UpdatePlayerDate();
    EXPECT_EQ(DB::User->SurReviveAdNum(), 5);
    EXPECT_EQ(DB::User->SurHintAdNum(), 6);
}

TEST_F(PlayerManagerTest, ClearAccountDataDeletesTheUsersStoredQueuesAndResetsRecords) {
    DataCenter::DataManager& dm = DataCenter::DataManager::I();
    dm.Logined("tok", "u1");
    DB::User->MaxPassedLevel(6);
    DB::Settings->BMusic(false);
    world.Step(4);  // the debounce stores the queue
    const std::string key = DataCenter::IAssembleDB::QueueKey("u1", "User");
    // Without this the later check for a missing key would pass even if no queue had ever been
    // stored.
    ASSERT_TRUE(engine::Service<engine::PrefStore>::Get().HasKey(key));

    pm.ClearAccountData();
    EXPECT_FALSE(engine::Service<engine::PrefStore>::Get().HasKey(key)) << "deleted data must not be uploaded again";
    EXPECT_FALSE(dm.bLogined);
    // The fallback of -1 tells a stored 0 from a missing key: the reset values are written out,
    // not merely erased.
    EXPECT_EQ(engine::Service<engine::PrefStore>::Get().GetInt("User.maxPassedLevel", -1), 0);
    EXPECT_EQ(engine::Service<engine::PrefStore>::Get().GetInt("Settings.bMusic", -1), 1) << "Permanent fields are reset too";
    ASSERT_TRUE(DB::User) << "the records stay until the reload makes them again";
    EXPECT_EQ(DB::User->MaxPassedLevel(), 0);
    EXPECT_EQ(world.analytics().OfEvent("AcountDate_Clear").size(), 1u);
}

TEST_F(PlayerManagerTest, ReloadKeepsEveryRecordReadableUntilTheStartUpMakesThemAgain) {
    DB::User->MaxPassedLevel(4);
    DataCenter::User* before = DB::User;
    pm.ReloadGame();
    // The reload empties the servlet's dictionary but leaves the static pointers on the old
    // objects, so code running before the next start-up can still read them.
    EXPECT_TRUE(DB::Servlet().DictCls().empty());
    const void* fields[] = {DB::Team, DB::AdRewardBox, DB::Track, DB::StarActivity, DB::StarRankingActivity,
                            DB::User, DB::ConsecutiveFailuresGift, DB::Account, DB::Achieve, DB::Bag, DB::Tmp,
                            DB::TreasureChain, DB::Other, DB::Chest, DB::StoreMultipleActivity,
                            DB::VictoriesActivity, DB::AdsData, DB::BattlePass, DB::GiftStalls, DB::Settings,
                            DB::Booster, DB::GoldBlock};
    for (const void* f : fields) EXPECT_NE(f, nullptr);
    ASSERT_EQ(DB::User, before);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 4);
    // Five steps of 0.25 s make 1.25 s.
    world.Step(5, 0.25);  // past the 1 s alert that reopens the loading screen
    EXPECT_EQ(DB::User, before);

    // The start-up's data step: new records, read back from the device.
    ASSERT_TRUE(DB::Init());
    // Init only makes the objects; this call fills them, which is where the level 4 below comes
    // from.
    DB::Servlet().LoadLocalData();
    EXPECT_NE(DB::User, before);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 4);
}

}  // namespace
