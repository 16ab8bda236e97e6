#include "src/app/services.h"

#include <gtest/gtest.h>

#include <string>

#include "src/config/user_label.h"
#include "src/config/user_label_getters.h"
#include "src/data/db.h"
#include "tests/support/world.h"

using Orvel::UserLabel::UserLabelGetters;
using Orvel::UserLabel::UserLabelManager;

namespace {

TEST(Services, UserLabelsDescribeThePlayerOfTheRecords) {
    shelftest::World world({.utcMs = shelftest::World::UtcMs(2026, 3, 10, 4, 0, 0)});
    App::InstallServices();
    ASSERT_TRUE(DB::Init());
    DB::User->IsPayingUsers(true);
    DB::User->AdFree(true);
    DB::User->ReviveTimes(4);
    DB::User->MaxPassedLevel(12);
    DB::Track->PayTotalMoney(19.99f);
    DB::Track->BuyNum(3);
    DB::Track->BuyInterval("20260305120000");

    UserLabelGetters::Fetch();
    const auto& labels = UserLabelManager::Instance().Labels();
    auto text = [&](const char* field) {
        std::string v;
        return labels.TryGetLabel(field, v) ? v : std::string("<none>");
    };
    auto number = [&](const char* field) {
        int v = -1;
        return labels.TryGetLabel(field, v) ? v : -1;
    };
    EXPECT_EQ(text("paid"), "paid");
    EXPECT_EQ(text("adfree"), "ad_free");
    EXPECT_EQ(number("revive_time"), 4);
    EXPECT_EQ(number("pass_level"), 12);
    EXPECT_EQ(number("cost_value"), 19);
    EXPECT_EQ(number("cost_times"), 3);
    EXPECT_EQ(number("no_paid"), 4);  // 5 March 12:00 to 10 March 00:00
}

}  // namespace
