// The first-level tutorial's hand and the move-shelf tip: on a board (the
// choice of targets, closing, replacing) and on the real road of level 1 as
// a new player plays it (the hand over the right products, the timer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "src/data/db.h"
#include "src/gameplay/touch_input_reader.h"
#include "src/level_ui/gameplay_tutorial.h"
#include "src/level_ui/prop_guide.h"
#include "tests/level_ui/props_fixture.h"
#include "tests/level_ui/tutorial_road.h"

namespace lutest {
namespace {

class TutorialBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GameObject* area = engine::GameObject::Create("TouchArea", f.hud);
        auto& rt = area->UseTransform<engine::RectTransform>();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        reader = area->AddComponent<TouchInputReader>();
    }
    // Fronts G C C E (ids 7, 3, 3, 5); behind them E G G E; one C left in the stash.
    void StartLevelOne() {
        f.Start({{.shelves = {{.size = 4}}, .stash = "GCCEEGGEC"}}, 60, 1);
        ASSERT_EQ(f.board.Rows(0).substr(0, 11), "G1 C1 C2 E1") << f.board.Rows(0);
    }
    int Tutorials() const {
        return static_cast<int>(reader->gameObject()->GetComponents<GamePlayTutorial>().size());
    }

    PropsFixture f;
    TouchInputReader* reader = nullptr;
};

TEST_F(TutorialBoardTest, HandFollowsTheLowestIdUntilNoneIsInFront) {
    StartLevelOne();
    GamePlayTutorial* t = GamePlayTutorial::AddTo(reader);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Id(), 3);
    EXPECT_EQ(t->TargetProduct(), f.board.P("C1"));
    EXPECT_EQ(t->CurrentPlayTutorialStage(), PlayTutorialStage::Click);
    ASSERT_NE(t->Hand(), nullptr);
    EXPECT_TRUE(t->Hand()->gameObject()->activeSelf());

    // Without a view of the target the hand stays where it is.
    const glm::vec3 handAt = t->Hand()->localPosition();
    f.Frames(2);
    EXPECT_EQ(t->Hand()->localPosition(), handAt);
    f.board.Tap(0, 0);  // another id: nothing moves on
    f.Frames();
    EXPECT_EQ(t->TargetProduct(), f.board.P("C1"));
    f.board.Tap(0, 1);
    f.Frames();
    EXPECT_EQ(t->TargetProduct(), f.board.P("C2"));
    f.board.Tap(0, 2);
    f.Frames();
    EXPECT_EQ(t->TargetProduct(), nullptr);
    EXPECT_EQ(t->CurrentPlayTutorialStage(), PlayTutorialStage::Close);
    EXPECT_FALSE(t->Hand()->gameObject()->activeSelf());
    // A finished tutorial stays, doing nothing.
    f.Frames(4);
    EXPECT_EQ(Tutorials(), 1);
}

TEST_F(TutorialBoardTest, EndingTheLevelWhileTheHandShowsClosesIt) {
    StartLevelOne();
    GamePlayTutorial::AddTo(reader);
    reader->Clickable(false);
    f.gm().EndingGame();
    f.Frames();
    EXPECT_EQ(Tutorials(), 0);
    EXPECT_TRUE(reader->Clickable());
    EXPECT_EQ(engine::FindObject("Hand_2d"), nullptr);
}

TEST_F(TutorialBoardTest, ANewTutorialReplacesTheOldOne) {
    StartLevelOne();
    GamePlayTutorial::AddTo(reader);
    f.board.Tap(0, 1);
    f.board.Tap(0, 2);
    f.Frames();  // the first one finished and stays
    StartLevelOne();
    GamePlayTutorial* second = GamePlayTutorial::AddTo(reader);
    f.Frames();
    EXPECT_EQ(Tutorials(), 1);
    EXPECT_EQ(second->TargetProduct(), f.board.P("C1"));
    int hands = 0;
    for (size_t i = 0; i < reader->gameObject()->childCount(); ++i)
        hands += reader->gameObject()->child(i)->name() == "Hand_2d" ? 1 : 0;
    EXPECT_EQ(hands, 1);
}

TEST_F(TutorialBoardTest, NoFrontProductAtLoadClosesAtOnce) {
    StartLevelOne();
    for (const char* label : {"G1", "C1", "C2", "E1"}) f.board.Take(label);
    GamePlayTutorial* t = GamePlayTutorial::AddTo(reader);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->CurrentPlayTutorialStage(), PlayTutorialStage::Close);
    f.Frames();
    EXPECT_EQ(Tutorials(), 0);
}

TEST_F(TutorialBoardTest, MoveShelfTipShowsOnceAndGoesAtTheFirstCollect) {
    StartLevelOne();
    DB::User->IsGuideMoveShelf(false);
    // No moving shelf: nothing, and the flag stays unset.
    EXPECT_EQ(MoveShelfGuideTip::TryShow(f.hud, false), nullptr);
    EXPECT_FALSE(DB::User->IsGuideMoveShelf());
    engine::Ref<engine::GameObject> tip(MoveShelfGuideTip::TryShow(f.hud, true));
    ASSERT_NE(tip.get(), nullptr);
    EXPECT_TRUE(DB::User->IsGuideMoveShelf());
    EXPECT_NE(tip->GetComponent<MoveShelfGuideTip>(), nullptr);
    f.Frames();
    f.board.Tap(0, 0);
    f.Frames();
    EXPECT_EQ(tip.get(), nullptr);
    // Seen once: no later level shows it again.
    EXPECT_EQ(MoveShelfGuideTip::TryShow(f.hud, true), nullptr);
}

TEST_F(TutorialBoardTest, MoveShelfTipGoesWhenTheLevelIsLeft) {
    StartLevelOne();
    DB::User->IsGuideMoveShelf(false);
    engine::Ref<engine::GameObject> tip(MoveShelfGuideTip::TryShow(f.hud, true));
    ASSERT_NE(tip.get(), nullptr);
    f.game().Quit();
    f.Frames();
    EXPECT_EQ(tip.get(), nullptr);
}

// Level 1 from the start as a new player: the hand over the lowest id's
// products one after the other, the timer frozen until it closes.
TEST(TutorialRoadTest, LevelOneAsANewPlayer) {
    TutorialRoad road;
    ASSERT_TRUE(road.Load());
    road.gm()->NewLevel();
    ASSERT_TRUE(road.UntilDoorOpen());
    engine::GameObject* area = engine::FindObject("TouchArea");
    ASSERT_NE(area, nullptr);
    GamePlayTutorial* t = area->GetComponent<GamePlayTutorial>();
    ASSERT_NE(t, nullptr);
    const float time0 = road.gm()->Timer();
    EXPECT_EQ(time0, 60.0f);

    std::vector<Product*> front = road.FrontProducts();
    int lowest = 1000;
    for (Product* p : front) lowest = std::min(lowest, p->ID());
    EXPECT_EQ(t->Id(), lowest);
    const auto sameId = static_cast<int>(std::count_if(front.begin(), front.end(), [&](Product* p) { return p->ID() == lowest; }));
    ASSERT_GE(sameId, 1);

    auto* own = dynamic_cast<engine::RectTransform*>(&area->transform());
    int taught = 0;
    for (int guard = 0; guard < 6 && t->CurrentPlayTutorialStage() != PlayTutorialStage::Close; ++guard) {
        Product* target = t->TargetProduct();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->ID(), lowest);
        road.Frames();
        glm::vec2 screen{};
        ASSERT_TRUE(road.ScreenOf(target, screen));
        glm::vec2 expected{};
        ASSERT_TRUE(own->ScreenPointToLocal(screen, expected));
        const glm::vec3 hand = t->Hand()->localPosition();
        EXPECT_NEAR(hand.x, expected.x, 0.5f);
        EXPECT_NEAR(hand.y, expected.y, 0.5f);
        EXPECT_EQ(road.gm()->Timer(), time0);
        ASSERT_TRUE(road.TapProduct(target));
        ++taught;
        road.Frames(40);
    }
    EXPECT_EQ(t->CurrentPlayTutorialStage(), PlayTutorialStage::Close);
    EXPECT_GE(taught, sameId);
    const float before = road.gm()->Timer();
    road.Frames(64);
    EXPECT_LT(road.gm()->Timer(), before);

    // The HUD carries the guide over its two prop buttons.
    engine::GameObject* hud = engine::FindObject("GamePlayLayer");
    ASSERT_NE(hud, nullptr);
    auto* guide = hud->GetComponent<PropGuidController>();
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(guide->_hintPropItem.get(), nullptr);
    ASSERT_NE(guide->_backPropItem.get(), nullptr);
    EXPECT_EQ(guide->_hintPropItem->_propID, PropID::Hint);
    EXPECT_EQ(guide->_backPropItem->_propID, PropID::Back);
}

}  // namespace
}  // namespace lutest
