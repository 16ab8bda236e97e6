// The gold block's screens: the HUD's flights and their pool, the home
// bar's credit chain with its rewards dialogs, and the box.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/rect_transform.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/rewards_dialog.h"
#include "src/liveops/gold_block/gold_block_screens.h"
#include "src/liveops/gold_block/gold_product_manager.h"
#include "src/level_ui/prop_item.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/ui/ui_fixtures.h"

namespace {

using shelftest::World;

// A bare 64 by 64 image built in code, so the layer test needs no template from the game.
engine::Template Image() {
    return engine::Template("GoldBlock",
                            [](engine::GameObject& root) { root.UseTransform<engine::RectTransform>().SetSizeDelta({64, 64}); });
}

TEST(GoldBlockCollectLayer, FlightsBulgeSidewaysOnTheWayAndGoBackToThePoolAfterTheirLinger) {
    World world;
    engine::GameObject* go = engine::GameObject::Create("Layer");
    go->UseTransform<engine::RectTransform>();
    auto* layer = go->AddComponent<GoldBlockCollectLayer>();
    layer->_goldBlockPrefab = Image();
    // A straight line from (0, 0) to (1, 1), so the eased progress equals the share of time passed
    // and the positions can be worked out by hand.
    layer->animationCurve = engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
    layer->animationDuration = 0.5f;
    layer->trailDisAppearTime = 0.25f;
    layer->AddAnimation({0, 0}, {400, 0}, {0, 60}, 1);
    layer->AddAnimation({0, 0}, {0, 400}, {60, 0}, 1);  // two in one frame: two images
    ASSERT_EQ(layer->Animations().size(), 2u);

    world.Step(1, 0.25);  // t = D/2: half way, plus (1 - 0.5) * sin(pi / 2) of the offset
    // The reference stays good over the next step because no flight is added or removed until the
    // linger ends. It is not used after that.
    const auto& first = layer->Animations()[0];
    EXPECT_NEAR(first.GoldBlock->anchoredPosition().x, 200, 1e-3);
    EXPECT_NEAR(first.GoldBlock->anchoredPosition().y, 30, 1e-3);
    // At full progress both the factor (1 - 1) and sin(pi) are zero, so the sideways offset is
    // gone and the image is on its target.
    world.Step(1, 0.25);
    EXPECT_NEAR(first.GoldBlock->anchoredPosition().x, 400, 1e-3) << "arrived, and lingering";
    EXPECT_NEAR(first.GoldBlock->anchoredPosition().y, 0, 1e-3);
    EXPECT_TRUE(first.playAnimation);
    EXPECT_EQ(layer->PoolSize(), 0);
    // 0.75 s in all: the 0.5 s flight and the 0.25 s linger. Both images now go back to the pool.
    world.Step(1, 0.25);
    EXPECT_EQ(layer->Animations().size(), 0u);
    EXPECT_EQ(layer->PoolSize(), 2);

    // One of the two idle images is taken again, so the layer still has two children and the pool
    // one.
    layer->AddAnimation({0, 0}, {10, 10}, {0, 0}, 1);
    EXPECT_EQ(layer->PoolSize(), 1) << "an idle image is reused";
    EXPECT_EQ(go->childCount(), 2u);
    go->SetActive(false);
    EXPECT_EQ(layer->PoolSize(), 2) << "a hidden HUD gives every image back";
    EXPECT_EQ(layer->Animations().size(), 0u);
}

// The texts, the tables and the open activity have to be in place before the screens are built, so
// `screens` is a pointer that SetUp fills last.
class GoldBlockBar : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::InstallEnglish(R"({"Language497": {"value": "{0}d {1}h"}, "Language649": {"value": "{0}d {1}h"},
                                   "Language802": {"value": "{0} more"}, "Language502": {"value": "A gold block"},
                                   "Language503": {"value": "The box holds"}})");
        // Init runs when the gold block data does not exist yet.
        ASSERT_TRUE(DB::GoldBlock || DB::Init());
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            world, {{"config/tables/ActivityInfo",
                     "# Id,Toggle,Name,UnlockLevel,StartTime,CoolTime,ContinuedTime,NameText\n"
                     "1,1,GoldBlock,0,20260301000000,0,604800,x\n"},
                    {"config/tables/GoldBlockActivityLevel", "# Id,GoldBlockCount,Reward\n1,5,0:100\n2,12,10:1\n3,20,14:1\n"},
                    {"config/const/GoldBlockConst", "# k,v,n\nGoldProductHitPoint,3,\nMaxFixedLevel,3,\n"}}));
        ASSERT_TRUE(GoldProductManager::Instance().CheckGoldBlockActivityIsOpening());
        screens = std::make_unique<shelftest::Screens>(world);
        DispatcherMgr::On("Popup_Closed", [this] { ++popupClosed; });
    }
    // Null covers three cases: no controller for layer 3, nothing open on it, or content that is
    // not a rewards dialog.
    RewardsDialog* OpenRewards() {
        auto* c = screens->layers()->GetLayerController(3);
        auto* top = c ? c->CurrentContent() : nullptr;
        return top ? top->gameObject()->GetComponent<RewardsDialog>() : nullptr;
    }

    World world;
    std::unique_ptr<shelftest::Screens> screens;
    int popupClosed = 0;
};

TEST_F(GoldBlockBar, BlocksFillingTwoBoxesOpenTwoRewardsDialogsThenFillTheThirdBox) {
    // The counts in the table are per box, not running totals: 5 fills the first box, 12 the
    // second, and 3 remain for the third, which needs 20.
    DB::GoldBlock->GoldBlockCount(5 + 12 + 3);
    engine::GameObject* home = engine::GameObject::Create("Home");
    home->UseTransform<engine::RectTransform>();
    engine::GameObject* barObject = engine::Instantiate(GoldBlockProgressBar::TemplatePath, home);
    ASSERT_NE(barObject, nullptr);
    GoldBlockProgressBar* bar = GoldBlockProgressBar::Current();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(GoldBlockProgressBar::HasCollectAnimation());
    EXPECT_EQ(World::TextOf(World::FindPart(barObject, "GoldCollectCount")), "X20");
    int done = 0;
    bar->PlayProgressAnimation([&done] { ++done; });
    world.Step(64 * 3);  // the flight and the first fill
    ASSERT_NE(OpenRewards(), nullptr) << "the first box is full";
    EXPECT_TRUE(bar->goldAnimationMask->activeSelf()) << "taps are held while blocks are credited";
    // The bar stays at the full first box while its dialog is open; the remaining blocks wait
    // until the reward is received.
    EXPECT_EQ(World::TextOf(World::FindPart(barObject, "CountNumber")), "5/5");
    EXPECT_GE(DB::Bag->GetProp(PropID::Money), 100) << "granted with the credit, shown by the dialog";

    // Receiving the reward lets the chain go on to the next box. The second box pays 10:1, one
    // hint.
    OpenRewards()->ClickReceive(nullptr);
    world.Step(64 * 2);
    ASSERT_NE(OpenRewards(), nullptr) << "the second box is full";
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 1);
    OpenRewards()->ClickReceive(nullptr);
    world.Step(64 * 2);
    EXPECT_EQ(OpenRewards(), nullptr);
    EXPECT_EQ(World::TextOf(World::FindPart(barObject, "CountNumber")), "3/20");
    // The callback comes once for the whole chain, not once for each box. The mask is down again
    // and the stored blocks have all been credited.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(bar->goldAnimationMask->activeSelf());
    EXPECT_EQ(DB::GoldBlock->GoldBlockCount(), 0);
    EXPECT_GE(popupClosed, 1);
}

TEST_F(GoldBlockBar, TheBoxShowsWhatTheCurrentBoxStillNeedsAndItsCloseButtonTellsTheHomeQueue) {
    // These blocks count as already credited to the activity, unlike the waiting ones in the test
    // above. 2 of the first box's 5 leave "3 more".
    DB::GoldBlock->GoldBlockCountInActivity(2);
    auto* box = screens->Open<GoldBlockBox>(GoldBlockBox::TemplatePath, 3);
    ASSERT_NE(box, nullptr);
    world.Step();
    EXPECT_EQ(screens->Text(box, "CountText"), "2/5");
    EXPECT_EQ(screens->Text(box, "Description"), "3 more");
    EXPECT_EQ(screens->Text(box, "TimeLeft"), "4d 19h");
    const int closedBefore = popupClosed;
    // Two spans of 604800 s, seven days each, counted from midnight on March 1 end at midnight on
    // March 15. The clock stands one second short of that when the box is closed.
    world.clock().SetUtcMs(World::UtcMs(2026, 3, 14, 23, 59, 59));
    screens->Click(box, "BtnClose");
    world.Step();
    EXPECT_EQ(popupClosed, closedBefore + 1) << "the close button tells the home queue";
}

// The tips sit 320 to the right of their target, list one cell per reward
// or say their word, and go at the next press.
TEST_F(GoldBlockBar, TheTipsSitBesideTheirTargetAndGoAtTheNextPress) {
    // Placed off the centre on both axes, so that a tip which ignored its target would fail the
    // position checks.
    engine::GameObject* target = engine::GameObject::Create("Target", screens->layers()->gameObject());
    target->UseTransform<engine::RectTransform>().SetLocalPosition({-100, 200, 0});
    auto* box = screens->Open<GoldBlockBoxTip>(GoldBlockBoxTip::TemplatePath, 5);
    ASSERT_NE(box, nullptr);
    box->ShowReward(&target->transform(), nullptr);
    EXPECT_FALSE(box->wordInfo->activeSelf()) << "no rewards, nothing";
    IntMap rewards;
    rewards.insert({0, 100});
    rewards.insert({21, 2});
    box->ShowReward(&target->transform(), &rewards);
    world.Step();
    EXPECT_EQ(box->languageText->gameObject()->GetComponent<engine::Text>()->text, "The box holds");
    engine::GameObject* cells = box->itemParentTran->gameObject();
    ASSERT_EQ(cells->childCount(), 2u);
    // The cell for id 21 counts in hours, so an amount of 2 reads "2h".
    EXPECT_EQ(cells->child(1)->GetComponentInChildren<PropItem>()->_count->text, "2h");
    // The target and the tip have different parents. The target's world position is turned into
    // the space of the tip's parent, where it can be compared with the tip's local position.
    const glm::vec3 beside = box->bg->parent()->InverseTransformPoint(target->transform().position());
    EXPECT_NEAR(box->bg->localPosition().x, beside.x + 320, 1e-3);
    EXPECT_NEAR(box->bg->localPosition().y, beside.y, 1e-3);

    auto* item = screens->Open<GoldBlockItemTip>(GoldBlockItemTip::TemplatePath, 5);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->itemObj->activeSelf()) << "the item starts hidden";
    item->ShowReward(&target->transform(), 0);
    world.Step();
    EXPECT_EQ(item->languageText->gameObject()->GetComponent<engine::Text>()->text, "A gold block");
    // Taken before the press, because the raw pointer must not be used once the tip has closed.
    const engine::Ref<GoldBlockItemTip> itemRef(item);
    EXPECT_TRUE(world.Click(item->gameObject()));
    world.Step();
    EXPECT_FALSE(itemRef) << "a press closes it";
}

}  // namespace
