/*
 * Drives the dialog of a lost level through its ways out: reviving for gold or an ad, retrying,
 * and going home. A test first loads its tables with Load, sets the player's data, then calls Lose
 * to stop a level and open the dialog. Outcomes are read from the fixture's call log, the recorded
 * pauses, the saved player data and whether the level is playing again. Many cases turn on the
 * daily ad allowance, where -1 means unlimited and 0 means none. The last one covers the free-gold
 * widget inside the dialog.
 */
#include <gtest/gtest.h>

#include "engine/bridge/analytics_bridge.h"
#include "src/config/cf_const.h"
#include "src/core/time_utils.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/rewards_dialog.h"
#include "src/gameplay/neighbours.h"
#include "src/level_ui/failure_dialog.h"
#include "src/ui/scene_mgr.h"
#include "tests/level_ui/results_fixture.h"
#include "tests/support/config_fixture.h"

namespace lutest {
namespace {

using Orvel::Time::TimeUtils;

using GameScene::FailureControl;

struct FailureDialog : ::testing::Test {
    ResultsFixture f;
    // Kept apart from the fixture's call log, so the tests check the order of pauses among
    // themselves but not against other calls.
    std::vector<std::string> pauses;

    void SetUp() override {
        DispatcherMgr::On("GamePause", [this](bool paused, std::string source) {
            pauses.push_back((paused ? "pause:" : "resume:") + source);
        });
        DispatcherMgr::On("ReviveShowAddTime", [this](std::shared_ptr<const ::Revive> row) {
            // Logs the Id of the revive row that was used, or -1 when the event brings none.
            f.Record("addTime(" + std::to_string(row ? row->Id : -1) + ")");
        });
    }
    // Has to run before the dialog opens, and returns false when the texts don't load. The first
    // default revive row costs 120 gold, the second 200. An empty revive text leaves the dialog
    // with nothing to sell.
    bool Load(int reviveAds, const std::string& revive = "1,0,120,,,30,0\n2,1,200,,,30,0\n",
              const std::string& levelConst = "") {
        cf_const::nReviveTime = 30;
        return shelftest::LoadConfigTexts(
            f.board.world, {{"config/tables/Revive", revive},
                            {"config/const/CommonConst", "ReviveSendPropOpenLevel,1,\n"},
                            {"config/const/LevelDataConst", levelConst},
                            {"config/const/AdsConst", "ReviveAdNum," + std::to_string(reviveAds) + ",\n"}});
    }
    // A lost level (a full tray unless timed out) with its dialog open.
    FailureControl* Lose(float timer = 20) {
        f.Start({{.shelves = {{.size = 4}, {.size = 4}}, .stash = "AABBCCDDEEFFGGHH"}}, timer, 3);
        // The level is stopped here, so a later LevelPlaying() of true can only come from a
        // revive.
        f.gm().SetLevelPlaying(false);
        f.screens.layers()->SetLayerVisible(1, false);
        auto* dialog = SceneMgr::AddTopNode<FailureControl>(FailureControl::TemplatePath);
        f.Frames(72);  // past the opening's input mask
        // Throws away what the start and the opening logged.
        f.Calls();
        return dialog;
    }
    // Null when the part is missing or has no button; the tests use the result unchecked, so the
    // name must exist.
    MButton* Button(FailureControl* d, const std::string& name) {
        engine::GameObject* go = f.screens.Part(d, name);
        return go ? go->GetComponent<MButton>() : nullptr;
    }
    bool Open() { return engine::FindObject("FailureDialog") != nullptr; }
};

TEST_F(FailureDialog, ReasonPriceAndCloseButtonAfterTwoSeconds) {
    ASSERT_TRUE(Load(3));
    // A timer of 0 counts as out of time. At 0.25, further down, time is left and the full tray is
    // the reason shown.
    FailureControl* d = Lose(0);
    EXPECT_EQ(f.screens.Text(d, "GoldNumber"), "120");
    EXPECT_EQ(f.screens.Text(d, "AddTimes"), "+30s");
    EXPECT_EQ(Shown(d, {"OutTime", "CollectFull", "CloseBtn", "GoldBlockRoot"}),
              "OutTime+ CollectFull- CloseBtn- GoldBlockRoot+");
    EXPECT_EQ(pauses, (std::vector<std::string>{"pause:Failure"}));
    // The close button is still hidden after the 72 frames of Lose and visible 64 frames later.
    f.Frames(64);
    EXPECT_TRUE(f.screens.Active(d, "CloseBtn"));
    engine::Destroy(d->gameObject());
    f.Frames(1);
    d = Lose(0.25f);
    EXPECT_EQ(Shown(d, {"OutTime", "CollectFull"}), "OutTime- CollectFull+");
}

// allowance, left today -> ad button, counter, usable, countdown
struct AdCase {
    int allowance;
    // May be negative; -2 is shown and treated like 0.
    int left;
    // Expected text from Shown: each part's name followed by "+" when visible or "-" when not.
    const char* shown;
    // Left empty where the counter is hidden and its text isn't checked.
    const char* counter;
    // Checked only when the allowance isn't 0, as there is no ad button otherwise.
    bool usable;
};

TEST_F(FailureDialog, AdOfferFollowsTheDailyAllowance) {
    const AdCase cases[] = {
        {-1, 0, "AdReviveBtn+ AdNum- AdTimeLeftRoot- FreeGold-", "", true},
        {0, 3, "AdReviveBtn- AdNum- AdTimeLeftRoot- FreeGold-", "", false},
        {3, 0, "AdReviveBtn+ AdNum+ AdTimeLeftRoot+ FreeGold-", "0", false},
        {3, -2, "AdReviveBtn+ AdNum+ AdTimeLeftRoot+ FreeGold-", "0", false},
        {3, 2, "AdReviveBtn+ AdNum+ AdTimeLeftRoot- FreeGold-", "2", true},
    };
    for (const AdCase& c : cases) {
        SCOPED_TRACE(c.allowance * 10 + c.left);
        ASSERT_TRUE(Load(c.allowance));
        DB::User->LoginTimestamp(TimeUtils::TotalSeconds(TimeUtils::UtcNow()));  // no daily refill today
        DB::User->SurReviveAdNum(c.left);
        FailureControl* d = Lose();
        auto& bg = static_cast<engine::RectTransform&>(f.screens.Part(d, "Bg")->transform());
        EXPECT_EQ(Shown(d, {"AdReviveBtn", "AdNum", "AdTimeLeftRoot", "FreeGold"}), c.shown);
        // Without the ad button the panel loses 150 of its 1320 height.
        EXPECT_FLOAT_EQ(bg.rect().height, c.allowance == 0 ? 1320 - 150 : 1320);
        if (*c.counter) {
            EXPECT_EQ(f.screens.Text(d, "AdNumText"), c.counter);
        }
        if (c.allowance != 0) {
            EXPECT_EQ(Button(d, "AdReviveBtn")->interactable(), c.usable);
        }
        // The countdown runs only for a limited allowance that is used up; an unlimited one has
        // nothing to wait for.
        EXPECT_EQ(d->countdownTw.IsActive(), c.allowance > 0 && c.left <= 0);
        // Clears the dialog away before the next case opens its own.
        engine::Destroy(d->gameObject());
        f.Frames(1);
    }
}

TEST_F(FailureDialog, CountdownEndsAtThePlayerManagersNewDayAndRefills) {
    ASSERT_TRUE(Load(3));
    // 22:00 UTC is already the next day in a +8 zone: the refill still waits for midnight UTC.
    f.board.world.clock().SetZone("Asia/Shanghai");
    // Two hours before midnight UTC. In the +8 zone it is 06:00, so a countdown to local midnight
    // would start near 18 hours instead of 2.
    f.board.world.clock().SetUtcMs(shelftest::World::UtcMs(2026, 3, 10, 22, 0, 0));
    DB::User->LoginTimestamp(TimeUtils::TotalSeconds(TimeUtils::UtcNow()));
    DB::User->SurReviveAdNum(0);
    FailureControl* d = Lose();
    EXPECT_EQ(f.screens.Text(d, "Countdown"), "01:59:59");  // the opening took a second
    MButton* ad = Button(d, "AdReviveBtn");
    EXPECT_FALSE(ad->interactable());
    // 900 frames of 8 seconds make 7200 seconds, enough to cross midnight; the two frames after it
    // let the refill show.
    f.Frames(7200 / 8, 8.0);
    f.Frames(2);
    EXPECT_EQ(DB::User->SurReviveAdNum(), 3);
    EXPECT_TRUE(ad->interactable());
    EXPECT_EQ(Shown(d, {"AdTimeLeftRoot"}), "AdTimeLeftRoot-");
    EXPECT_EQ(f.screens.Text(d, "AdNumText"), "3");
}

TEST_F(FailureDialog, GoldExactlyThePriceRevivesOneLessOpensTheStore) {
    ASSERT_TRUE(Load(3));
    FailureControl* d = Lose(20);
    // Modify takes a difference, so this brings the purse to exactly 119 whatever it held, one
    // short of the price.
    DB::Bag->Modify(PropID::Money, 119 - DB::Bag->GetProp(PropID::Money), "Test", false, "");
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "GoldReviveBtn")));
    EXPECT_EQ(f.Calls(), "store(1,-,-)");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 119);
    // A refused revive has to unlock both buttons again, or the player would come back from the
    // store to a dead dialog.
    EXPECT_TRUE(Button(d, "GoldReviveBtn")->interactable());
    EXPECT_TRUE(Button(d, "AdReviveBtn")->interactable());

    DB::Bag->Modify(PropID::Money, 1, "Test", false, "");
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "GoldReviveBtn")));
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 0);
    EXPECT_EQ(f.Calls(), "addTime(1)");
    EXPECT_EQ(f.game().Statistics()._reviveCount, 1);
    // The 20 seconds left plus the 30 of the revive.
    EXPECT_FLOAT_EQ(f.game().Timer(), 50);
    EXPECT_TRUE(f.gm().LevelPlaying());
    EXPECT_EQ(DB::User->LevelFailCount(), 1);
    f.Frames(64);
    EXPECT_FALSE(Open());
    EXPECT_EQ(pauses, (std::vector<std::string>{"pause:Failure", "resume:Failure"}));
    // Counts the Level_Revive events of the whole test: the refused click must not add one.
    int revives = 0;
    for (const auto& call : f.board.world.analytics().calls()) revives += call.event == "Level_Revive" ? 1 : 0;
    EXPECT_EQ(revives, 1);
}

TEST_F(FailureDialog, AdReviveSpendsOneOfTodaysAndAFailedAdChangesNothing) {
    ASSERT_TRUE(Load(3));
    DB::User->LoginTimestamp(TimeUtils::TotalSeconds(TimeUtils::UtcNow()));
    DB::User->SurReviveAdNum(2);
    FailureControl* d = Lose();
    f.ads.rewardedStatus = "fail";
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "AdReviveBtn")));
    f.Frames(2);
    EXPECT_EQ(f.Calls(), "ad.rewarded(AdRevive)");
    EXPECT_TRUE(Button(d, "AdReviveBtn")->interactable());
    // A failed watch leaves the allowance at 2; only the successful one below takes it to 1.
    EXPECT_EQ(DB::User->SurReviveAdNum(), 2);

    f.ads.rewardedStatus = "succ";
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "AdReviveBtn")));
    f.Frames(2);
    EXPECT_EQ(f.Calls(), "ad.rewarded(AdRevive) addTime(1)");
    EXPECT_EQ(DB::User->SurReviveAdNum(), 1);
    EXPECT_EQ(f.game().Statistics()._reviveByAdCount, 1);
    // Ad revives have their own counter and leave the gold one at 0.
    EXPECT_EQ(f.game().Statistics()._reviveCount, 0);
    EXPECT_TRUE(f.gm().LevelPlaying());
}

TEST_F(FailureDialog, AnAdAnsweringAfterHomeNeverRevives) {
    ASSERT_TRUE(Load(-1));
    FailureControl* d = Lose();
    // Keeps the ad's answer back until ReleaseAd, so the player can leave while it is still open.
    f.ads.hold = true;
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "AdReviveBtn")));
    f.Frames(3 * 64 + 2);  // the invisible waiting dialog over the screen closes itself
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "HomeBtn")));
    // The answer is really delivered, but the dialog has already been left: no addTime is logged
    // and the level stays stopped.
    EXPECT_TRUE(f.ReleaseAd());
    f.Frames(64);
    // The dialog breaks the streak, and so does the way home.
    EXPECT_EQ(f.Calls(), "ad.rewarded(AdRevive) streak.lose streak.lose energy-1 ad.interstitial(AdInterstitial)");
    EXPECT_FALSE(f.gm().LevelPlaying());
    EXPECT_EQ(f.game().Statistics()._reviveByAdCount, 0);
    EXPECT_FALSE(Open());
    // Leaving for home sends no resume; only a revive does.
    EXPECT_EQ(pauses, (std::vector<std::string>{"pause:Failure"}));
}

TEST_F(FailureDialog, RetryAndHomeSpendEnergyOnce) {
    ASSERT_TRUE(Load(3));
    // Retry with energy: the interstitial, then the streak and the energy, then the replay.
    FailureControl* d = Lose();
    // Waits for the close button, which isn't there when the dialog opens.
    f.Frames(128);
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "CloseBtn")));
    // Further presses after the first choice. Their results are ignored on purpose; the log below
    // shows that energy is still spent once.
    f.board.world.Click(f.screens.Part(d, "CloseBtn"));
    f.board.world.Click(f.screens.Part(d, "HomeBtn"));
    EXPECT_EQ(f.Calls(), "ad.interstitial(AdInterstitial) streak.lose energy-1");
    f.Frames(64);
    EXPECT_FALSE(Open());
    EXPECT_EQ(DB::User->LevelFailCount(), 1);  // the replay's give-up

    // Retry without energy is Home.
    f.energy = false;
    d = Lose();
    f.Frames(128);
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "CloseBtn")));
    f.board.world.Click(f.screens.Part(d, "HomeBtn"));
    // Going home breaks the streak twice and puts the interstitial last, whereas the retry above
    // starts with it.
    EXPECT_EQ(f.Calls(), "streak.lose streak.lose energy-1 ad.interstitial(AdInterstitial)");
    f.Frames(64);
    EXPECT_FALSE(Open());
    EXPECT_EQ(DB::User->LevelFailCount(), 2);
    EXPECT_EQ(pauses, (std::vector<std::string>{"pause:Failure", "pause:Failure"}));
}

TEST_F(FailureDialog, ItemReviveShowsItsPropFirstAndRevivesWithIt) {
    // ItemReviveChoose 14 selects the back prop, so BackProp is the one shown, not HintProp.
    ASSERT_TRUE(Load(3, "1,0,120,,,30,0\n", "ItemReviveIsOpen,1,\nItemReviveChoose,14,\nBackUnlockLevel,2,\n"));
    // Set up by hand because Lose runs 72 frames before returning, and the prop and its input mask
    // are checked at frame 64.
    f.Start({{.shelves = {{.size = 4}, {.size = 4}}, .stash = "AABBCCDDEEFFGGHH"}}, 20, 3);
    f.gm().SetLevelPlaying(false);
    auto* d = SceneMgr::AddTopNode<FailureControl>(FailureControl::TemplatePath);
    f.Frames(64);
    EXPECT_EQ(Shown(d, {"HintProp", "BackProp", "InputMask"}), "HintProp- BackProp+ InputMask+");
    f.Frames(128);
    // The mask has to be gone by now, or the gold button couldn't be clicked.
    EXPECT_EQ(Shown(d, {"HintProp", "BackProp", "InputMask"}), "HintProp- BackProp- InputMask-");
    DB::Bag->Modify(PropID::Money, 120, "Test", false, "");
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "GoldReviveBtn")));
    EXPECT_EQ(f.game().Statistics()._reviveCount, 1);
    EXPECT_TRUE(f.gm().LevelPlaying());
}

// Reports four collected gold blocks, the number the dialog should show.
struct Blocks : IGoldProductManager {
    int CollectCount() const override { return 4; }
};

TEST_F(FailureDialog, CollectedGoldBlocksSlideIn) {
    ASSERT_TRUE(Load(3));
    // Installed before the dialog opens, so it is in place when the dialog asks for the count.
    engine::Service<IGoldProductManager>::Install(std::make_shared<Blocks>());
    FailureControl* d = Lose();
    f.Frames(64 * 5);
    EXPECT_EQ(f.screens.Text(d, "GoldBlockCount"), "4");
    EXPECT_FLOAT_EQ(f.screens.Part(d, "GoldBlockRoot")->transform().localPosition().x, 0);
    // The reason text has moved out to -900 while the gold blocks settle at 0 in its place.
    EXPECT_FLOAT_EQ(f.screens.Part(d, "ReasonRoot")->transform().localPosition().x, -900);
}

TEST_F(FailureDialog, WithoutAReviveRowOnlyGivingUpIsOffered) {
    ASSERT_TRUE(Load(3, ""));
    FailureControl* d = Lose();
    EXPECT_EQ(Shown(d, {"GoldReviveBtn", "AdReviveBtn", "HomeBtn"}), "GoldReviveBtn- AdReviveBtn- HomeBtn+");
    // The button is hidden, so the handler is called directly; without a row it must not bring the
    // level back.
    d->ClickGoldRevive(nullptr);
    EXPECT_FALSE(f.gm().LevelPlaying());
}

}  // namespace
}  // namespace lutest

namespace lutest {

// The free-gold widget: a failed watch changes nothing and unlocks the close
// button; the last watch pays its gold through the rewards dialog, shows 0
// and hides the widget.
TEST_F(FailureDialog, TheLastFreeGoldWatchPaysShowsZeroAndHides) {
    ASSERT_TRUE(Load(3));
    cf_const::freeGoldReward = 40;
    DB::User->LoginTimestamp(TimeUtils::TotalSeconds(TimeUtils::UtcNow()));
    DB::User->SurReviveAdNum(2);
    // One watch left, so a single success uses up the day's free gold.
    DB::User->SurFreeGoldNum(1);
    DB::Bag->SetProp("Money", 7);
    FailureControl* d = Lose();
    f.Frames(64);
    ASSERT_TRUE(f.screens.Active(d, "FreeGold"));
    EXPECT_EQ(f.screens.Text(d, "NumText"), "1");
    EXPECT_EQ(f.screens.Text(f.screens.Part(d, "FreeGold")->GetComponent<FreeGold>(), "AdBtn"), "+40");
    MButton* close = d->pDialog->closeBtn.get();

    // Failing and held at once: the lock on the close button can be seen while the ad is open, and
    // its release once the failure arrives.
    f.ads.rewardedStatus = "fail";
    f.ads.hold = true;
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "AdBtn")));
    EXPECT_FALSE(close->interactable()) << "locked while the ad runs";
    f.ReleaseAd();
    f.Frames(2);
    EXPECT_TRUE(close->interactable());
    // The failed watch doesn't count against the day.
    EXPECT_EQ(DB::User->SurFreeGoldNum(), 1);
    EXPECT_EQ(f.Calls(), "ad.rewarded(AdFreeGold)");

    f.ads.hold = false;
    f.ads.rewardedStatus = "succ";
    f.Frames(3 * 64);
    ASSERT_TRUE(f.board.world.Click(f.screens.Part(d, "AdBtn")));
    f.Frames(2);
    EXPECT_EQ(DB::User->SurFreeGoldNum(), 0);
    EXPECT_EQ(f.screens.Text(d, "NumText"), "0");
    EXPECT_FALSE(f.screens.Active(d, "FreeGold"));
    // The 7 gold from the start plus the reward of 40.
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 47);
    // The cast gives null if layer 3 is showing something other than the rewards dialog, which the
    // assertion below catches.
    auto* rewards = dynamic_cast<RewardsDialog*>(f.screens.layers()->GetLayerController(3)->CurrentContent());
    ASSERT_NE(rewards, nullptr);
    EXPECT_EQ(rewards->sSign, "FreeGold");
    EXPECT_FALSE(f.screens.Active(rewards, "AdBtn")) << "no double for free gold";
}

}  // namespace lutest
