/*
 * Opens the win dialog over a tiny level and drives it with taps, ads and stepped frames, checking
 * its look, the stars it pays out and the way it leaves. Most tests enter through Win, which adds
 * the dialog directly; the first one goes through WinGame instead. Effects outside the dialog are
 * read from two logs, the fixture's Calls() text and the list of pauses. The number of passed
 * levels decides layout, banners and interstitials, so the second argument of Win is chosen with
 * care. Banner and gift settings go in before Win, because the dialog picks its banner as it
 * opens.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/service.h"
#include "engine/fx/particle_system.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/shop_services.h"
#include "src/level_ui/victory_dialog.h"
#include "src/ui/scene_mgr.h"
#include "tests/level_ui/results_fixture.h"
#include "tests/support/config_fixture.h"

namespace lutest {
namespace {

// Keeps the list of pauses for a whole test, across several dialogs, so a test that opens more
// than one either clears it or expects the entries of them all.
struct VictoryDialog : ::testing::Test {
    ResultsFixture f;
    std::vector<std::string> pauses;

    void SetUp() override {
        // Stores each event as state and source, such as "pause:Victory", so that a second resume
        // or a missing one shows up in a plain comparison.
        DispatcherMgr::On("GamePause", [this](bool paused, std::string source) {
            pauses.push_back((paused ? "pause:" : "resume:") + source);
        });
        // Sets the two thresholds the tests count from: 12 for the rate-us level and 3 for the
        // first level with interstitials.
        cf_const::unlockRateUsLv = 12;
        ASSERT_TRUE(shelftest::LoadConfigTexts(f.board.world, {{"config/const/AdsConst", "InterstitialUnlockLv,3,\n"}}));
    }
    // A won level of stars with passed levels behind it, its dialog open.
    VictoryControl* Win(int stars, int passed) {
        f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}}, 0, passed);
        DB::User->MaxPassedLevel(passed);
        f.game().SetStarCount(stars);
        f.gm().SetLevelPlaying(false);
        auto* dialog = SceneMgr::AddTopNode<VictoryControl>(VictoryControl::TemplatePath);
        // Two frames let the dialog open and lay itself out before a test looks at it.
        f.Frames(2);
        // Reading the calls also empties the log, so what starting the level and opening the
        // dialog recorded does not leak into a test's expectation.
        f.Calls();
        return dialog;
    }
    // Counts the stars in flight, which hang directly under the dialog's root; deeper children are
    // not searched.
    int Stars(VictoryControl* d) const {
        int n = 0;
        engine::GameObject* root = d->gameObject();
        for (size_t i = 0; i < root->childCount(); ++i) n += root->child(i)->name() == "VictoryStar" ? 1 : 0;
        return n;
    }
    bool Open() { return engine::FindObject("VictoryDialog") != nullptr; }
};

TEST_F(VictoryDialog, AWinWithoutTimeStarsShowsTheLevelsStars) {
    // With this at 10 and 5 given to Start, the win adds nothing: the 15 stars set below appear
    // unchanged in the text, the bag and the sum.
    cf_const::winLeftTimeExchangeOneStar = 10;
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}}, 5, 1);
    f.game().SetStarCount(15);
    f.gm().WinGame();
    // WinGame brings the dialog up by itself after a while, so the test waits three seconds and
    // then asks for the instance.
    f.Frames(64 * 3);
    auto* dialog = VictoryControl::instance().get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(f.screens.Text(dialog, "StarText"), "15");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Star), 15);
    EXPECT_EQ(DB::User->SumStar(), 15);
    EXPECT_EQ(pauses, (std::vector<std::string>{"pause:Victory"}));
}

TEST_F(VictoryDialog, OpensWithConfettiTheRibbonSpringingInAndTheChestIdling) {
    VictoryControl* dialog = Win(3, 4);  // two frames of 1/64 s in
    engine::GameObject* root = dialog->gameObject();
    auto* confetti = root->GetComponentInChildren<engine::ParticleSystem>();
    ASSERT_NE(confetti, nullptr);
    EXPECT_TRUE(confetti->isEmitting());
    f.Frames(64);  // a second more, at 80 a second, none gone yet
    EXPECT_GT(confetti->time(), 1.0f);
    // A started particle counts as a whole one, hence the rounding up: at 1.03125 s, 82.5 becomes
    // 83.
    EXPECT_EQ(confetti->emittedCount(), static_cast<uint32_t>(std::ceil(confetti->time() * 80)));
    EXPECT_EQ(confetti->particleCount(), confetti->emittedCount());
    // The last bits are thrown at 2 s and gone at 5.2 s; by now about 6 s have passed.
    f.Frames(64 * 5);  // thrown for two seconds, each bit falling for 3.2
    EXPECT_EQ(confetti->particleCount(), 0u);
    EXPECT_FALSE(confetti->IsAlive());

    engine::SkeletonAnimation* ribbon = nullptr;
    engine::SkeletonAnimation* chest = nullptr;
    // Tells the two skeletons apart by object name: the one on ChestIcon is the chest, and any
    // other is taken for the ribbon, the last one found winning.
    for (auto* sk : root->GetComponentsInChildren<engine::SkeletonAnimation>())
        (sk->gameObject()->name() == "ChestIcon" ? chest : ribbon) = sk;
    ASSERT_TRUE(ribbon && chest);
    EXPECT_EQ(ribbon->currentClip(), "idle");  // "in" played out into the sway
    EXPECT_TRUE(ribbon->loop());
    EXPECT_EQ(ribbon->pose().sprite, "fx_ribbon");
    EXPECT_EQ(chest->currentClip(), "idle");
    EXPECT_EQ(chest->pose().sprite, "fx_chest_closed");
    chest->SetAnimation(0, "open", false);
    f.Frames(64);
    EXPECT_TRUE(chest->isComplete());
    EXPECT_EQ(chest->pose().sprite, "fx_chest_open");
    chest->SetAnimation(0, "close-idle", true);
    // No frame runs in between, so SetAnimation has to apply the new clip's first pose at once.
    EXPECT_EQ(chest->pose().sprite, "fx_chest_closed");
}

// One ad payout. The extra is what the multiple adds to the stars already granted: 15 at 4 times
// makes 60, so 45 more. The flying stars fit one for about 20 extra, at least one and at most 50:
// 240 gives 12, while 2000 stops at 50. An empty counter means that its steps are not checked.
struct AdCase {
    int stars;
    float multiple;
    int extra;
    int flying;
    std::vector<std::string> counter;
};

TEST_F(VictoryDialog, AdMultiplierFliesStarsWorthTheExtraAndGoesOn) {
    const AdCase cases[] = {
        {15, 2, 15, 1, {"15", "30"}},
        {120, 3, 240, 12, {}},
        {1000, 3, 2000, 50, {}},
        {15, 4, 45, 2, {"15", "37", "60"}},
    };
    for (const AdCase& c : cases) {
        SCOPED_TRACE(c.stars);
        pauses.clear();
        VictoryControl* d = Win(c.stars, 8);
        // The records carry over from case to case, so the checks compare differences and not
        // totals.
        const int bagBefore = DB::Bag->GetProp(PropID::Star);
        const int sumBefore = DB::User->SumStar();
        ASSERT_TRUE(f.screens.Active(d, "AdBtn"));
        // Stops the multiplier bar and reports a multiple by hand, so the payout does not depend
        // on where the bar happened to stand.
        d->adsCrl->SetStop();
        d->adsCrl->cback(c.multiple);
        ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "AdBtn")));
        f.Frames(1);  // the ad's close report
        EXPECT_EQ(Stars(d), c.flying);
        // The full extra is in the bag while the stars are still flying; the flight only animates
        // the counter.
        EXPECT_EQ(DB::Bag->GetProp(PropID::Star) - bagBefore, c.extra);
        EXPECT_EQ(DB::User->SumStar() - sumBefore, c.extra);
        EXPECT_EQ(f.Calls(), "ad.rewarded(AdStarDouble) rank.upload league+" + std::to_string(c.extra));
        // Collects each different text of the counter. For 45 extra on two stars it reads 15, then
        // 37 (half of 45, rounded down), then 60, the last star bringing the rest.
        std::vector<std::string> seen{f.screens.Text(d, "StarText")};
        for (int i = 0; i < 64 * 2 && Open(); ++i) {
            f.Frames(1);
            // Open() is asked again after the frame because the dialog may have gone during it,
            // and its text must not be read then.
            if (Open() && f.screens.Text(d, "StarText") != seen.back()) seen.push_back(f.screens.Text(d, "StarText"));
        }
        if (!c.counter.empty()) {
            EXPECT_EQ(seen, c.counter);
        }
        f.Frames(64);
        EXPECT_FALSE(Open());
        EXPECT_EQ(pauses, (std::vector<std::string>{"pause:Victory", "resume:Victory"}));
        EXPECT_EQ(f.Calls(), "");  // no interstitial after the ad
    }
}

// Five passed levels give the plain layout with one next button and no ad; the sixth brings the ad
// button, the multiplier bar and the other next button, with the dialog placed higher and its
// content taller.
TEST_F(VictoryDialog, LayoutByPassedLevels) {
    VictoryControl* d = Win(10, 5);
    EXPECT_EQ(Shown(d, {"AdBtn", "MultiplierBar", "NoBgNextBtn", "HasBgNextBtn", "HomeBtn"}),
              "AdBtn- MultiplierBar- NoBgNextBtn- HasBgNextBtn+ HomeBtn+");
    EXPECT_FLOAT_EQ(d->_dialogRoot->anchoredPosition().y, -100);
    EXPECT_FLOAT_EQ(d->pDialog->vecOrign.y, -118);
    EXPECT_FLOAT_EQ(d->ContentTf->rect().height, 415);
    EXPECT_FLOAT_EQ(d->BoxContentTf->rect().height, 145);
    // Destroys the dialog and lets a frame pass, so that the next Win starts without the old one.
    engine::Destroy(d->gameObject());
    f.Frames(1);

    d = Win(10, 6);
    EXPECT_EQ(Shown(d, {"AdBtn", "MultiplierBar", "NoBgNextBtn", "HasBgNextBtn", "HomeBtn"}),
              "AdBtn+ MultiplierBar+ NoBgNextBtn+ HasBgNextBtn- HomeBtn+");
    EXPECT_FLOAT_EQ(d->_dialogRoot->anchoredPosition().y, 25);
    EXPECT_FLOAT_EQ(d->pDialog->vecOrign.y, -77);
    EXPECT_FLOAT_EQ(d->ContentTf->rect().height, 560);
    // The progress row is switched on by hand, then the height is worked out again: the content
    // grows by 48, from 560 to 608.
    d->UnlockProgressObj->SetActive(true);
    d->SetContentHeightWithUnlockProgress();
    EXPECT_FLOAT_EQ(d->ContentTf->rect().height, 608);
    EXPECT_FLOAT_EQ(d->BoxContentTf->rect().height, 213);
}

TEST_F(VictoryDialog, BannerChoice) {
    struct Case {
        int passed;
        bool pass;
        int streak;
        const char* shown;
    };
    // The first row has both banners on offer and shows that the battle pass goes before the
    // streak. At 7 passed levels neither appears, although both are on offer there too.
    const Case cases[] = {
        {8, true, 1, "BattlePassBanner+ VictoriesBanner-"},
        {7, true, 1, "BattlePassBanner- VictoriesBanner-"},
        {8, false, 1, "BattlePassBanner- VictoriesBanner+"},
        {8, false, 0, "BattlePassBanner- VictoriesBanner-"},
        {2, true, 1, "BattlePassBanner- VictoriesBanner-"},  // the next level is the first with interstitials
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passed);
        f.battlePassBanner = c.pass;
        f.activityStatus = c.streak;
        VictoryControl* d = Win(10, c.passed);
        EXPECT_EQ(Shown(d, {"BattlePassBanner", "VictoriesBanner"}), c.shown);
        engine::Destroy(d->gameObject());
        f.Frames(1);
    }
}

// The streak banner's go button rests after its tap and leads home to the
// activity.
TEST_F(VictoryDialog, TheStreakBannersGoRestsAndLeadsToTheActivity) {
    f.battlePassBanner = false;
    f.activityStatus = 1;
    VictoryControl* d = Win(10, 8);
    ASSERT_EQ(Shown(d, {"VictoriesBanner"}), "VictoriesBanner+");
    engine::GameObject* part = f.screens.Part(d, "GoBtn");
    ASSERT_NE(part, nullptr);
    MButton* go = part->GetComponent<MButton>();
    ASSERT_TRUE(f.board.world.Click(part));
    // Checked without a frame in between: the button has to be off as soon as the tap is handled,
    // or a second tap could get in.
    EXPECT_FALSE(go->interactable());
    const std::any data = SceneMgr::GetData();
    // An any_cast to the wrong type throws, so the data is checked for a value first; it has to
    // hold a std::string, not a character pointer.
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(std::any_cast<std::string>(data), "VictoriesActivity");
}

// The no-ads banner shows the gold of the offer's gift as written, the first
// gold entry only, and 0 for a gift without gold.
TEST_F(VictoryDialog, TheNoAdsBannerShowsTheGoldOfItsGift) {
    const char* head = "1,StarterGift,,-1,1:3,,48,1,0,0,0,Offer,";
    struct Case {
        const char* items;
        const char* gold;
    };
    // Prop 0 is the gold. In the first case 0500 keeps its leading zero and the later 9 is
    // ignored; in the second, 00 still counts as prop 0.
    for (const Case& c : {Case{"0:0500|20:1|0:9", "0500"}, Case{"20:1|00:700", "700"}, Case{"20:1", "0"}}) {
        SCOPED_TRACE(c.items);
        // The gift row needs the store index as its second column, so "1,7," replaces the "1,"
        // that head + 2 skips, giving 1,7,StarterGift and so on. AdStoreIndex names the same store
        // row 7.
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            f.board.world, {{"config/tables/Stores", "7,noads,noads.ios,1,3.99\n"},
                            {"config/tables/Gift", std::string("1,7,") + (head + 2) + c.items + ",50,No ads,\n"},
                            {"config/const/GiftConst", "AdStoreIndex,7,\nUnlockNoAdsLv,2,\n"},
                            {"config/const/AdsConst", "InterstitialUnlockLv,3,\n"}}));
        VictoryControl* d = Win(10, 4);
        ASSERT_TRUE(d->_adFreeBanner);
        EXPECT_TRUE(d->_adFreeBanner->gameObject()->activeSelf());
        EXPECT_EQ(d->_adFreeBanner->goldText->text, c.gold);
        engine::Destroy(d->gameObject());
        f.Frames(1);
    }
}

// The banner's buy button opens the offer's gift pop-up; a no-ads store row
// that carries no gift opens nothing.
TEST_F(VictoryDialog, TheNoAdsBannersBuyOpensItsGiftAndNothingWithoutOne) {
    // Stands in for the pop-up and notes just the gift id, so an empty list means that nothing was
    // opened.
    struct Pops final : IGiftPop {
        std::vector<int> gifts;
        void pop(bool, int giftId, const StoreInfo&, bool, std::function<void()>) override { gifts.push_back(giftId); }
    };
    auto pops = std::make_shared<Pops>();
    engine::Service<IGiftPop>::Install(pops);
    // The gift belongs to store row 7, then to row 8, while AdStoreIndex stays 7. In the second
    // round the offer's own row has no gift, yet the banner is still there to be pressed.
    for (const char* store : {"7", "8"}) {
        SCOPED_TRACE(store);
        pops->gifts.clear();
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            f.board.world, {{"config/tables/Stores", "7,noads,noads.ios,1,3.99\n8,other,other.ios,1,1.99\n"},
                            {"config/tables/Gift", std::string("1,") + store +
                                                       ",StarterGift,,-1,1:3,,48,1,0,0,0,Offer,0:500|20:1,50,No ads,\n"},
                            {"config/const/GiftConst", "AdStoreIndex,7,\nUnlockNoAdsLv,2,\n"},
                            {"config/const/AdsConst", "InterstitialUnlockLv,3,\n"}}));
        VictoryControl* d = Win(10, 4);
        ASSERT_TRUE(d->_adFreeBanner);
        d->_adFreeBanner->BuyAdFree();
        EXPECT_EQ(pops->gifts, std::string(store) == "7" ? std::vector<int>{1} : std::vector<int>{});
        engine::Destroy(d->gameObject());
        f.Frames(1);
    }
}

TEST_F(VictoryDialog, NextSkipsTheInterstitialOnlyAfterTheRateUsLevel) {
    // The rate-us level is 12: a win with 12 passed levels still plays the interstitial, one with
    // 13 does not.
    for (int passed : {12, 13}) {
        VictoryControl* d = Win(10, passed);
        ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "NoBgNextBtn")));
        // A second tap on another way out; the single interstitial and the single resume for each
        // dialog show that it adds nothing.
        f.board.world.Click(f.screens.Part(d, "HomeBtn"));
        f.Frames(64);
        EXPECT_EQ(f.Calls(), passed == 13 ? "" : "ad.interstitial(AdInterstitial)");
        EXPECT_FALSE(Open());
    }
    EXPECT_EQ(pauses, (std::vector<std::string>{"pause:Victory", "resume:Victory", "pause:Victory", "resume:Victory"}));
}

TEST_F(VictoryDialog, AutoEjectGoesHomeOnce) {
    f.judgeAutoEject = 2;
    VictoryControl* d = Win(10, 5);
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "HasBgNextBtn")));
    f.Frames(64);
    EXPECT_EQ(f.Calls(), "ad.interstitial(AdInterstitial)");
    EXPECT_EQ(pauses, (std::vector<std::string>{"pause:Victory", "resume:Victory"}));
    // No next level is being built, which is how the test tells going home from going on.
    EXPECT_FALSE(f.gm().Building());
}

TEST_F(VictoryDialog, ANextTapDuringTheStarFlightLeavesOnce) {
    VictoryControl* d = Win(30, 8);
    d->adsCrl->SetStop();
    d->adsCrl->cback(2);
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "AdBtn")));
    f.Frames(2);  // the ad closes
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "NoBgNextBtn")));
    // Long enough for the star flight to end as well; its own way out must not resume the game a
    // second time.
    f.Frames(64 * 3);
    EXPECT_FALSE(Open());
    EXPECT_EQ(pauses, (std::vector<std::string>{"pause:Victory", "resume:Victory"}));
}

TEST_F(VictoryDialog, AnAdPayingOutAfterTheDialogWentStillGrantsItsStars) {
    VictoryControl* d = Win(20, 8);
    d->adsCrl->SetStop();
    d->adsCrl->cback(3);
    // Keeps the ad open until ReleaseAd, so that its payout can arrive after the dialog is
    // destroyed.
    f.ads.hold = true;
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "AdBtn")));
    engine::Destroy(d->gameObject());
    f.Frames(1);
    // Read after the dialog went and before the ad pays, so the difference is the ad's alone: 20
    // stars at 3 times leave 40 to add. From the destruction on, d must not be used.
    const int bag = DB::Bag->GetProp(PropID::Star);
    ASSERT_TRUE(f.ReleaseAd());
    f.Frames(1);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Star) - bag, 40);
    EXPECT_EQ(f.Calls(), "ad.rewarded(AdStarDouble) rank.upload league+40");
}

// Hands out whatever row the test puts in, and null until then, which stands for no chest. The
// test keeps its own pointer, so it can set the row after the service is installed.
struct Chest : IModelChestControl {
    std::shared_ptr<const ::ModelChest> row;
    std::shared_ptr<const ::ModelChest> GetNowModelChest() const override { return row; }
};

TEST_F(VictoryDialog, AModelChestThresholdCrossedSendsTheWinnerHome) {
    auto chest = std::make_shared<Chest>();
    engine::Service<IModelChestControl>::Install(chest);
    VictoryControl* d = Win(10, 13);
    // Modify takes a change and not a total, so the difference brings the bag to exactly 105.
    DB::Bag->Modify(PropID::Star, 105 - DB::Bag->GetProp(PropID::Star), "Test", false, "");
    EXPECT_FALSE(d->CheckCompletedModelChest(10));  // no chest row: no chest
    auto row = std::make_shared<::ModelChest>();
    row->CompletedNum = 100;
    chest->row = row;
    // A chest is completed by the gain that crosses its threshold. With 105 in the bag and 100
    // needed, a gain of 4 started from 101, already past it; the dialog's own 10 started from 95
    // and crosses it.
    EXPECT_FALSE(d->CheckCompletedModelChest(4));
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "NoBgNextBtn")));
    f.Frames(64);
    // With 13 passed levels a plain next plays no interstitial, so this one, with no level being
    // built, comes from the way home.
    EXPECT_EQ(f.Calls(), "ad.interstitial(AdInterstitial)");
    EXPECT_FALSE(f.gm().Building());
}

}  // namespace
}  // namespace lutest
