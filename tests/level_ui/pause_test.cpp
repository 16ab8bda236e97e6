// The pause dialog's three ways out, the energy rules on leaving, the
// gold-block confirmation, and each leave path acting once.
#include <gtest/gtest.h>

#include "engine/core/template.h"
#include "src/data/db.h"
#include "src/level_ui/pause_control.h"
#include "tests/level_ui/hud_fixture.h"

namespace leveluitest {
namespace {

struct GoldBlocks : Orvel::Tessarine::GamePlay::IGoldProductManager {
    int collected = 0;
    int CollectCount() const override { return collected; }
    int AllGoldBlockCount() const override { return 6; }
};

class Pause : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Service<Orvel::Tessarine::GamePlay::IGoldProductManager>::Install(gold);
        ASSERT_TRUE(f.Enter(3));
        f.Calls();
    }

    Orvel::UI::Layer::LayerContent* Top() const {
        return f.road.screens.layers()->GetLayerController(3)->CurrentContent();
    }
    int Level() const { return f.road.gm()->Game() ? f.road.gm()->Game()->CurrentLevel() : 0; }
    // Opens the pause dialog with the HUD's button.
    Orvel::UI::Layer::LayerContent* OpenPause() {
        EXPECT_TRUE(f.road.world.Click(f.Part("StopButton")));
        f.Seconds(0.5);  // past the opening motion
        return Top();
    }
    bool Click(engine::Component* screen, const char* part) { return f.road.screens.Click(screen, part); }

    HudFixture f;
    std::shared_ptr<GoldBlocks> gold = std::make_shared<GoldBlocks>();
};

TEST_F(Pause, RestartWithEnergyShowsTheInterstitialSpendsOnceAndReplays) {
    auto* dialog = OpenPause();
    ASSERT_NE(dialog, nullptr);
    const int fails = DB::User->LevelFailCount();
    ASSERT_TRUE(Click(dialog, "BtnRestart"));
    EXPECT_TRUE(Click(dialog, "BtnRestart") || true);  // a second tap during the close
    EXPECT_EQ(f.Calls(), "inter-ad energy-1");
    ASSERT_TRUE(f.road.UntilDoorOpen());
    EXPECT_EQ(DB::User->LevelFailCount(), fails + 1);  // one manual replay
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(f.energy->count, 4);
    EXPECT_EQ(Top(), nullptr);
    EXPECT_FALSE(f.road.gm()->Pausing());
    EXPECT_EQ(f.pauses, (std::vector<std::string>{"true,Pause", "false,Pause"}));
}

TEST_F(Pause, RestartWithoutEnergyOpensTheEnergyBoxOverTheDialog) {
    f.energy->count = 0;
    auto* dialog = OpenPause();
    ASSERT_TRUE(Click(dialog, "BtnRestart"));
    auto* box = dynamic_cast<EnergyBox*>(Top());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(f.Calls(), "");  // no interstitial, nothing spent
    // Closed without energy: the pause dialog is back and the level still paused.
    box->Close();
    f.Frames();
    EXPECT_EQ(Top(), dialog);
    EXPECT_TRUE(f.road.gm()->Pausing());

    ASSERT_TRUE(Click(dialog, "BtnRestart"));
    box = dynamic_cast<EnergyBox*>(Top());
    ASSERT_NE(box, nullptr);
    f.energy->count = 1;  // energy gained in the box
    std::function<void()> granted = box->CallBack;
    box->Close();
    granted();
    granted();  // a late second call spends nothing more
    EXPECT_EQ(f.Calls(), "energy-1");
    ASSERT_TRUE(f.road.UntilDoorOpen());
    EXPECT_EQ(Level(), 3);
}

TEST_F(Pause, HomeLeavesWithoutAskingForEnergy) {
    f.energy->count = 0;
    auto* dialog = OpenPause();
    ASSERT_TRUE(Click(dialog, "BtnHome"));
    Click(dialog, "BtnHome");  // turned off at once
    EXPECT_EQ(f.Calls(), "inter-ad energy-1");
    f.Seconds(1);
    EXPECT_EQ(f.road.gm()->Game()->IsLeft(), true);
    EXPECT_TRUE(f.road.screens.layers()->IsLayerVisible(0) || !f.road.screens.layers()->GetLayer(1).Root->activeSelf());
    EXPECT_FALSE(f.road.screens.layers()->GetLayer(1).Root->activeSelf());
}

TEST_F(Pause, GoOnClosesOnlyAfterThePauseInterstitial) {
    auto* dialog = OpenPause();
    ASSERT_TRUE(Click(dialog, "BtnContinue"));
    Click(dialog, "BtnClose");  // ignored: the dialog is on its way out
    EXPECT_EQ(f.Calls(), "inter-ad");
    f.Seconds(1);
    EXPECT_EQ(Top(), nullptr);
    EXPECT_TRUE(f.road.gm()->Playing());
    EXPECT_EQ(f.pauses, (std::vector<std::string>{"true,Pause", "false,Pause"}));
}

TEST_F(Pause, CollectedGoldBlocksRouteRestartAndHomeThroughTheConfirmation) {
    gold->collected = 1;
    auto* dialog = OpenPause();
    ASSERT_TRUE(Click(dialog, "BtnRestart"));
    f.Seconds(1);
    auto* box = dynamic_cast<MakeSureReturnGame*>(Top());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->_isRestart);
    EXPECT_TRUE(f.road.screens.Active(box, "GoldBlockGroup"));
    EXPECT_EQ(f.road.screens.Text(box, "GoldBlockNumber"), "1");
    EXPECT_EQ(f.Calls(), "");
    EXPECT_EQ(f.pauses, (std::vector<std::string>{"true,Pause", "false,Pause"}));  // closed normally
    EXPECT_TRUE(f.road.gm()->Pausing());

    ASSERT_TRUE(Click(box, "BtnConfirm"));
    Click(box, "BtnConfirm");
    EXPECT_EQ(f.Calls(), "inter-ad energy-1");
    ASSERT_TRUE(f.road.UntilDoorOpen());
    EXPECT_EQ(Level(), 3);

    // Home through its own box; closing it plays on.
    dialog = OpenPause();
    ASSERT_TRUE(Click(dialog, "BtnHome"));
    f.Seconds(1);
    box = dynamic_cast<MakeSureReturnGame*>(Top());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->_isRestart);
    ASSERT_TRUE(Click(box, "BtnClose"));
    f.Seconds(1);
    EXPECT_EQ(Top(), nullptr);
    EXPECT_FALSE(f.road.gm()->Pausing());
    EXPECT_TRUE(f.road.gm()->Playing());
}

// Closed with its X, the confirmation acts on nothing more: a confirm tap
// during the closing motion neither shows an ad, spends, nor leaves.
TEST_F(Pause, AConfirmationThatBeganClosingIgnoresItsConfirm) {
    gold->collected = 1;
    struct Case {
        const char* leave;
        int energy;
    };
    for (const Case c : {Case{"BtnRestart", 5}, Case{"BtnRestart", 0}, Case{"BtnHome", 5}}) {
        SCOPED_TRACE(std::string(c.leave) + " with energy " + std::to_string(c.energy));
        f.energy->count = c.energy;
        auto* dialog = OpenPause();
        ASSERT_TRUE(Click(dialog, c.leave));
        f.Seconds(1);
        auto* box = dynamic_cast<MakeSureReturnGame*>(Top());
        ASSERT_NE(box, nullptr);
        f.Calls();
        ASSERT_TRUE(Click(box, "BtnClose"));
        ASSERT_TRUE(Click(box, "BtnConfirm"));
        f.Seconds(1);
        EXPECT_EQ(f.Calls(), "");
        EXPECT_EQ(Top(), nullptr) << "no get-energy box either";
        EXPECT_EQ(f.energy->count, c.energy);
        EXPECT_FALSE(f.road.gm()->Game()->IsLeft());
        EXPECT_TRUE(f.road.gm()->Playing());
    }
}

TEST_F(Pause, TheConfirmationHidesItsGroupWithoutGoldBlocks) {
    auto* box = SceneMgr::AddTopNode<MakeSureReturnGame>(MakeSureReturnGame::HomePath);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(f.road.screens.Active(box, "GoldBlockGroup"));
    EXPECT_EQ(f.road.screens.Text(box, "GoldBlockNumber"), "0");
}

}  // namespace
}  // namespace leveluitest
