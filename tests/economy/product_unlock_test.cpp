// The unlock filter of stash product lists.
#include <gtest/gtest.h>

#include <vector>

#include "src/data/db.h"
#include "src/economy/product_unlock_manager.h"
#include "tests/support/config_fixture.h"

namespace {

TEST(ProductUnlock, KeepsIdsWithoutAnEntryAndIdsUnlockedByThePassedLevels) {
    shelftest::World world;
    ASSERT_TRUE(DB::Init());
    ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/tables/ProductUnlock", "1,5,30|31\n2,8,40\n3,0,50\n"}}));
    ProductUnlockManager& unlock = ProductUnlockManager::Instance();
    const std::vector<int> ids = {40, 1, 30, 50, 31, 1};
    struct Case {
        int passed;
        std::vector<int> kept;
    };
    for (const Case& c :
         {Case{0, {1, 50, 1}}, Case{4, {1, 50, 1}}, Case{5, {1, 30, 50, 31, 1}}, Case{8, {40, 1, 30, 50, 31, 1}}}) {
        DB::User->MaxPassedLevel(c.passed);
        EXPECT_EQ(unlock.CheckProductIdsUnlock(ids), c.kept) << c.passed;
    }
    EXPECT_EQ(ids, (std::vector<int>{40, 1, 30, 50, 31, 1}));

    // Rebuilt with every load: without the table nothing is locked.
    DB::User->MaxPassedLevel(0);
    ASSERT_TRUE(shelftest::LoadConfigTexts(world, {}));
    EXPECT_EQ(unlock.CheckProductIdsUnlock(ids), ids);
}

// The progress toward the next unlock with rows at 5 (11, 12) and 10 (13):
// the victory panel's "2/5" at level 7, "5/5" on the unlocking level 10,
// and nothing left to show once level 11 is passed.
TEST(ProductUnlock, ProgressCountsFromThePreviousUnlockToTheNext) {
    shelftest::World world;
    ASSERT_TRUE(DB::Init());
    ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/tables/ProductUnlock", "1,5,11|12\n2,10,13\n"}}));
    ProductUnlockManager& unlock = ProductUnlockManager::Instance();
    struct Case {
        int level, before, later;
    };
    for (const Case& c : {Case{7, 5, 10}, Case{10, 5, 10}, Case{3, 0, 5}, Case{5, 0, 5}}) {
        int before = -1, later = -1;
        unlock.GetNextUnlockLevel(c.level, before, later);
        EXPECT_EQ(before, c.before) << "level " << c.level;
        EXPECT_EQ(later, c.later) << "level " << c.level;
    }
    DB::User->MaxPassedLevel(10);
    EXPECT_FALSE(unlock.IsUnlockAll());
    DB::User->MaxPassedLevel(11);
    EXPECT_TRUE(unlock.IsUnlockAll()) << "the panel hides";
}

}  // namespace
