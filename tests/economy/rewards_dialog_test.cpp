// The rewards dialog over the real bag: silent grants, the cell layout, the
// chest opening driven by its clip ends, receiving with and without the ad
// double, and the special items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/energy_manager.h"
#include "src/economy/global.h"
#include "src/economy/rewards_dialog.h"
#include "tests/support/config_fixture.h"
#include "tests/support/fake_ads.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

// Opens dialogs against real records and keeps two logs as strings: money announcements as
// "old->new", and closing reports as "ad" or "plain". Comparing a whole log checks order, values
// and the number of calls at once.
class Rewards : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        screens.layers()->CreateLayer(6);
        DispatcherMgr::On("UpdateMoney", [this](int oldCount, int newCount) {
            updates.push_back(std::to_string(oldCount) + "->" + std::to_string(newCount));
        });
    }
    RewardsDialog* Open(const RewardGrid& rews, RewardType type, REWARD_PLACE place, bool onlyShow = false) {
        RewardsDialog* d = Global::CreateRewardDialog(
            rews, "Test", [this](bool byAd) { closed.push_back(byAd ? "ad" : "plain"); }, type, "level", place,
            onlyShow);
        world.Step();
        return d;
    }
    // Lists the visible buttons in a fixed order. The first two names carry a trailing space, so
    // the ad pair without the plain button reads "ad adReceive ".
    std::string Buttons(RewardsDialog* d) {
        return std::string(screens.Active(d, "AdBtn") ? "ad " : "") +
               (screens.Active(d, "AdReceiveBtn") ? "adReceive " : "") +
               (screens.Active(d, "ReceiveBtn") ? "receive" : "");
    }

    shelftest::World world;
    shelftest::Screens screens{world};
    shelftest::FakeAds ads;
    std::vector<std::string> updates;
    std::vector<std::string> closed;
};

TEST_F(Rewards, CellsOfOneToEightRewardsFindTheirRowsAndNineStayPut) {
    // Half the distance between neighbouring cells, which are 166 apart. Four cells therefore sit
    // at -249, -83, 83 and 249, centred on zero. From five cells on there are two rows at 95 and
    // -95, the upper one taking the extra cell: five split into 3 and 2, seven into 4 and 3.
    const float w = 83;
    const std::vector<std::vector<glm::vec2>> expected = {
        {{0, 0}},
        {{-w, 0}, {w, 0}},
        {{-2 * w, 0}, {0, 0}, {2 * w, 0}},
        {{-3 * w, 0}, {-w, 0}, {w, 0}, {3 * w, 0}},
        {{-2 * w, 95}, {0, 95}, {2 * w, 95}, {-w, -95}, {w, -95}},
        {{-2 * w, 95}, {0, 95}, {2 * w, 95}, {-2 * w, -95}, {0, -95}, {2 * w, -95}},
        {{-3 * w, 95}, {-w, 95}, {w, 95}, {3 * w, 95}, {-2 * w, -95}, {0, -95}, {2 * w, -95}},
        {{-3 * w, 95}, {-w, 95}, {w, 95}, {3 * w, 95}, {-3 * w, -95}, {-w, -95}, {w, -95}, {3 * w, -95}},
    };
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        RewardGrid rews;
        // Ids cycle through 3, 4 and 5, so longer lists repeat them; each entry still gets a cell
        // of its own.
        for (int i = 0; i < n; ++i) rews.emplace_back(3 + i % 3, 1);
        RewardsDialog* d = Open(rews, RewardType::None, REWARD_PLACE::None);
        ASSERT_NE(d, nullptr);
        world.Step(32);  // past the 0.3 s move
        for (int i = 0; i < n; ++i) {
            engine::Transform& tf = d->allItems[i]->transform();
            if (n == 9) {
                EXPECT_EQ(tf.localPosition(), glm::vec3(0)) << "no layout for nine";
                EXPECT_EQ(tf.localScale(), glm::vec3(0));
            } else {
                EXPECT_EQ(glm::vec2(tf.localPosition()), expected[n - 1][i]) << "cell " << i;
                EXPECT_EQ(tf.localScale(), glm::vec3(1));
            }
        }
        // Looks at the first unused cell, for example index 3 when n is 3, which must be hidden.
        // For nine rewards the index is capped at 8 and the check passes by itself, because that
        // cell is in use.
        EXPECT_FALSE(d->allItems[std::min(n, 8)]->gameObject()->activeSelf() && n < 9);
        EXPECT_EQ(Buttons(d), "receive");
        d->Close();
        world.Step();
    }
}

// The chest: "close-idle", then "open" with its glow half a second later,
// then the cells and the buttons.
TEST_F(Rewards, TheChestOpensThroughItsClipEndsAndThenOffersTheDouble) {
    RewardsDialog* d = Open({{0, 5}}, RewardType::Chest, REWARD_PLACE::AdLevelBoxDouble);
    engine::SkeletonAnimation* chest = d->chest();
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->currentClip(), "close-idle");
    EXPECT_EQ(chest->skin(), "level");
    EXPECT_EQ(Buttons(d), "");
    EXPECT_FALSE(screens.Active(d, "PropTitle"));
    // The dialog moves on when a clip reports its end. Raising the event by hand replaces waiting
    // for the animation.
    chest->onComplete.Invoke("close-idle");
    EXPECT_EQ(chest->currentClip(), "open");
    engine::GameObject* holder = d->_propChestRoot.get();
    // Hidden by hand first, so finding it active later proves that the delayed step switched it
    // on.
    holder->child(0)->SetActive(false);
    world.Step(33);
    EXPECT_TRUE(holder->child(0)->activeSelf()) << "0.5 s later";
    chest->onComplete.Invoke("open");
    EXPECT_FALSE(holder->activeSelf());
    EXPECT_TRUE(screens.Active(d, "PropTitle"));
    EXPECT_EQ(Buttons(d), "ad adReceive ");
    // The gold is in the bag before any button is pressed; only the announcement is held back
    // until the player receives.
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 5) << "granted silently on opening";
    EXPECT_TRUE(updates.empty());
}

TEST_F(Rewards, DoublingFiveGoldByAdAnnouncesOldToOldPlusTen) {
    DB::Bag->SetProp("Money", 100);
    // Drops anything announced while the starting 100 was being set.
    updates.clear();
    RewardsDialog* d = Open({{0, 5}}, RewardType::Chest, REWARD_PLACE::AdLevelBoxDouble);
    d->chest()->onComplete.Invoke("close-idle");
    d->chest()->onComplete.Invoke("open");
    // A failed ad neither closes the dialog nor reports to the callback, so the same button can be
    // pressed again.
    ads.rewardedStatus = "fail";
    ASSERT_TRUE(screens.Click(d, "AdBtn"));
    world.Step(2);
    EXPECT_TRUE(d->adBtn->interactable()) << "a failed ad gives the buttons back";
    EXPECT_TRUE(closed.empty());
    ads.rewardedStatus = "succ";
    ASSERT_TRUE(screens.Click(d, "AdBtn"));
    world.Step(2);
    // Both attempts ask for the same placement, the failed one included.
    EXPECT_EQ(ads.Take(), "rewarded(AdLevelBoxDouble) rewarded(AdLevelBoxDouble)");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 110);
    // Opening made it 105 and the ad added another 5. A single announcement covers both grants,
    // and its old count is the one from before the dialog opened.
    EXPECT_EQ(updates, std::vector<std::string>{"100->110"});
    EXPECT_EQ(closed, std::vector<std::string>{"ad"});
}

TEST_F(Rewards, ANoviceChestNeverOffersTheAdAndAMissingChestStillLetsThePlayerLeave) {
    // The placement is the one that offered the double in the tests above, so here the reward type
    // alone suppresses it.
    RewardsDialog* d = Open({{3, 2}}, RewardType::Novice, REWARD_PLACE::AdLevelBoxDouble);
    d->chest()->onComplete.Invoke("close-idle");
    d->chest()->onComplete.Invoke("open");
    EXPECT_EQ(Buttons(d), "receive");
    EXPECT_TRUE(screens.Active(d, "Title"));
    // Calling Close directly does not run the closing callback: the log at the end of this test
    // holds only the later button press.
    d->Close();
    world.Step();

    d = Open({{3, 2}}, RewardType::VictoriesActivity, REWARD_PLACE::AdModelBoxDouble);
    EXPECT_EQ(d->chest(), nullptr);
    EXPECT_TRUE(world.Logged("没找找到宝箱 type:VictoriesActivity"));
    // With no chest there are no clip ends to wait for, so the buttons are there right after
    // opening.
    EXPECT_EQ(Buttons(d), "ad adReceive ");
    ASSERT_TRUE(screens.Click(d, "AdReceiveBtn"));
    // Despite its name, this button receives without an ad: none is requested and the callback
    // gets false.
    EXPECT_EQ(closed, std::vector<std::string>{"plain"});
}

// A negative count grants its absolute value; the no-ads item is listed but
// never granted, and hidden from a player who has it; hours of unlimited
// energy run from the grant.
TEST_F(Rewards, SpecialItemsAndNegativeCounts) {
    // The text form lists id:count pairs separated by bars. The callback may be null, as the press
    // on receive below shows.
    RewardsDialog* d = Global::CreateRewardDialog("0:-5|20:1|21:2", "", nullptr, RewardType::None, "",
                                                  REWARD_PLACE::None);
    world.Step();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 5);
    // The no-ads item counts among the three listed rewards, yet the bag holds none of it.
    EXPECT_EQ(DB::Bag->GetProp(PropID::AdFree), 0);
    EXPECT_EQ(EnergyManager::Instance().LeftEnergyUnlimitedTime(), 2 * 3600);
    EXPECT_EQ(d->_rewardProps.size(), 3u);
    EXPECT_EQ(screens.Text(d, "Item0"), "x5");
    EXPECT_EQ(screens.Text(d, "Item1"), "x1");
    EXPECT_EQ(screens.Text(d, "Item2"), "2h");
    EXPECT_EQ(d->sSign, "None") << "an empty sign takes the type's name";
    ASSERT_TRUE(screens.Click(d, "ReceiveBtn"));
    // The grant happened on opening, but its announcement comes with the press.
    EXPECT_EQ(updates, std::vector<std::string>{"0->5"});

    DB::User->AdFree(true);
    // The no-ads entry is filtered out, which leaves only 3:1.
    d = Global::CreateRewardDialog("20:1|3:1", "x", nullptr, RewardType::None, "", REWARD_PLACE::None);
    EXPECT_EQ(d->_rewardProps.size(), 1u);
    // One unreadable entry rejects the whole text, even though the first pair is well formed.
    EXPECT_EQ(Global::CreateRewardDialog("0:5|oops", "x", nullptr, RewardType::None, "", REWARD_PLACE::None),
              nullptr);
    EXPECT_TRUE(world.Logged("does not parse"));
}

}  // namespace
