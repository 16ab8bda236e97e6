// The battle pass's screens in the harness: the dialog's head (static and
// its level-up fade), its countdown, self-close and list, the level row's
// claims and tips, the reward entry, the entrance and the buy box.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/bag.h"
#include "src/economy/shop_services.h"
#include "src/economy/store_ref.h"
#include "src/liveops/battle_pass/battle_pass_ui.h"
#include "src/ui/common_boxes.h"
#include "src/ui/scene_mgr.h"
#include "tests/liveops/battle_pass_fixture.h"
#include "tests/support/screens.h"
#include "tests/ui/ui_fixtures.h"

namespace {

using passtest::PassFixture;
using shelftest::World;

// Levels 1 to 4 need 1, 2, 3, 4 keys; level 2 has chests on both sides.
const std::string kLadder6 =
    "# Id,Level,Set,Condition,FreeReward,FreeBox,CostReward,CostBox\n"
    "1,0,1,0,0:10,,0:20,\n"
    "2,1,1,1,0:11,,10:1,\n"
    "3,2,1,2,0:12|14:1,BoxWood,21:2,BoxSilver\n"
    "4,3,1,3,0:13,,0:30,\n"
    "5,4,1,4,0:14,,0:40,\n"
    "6,5,1,0,,,0:500,\n";

// Language371 carries a font size of its own, 30, which the countdown test reads back from the
// label together with the text.
const char* kKeys = R"({
    "Language359": {"value": "Already claimed"},
    "Language360": {"value": "Needs the pass"},
    "Language361": {"value": "Not yet unlocked"},
    "Language371": {"value": "{0} days {1} h", "fontSize": 30}
})";

// SetUp loads the texts and tables, starts an issue and refreshes the controller, so a test only
// has to set progress before it opens the dialog. The dialog goes on layer 3; the tips, the guide
// box and the buy box are looked for on layer 5.
class PassScreens : public PassFixture {
protected:
    // The pass's icon on a home button, as the home page holds it.
    BattlePassActivityEntrance* HomeIcon(engine::GameObject*& holder) {
        // The icon becomes a child of this button, and the caller gets both: the entrance as the
        // result, the button through `holder`. The entrance and guide tests need the button
        // itself, because hiding and lifting show on it.
        holder = engine::GameObject::Create("HomeButton");
        holder->UseTransform<engine::RectTransform>();
        holder->AddComponent<MButton>();
        engine::GameObject* icon =
            engine::Instantiate(engine::Template::Find("Prefabs/UI/Activity/BattlePass/BattlePassIcon"), holder);
        world.Step();
        return icon->GetComponent<BattlePassActivityEntrance>();
    }
    void SetUp() override {
        uitest::InstallEnglish(kKeys);
        // The DirectPurchase row names Stores row 11 in its StoreId column, and that is the id the
        // buy box test expects to reach the store. In the ladder an Id is its level plus one, so
        // level 2 is the row with Id 3.
        Load(kLadder6, passtest::kIssues1st20th,
             {{"config/tables/Stores", "# Id,GoogleProductId,AppleProductId,ProductType,UsDollor\n11,pass,pass,1,4.99\n"},
              {"config/tables/DirectPurchase",
               "# Id,StoreId,PurchaseType,Name,Discount,Items,IconRes,Decription\n3,11,3,Pass,0,,,\n"}});
        StartIssue();
        BattlePassController::Instance().RefreshData();
    }
    // Level reached and keys since, acknowledged by the screens at `seen`.
    void Progress(int unlocked, int keys, int seen) {
        // The order matters. The second refresh runs with the level set to `seen`, and the last
        // write is not followed by a refresh, so the stored level can be ahead of the one last
        // refreshed. Progress(2, 1, 1) leaves the step from level 1 to 2 still to be shown;
        // Progress(2, 0, 2) leaves nothing to show.
        DB::BattlePass->UnlockLevel(unlocked);
        DB::BattlePass->KeyCount(keys);
        BattlePassController::Instance().RefreshData();
        DB::BattlePass->UnlockLevel(seen);
        BattlePassController::Instance().RefreshData();
        DB::BattlePass->UnlockLevel(unlocked);
    }
    // Two frames run before the dialog is handed back, so tests that depend on the clock or the
    // progress must set them before this call.
    BattlePassDialog* OpenDialog() {
        auto* dialog = screens.Open<BattlePassDialog>(BattlePassController::BattlePassDialogPath, 3);
        world.Step(2);
        return dialog;
    }
    // Joins the level and the key count into one string: "2 1/2" is level 2 with 1 of its 2 keys.
    std::string Head(BattlePassDialog* d) { return d->_lockText->text + " " + d->_prograssText->text; }
    BattlePassItem* Row(BattlePassDialog* d, int level) {
        // Index 0 of the list is the title, so level 2 sits at index 3. ItemAt can give null for a
        // row, and the callers assert on the result before they use it.
        engine::GameObject* item = d->_battlePassScrollView->ItemAt(level + 1);
        return item ? item->GetComponent<BattlePassItem>() : nullptr;
    }
    std::string TipText() {
        // Three outcomes are told apart: an empty string when no tip is up, the tip's words when
        // its label is visible, and "rewards" when the tip is up with the label hidden, as it is
        // while it lists goods.
        auto* layer = screens.layers()->GetLayerController(5);
        auto* tip = layer ? dynamic_cast<BattlePassActivityRewardTip*>(layer->CurrentContent()) : nullptr;
        if (!tip) return "";
        return tip->_wordInfo && tip->_wordInfo->gameObject()->activeInHierarchy() ? tip->_wordInfo->text : "rewards";
    }
    void CloseTips() {
        // The content has to be destroyed at once. The loop asks the layer for its content again
        // in the same frame and ends when there is none.
        while (auto* layer = screens.layers()->GetLayerController(5)) {
            if (!layer->CurrentContent()) break;
            engine::DestroyImmediate(layer->CurrentContent()->gameObject());
        }
    }

    // Built from the base fixture's world, which already exists when the members of this class are
    // constructed.
    shelftest::Screens screens{world};
};

TEST_F(PassScreens, TheStaticHeadShowsTheLevelWorkedTowardAndTheTopIsFull) {
    Progress(1, 1, 1);
    BattlePassDialog* dialog = OpenDialog();
    ASSERT_TRUE(dialog);
    // Level 1 is reached, so the head names level 2, which needs 2 keys; the one key held fills
    // half the bar.
    EXPECT_EQ(Head(dialog), "2 1/2");
    EXPECT_FLOAT_EQ(dialog->_prograss->fillAmount(), 0.5f);
    // The first dialog is destroyed and a frame run before the progress changes, so the second
    // opening starts afresh.
    engine::Destroy(dialog->gameObject());
    world.Step();
    Progress(4, 0, 4);
    dialog = OpenDialog();
    // Level 4 is the last one with a key requirement. With no level above it to work toward, the
    // head stays on 4 and shows its 4 keys as full, although the stored key count is 0.
    EXPECT_EQ(Head(dialog), "4 4/4");
    EXPECT_FLOAT_EQ(dialog->_prograss->fillAmount(), 1.0f);
}

// Level 2 (2 keys) reached and one key since; level 3 needs 3.
TEST_F(PassScreens, TheLevelUpFadeFillsTheLevelReachedThenTheNextOne) {
    Progress(2, 1, 1);
    BattlePassDialog* dialog = OpenDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->_animationTarget->activeSelf()) << "input is blocked while it runs";
    // The argument counts keys from the start of the level just reached, fractions included. 1.5
    // keys of level 2's 2 fill 0.75 of the bar, while the text shows the whole keys, 1/2.
    dialog->ShowProgress(1.5f);
    EXPECT_EQ(Head(dialog), "2 1/2");
    EXPECT_FLOAT_EQ(dialog->_prograss->fillAmount(), 0.75f);
    // Past level 2's 2 keys the rest counts toward level 3: 2.4 leaves 0.4 of 3, which the text
    // rounds down to 0/3.
    dialog->ShowProgress(2.4f);
    EXPECT_EQ(Head(dialog), "3 0/3");
    EXPECT_NEAR(dialog->_prograss->fillAmount(), 0.4f / 3.0f, 1e-5);
    int fills = 0;
    // Subscribed after the two direct ShowProgress calls, so the count covers what the running
    // animation sends. It should end at 3 keys in all, 2 for level 2 and 1 toward level 3, and
    // report its end once.
    Orvel::EventSystem::EventSubscriber subs;
    subs.Subscribe<FillAnimationDownEvent>([&fills](FillAnimationDownEvent*) { ++fills; });
    world.Step(160, 1.0 / 64);  // 2.5 s
    EXPECT_EQ(Head(dialog), "3 1/3");
    EXPECT_NEAR(dialog->_prograss->fillAmount(), 1.0f / 3.0f, 1e-5);
    EXPECT_EQ(fills, 1);
    EXPECT_FALSE(dialog->_animationTarget->activeSelf());
    EXPECT_FALSE(BattlePassController::Instance().LevelUp()) << "the level-up has been shown";
}

TEST_F(PassScreens, TheCountdownAndTheSelfCloseOfAnEndedIssue) {
    // The issue ends the 12th at 12:00; the count starts from the second
    // the dialog shows and runs on from the next frame.
    world.clock().SetUtcMs(World::UtcMs(2026, 3, 12, 10, 57, 56));
    BattlePassDialog* dialog = OpenDialog();
    // At the clock's setting 01:02:04 remained, from 10:57:56 to 12:00:00. By the time OpenDialog
    // returns, one second has been counted off.
    EXPECT_EQ(dialog->_timerTxt->text, "01:02:03");
    engine::Destroy(dialog->gameObject());
    world.Step();
    // One day and one second before the end. With a whole day left the label changes from the
    // clock form to Language371, with 1 for the days and 0 for the hours.
    world.clock().SetUtcMs(World::UtcMs(2026, 3, 11, 11, 59, 59));
    dialog = OpenDialog();
    EXPECT_EQ(dialog->_timerTxt->text, "1 days 0 h") << "a day left";
    EXPECT_EQ(dialog->_timerTxt->fontSize, 30);

    // Ended with level 0's free reward pending: it stays until that is taken.
    world.clock().SetUtcMs(World::UtcMs(2026, 3, 13, 0, 0, 0));
    world.Step();
    ASSERT_TRUE(engine::Ref<BattlePassDialog>(dialog));
    EXPECT_FALSE(dialog->_timerLeft->activeSelf());
    // The raw pointer must not be followed once the dialog has closed itself. The Ref turns false
    // when its object is gone, so it can still be tested after the steps.
    engine::Ref<BattlePassDialog> ref(dialog);
    ASSERT_TRUE(BattlePassManager::Instance().CollectNormalReward(0));
    world.Step(3);
    EXPECT_FALSE(ref) << "nothing pending on an ended issue: the dialog closes itself";
}

TEST_F(PassScreens, AClaimGrantsItsGoodsOnceAtTheClaim) {
    Progress(1, 0, 1);
    BattlePassDialog* dialog = OpenDialog();
    BattlePassItem* row = Row(dialog, 1);
    ASSERT_TRUE(row);
    // The balance is read before the claim and the checks compare against it, so they hold
    // whatever gold the fixture starts with. Level 1's free reward is 0:11, which is 11 gold.
    const int gold = DB::Bag->GetProp(PropID::Money);
    ASSERT_TRUE(row->_normalGetRewardButton->gameObject()->activeSelf());
    row->GetNormalReward();
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 11) << "granted at the claim, before any dialog closes";
    row->GetNormalReward();
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 11) << "a second tap grants nothing";
    // The row shows another level by the time the rewards dialog reports back.
    row->Init(BattlePassManager::Instance().BattlePassList()[1]);
    // 200 steps of 1/16 s make 12.5 s, ample time for the rewards dialog to run its course.
    world.Step(200, 1.0 / 16);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 11);
    EXPECT_TRUE(BattlePassManager::Instance().IsNormalRewardCollected(1));
    // Entry 1 of the list is level 0, the level the row was switched to. If the late report were
    // booked on the row's present level instead of the claimed one, level 0 would be marked here.
    EXPECT_FALSE(BattlePassManager::Instance().IsNormalRewardCollected(0));
}

TEST_F(PassScreens, DuringTheGuideOnlyLevelZerosLiftedFreeClaimTakesTaps) {
    // The stage is set before the dialog opens, so the dialog starts in the guide and needs no
    // GuidUpdateEvent.
    BattlePassController::Instance().SetGudiStage(BattlePassController::GuidType::GetFreeReward);
    BattlePassDialog* dialog = OpenDialog();
    world.Step(60, 1.0 / 30);  // 0.1 s, then the list runs back to the top in 1 s
    BattlePassItem* first = Row(dialog, 0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(dialog->_animationTarget->activeSelf()) << "the blocker stays up until the claim";
    EXPECT_TRUE(IsLiftedAboveGuideMask(first->_normalButton->gameObject()));
    EXPECT_TRUE(first->_normalGuid->activeSelf());
    // Under the blocker: the close button, the buy button, the paid picture.
    EXPECT_FALSE(world.Click(dialog->_closeButton->gameObject()));
    EXPECT_FALSE(world.Click(dialog->_costButton->gameObject()));
    EXPECT_FALSE(world.Click(first->_costButton->gameObject()));
    // Layer 5 may have no controller as long as nothing has been opened on it, hence the check
    // before its content is read.
    EXPECT_FALSE(screens.layers()->GetLayerController(5) && screens.layers()->GetLayerController(5)->CurrentContent())
        << "no buy box opened";
    ASSERT_TRUE(dialog->gameObject()->activeInHierarchy());
    // A click through the world has to get past the blocker to the button, which a direct call to
    // GetNormalReward would not prove.
    EXPECT_TRUE(world.Click(first->_normalGetRewardButton->gameObject()));
    EXPECT_TRUE(pass.IsNormalRewardCollected(0));
}

TEST_F(PassScreens, TheGuideMaskHoldsTheDialogWhileOnlyTheLiftedPartOfEachStageTakesTaps) {
    using GuidType = BattlePassController::GuidType;
    BattlePassController& guide = BattlePassController::Instance();
    // Changing the stage while the dialog is open is followed by this event, sent in the manager's
    // name, so that the dialog takes up the new stage.
    auto raise = [] {
        Orvel::EventSystem::EventDispatcher::DispatchEvent(&BattlePassManager::Instance(),
                                                           Orvel::EventSystem::Witness<GuidUpdateEvent>::_);
    };
    guide.SetGudiStage(GuidType::GetFreeReward);
    BattlePassDialog* dialog = OpenDialog();
    engine::GameObject* mask = World::FindPart(dialog->gameObject(), "GuideMask");
    ASSERT_TRUE(mask);
    EXPECT_FALSE(mask->activeSelf()) << "down until the guide scroll ends";
    // 60 steps of 1/30 s are 2 s, longer than the 1.1 s that the guide's wait and scroll take.
    world.Step(60, 1.0 / 30);
    EXPECT_TRUE(mask->activeSelf());

    // The instructions: the head's progress area goes up with its button.
    guide.SetGudiStage(GuidType::GuidShowDirectionsView);
    raise();
    EXPECT_FALSE(dialog->_animationTarget->activeSelf());
    EXPECT_TRUE(dialog->_guidPiece->activeSelf());
    EXPECT_TRUE(IsLiftedAboveGuideMask(dialog->_prograssGuid.get()));
    EXPECT_FALSE(world.Click(dialog->_closeButton->gameObject())) << "the mask takes the rest";
    // This tap ends the instructions stage: the progress area drops back under the mask, the guide
    // piece hides and the guide box opens on layer 5.
    EXPECT_TRUE(world.Click(dialog->_instructionButton->gameObject()));
    EXPECT_FALSE(IsLiftedAboveGuideMask(dialog->_prograssGuid.get()));
    EXPECT_FALSE(dialog->_guidPiece->activeSelf());
    auto* layer = screens.layers()->GetLayerController(5);
    ASSERT_TRUE(layer && dynamic_cast<BattlePassGuideBox*>(layer->CurrentContent()));
    // The test does not set the next stage itself. With the guide box gone and a frame run, the
    // guide must have moved on to GuidShowBuyBox of its own accord.
    CloseTips();
    world.Step();
    ASSERT_EQ(guide.GuidStage(), GuidType::GuidShowBuyBox);

    // The paid picture of level 0 ends the guide and offers the pass.
    BattlePassItem* first = Row(dialog, 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(IsLiftedAboveGuideMask(first->_costButton->gameObject()));
    EXPECT_TRUE(first->_costGuid->activeSelf());
    // The guide ends within the click, so the mask and the lift are checked before any frame runs.
    // The buy box is looked for two frames later.
    EXPECT_TRUE(world.Click(first->_costButton->gameObject()));
    EXPECT_FALSE(guide.IsInGuid());
    EXPECT_FALSE(mask->activeSelf());
    EXPECT_FALSE(IsLiftedAboveGuideMask(first->_costButton->gameObject()));
    world.Step(2);
    EXPECT_TRUE(dynamic_cast<BuyBattlePassBox*>(screens.layers()->GetLayerController(5)->CurrentContent()));
}

TEST_F(PassScreens, TheGuideLiftsTheHomeIconUntilItIsTapped) {
    engine::GameObject* holder = nullptr;
    BattlePassActivityEntrance* entrance = HomeIcon(holder);
    entrance->StartBattlePassGuid();
    // The lift is checked on the button that holds the icon, as that is the object which has to
    // stand above the mask to be tapped.
    EXPECT_TRUE(IsLiftedAboveGuideMask(holder));
    entrance->CloseGuid();
    EXPECT_FALSE(IsLiftedAboveGuideMask(holder));
    EXPECT_FALSE(entrance->_arrow->activeSelf());
}

TEST_F(PassScreens, AnEmptyPaidClaimSetsItsMarkAndKeepsTheButtonUntilTheRowIsDrawnAgain) {
    Progress(1, 0, 1);
    pass.BoughtBattlePass();
    BattlePassDialog* dialog = OpenDialog();
    BattlePassItem* row = Row(dialog, 1);
    ASSERT_TRUE(row);
    // The reward is copied before its paid goods are cleared, so the entry that the row was drawn
    // from keeps its goods.
    auto empty = std::make_shared<ShortBattlePassReward>(*row->BoardListInfo.Reward);
    empty->CostReward.clear();
    row->Init({BattlePassManager::BattlePassScrollType::Item, empty});
    ASSERT_TRUE(row->_getCostRewardButtom->gameObject()->activeSelf());
    // With no goods to grant, the claim still records level 1 as collected but leaves the row's
    // picture alone. The collected mark appears with the next Init, which draws the row from the
    // manager's record.
    row->GetCostReward();
    EXPECT_TRUE(pass.IsPaidRewardCollected(1));
    EXPECT_TRUE(row->_getCostRewardButtom->gameObject()->activeSelf());
    EXPECT_FALSE(row->_getCostReward->gameObject()->activeSelf());
    row->Init({BattlePassManager::BattlePassScrollType::Item, empty});
    EXPECT_FALSE(row->_getCostRewardButtom->gameObject()->activeSelf());
    EXPECT_TRUE(row->_getCostReward->gameObject()->activeSelf());
}

TEST_F(PassScreens, ARowWithABoxShowsItsChestAndOpensItBeforeTheRewardsShow) {
    Progress(2, 0, 2);
    BattlePassDialog* dialog = OpenDialog();
    BattlePassItem* plain = Row(dialog, 1);
    BattlePassItem* boxed = Row(dialog, 2);
    ASSERT_TRUE(plain && boxed && boxed->_normalSkeletonGraphic && boxed->_costSkeletonGraphic);
    EXPECT_FALSE(plain->_normalSkeletonGraphic->gameObject()->activeSelf());
    EXPECT_TRUE(plain->_normalPropImage->gameObject()->activeSelf());
    EXPECT_TRUE(boxed->_normalSkeletonGraphic->gameObject()->activeSelf());
    EXPECT_FALSE(boxed->_normalPropImage->gameObject()->activeSelf());
    // The skins are the names in the FreeBox and CostBox columns of the level's row. Level 1 has
    // both columns empty and so shows the plain picture.
    EXPECT_EQ(boxed->_normalSkeletonGraphic->skin(), "BoxWood");
    EXPECT_EQ(boxed->_normalSkeletonGraphic->currentClip(), "idle");
    EXPECT_EQ(boxed->_costSkeletonGraphic->skin(), "BoxSilver");
    EXPECT_FALSE(boxed->_costPropImage->gameObject()->activeSelf());

    const int gold = DB::Bag->GetProp(PropID::Money);
    boxed->GetNormalReward();
    // Level 2's free reward is 0:12|14:1, so its gold part adds 12.
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 12) << "granted at the claim";
    EXPECT_FALSE(boxed->_normalGetRewardButton->gameObject()->activeSelf());
    EXPECT_EQ(boxed->_normalSkeletonGraphic->currentClip(), "open");
    world.Step(2);
    EXPECT_FALSE(engine::FindObject("RewardsDialog")) << "the rewards wait for the chest";
    // 40 steps of 1/30 s add about 1.3 s, enough for the "open" clip to finish. The chest then
    // rests in "open-idle" and the rewards dialog may show.
    world.Step(40, 1.0 / 30);
    EXPECT_EQ(boxed->_normalSkeletonGraphic->currentClip(), "open-idle");
    EXPECT_TRUE(engine::FindObject("RewardsDialog"));
    // Drawn again, a taken chest rests open.
    boxed->Init(BattlePassManager::Instance().BattlePassList()[3]);
    // Entry 3 of the list is level 2. Each side is drawn from its own record: the free chest was
    // claimed and rests open, the paid one was not and stays closed.
    EXPECT_EQ(boxed->_normalSkeletonGraphic->currentClip(), "open-idle");
    EXPECT_EQ(boxed->_costSkeletonGraphic->currentClip(), "idle");
}

TEST_F(PassScreens, TheRowsTips) {
    Progress(2, 0, 2);
    BattlePassDialog* dialog = OpenDialog();
    BattlePassItem* one = Row(dialog, 1);
    BattlePassItem* three = Row(dialog, 3);
    BattlePassItem* two = Row(dialog, 2);
    ASSERT_TRUE(one && two && three);
    struct Case {
        BattlePassItem* row;
        void (BattlePassItem::*tap)();
        std::string tip;
    };
    // Claimed before the cases run, so that level 1's free side answers "Already claimed". Level 3
    // lies above the reached level 2 and stays locked.
    ASSERT_TRUE(BattlePassManager::Instance().CollectNormalReward(1));
    const Case cases[] = {
        {one, &BattlePassItem::ClickNormalButton, "Already claimed"},
        {one, &BattlePassItem::ClickCostButton, "Needs the pass"},
        {three, &BattlePassItem::ClickNormalButton, "Not yet unlocked"},
        {three, &BattlePassItem::CheckIsLock, "Not yet unlocked"},
        {two, &BattlePassItem::ClickNormalButton, "rewards"},  // a chest lists its contents
    };
    // Each tip is closed before the next tap, so that TipText reads the tip of its own case and
    // not one left over.
    for (const Case& c : cases) {
        (c.row->*c.tap)();
        world.Step();
        EXPECT_EQ(TipText(), c.tip) << "level " << c.row->Level();
        CloseTips();
    }
    // Buying the pass and then collecting moves the same button from "Needs the pass" to "Already
    // claimed".
    BattlePassManager::Instance().BoughtBattlePass();
    ASSERT_TRUE(BattlePassManager::Instance().CollectCostReward(1));
    one->ClickCostButton();
    world.Step();
    EXPECT_EQ(TipText(), "Already claimed");
}

TEST_F(PassScreens, TheRewardEntryCountsHoursForUnlimitedEnergy) {
    auto* tip = BattlePassActivityRewardTip::Open();
    ASSERT_TRUE(tip);
    IntMap rewards;
    // Id 21 goes in before id 10 and is expected as the first cell, so the cells follow the order
    // of insertion, not of the ids. Id 21 counts in hours and reads "2h"; id 10 is a plain count
    // and reads "X3".
    rewards.insert({21, 2});
    rewards.insert({10, 3});
    tip->ShowReward(nullptr, &rewards);
    engine::GameObject* items = tip->itemParentTran->gameObject();
    ASSERT_EQ(items->childCount(), 2u);
    EXPECT_EQ(items->child(0)->GetComponent<BattlePassRewardItem>()->_count->text, "2h");
    EXPECT_EQ(items->child(1)->GetComponent<BattlePassRewardItem>()->_count->text, "X3");
}

TEST_F(PassScreens, TheListHoldsOneRowPerItemLevelBetweenTitleAndBottom) {
    BattlePassDialog* dialog = OpenDialog();
    BattlePassScrollView* list = dialog->_battlePassScrollView.get();
    // A title, levels 0 to 4 and the bottom row make 7. Level 5, whose condition is 0, gets no row
    // of its own.
    EXPECT_EQ(list->count(), 7);
    // The list is moved to an index and given a frame before ItemAt is read there, so the row
    // asked for is in view.
    list->JumpTo(0);
    world.Step();
    ASSERT_TRUE(list->ItemAt(0));
    EXPECT_TRUE(list->ItemAt(0)->GetComponent<BattlePassTitleItem>());
    list->JumpTo(6);
    world.Step();
    ASSERT_TRUE(list->ItemAt(6));
    EXPECT_TRUE(list->ItemAt(6)->GetComponent<BattlePassButtomInfoItem>());
    BattlePassItem* first = nullptr;
    list->JumpTo(0);
    world.Step();
    first = Row(dialog, 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->_battlePassReward->activeSelf()) << "level 0's paid side is the pass itself";
    EXPECT_TRUE(first->_costRewardLock->activeSelf());
    EXPECT_FALSE(first->_getCostRewardButtom->gameObject()->activeSelf());
}

TEST_F(PassScreens, TheEntranceShowsTheEndedMarkAndRedDotUntilTheRewardIsTaken) {
    engine::GameObject* holder = nullptr;
    BattlePassActivityEntrance* entrance = HomeIcon(holder);
    ASSERT_EQ(BattlePassActivityEntrance::Current(), entrance);
    entrance->UpdateInfo();
    EXPECT_TRUE(entrance->_timeLeft->gameObject()->activeSelf());
    // The dot is lit because level 0 needs no keys and its free reward is still untaken.
    EXPECT_TRUE(entrance->_redDont->activeSelf());
    world.clock().SetUtcMs(World::UtcMs(2026, 3, 13, 0, 0, 0));
    world.Step();
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_TRUE(entrance->_finish->activeSelf());
    EXPECT_FALSE(entrance->_timeLeft->gameObject()->activeSelf());
    // With the issue over, this was the last reward pending. The button must hide during the call,
    // as no frame runs before the check.
    ASSERT_TRUE(BattlePassManager::Instance().CollectNormalReward(0));
    EXPECT_FALSE(holder->activeSelf()) << "nothing left to show";
}

// Stands in for the purchase service and records what is asked of it: `bought` counts the calls,
// `last` keeps the id of the store row. `ready` and `starts` are the answers it gives, and a call
// is counted even when `starts` is false.
class FakeStore final : public IIAPManager {
public:
    int bought = 0;
    bool starts = true;
    bool ready = true;
    bool IsInitialized() const override { return ready; }
    bool Buy(const StoreInfo& item) override {
        ++bought;
        last = item.Id();
        return starts;
    }
    int last = 0;
};

TEST_F(PassScreens, TheBuyBoxSellsThePassRowsProduct) {
    auto store = std::make_shared<FakeStore>();
    // Installed before the box opens, so that the box finds this store whenever it asks for the
    // service.
    engine::Service<IIAPManager>::Install(store);
    BattlePassController::OpenBuyBattlePassDialog();
    world.Step(2);
    auto* layer = screens.layers()->GetLayerController(5);
    auto* box = dynamic_cast<BuyBattlePassBox*>(layer->CurrentContent());
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->_priceText->text.empty());
    box->Buy();
    EXPECT_EQ(store->bought, 1);
    // 11 is the StoreId of the pass's DirectPurchase row, not that row's own id, 3.
    EXPECT_EQ(store->last, 11);
}

TEST_F(PassScreens, TheBuyBoxDoesNothingBeforeThePurchaseServiceIsReady) {
    auto store = std::make_shared<FakeStore>();
    // The store reports itself as not initialized, so Buy on the box has to stop before it reaches
    // the store or puts up the waiting dialog.
    store->ready = false;
    engine::Service<IIAPManager>::Install(store);
    BattlePassController::OpenBuyBattlePassDialog();
    world.Step(2);
    auto* box = dynamic_cast<BuyBattlePassBox*>(screens.layers()->GetLayerController(5)->CurrentContent());
    ASSERT_TRUE(box);
    box->Buy();
    EXPECT_EQ(store->bought, 0);
    EXPECT_FALSE(SceneMgr::pWaiting()) << "no waiting dialog";
    EXPECT_TRUE(box->gameObject()->activeInHierarchy()) << "the box stays";
}

}  // namespace
