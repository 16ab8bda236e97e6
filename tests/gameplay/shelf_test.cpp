// Fill, refill, push, hit and give-back on each shelf kind, and how a
// stage's shelf list is built from its place holders.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "tests/gameplay/board.h"

namespace gptest {
namespace {

using Fields = ShelfPlaceHolder::Fields;

// One table row: the board starts the stage, act plays on it, then the recorded events and the
// listed shelves are compared as text. Starting does not fill the shelves, so act has to do that
// itself when a case needs products in place.
struct ShelfCase {
    const char* name;
    StageSetup stage;
    std::function<void(Board&)> act;  // may drop set-up events with b.Trace()
    // Events in order. "+W1 s0@2f" puts the first W on shelf 0 at slot 2 of the front row, with b
    // for the back row. "^" moves a product from back to front, "pushed" ends a push, "col A1@0"
    // collects from shelf 0 and "ret" is a give-back.
    const char* trace;
    // Each text reads front row, back row, reservation. A dot is a free slot, "-" means nothing is
    // reserved, and a product two slots wide shows twice, as in "W1 W1 A1". A single-push shelf
    // shows one place per row whatever its size.
    std::vector<const char*> rows;  // shelves from index 0
};

// Takes a product no wider than maxSize out of the stash without putting it on a shelf, which is
// the state a give-back starts from.
Product* PopFromStash(Board& b, int maxSize) { return b.game->Level()->Stash()->PopProduct(nullptr, maxSize, false); }

const Fields kCommon4{.size = 4};
const Fields kSingle3{.size = 3, .type = ShelfType::Single};

// The fill cases show that stash order yields to width. With size 3 and "W X A", W takes slots 0
// and 1, X is too wide for the one slot left, so A goes to slot 2 and X opens the back row.
std::vector<ShelfCase> Cases() {
    return {
        {"FrontRowsOfEveryShelfBeforeAnyBackRow",
         {.shelves = {kCommon4, {.size = 2}}, .stash = "W W A B W A B A B"},
         [](Board& b) { b.Fill(); },
         "+W1 s0@0f +W2 s0@2f +A1 s1@0f +B1 s1@1f +W3 s0@0b +A2 s0@2b +B2 s0@3b +A3 s1@0b +B3 s1@1b",
         {"W1 W1 W2 W2|W3 W3 A2 B2|-", "A1 B1|A3 B3|-"}},
        {"FillTakesTheFirstProductThatFitsTheRoomLeft",
         {.shelves = {{.size = 3}}, .stash = "W X A"},
         [](Board& b) { b.Fill(); },
         "+W1 s0@0f +A1 s0@2f +X1 s0@0b",
         {"W1 W1 A1|X1 X1 .|-"}},
        {"HiddenShelfStaysEmptyInTheFill",
         {.shelves = {{.size = 2, .group = 1}, {.size = 2}}, .stash = "A B C D", .initStates = {{1, 0}},
          .showConditions = {{1, 0.5f}}},
         [](Board& b) { b.Fill(); },
         "+A1 s1@0f +B1 s1@1f +C1 s1@0b +D1 s1@1b",
         {". .|. .|-", "A1 B1|C1 D1|-"}},
        {"RefillPlacesAtTheFirstWideEnoughRunThenReservesAgain",
         {.shelves = {kCommon4}, .stash = "A B C D W E F"},
         [](Board& b) {
             // Passing false fills the back row: A1 to D1 stand there and the front stays empty,
             // so the refill can be tested without a push.
             b.S(0)->InitialFillShelf(false);
             b.Take("A1");
             b.Take("B1");
             b.Take("D1");
             b.Trace();
             // Taking A1, B1 and D1 leaves free runs at 0-1 and 3. W1 needs two slots and gets the
             // first run, E1 gets slot 3, and F1 becomes the new reservation.
             EXPECT_TRUE(b.S(0)->RefillShelf());
         },
         "+W1 s0@0b +E1 s0@3b",
         {". . . .|W1 W1 C1 E1|F1"}},
        {"RefillKeepsAReservationThatMeetsNoRun",
         {.shelves = {kCommon4}, .stash = "A B C D W"},
         [](Board& b) {
             b.S(0)->InitialFillShelf(false);
             b.Take("A1");
             b.Take("C1");
             b.Trace();
             // Slots 0 and 2 are free but not adjacent, so W1 has nowhere to go. It stays reserved
             // rather than being swapped for a narrower product.
             EXPECT_FALSE(b.S(0)->RefillShelf());
         },
         "",
         {". . . .|. B1 . D1|W1"}},
        {"PushMovesEveryBackProductWhoseFrontSpanIsFree",
         {.shelves = {kCommon4}, .stash = "A B C D E F G H"},
         [](Board& b) {
             b.Fill();
             b.Take("A1");
             b.Take("C1");
             b.Trace();
             // Slots 0 and 2 are free in front, so E1 and G1 move up while F1 and H1 stay behind
             // B1 and D1. One "pushed" event covers both moves.
             EXPECT_TRUE(b.S(0)->PushProducts());
         },
         "^E1 s0 ^G1 s0 pushed s0",
         {"E1 B1 G1 D1|. F1 . H1|-"}},
        {"WideBackProductWaitsForItsWholeSpan",
         {.shelves = {kCommon4}, .stash = "A B C D E W F"},
         [](Board& b) {
             b.Fill();
             b.Take("E1");
             b.Take("F1");
             b.Take("B1");
             b.Trace();
             // W1 stands behind slots 1 and 2. Slot 1 is free but C1 still holds slot 2, so
             // nothing moves and the answer is false, unlike the empty back row in the next case.
             EXPECT_FALSE(b.S(0)->PushProducts());
         },
         "",
         {"A1 . C1 D1|. W1 W1 .|-"}},
        {"PushWithAnEmptyBackRowAnswersTrueQuietly",
         {.shelves = {kCommon4}, .stash = "A B C D"},
         [](Board& b) {
             b.Fill();
             b.Trace();
             // True here does not mean that something moved: no event is recorded.
             EXPECT_TRUE(b.S(0)->PushProducts());
         },
         "",
         {"A1 B1 C1 D1|. . . .|-"}},
        {"WideProductIsHitFromAnyOfItsSlots",
         {.shelves = {kCommon4}, .stash = "W A B"},
         [](Board& b) {
             b.Fill();
             b.Trace();
             // W1 covers slots 0 and 1, so a tap on its second slot collects the whole product and
             // frees both.
             b.Tap(0, 1);
             b.Tap(0, 0);  // empty now
         },
         "col W1@0",
         {". . A1 B1|. . . .|-"}},
        {"GiveBackNeedsRoomFromTheSlotButNotFreeSlots",
         {.shelves = {kCommon4}, .stash = "A B C D W"},
         [](Board& b) {
             b.S(0)->InitialFillShelf(true);
             Product* w = PopFromStash(b, 2);
             b.Trace();
             // W1 is two wide and would need slots 3 and 4, but the row ends at 3.
             EXPECT_FALSE(b.S(0)->PutBackProduct(w, 3));
             // Slots 2 and 3 exist, which is enough although C1 and D1 stand there. The product
             // lands in the stash, not on the shelf, so the rows do not change and its shelf is
             // null.
             EXPECT_TRUE(b.S(0)->PutBackProduct(w, 2));
             EXPECT_EQ(w->Shelf(), nullptr);
             EXPECT_EQ(b.StashText(), "W1");
         },
         "ret W1>s0@2f",
         {"A1 B1 C1 D1|. . . .|-"}},
        {"HiddenShelfRefusesAGiveBack",
         {.shelves = {{.size = 4, .group = 1}}, .stash = "A", .initStates = {{1, 0}}, .showConditions = {{1, 0.5f}}},
         [](Board& b) {
             Product* a = PopFromStash(b, 1);
             // The size and the slot would fit; being hidden is what makes the shelf refuse.
             EXPECT_FALSE(b.S(0)->PutBackProduct(a, 0));
         },
         "",
         {". . . .|. . . .|-"}},
        {"SinglePushFillsOnePlacePerRow",
         {.shelves = {kSingle3}, .stash = "A B C"},
         [](Board& b) { b.Fill(); },
         "+A1 s0@0f +B1 s0@0b",
         {"A1|B1|-"}},
        {"SinglePushRefusedFillKeepsTheReservation",
         {.shelves = {kSingle3}, .stash = "A B C D"},
         [](Board& b) {
             b.Fill();
             b.Trace();
             // The second fill finds no free place, and C1 ends up as the reservation instead of
             // being lost. D1 stays in the stash.
             b.Fill();  // both places are taken
         },
         "",
         {"A1|B1|C1"}},
        {"SinglePushOwnCollectPushesThenRefillsOnce",
         {.shelves = {kSingle3}, .stash = "A B C D"},
         [](Board& b) {
             b.Fill();
             b.Trace();
             // Slot 1 is the middle of three, where a product one slot wide is hit. B1 moves up
             // and C1 takes the back place, but no further reservation follows, so D1 stays in the
             // stash.
             b.Tap(0, 1);
         },
         "col A1@0 ^B1 s0 pushed s0 +C1 s0@0b",
         {"B1|C1|-"}},
        {"SinglePushWithNothingBehindWaitsForAnotherShelfsCollect",
         {.shelves = {kSingle3, {.size = 2}}, .stash = "A B C D E F G H I J"},
         [](Board& b) {
             b.Fill();
             // Emptying the back place means that collecting A1 leaves the shelf with nothing to
             // push.
             b.Take("D1");
             b.Tap(0, 1);
             // Reading the trace here also clears it, so the expected text of this case begins
             // with the second tap.
             EXPECT_EQ(b.Trace(), "+A1 s0@0f +B1 s1@0f +C1 s1@1f +D1 s0@0b +E1 s1@0b +F1 s1@1b col A1@0");
             EXPECT_EQ(b.Rows(0), ".|.|-");
             // Shelf 1 serves itself first: E1 moves up, G1 fills the back and H1 is reserved.
             // Shelf 0 then gets I1 in its back place, pushes it to the front and refills with J1.
             b.Tap(1, 0);
         },
         "col B1@1 ^E1 s1 pushed s1 +G1 s1@0b +I1 s0@0b ^I1 s0 pushed s0 +J1 s0@0b",
         {"I1|J1|-", "E1 C1|G1 F1|H1"}},
        {"SinglePushPushNeedsAnEmptyFrontAndABackProduct",
         {.shelves = {kSingle3}, .stash = "A B"},
         [](Board& b) {
             b.Fill();
             b.Take("A1");
             b.Trace();
             EXPECT_TRUE(b.S(0)->PushProducts());
             EXPECT_FALSE(b.S(0)->PushProducts());  // front taken
             b.Take("B1");
             // Both places are empty now, and the answer is false, whereas a common shelf with an
             // empty back row answers true.
             EXPECT_FALSE(b.S(0)->PushProducts());  // nothing behind
         },
         "^B1 s0 pushed s0",
         {".|.|-"}},
        {"SinglePushGiveBackOnlyAtSlotZeroEvenWhenTaken",
         {.shelves = {{.size = 2, .type = ShelfType::Single}}, .stash = "A B C Z"},
         [](Board& b) {
             b.Fill();
             Product* c = PopFromStash(b, 1);
             Product* z = PopFromStash(b, 3);
             b.Trace();
             // C1 is one slot wide and would fit at slot 1 of a size 2 shelf, but this kind
             // accepts a give-back at slot 0 alone.
             EXPECT_FALSE(b.S(0)->PutBackProduct(c, 1));
             EXPECT_FALSE(b.S(0)->PutBackProduct(z, 0));  // wider than the shelf
             // A1 still holds the front place. As on a common shelf, a taken place does not block
             // the give-back, and the rows stay as they were.
             EXPECT_TRUE(b.S(0)->PutBackProduct(c, 0));
         },
         "ret C1>s0@0f",
         {"A1|B1|-"}},
    };
}

class ShelfCases : public ::testing::TestWithParam<ShelfCase> {};

// The trace covers what happened since act last called Trace(). Shelves beyond the listed rows,
// such as the no-push shelf at the end, are not compared.
TEST_P(ShelfCases, TraceAndRows) {
    const ShelfCase& c = GetParam();
    Board b;
    b.Start({c.stage});
    c.act(b);
    EXPECT_EQ(b.Trace(), c.trace);
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(b.Rows(static_cast<int>(i)), c.rows[i]) << "shelf " << i;
}

// The case name becomes the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Shelves, ShelfCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ShelfCase>& info) { return std::string(info.param.name); });

// The span starts at (size - width) / 2 and takes in one slot more than the width. Size 5 with A,
// one wide, answers at 2 and 3; size 6 with W, two wide, answers at 2 to 4.
TEST(SinglePushShelf, TapHitsTheCentredSpanOfItsFrontProduct) {
    struct Row {
        int size;
        char product;
        std::vector<int> hit, miss;
    };
    for (const Row& r : {Row{5, 'A', {2, 3}, {0, 1, 4}}, Row{6, 'W', {2, 3, 4}, {0, 1, 5}}}) {
        for (int slot : r.hit) {
            // A hit removes the shelf's one product, so each slot needs a fresh board.
            Board b;
            b.Start({{.shelves = {{.size = r.size, .type = ShelfType::Single}}, .stash = std::string(1, r.product)}});
            b.Fill();
            b.Tap(0, slot);
            EXPECT_EQ(b.game->Collector()->Products().size(), 1u) << "size " << r.size << " slot " << slot;
        }
        for (int slot : r.miss) {
            Board b;
            b.Start({{.shelves = {{.size = r.size, .type = ShelfType::Single}}, .stash = std::string(1, r.product)}});
            b.Fill();
            b.Tap(0, slot);
            EXPECT_TRUE(b.game->Collector()->Products().empty()) << "size " << r.size << " slot " << slot;
        }
    }
}

TEST(Shelves, SlotsOutsideTheRowAreRefusedWithAnError) {
    Board b;
    b.Start({{.shelves = {kCommon4, kSingle3}, .stash = "A B C D E F"}});
    // With products in the front rows, an empty collector below means the taps were refused, not
    // that they met free slots.
    b.Fill();
    b.Trace();
    b.Tap(0, 4);
    b.Tap(0, -1);
    // A single-push shelf checks the slot against its size of 3, although it holds one product per
    // row.
    b.Tap(1, 3);
    EXPECT_TRUE(b.game->Collector()->Products().empty());
    EXPECT_TRUE(b.log->Has("CommonShelf.HitIndex: slot 4 is outside the 4 slots of shelf 0"));
    EXPECT_TRUE(b.log->Has("CommonShelf.HitIndex: slot -1 is outside the 4 slots of shelf 0"));
    EXPECT_TRUE(b.log->Has("SinglePushShelf.HitIndex: slot 3 is outside the 3 slots of shelf 1"));

    Product* a = b.P("A1");
    b.Take("A1");
    EXPECT_FALSE(b.S(0)->PutBackProduct(a, -1));
    EXPECT_FALSE(b.S(1)->PutBackProduct(a, -1));
    EXPECT_TRUE(b.log->Has("CommonShelf.PutBackProduct: slot -1"));
    EXPECT_TRUE(b.log->Has("SinglePushShelf.PutBackProduct: slot -1"));
    EXPECT_EQ(b.Trace(), "");
}

// The no-push shelf comes after the stage's own shelves, hence s1 here. It reports a count of 0
// while not empty, so the count cannot tell whether it holds something. Taps and give-backs do
// nothing; RemoveProduct is what gets the product out.
TEST(Shelves, NoPushShelfHoldsAHintedProductUncounted) {
    Board b;
    b.Start({{.shelves = {kCommon4}, .stash = "A B C D E F"}});
    Product* a = PopFromStash(b, 1);
    NoPushShelf* np = b.game->Level()->NoPushShelf();
    np->AddProduct(a);
    EXPECT_EQ(b.Trace(), "+A1 s1@0f");
    EXPECT_FALSE(np->Empty());
    EXPECT_EQ(np->AllProductCount(), 0);
    EXPECT_FALSE(np->PutBackProduct(b.P("B1"), 0));
    np->HitIndex(0);
    EXPECT_TRUE(b.game->Collector()->Products().empty());
    EXPECT_TRUE(np->RemoveProduct(a));
    EXPECT_TRUE(np->Empty());
}

TEST(Shelves, ReturnToStashClearsSlotsButNotTheReservation) {
    Board b;
    b.Start({{.shelves = {kCommon4, kSingle3}, .stash = "W A B C D E F G H I"}});
    b.Fill();  // s0: W1 W1 A1 B1 | D1 E1 F1 G1   s1: C1 | H1   stash: I1
    // Reserves I1, the last product in the stash, so the rows below can show that it survives the
    // return.
    EXPECT_TRUE(b.S(1)->RequestNextPush(3, false));
    b.Trace();
    b.S(0)->ReturnProductsToStash({b.P("W1"), b.P("E1")});
    b.S(1)->ReturnProductsToStash({b.P("C1"), b.P("H1")});
    EXPECT_EQ(b.Trace(), "stash W1<s0 stash E1<s0 stash C1<s1 stash H1<s1");
    EXPECT_EQ(b.Rows(0), ". . A1 B1|D1 . F1 G1|-");
    EXPECT_EQ(b.Rows(1), ".|.|I1");
    EXPECT_EQ(b.P("W1")->Shelf(), nullptr);
    // W1, E1, C1 and H1 are back; the reserved I1 is not counted in the stash.
    EXPECT_EQ(b.game->Level()->Stash()->Count(), 4);
    // Five products left on shelf 0, one reserved and four in the stash: returning products must
    // not change the total.
    EXPECT_EQ(b.game->TotalProductCount(), 10);
}

TEST(Level, ShelfListOnePerPlaceHolderThenTheNoPushShelf) {
    Board b;
    // The place holders are given out of order on purpose, and the init states and show conditions
    // are keyed by group, not by position.
    b.Start({{.shelves = {{.size = 4, .order = 2, .group = 3},
                          {.size = 3, .type = ShelfType::Single, .order = 0, .group = 2},
                          {.size = 5, .order = 1, .group = 1},
                          {.size = 2, .order = 3, .group = 4}},
              .stash = "A B C",
              .initStates = {{1, 0}, {2, 1}, {4, 1}},
              .showConditions = {{1, 0.4f}, {4, 0.25f}}}});
    const std::vector<ShelfBase*>& shelves = b.game->Level()->Shelves();
    ASSERT_EQ(shelves.size(), 5u);
    // An index is the position after sorting, with the no-push shelf last.
    for (size_t i = 0; i < shelves.size(); ++i) EXPECT_EQ(shelves[i]->Index(), static_cast<int>(i));
    // Sorted by order: single (group 2), size 5 (group 1), size 4 (group 3), size 2 (group 4).
    EXPECT_EQ(shelves[0]->Type(), ShelfType::Single);
    EXPECT_EQ(shelves[1]->Size(), 5);
    EXPECT_EQ(shelves[2]->Size(), 4);
    EXPECT_EQ(shelves[4], b.game->Level()->NoPushShelf());
    EXPECT_EQ(shelves[4]->Size(), 30);
    EXPECT_TRUE(shelves[4]->IsShow());

    struct Show {
        bool shown;
        float condition;
    };
    // Group 2: state 1 but no condition stays hidden until the stage empties;
    // group 1: hidden until 0.4; group 3 has no rule: shown; group 4: shown.
    const Show want[] = {{false, 0}, {false, 0.4f}, {true, 0}, {true, 0.25f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shelves[i]->IsShow(), want[i].shown) << i;
        EXPECT_FLOAT_EQ(shelves[i]->ShowCondition(), want[i].condition) << i;
    }
    EXPECT_TRUE(b.game->Level()->AnyHiddenShelf());
    EXPECT_FALSE(b.game->Level()->AnyMovingShelf());
}

TEST(Level, NoShelfMovesWhateverTheMoveStateColumnSays) {
    // The move-shelf tip follows AnyMovingShelf: every kind, on every stage,
    // with move groups that the row marks, still answers no.
    Board b;
    // Move states are keyed by moveGroup, a separate number from the group used for showing.
    b.Start({{.shelves = {{.size = 4, .moveGroup = 1}, {.size = 3, .type = ShelfType::Single, .moveGroup = 2}},
              .stash = "A A A",
              .moveStates = {{1, 1.0f}, {2, 0.5f}}},
             {.shelves = {{.size = 3, .moveGroup = 1}}, .stash = "B B B", .moveStates = {{1, 1.0f}}}});
    for (int stage : {0, 1, 2}) {
        SCOPED_TRACE(stage);
        b.game->SetCurrentStage(stage);
        // The list includes the no-push shelf, so it is checked too.
        for (const ShelfBase* s : b.game->Level()->Shelves()) EXPECT_FALSE(s->Moving()) << s->Index();
        EXPECT_FALSE(b.game->Level()->AnyMovingShelf());
    }
}

TEST(Level, PlaceHolderOfAnotherTypeOrGoneGetsACommonShelfAndAnError) {
    Board b;
    b.Start({{.shelves = {{.size = 4, .type = static_cast<ShelfType>(7)},
                          {.size = 6, .type = ShelfType::NoPush},
                          {.size = 3, .type = ShelfType::Single}},
              .stash = "A B C"},
             {.shelves = {{.size = 3}, {.size = 2}}, .stash = "D E F"}});
    const std::vector<ShelfBase*>& shelves = b.game->Level()->Shelves();
    ASSERT_EQ(shelves.size(), 4u);
    EXPECT_EQ(shelves[0]->Type(), ShelfType::Common);
    EXPECT_EQ(shelves[0]->Size(), 4);
    EXPECT_EQ(shelves[1]->Type(), ShelfType::Common);
    EXPECT_EQ(shelves[1]->Size(), 6);
    EXPECT_EQ(shelves[2]->Type(), ShelfType::Single);
    EXPECT_TRUE(b.log->Has("Shelf place holder 0 of stage 0 has type 7; a common shelf stands in"));
    EXPECT_TRUE(b.log->Has("Shelf place holder 1 of stage 0 has type 2; a common shelf stands in"));
}

TEST(Level, PlaceHolderGoneBeforeTheGameWasMadeGetsACommonShelfAndAnError) {
    // The board is not started: it supplies the surroundings and the log, while the game is built
    // by hand so that a place holder can be destroyed first.
    Board c;
    StageSetup setup{.shelves = {{.size = 4}, {.size = 3}}, .stash = "A B C"};
    engine::GameObject* model = engine::GameObject::Create("Stage");
    auto infos = std::make_shared<std::vector<StageInfo>>(1);
    auto row = std::make_shared<LevelData>();
    row->TotalProductCount = 1;
    (*infos)[0].LevelData = row;
    (*infos)[0].Stash = std::make_shared<CommonStash>(std::vector<Product*>{});
    for (const Fields& f : setup.shelves)
        (*infos)[0].Shelves.emplace_back(engine::GameObject::Create("Shelf", model)->AddComponent<ShelfPlaceHolder>(f));
    // This has to come before Game::Create, which reads the place holders. The entry stays in the
    // list, so the shelves after it keep their positions.
    engine::DestroyImmediate((*infos)[0].Shelves[0]->gameObject());
    auto game = Game::Create(infos, nullptr);
    ASSERT_EQ(game->Level()->Shelves().size(), 3u);
    EXPECT_EQ(game->Level()->Shelves()[0]->Type(), ShelfType::Common);
    EXPECT_EQ(game->Level()->Shelves()[0]->Size(), 30);
    EXPECT_EQ(game->Level()->Shelves()[1]->Size(), 3);
    EXPECT_TRUE(c.log->Has("Shelf place holder 0 of stage 0 is gone; a common shelf stands in"));
}

}  // namespace
}  // namespace gptest
