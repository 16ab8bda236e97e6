// The battle pass on the main road with the shipped content: a player past
// its unlock level comes home, the content's schedule opens an issue, and
// won levels climb its ladder; a reward claimed in the dialog lands in the
// bag once; the pass bought in the sandbox store opens its paid row.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/sandbox_store.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/liveops/battle_pass/battle_pass_manager.h"
#include "src/liveops/battle_pass/battle_pass_ui.h"
#include "tests/app/road_play.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

// The server's clock is the device's.
class DeviceServerTime final : public Orvel::Time::IServerTimeRequest {
public:
    void Send(engine::Delegate<void(const Orvel::Time::ServerTimeReply&)> done) override {
        done({true, Orvel::Time::TimeUtils::ToStringFull(Orvel::Time::TimeUtils::UtcNow())});
    }
};

TEST(BattlePassRoad, WinsClimbTheContentsPassAndAClaimLandsInTheBagOnce) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<DeviceServerTime>());
    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    ASSERT_TRUE(road.UntilLevelPlaying());
    // A player who has come far enough for the pass.
    DB::User->MaxPassedLevel(12);
    ASSERT_TRUE(road.PlayToWin());
    ASSERT_TRUE(road.HomeFromVictory());
    road.Frames(32);
    BattlePassManager& pass = BattlePassManager::Instance();
    ASSERT_TRUE(pass.IsActivityValid()) << "the content's schedule opens an issue at home";
    EXPECT_EQ(pass.UnlockedLevel(), 0);
    engine::GameObject* entrance = engine::FindObject("BtnBattlePass");
    ASSERT_TRUE(entrance);
    EXPECT_TRUE(entrance->activeInHierarchy());

    // Level 1 of the ladder needs two keys.
    for (int win = 1; win <= 2; ++win) {
        ASSERT_TRUE(road.PressPlay());
        ASSERT_TRUE(road.UntilLevelPlaying());
        ASSERT_TRUE(road.PlayToWin());
        ASSERT_TRUE(road.UntilVictory());
        road.Frames(16);
        engine::GameObject* title = road.Part("VictoryDialog", "BattlePassLevelTitle");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->activeSelf(), win == 2) << "win " << win;
        ASSERT_TRUE(road.HomeFromVictory());
    }
    EXPECT_EQ(pass.UnlockedLevel(), 1);
    EXPECT_EQ(pass.KeyCount(), 0);

    // Close whatever the home queued (the guide, the level-up dialog), then
    // claim level 1's free reward in the dialog.
    road.Frames(64);
    auto* dialog = engine::FindObject("BattlePassDialog") ? engine::FindObject("BattlePassDialog")->GetComponent<BattlePassDialog>() : nullptr;
    if (!dialog) {
        BattlePassController::OpenBattlePassDialog(false);
        road.Frames(8);
        dialog = engine::FindObject("BattlePassDialog")->GetComponent<BattlePassDialog>();
    }
    ASSERT_TRUE(dialog);
    road.Frames(200);  // the level-up fade and its scroll
    BattlePassScrollView* list = dialog->_battlePassScrollView.get();
    list->JumpTo(2);
    road.Frames(2);
    engine::GameObject* rowGo = list->ItemAt(2);
    ASSERT_TRUE(rowGo);
    auto* row = rowGo->GetComponent<BattlePassItem>();
    ASSERT_EQ(row->Level(), 1);
    const int gold = DB::Bag->GetProp(PropID::Money);
    ASSERT_TRUE(road.Click(row->_normalGetRewardButton->gameObject()));
    road.Frames(4);
    ASSERT_TRUE(road.Click(row->_normalGetRewardButton->gameObject()) == false) << "the claim button is gone";
    road.Frames(400);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 75) << "level 1's free reward, once";
    EXPECT_TRUE(pass.IsNormalRewardCollected(1));

    // The pass bought in the sandbox store from its buy box: the paid row
    // opens, level 0's paid reward counts as taken, and level 1's can be claimed.
    ASSERT_FALSE(pass.IsBought());
    ASSERT_TRUE(pass.IsAvailableForPurchase());
    BattlePassController::OpenBuyBattlePassDialog();
    ASSERT_TRUE(road.UntilOpen("BuyBattlePassBox"));
    bool pressed = false;
    for (int i = 0; i < 40 && !pressed; ++i) {  // past the box's opening
        road.Frames(8);
        pressed = road.Click(road.Part("BuyBattlePassBox", "BtnBuy"));
    }
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(road.UntilOpen(SandboxPurchasePanel::kObjectName));
    ASSERT_TRUE(road.Click(road.Part(SandboxPurchasePanel::kObjectName, "BtnBuy")));
    road.Frames(16);
    EXPECT_TRUE(pass.IsBought());
    EXPECT_TRUE(pass.IsPaidRewardCollected(0)) << "the purchase takes level 0's paid bit";
    EXPECT_FALSE(pass.IsPaidRewardCollected(1));
    EXPECT_FALSE(pass.IsAvailableForPurchase());
    EXPECT_TRUE(pass.CollectCostReward(1)) << "level 1's paid reward is open to the buyer";
    EXPECT_TRUE(SandboxPurchaseService().Pending().empty()) << "confirmed to the sandbox store";
}

}  // namespace
