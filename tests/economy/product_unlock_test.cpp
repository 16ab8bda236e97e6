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

}  // namespace
