/*
 * Opens the store bonus box on a fresh world for each multiplier, checks the text it builds, then
 * clicks its button and expects one call to the installed fake shop and a closed box.
 */
#include <gtest/gtest.h>

#include "src/config/cf_const.h"
#include "src/liveops/store_multiple/store_multiple_coming.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"
#include "tests/ui/ui_fixtures.h"

namespace {

struct ShopTaps final : IStoreMultipleShop {
    int taps = 0;
    void ClickBtnShop() override { ++taps; }
};

TEST(StoreMultipleComing, TheBoxShowsTheMultiplierPlusOneAndLeadsToTheShop) {
    struct Case {
        int storeMultiple;
        const char* shown;
    };
    // The text shows the setting plus one, so 0 reads as x1, the plain price.
    for (const Case& c : {Case{1, "Shop bonus: x2"}, Case{0, "Shop bonus: x1"}}) {
        shelftest::World world;
        shelftest::Screens screens{world};
        uitest::InstallEnglish(R"({"Language2410": {"value": "Shop bonus: x{0}"}})");
        auto shop = std::make_shared<ShopTaps>();
        engine::Service<IStoreMultipleShop>::Install(shop);
        cf_const::storeMultiple = c.storeMultiple;
        auto* box = screens.Open<StoreMultipleComing>(StoreMultipleComing::TemplatePath, 3);
        world.Step();
        EXPECT_EQ(screens.Text(box, "Multiple"), c.shown);
        EXPECT_TRUE(screens.Click(box, "BtnStore"));
        world.Step();
        EXPECT_EQ(shop->taps, 1);
        EXPECT_EQ(screens.layers()->gameObject()->GetComponentInChildren<StoreMultipleComing>(), nullptr);
    }
    // The setting is global and outlives the test's world, so it is left at 0 for tests that run
    // later in the process.
    cf_const::storeMultiple = 0;
}

}  // namespace
