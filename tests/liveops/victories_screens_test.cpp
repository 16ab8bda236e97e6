/*
 * Plays the streak's screens as a player would: the entrance, its start notice, the activity
 * dialog, the banner and the rewards dialog. The fixture's clock and record set the scene, a tap
 * or a direct call on a component acts on it, and world.Step runs the frames in which dialogs
 * open, count down and close. The results are read from the components themselves, from the bag
 * and from the analytics and platform bridges. Looking for a dialog before stepping far enough can
 * find the old state, so the number of steps matters wherever a dialog closes.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/bridge/analytics_bridge.h"
#include "engine/bridge/platform_bridge.h"
#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "src/config/cf_const.h"
#include "src/economy/rewards_dialog.h"
#include "src/level_ui/victory_dialog.h"
#include "src/liveops/victories/victories_screens.h"
#include "src/liveops/victories/victories_services.h"
#include "src/service/analytics_bridges.h"
#include "src/ui/scene_mgr.h"
#include "tests/liveops/victories_fixture.h"
#include "tests/support/screens.h"
#include "tests/ui/ui_fixtures.h"

namespace {

const char* kStreakKeys = R"({
    "Language276": {"value": "Play"},
    "Language277": {"value": "Claim"},
    "Language282": {"value": "The winning streak has ended."},
    "Language283": {"value": "Win levels in a row to open every chest!"},
    "Language389": {"value": "I won {0} levels in a row!"}
})";

// Adds the screen layers, the English texts and a built entrance to the streak fixture. The base
// SetUp runs first, since the entrance works on the record and tables it loads.
class StreakScreens : public streaktest::StreakFixture {
protected:
    void SetUp() override {
        StreakFixture::SetUp();
        uitest::InstallEnglish(kStreakKeys);
        Victories::InstallServices();
        engine::Template entrance("Entrance", [](engine::GameObject& root) {
            root.UseTransform<engine::RectTransform>().SetSizeDelta({170, 170});
            VictoriesActivityEntrance::Build(&root);
        });
        _entrance = engine::Instantiate(entrance, screens.layers()->gameObject())->GetComponent<VictoriesActivityEntrance>();
    }
    // Searches the layers anew on each call, so null means that no dialog is open; tests use that
    // to check closing.
    VictoriesActivityDialog* Dialog() const {
        return screens.layers()->gameObject()->GetComponentInChildren<VictoriesActivityDialog>();
    }
    RewardsDialog* Rewards() const { return screens.layers()->gameObject()->GetComponentInChildren<RewardsDialog>(); }
    // Wins n levels in Friday's issue (chests at 3, 5 and 10).
    VictoriesActivityDialog* OpenAfterWins(int wins) {
        // The issue must be running before the entrance is entered, and the step lets the dialog
        // come up before it is looked up. Null comes back if it did not open, so callers assert on
        // it.
        RunningWithWins(wins);
        _entrance->EnterActivityDialog();
        world.Step();
        return Dialog();
    }

    // The base class's world is built before this member and destroyed after it, so the reference
    // stays valid for the screens' whole life.
    shelftest::Screens screens{world};
    VictoriesActivityEntrance* _entrance = nullptr;
};

TEST_F(StreakScreens, TheEntranceHidesWithoutAnIssueAndCountsDownToTheStartOrTheEnd) {
    struct Case {
        int day, hour;
        bool shown, soon, time;
        const char* text;
    };
    // Thursday has no issue and hides the entrance; Friday at 10:00 shows the waiting label
    // without a time; Friday at 20:30 counts down the 2 hours 30 minutes left until 23:00.
    for (const Case& c : {Case{12, 21, false, false, false, ""}, Case{13, 10, true, true, false, ""},
                          Case{13, 20, true, false, true, "02:30:00"}}) {
        At(c.day, c.hour, c.hour == 20 ? 30 : 0);
        // Init makes the entrance take up the new time, as the same object serves all three cases.
        _entrance->Init();
        world.Step();
        EXPECT_EQ(_entrance->gameObject()->activeSelf(), c.shown) << c.day << " " << c.hour;
        EXPECT_EQ(_entrance->beforeStartingValueObj->activeSelf(), c.soon);
        EXPECT_EQ(_entrance->timeTex->gameObject()->activeSelf(), c.time);
        if (c.time) {
            EXPECT_EQ(_entrance->timeTex->text, c.text);
        }
    }
}

TEST_F(StreakScreens, ATapOpensTheStartNoticeBeforeTheStartAndTheDialogAfterClosingTheNotice) {
    // Both entries carry the hours 20 and 23, which the notice prints as 20:00-23:00.
    cf_const::victoriesActivityDate = "1,20,23|2,20,23";
    _entrance->Init();
    _entrance->ClickEntrance(nullptr);
    world.Step();
    ASSERT_TRUE(_entrance->startNoticeDialog);
    EXPECT_EQ(_entrance->startNoticeDialog->timeTex->text, "20:00-23:00");
    EXPECT_TRUE(Rec().WindowPopPreStart());
    // The same tap now finds a running issue: it closes the notice and opens the dialog, and the
    // second step lets the closed notice go, so that its pointer tests false.
    At(13, 20, 0);
    _entrance->ClickEntrance(nullptr);
    world.Step(2);
    EXPECT_FALSE(_entrance->startNoticeDialog);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Rec().WindowPopStarted());
    cf_const::victoriesActivityDate = "";
}

TEST_F(StreakScreens, TheBannerShowsOnlyWhenTheNextLevelEndsInThreeSixOrNineWhileRunning) {
    engine::GameObject* go = engine::GameObject::Create("Banner");
    auto* banner = go->AddComponent<VictoriesActivityBanner>();
    RunningWithWins(0);
    // The banner looks at the level to be played, one above the highest passed: 12 leads to 13,
    // which ends in 3, and 13 leads to 14, which does not qualify.
    DB::User->MaxPassedLevel(12);
    EXPECT_TRUE(banner->Show());
    DB::User->MaxPassedLevel(13);
    EXPECT_FALSE(banner->Show());
    // 15 leads to 16, which would qualify while running, so the refusal below comes from the clock
    // alone.
    DB::User->MaxPassedLevel(15);
    At(13, 23, 30);
    EXPECT_FALSE(banner->Show()) << "after the end";
}

TEST_F(StreakScreens, TwoClaimableChestsComeInOneRewardsDialogWithTheLastChestsBox) {
    RunningWithWins(10);
    // With the first chest already marked, the ten wins leave the chests at 5 and 10 to claim: 70
    // and 100 gold make 170, plus one of item 21.
    Rec().ReceivedChests.Set(0, 1);
    _entrance->EnterActivityDialog();
    world.Step();
    VictoriesActivityDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->canReceiveNum, 2);
    EXPECT_EQ(dialog->btnTex->text, "Claim");
    // While chests wait to be claimed the close button is hidden, so the main button is the way
    // on.
    EXPECT_FALSE(dialog->closeBtnObj->activeSelf());
    EXPECT_EQ(dialog->highestValueTex->text, "Max:10");
    EXPECT_EQ(dialog->items[0]->anim->currentClip(), "open-idle");
    EXPECT_EQ(dialog->items[1]->anim->currentClip(), "close-idle");

    EXPECT_TRUE(screens.Click(dialog, "BtnPlay"));
    RewardsDialog* rewards = Rewards();
    ASSERT_NE(rewards, nullptr);
    EXPECT_EQ(RewardsDialog::VictoriesBoxName()(), "3");
    // The bag is filled by the click on the dialog's button, before the rewards dialog is
    // confirmed; confirming only moves the screens on.
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 170);
    auto sent = world.analytics().OfEvent("Activity_Victories_Reward");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->Properties()["TaskItem"], "0|170,21|1");
    rewards->ClickReceive(nullptr);
    world.Step(200);
    EXPECT_TRUE(Mgr().HasGetAllChests());
    EXPECT_EQ(Dialog(), nullptr) << "every chest received: the dialog closes";
}

TEST_F(StreakScreens, ReceivingWithChestsStillLockedLeavesTheDialogOpenOnPlay) {
    VictoriesActivityDialog* dialog = OpenAfterWins(3);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->_valueTexDesc->text, "Win levels in a row to open every chest!");
    dialog->ClickPlayOrReceive(nullptr);
    ASSERT_NE(Rewards(), nullptr);
    Rewards()->ClickReceive(nullptr);
    world.Step(200);
    // Comparing the pointers proves that the dialog stayed open, rather than closing and being
    // opened again. The chests at 5 and 10 are still locked, so the button returns to Play.
    ASSERT_EQ(Dialog(), dialog);
    EXPECT_EQ(dialog->btnTex->text, "Play");
    EXPECT_TRUE(dialog->closeBtnObj->activeSelf());
    EXPECT_EQ(dialog->items[0]->anim->currentClip(), "open-idle");
    EXPECT_EQ(dialog->items[1]->anim->currentClip(), "idle");
}

// Chests left when the issue ended: the dialog stays open to receive them
// instead of closing on its first frame, and the pop-up decision stops
// asking for it once they are received.
TEST_F(StreakScreens, ChestsLeftAfterTheEndStayClaimableInTheDialog) {
    RunningWithWins(3);
    At(13, 23, 30);
    ASSERT_EQ(Mgr().CurrentStatus(), VictoriesActivityState::NoStart);
    Rec().WindowPopStarted(true);
    // The claim answer survives the end of the issue: the status is NoStart, yet the chest reached
    // at 3 wins is still owed.
    EXPECT_EQ(Mgr().JudgeAutoEject(), 3);
    _entrance->EnterActivityDialog();
    world.Step(10);
    VictoriesActivityDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr) << "still open after its run-out time";
    EXPECT_EQ(dialog->_valueTexDesc->text, "The winning streak has ended.");
    EXPECT_EQ(dialog->btnTex->text, "Claim");
    EXPECT_EQ(dialog->timeTex->text, "00:00:00");

    EXPECT_TRUE(screens.Click(dialog, "BtnPlay"));
    ASSERT_NE(Rewards(), nullptr);
    EXPECT_EQ(RewardsDialog::VictoriesBoxName()(), "1");
    Rewards()->ClickReceive(nullptr);
    world.Step(200);
    // Two chests are still locked here, but after the end they can't be won any more, so receiving
    // the reached one is enough to close the dialog.
    EXPECT_EQ(Dialog(), nullptr) << "received after the end: it closes";
    EXPECT_EQ(Mgr().JudgeAutoEject(), 0);
}

TEST_F(StreakScreens, WithoutLeftoverChestsTheDialogClosesWhenItsTimeRunsOut) {
    VictoriesActivityDialog* dialog = OpenAfterWins(0);
    ASSERT_NE(dialog, nullptr);
    At(13, 23, 30);
    // The dialog runs its own countdown, opened with two and a half hours left. Setting it to 1
    // lets 70 steps reach its end, and the clock is moved past 23:00 as well so that the manager
    // agrees.
    dialog->_timeLeftSeconds = 1;
    world.Step(70);
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(StreakScreens, SharingPostsTheBestStreakAndTheDesktopAnswersSuccess) {
    FacebookSDK::Initialize();
    cf_const::victoryActivityShareFaceBook = "https://example.invalid/share";
    VictoriesActivityDialog* dialog = OpenAfterWins(3);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(screens.Click(dialog, "BtnShare"));
    // The button is locked from the click until the platform answers, which keeps a second share
    // from starting; two steps later the answer has arrived and unlocks it.
    EXPECT_FALSE(dialog->_shareButton->interactable());
    ASSERT_EQ(engine::DesktopPlatformBridge::Shares().size(), 1u);
    EXPECT_EQ(engine::DesktopPlatformBridge::Shares()[0].link, "https://example.invalid/share");
    EXPECT_EQ(engine::DesktopPlatformBridge::Shares()[0].quote, "I won 3 levels in a row!");
    world.Step(2);
    EXPECT_TRUE(dialog->_shareButton->interactable());
    EXPECT_EQ(world.analytics().OfEvent("Facebook_Share_Reward").size(), 1u);
    // The share setting is a global, so it is emptied again for the tests that follow.
    cf_const::victoryActivityShareFaceBook = "";
}

}  // namespace
