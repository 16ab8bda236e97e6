// The level run: the tray, clears and combos, stage passes, win and loss,
// the timer, reveals, the hint, give-backs and the refusals of bad collects.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/service.h"
#include "engine/time/time.h"

#include "src/gameplay/level_events.h"
#include "tests/gameplay/board.h"

namespace gptest {
namespace {

using Fields = ShelfPlaceHolder::Fields;

// Every draw gives the same number, so the give-back starts at shelf 0.
struct ZeroSource : engine::RandomSource {
    uint32_t NextU32() override { return 0; }
    void Seed(uint32_t) override {}
};

// Goes to the Collector directly rather than through a tap on a slot, so a test names the product
// and need not know where it stands.
void Collect(Board& b, const std::string& label) { b.game->Collector()->CollectProduct(b.P(label), false); }

TEST(Collector, JoinsTheRightEndOfItsGroupAndClearsTheTriple) {
    Board b;
    // Letters in the stash are product kinds, and a label adds the running number within the kind.
    // Slots 0 to 4 therefore hold A1 B1 A2 B2 A3.
    b.Start({{.shelves = {{.size = 5}}, .stash = "A B A B A"}});
    b.Fill();
    // Reading the trace also empties it. The call drops the entries of the fill, so the next read
    // shows the taps alone.
    b.Trace();
    std::vector<std::string> seen;
    Orvel::EventSystem::EventSubscriber probe;
    // Runs inside the collect. The product already stands in the tray at the reported index and is
    // off its shelf's lists, yet the triple it may complete has not been cleared.
    probe.Subscribe<Collector::ProductCollectedEvent>([&](Collector::ProductCollectedEvent* e) {
        Product* p = e->Product();
        EXPECT_EQ(b.game->Collector()->Products()[static_cast<size_t>(e->IndexInCollector())], p);
        EXPECT_TRUE(p->Collected());
        EXPECT_EQ(p->Shelf(), b.S(0));  // still names where it came from
        EXPECT_TRUE(p->Front());
        std::vector<Product*> onShelf;
        b.S(0)->AllProducts(onShelf);
        EXPECT_EQ(std::find(onShelf.begin(), onShelf.end(), p), onShelf.end());
        seen.push_back(b.Tray());
    });
    // When this event comes the three products have left the tray and are marked destroyed, but
    // the combo has not been counted yet: it still reads 0, and the trace shows 1 after the clear.
    probe.Subscribe<Collector::ProductsDestroyedEvent>([&](Collector::ProductsDestroyedEvent* e) {
        seen.push_back("destroyed with tray " + b.Tray() + ", combo " + std::to_string(b.game->ComboCount()));
        EXPECT_TRUE(e->ContainsProduct(b.P("A2")));
        EXPECT_FALSE(e->ContainsProduct(b.P("B1")));
        auto all = e->GetDestroyedProducts();
        // The destroyed products are listed from the right end of their group to the left, so the
        // last one collected, A3, comes first.
        EXPECT_EQ(all[0], b.P("A3"));
        EXPECT_EQ(all[2], b.P("A1"));
        EXPECT_TRUE(all[1]->Destroyed());
    });
    for (int slot = 0; slot < 5; ++slot) b.Tap(0, slot);
    // A2 goes in at index 1, right behind A1, and shifts B1; A3 goes in at index 2, in front of
    // both Bs. A product without partners in the tray joins at the far right.
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "A1 B1", "A1 A2 B1", "A1 A2 B1 B2", "A1 A2 A3 B1 B2",
                                              "destroyed with tray B1 B2, combo 0"}));
    EXPECT_EQ(b.Trace(), "col A1@0 col B1@1 col A2@1 col B2@3 col A3@2 clr A3,A2,A1 combo 1/12");
    EXPECT_EQ(b.Tray(), "B1 B2");
    EXPECT_EQ(b.game->StarCount(), 1);
    EXPECT_EQ(b.game->Collector()->GetCollectedProductIndex(b.P("B2")), 1);
    EXPECT_EQ(b.game->Collector()->GetCollectedProductIndex(b.P("A1")), -1);
    // A destroyed product keeps the shelf and slot it was collected from, so these can still be
    // asked for after the clear.
    EXPECT_EQ(b.P("A1")->Shelf(), b.S(0));
    EXPECT_EQ(b.P("A1")->Index(), 0);
    probe.Dispose();
}

TEST(Collector, SeventhProductWithoutATripleLosesAndATripleAtSevenDoesNot) {
    {
        Board b;
        b.Start({{.shelves = {{.size = 7}}, .stash = "A B C D E F G"}});
        b.Fill();
        b.Trace();
        for (int slot = 0; slot < 7; ++slot) b.Tap(0, slot);
        // The tray has seven places. G1 takes the last one, index 6, and as no three products
        // match, the level ends in the same collect.
        EXPECT_EQ(b.Trace(), "col A1@0 col B1@1 col C1@2 col D1@3 col E1@4 col F1@5 col G1@6 end lose");
        EXPECT_TRUE(b.game->Collector()->Full());
        EXPECT_EQ(b.game->Collector()->Remaining(), 0);
        // The same game goes on after a revive gives products back.
        b.game->ReturnCollectedProduct(3);
        // 7 products less the 3 given back. The lost game still accepts the call, which a revive
        // relies on.
        EXPECT_EQ(b.game->Collector()->Products().size(), 4u);
    }
    {
        Board b;
        // The sixth and seventh products, A2 and A3, complete the triple just as the tray fills
        // up.
        b.Start({{.shelves = {{.size = 7}}, .stash = "A B C D E A A"}});
        b.Fill();
        size_t during = 0, destroyed = 0;
        Orvel::EventSystem::EventSubscriber probe;
        probe.Subscribe<Collector::ProductCollectedEvent>(
            [&](Collector::ProductCollectedEvent*) { during = b.game->Collector()->Products().size(); });
        probe.Subscribe<Collector::ProductsDestroyedEvent>(
            [&](Collector::ProductsDestroyedEvent*) { destroyed = b.game->Collector()->Products().size(); });
        for (int slot = 0; slot < 7; ++slot) b.Tap(0, slot);
        // The seventh product is in the tray before the triple goes, so the first event sees 7 and
        // the second 7 - 3 = 4. Fullness must be judged after the clear, or this level would end
        // lost.
        EXPECT_EQ(during, 7u);
        EXPECT_EQ(destroyed, 4u);
        EXPECT_EQ(b.Tray(), "B1 C1 D1 E1");
        EXPECT_EQ(b.Trace().find("end"), std::string::npos);
        probe.Dispose();
    }
}

TEST(Collector, HintMayHoldEightForAMomentWithoutLosing) {
    Board b;
    b.Start({{.shelves = {{.size = 7}}, .stash = "A B C D E F A A"}});
    b.Fill();  // front A1 B1 C1 D1 E1 F1 A2, back A3
    for (int slot = 0; slot < 6; ++slot) b.Tap(0, slot);  // A3 moves up behind A1
    EXPECT_EQ(b.Tray(), "A1 B1 C1 D1 E1 F1");
    b.Trace();
    std::vector<size_t> sizes;
    Orvel::EventSystem::EventSubscriber probe;
    probe.Subscribe<Collector::ProductCollectedEvent>(
        [&](Collector::ProductCollectedEvent*) { sizes.push_back(b.game->Collector()->Products().size()); });
    std::vector<Product*> handed = b.Hint();
    ASSERT_EQ(handed.size(), 2u);
    // Six products are in the tray and the hint adds two, so the count passes the seven places
    // until the second one completes the triple.
    EXPECT_EQ(sizes, (std::vector<size_t>{7, 8}));
    // A3 has moved up to slot 0 while A2 stands in slot 6, so A3 is found and collected first. The
    // clear then lists the tray group A1 A3 A2 from its right end.
    EXPECT_EQ(b.Trace(), "col A3@1h col A2@2h clr A2,A3,A1 combo 1/12");
    EXPECT_EQ(b.Tray(), "B1 C1 D1 E1 F1");
    probe.Dispose();
}

TEST(Collector, RefusedGiveBackChangesNothing) {
    Board b;
    // Shelf 1 starts hidden and would show when at most a tenth of the products is left. Nothing
    // is cleared in this test, so it stays hidden.
    b.Start({{.shelves = {{.size = 3}, {.size = 3, .group = 1}}, .stash = "A B C", .initStates = {{1, 0}},
              .showConditions = {{1, 0.1f}}}});
    b.Fill();
    b.Tap(0, 0);
    b.Tap(0, 1);
    b.Trace();
    EXPECT_FALSE(b.game->Collector()->ReturnCollectedProduct(b.S(1), 0));  // hidden
    // A shelf of size 3 has the slots 0 to 2, so even the narrowest product does not fit from slot
    // 3.
    EXPECT_FALSE(b.game->Collector()->ReturnCollectedProduct(b.S(0), 3));  // no room from slot 3
    // Index 2 is behind the two authored shelves: the level adds the no-push shelf at the end of
    // the list.
    EXPECT_FALSE(b.game->Collector()->ReturnCollectedProduct(b.S(2), 0));  // the no-push shelf
    EXPECT_EQ(b.Trace(), "");
    EXPECT_EQ(b.Tray(), "A1 B1");
    // The caller names a shelf and a slot, not a product: the one at the right end of the tray,
    // B1, is given back.
    EXPECT_TRUE(b.game->Collector()->ReturnCollectedProduct(b.S(0), 0));
    EXPECT_EQ(b.Trace(), "ret B1>s0@0f back B1");
    // The product goes back into the stash, yet its collected mark stays set.
    EXPECT_TRUE(b.P("B1")->Collected());
    EXPECT_EQ(b.StashText(), "B1");
}

TEST(Game, GiveBackWalksTheShelvesFromARandomStartAndSlotsOn) {
    Board b;
    engine::Service<engine::RandomSource, engine::Random>::Install(std::make_shared<ZeroSource>());
    // W is two slots wide. A1 and W1 fill the three slots of shelf 0, so B1 starts in the back row
    // and moves up once both are taken.
    b.Start({{.shelves = {{.size = 3}, {.size = 3, .group = 1}}, .stash = "A W B", .initStates = {{1, 0}},
              .showConditions = {{1, 0.1f}}, .groups = 1}});
    b.Fill();  // s0: A1 W1 W1 | B1
    b.Tap(0, 0);
    b.Tap(0, 1);
    b.Tap(0, 0);
    EXPECT_EQ(b.Tray(), "A1 W1 B1");
    b.Trace();
    // B1 at slot 0 and W1 at 1 fit; A1 at 3 does not, nor on the hidden
    // shelf or the no-push shelf, and back at shelf 0 it goes to slot 0.
    b.game->ReturnCollectedProduct(3);
    EXPECT_EQ(b.Trace(), "ret B1>s0@0f back B1 ret W1>s0@1f back W1 ret A1>s0@0f back A1");
    // Returned products end up in the stash and do not occupy the slot they are sent to. That is
    // why A1 could be sent to slot 0 after B1.
    EXPECT_EQ(b.game->Level()->Stash()->Count(), 3);

}

TEST(Game, GiveBackOfMoreThanTheTrayHoldsStopsWhenItIsEmpty) {
    Board b;
    engine::Service<engine::RandomSource, engine::Random>::Install(std::make_shared<ZeroSource>());
    b.Start({{.shelves = {{.size = 3}}, .stash = "A B C"}});
    b.Fill();
    b.Tap(0, 0);
    b.Trace();
    // Two are asked for and one is there: A1 goes back and the walk ends without an error.
    b.game->ReturnCollectedProduct(2);
    EXPECT_EQ(b.Trace(), "ret A1>s0@0f back A1");
    EXPECT_TRUE(b.game->Collector()->Products().empty());
    b.game->ReturnCollectedProduct(0);
    EXPECT_EQ(b.Trace(), "");
}

TEST(Game, TwoStageWinPassesTheStageThenEndsWon) {
    Board b;
    b.Start({{.shelves = {{.size = 3}}, .stash = "A A A"},
             {.shelves = {{.size = 2}, {.size = 2, .type = ShelfType::Single}}, .stash = "B B B"}});
    b.Fill();
    EXPECT_EQ(b.Trace(), "+A1 s0@0f +A2 s0@1f +A3 s0@2f");
    Orvel::EventSystem::EventSubscriber probe;
    // The pass event comes after the switch. The current stage, the level data and the shelves are
    // already those of stage 1, while its boards are still empty and all 3 products wait in the
    // stash.
    probe.Subscribe<Game::LevelStagePass>([&](Game::LevelStagePass*) {
        EXPECT_EQ(b.game->CurrentStage(), 1);
        // Two authored shelves and the no-push shelf.
        EXPECT_EQ(b.game->Level()->Shelves().size(), 3u);
        for (ShelfBase* s : b.game->Level()->Shelves()) EXPECT_TRUE(s->Empty());
        EXPECT_EQ(b.game->Level()->Stash()->Count(), 3);
        EXPECT_EQ(b.game->LevelData()->Id, 101);
    });
    b.Tap(0, 0);
    b.Tap(0, 1);
    b.Tap(0, 2);
    EXPECT_EQ(b.Trace(), "col A1@0 col A2@1 col A3@2 clr A3,A2,A1 combo 1/12 victory(middle) pass 0-1");
    EXPECT_TRUE(b.game->IsMoreStage());
    b.Fill();
    // The first shelf takes B1 and B2 side by side. The Single shelf has size 2 too but takes one
    // product in its row, B3.
    EXPECT_EQ(b.Trace(), "+B1 s0@0f +B2 s0@1f +B3 s1@0f");
    b.Tap(0, 0);
    b.Tap(0, 1);
    b.Tap(1, 0);
    // The combo is carried over the stage change: the second clear counts as combo 2, with the
    // window down from 12 to 11.5 seconds.
    EXPECT_EQ(b.Trace(), "col B1@0 col B2@1 col B3@2 clr B3,B2,B1 combo 2/11.5 end win");
    EXPECT_EQ(b.game->CurrentStage(), 1);
    // 1 star for the first clear and 2 for the second.
    EXPECT_EQ(b.game->StarCount(), 3);
    // Six products were cleared in the level; the count covers the 3 of the current stage.
    EXPECT_EQ(b.game->CompleteProductCount(), 3);
    b.game->Quit();
    EXPECT_EQ(b.Trace(), "quit");
    probe.Dispose();
}

TEST(Game, TimerEndsTheLevelOnceAndZeroMeansNoLimit) {
    struct Case {
        float timer;
        float dt;
        int frames;
        int endsAtFrame;  // 0: never
    };
    // The level ends on the frame that brings the timer to 0: 1.0 / 0.25 = 4 frames. The further
    // frames check that the end is not sent again. The steps are exact in binary, so no rounding
    // shifts the frame.
    for (const Case& c : {Case{0, 0.5f, 20, 0}, Case{0.5f, 0.5f, 4, 1}, Case{1.0f, 0.25f, 8, 4}}) {
        Board b;
        b.Start({{.shelves = {{.size = 3}}, .stash = "A B C"}}, c.timer);
        int endedAt = 0, ends = 0;
        for (int f = 1; f <= c.frames; ++f) {
            b.game->Update(c.dt);
            std::string t = b.Trace();
            if (!t.empty()) {
                EXPECT_EQ(t, "end lose");
                ++ends;
                endedAt = f;
            }
        }
        EXPECT_EQ(endedAt, c.endsAtFrame) << "timer " << c.timer;
        EXPECT_LE(ends, 1);
    }
}

TEST(Game, CombosPayOneTwoThreeStarsWithAShrinkingWindowThenBreak) {
    Board b;
    // Ten slots put all the products in the front row. D has no partners and remains, so the third
    // clear does not win the level and the combo can run out.
    b.Start({{.shelves = {{.size = 10}}, .stash = "A A A B B B C C C D"}});
    b.Fill();
    b.Trace();
    std::vector<int> starsAtCombo;
    Orvel::EventSystem::EventSubscriber probe;
    probe.Subscribe<Game::GameComboCountChangeEvent>(
        [&](Game::GameComboCountChangeEvent*) { starsAtCombo.push_back(b.game->StarCount()); });
    int slot = 0;
    std::vector<int> stars;
    for (int clear = 0; clear < 3; ++clear) {
        for (int k = 0; k < 3; ++k) b.Tap(0, slot++);
        stars.push_back(b.game->StarCount());
        // 8 * 0.25 s is well inside the window of 11 to 12 s, so the next clear continues the
        // combo.
        for (int i = 0; i < 8; ++i) b.game->Update(0.25f);  // 2 s of the window pass
    }
    EXPECT_EQ(stars, (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(starsAtCombo, (std::vector<int>{0, 1, 3}));  // the clear's stars come after the event
    EXPECT_EQ(b.Trace(),
              "col A1@0 col A2@1 col A3@2 clr A3,A2,A1 combo 1/12 "
              "col B1@0 col B2@1 col B3@2 clr B3,B2,B1 combo 2/11.5 "
              "col C1@0 col C2@1 col C3@2 clr C3,C2,C1 combo 3/11");
    // The window starts at 12 s and loses 0.5 s with each further combo: 12, 11.5, 11.
    EXPECT_FLOAT_EQ(b.game->GetCurrentComboMaxTime(), 11.0f);
    // 11 s less the 2 s that passed after the third clear.
    EXPECT_FLOAT_EQ(b.game->ComboTimer(), 9.0f);
    // 36 * 0.25 s are the 9 s left. A window at exactly 0 still holds the combo; the update after
    // that breaks it, once.
    for (int i = 0; i < 36; ++i) b.game->Update(0.25f);  // the window reaches 0
    EXPECT_EQ(b.game->ComboCount(), 3);
    EXPECT_EQ(b.Trace(), "");
    b.game->Update(0.25f);
    EXPECT_EQ(b.Trace(), "combo 0/0");
    b.game->Update(0.25f);
    EXPECT_EQ(b.Trace(), "");
    b.game->SetComboCount(0);
    EXPECT_EQ(b.Trace(), "");
    // 12 - 18 * 0.5 = 3 seconds for combo 19, and half a second more for 18. Setting the count
    // starts the window anew.
    b.game->SetComboCount(19);
    EXPECT_FLOAT_EQ(b.game->ComboTimer(), 3.0f);
    b.game->SetComboCount(18);
    EXPECT_FLOAT_EQ(b.game->ComboTimer(), 3.5f);
    probe.Dispose();
}

// Stage: a size-2 shelf with A A A, and a hidden size-3 shelf that the Z
// products (too wide for the first) can only reach once it is shown.
StageSetup RevealStage(float condition) {
    // The condition is the share of products left at or below which shelf 1 shows. Products in the
    // tray still count as left, so the share falls with a clear and not with a collect.
    return {.shelves = {{.size = 2}, {.size = 3, .group = 1}},
            .stash = "A A A Z Z Z",
            .initStates = {{1, 0}},
            .showConditions = {{1, condition}}};
}

TEST(Reveal, HiddenShelfShowsWithTheCollectAndFillsHalfASecondOfRealTimeLater) {
    Board b;
    b.Start({RevealStage(0.7f)});
    b.Fill();
    EXPECT_EQ(b.Trace(), "+A1 s0@0f +A2 s0@1f +A3 s0@0b");
    b.Tap(0, 0);
    b.Tap(0, 1);
    EXPECT_FALSE(b.S(1)->IsShow());
    // Slot 0 again: A3 was pushed there from the back row after A1 had been taken.
    b.Tap(0, 0);  // 3 of 6 left: 0.5 <= 0.7
    EXPECT_EQ(b.Trace(), "col A1@0 ^A3 s0 pushed s0 col A2@1 col A3@2 clr A3,A2,A1 combo 1/12 show s1");
    EXPECT_TRUE(b.S(1)->IsShow());
    engine::Time::SetTimeScale(0);  // a paused game: real time still runs
    // The delay has to be exceeded, not just reached: at 32/64 s nothing happens, and the next
    // step of 1/64 s fills the shelf.
    b.world.Step(32, 1.0 / 64);     // exactly 0.5 s: not yet
    EXPECT_EQ(b.Trace(), "");
    b.world.Step(1, 1.0 / 64);
    // A product enters the back row and moves up when the front is free. Z1 does so, which leaves
    // the back row to Z2.
    EXPECT_EQ(b.Trace(), "+Z1 s1@0b ^Z1 s1 pushed s1 +Z2 s1@0b");
    EXPECT_EQ(b.Rows(1), "Z1 Z1 Z1|Z2 Z2 Z2|Z3");
    // The time scale is shared by the whole process, so it must be put back for the tests that
    // follow.
    engine::Time::SetTimeScale(1);
}

TEST(Reveal, NothingHappensOnceTheGameIsGone) {
    Board b;
    b.Start({RevealStage(0.7f)});
    b.Fill();
    for (int slot : {0, 1, 0}) b.Tap(0, slot);
    EXPECT_NE(b.Trace().find("show s1"), std::string::npos);
    std::weak_ptr<Game> gone = b.game;
    b.game.reset();  // the next level replaces this one
    // Shows that the fill still waiting for its half second does not own the game; otherwise the
    // game would outlive its level until then.
    ASSERT_TRUE(gone.expired());
    // Twice the delay of the fill, so a fill that still came would be in the trace.
    b.Wait(1.0);
    EXPECT_EQ(b.Trace(), "");
}

TEST(Game, AStageListKeptAfterTheGameKeepsItsProducts) {
    Board b;
    b.Start({{.shelves = {{.size = 2}}, .stash = "A B C A B C"}});
    b.Fill();
    std::vector<Product*> front;
    b.S(0)->FrontProducts(front);
    ASSERT_EQ(front.size(), 2u);
    std::shared_ptr<std::vector<StageInfo>> kept = b.game->StageInfos();  // as the game manager keeps it
    // The board holds the stashes too. Without this the kept stage list would not be their last
    // owner and the test would show nothing.
    b.stashes.clear();
    b.game.reset();

    StashBase& stash = *(*kept)[0].Stash;
    // The stash points back at its level, which went with the game, so that pointer must have been
    // cleared.
    EXPECT_EQ(stash.Level(), nullptr);
    // The shelf took A1 B1 in front and C1 A2 behind; 6 - 4 leaves two products in the stash.
    ASSERT_EQ(stash.Count(), 2);
    for (const Product* p : stash.AllProducts()) EXPECT_GE(p->ID(), 1);  // freed products under ASan
    EXPECT_EQ(front[0]->Shelf(), nullptr) << "no product points at a shelf freed with the game";
    front[0]->Hit();  // nothing: its game is gone
}

TEST(Reveal, NothingHappensOnceItsStageIsNoLongerCurrent) {
    Board b;
    // The hidden shelf (state 1, no condition) shows with the stage's last clear.
    b.Start({{.shelves = {{.size = 3}, {.size = 3, .group = 1}}, .stash = "A A A", .initStates = {{1, 1}}},
             {.shelves = {{.size = 2}}, .stash = "B B B C C C"}});
    b.Fill();
    for (int slot = 0; slot < 3; ++slot) b.Tap(0, slot);
    EXPECT_EQ(b.Trace(), "+A1 s0@0f +A2 s0@1f +A3 s0@2f col A1@0 col A2@1 col A3@2 clr A3,A2,A1 combo 1/12 show s1 "
                         "victory(middle) pass 0-1");
    b.Fill();
    EXPECT_EQ(b.Trace(), "+B1 s0@0f +B2 s0@1f +B3 s0@0b +C1 s0@1b");
    // The fill ordered by shelf 1 of the first stage falls due here. It must not touch the second
    // stage, whose C2 and C3 stay in the stash.
    b.Wait(1.0);
    EXPECT_EQ(b.Trace(), "");
    EXPECT_EQ(b.StashText(), "C2 C3");
}

struct HintCase {
    const char* name;
    const char* stash;
    // Makes the second shelf reserve its next product out of the stash before the hint, so the
    // partner has to be taken from the reservation.
    bool reserveOnSecondShelf;
    std::vector<const char*> trayFirst;  // collected straight into the tray
    const char* handed;
    const char* trace;
};

class HintCases : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintCases, HandsOutThePartnersFrontRowFirstThenReservedThenStash) {
    const HintCase& c = GetParam();
    Board b;
    b.Start({{.shelves = {{.size = 3}, {.size = 3}}, .stash = c.stash}});
    b.Fill();
    if (c.reserveOnSecondShelf) {
        EXPECT_TRUE(b.S(1)->RequestNextPush(3, false));
    }
    for (const char* label : c.trayFirst) Collect(b, label);
    b.Trace();
    std::string handed;
    for (Product* p : b.Hint()) handed += (handed.empty() ? "" : " ") + b.Name(p);
    EXPECT_EQ(handed, c.handed);
    EXPECT_EQ(b.Trace(), c.trace);
    // Holds for all the cases: a reservation is used up by the hint, and without one there was
    // nothing to clear.
    EXPECT_EQ(b.S(1)->NextPush(), nullptr);
    // A partner from a reservation or the stash is first put on the no-push shelf, s2 here, and
    // collected from there. It must not be left behind.
    EXPECT_TRUE(b.game->Level()->NoPushShelf()->Empty());
}

// Two shelves of 3 with two rows each take 12 products. In the cases where G3 comes from the
// reservation or the stash it is the 13th, so no row can hold it. In the last case the front rows
// hold B three times and the other kinds once, so B is chosen.
INSTANTIATE_TEST_SUITE_P(
    Hint, HintCases,
    ::testing::Values(
        HintCase{"FrontRowBeforeBackRow", "G G A G B C D G E F", false, {"G1", "G2"}, "G3",
                 "col G3@2h clr G3,G2,G1 combo 1/12 ^F1 s1 pushed s1"},
        HintCase{"BackRowWhenNoFront", "G G A B C D E G F", false, {"G1", "G2"}, "G3",
                 "col G3@2h clr G3,G2,G1 combo 1/12 ^E1 s0 pushed s0"},
        HintCase{"ReservedWhenNoShelfHasOne", "G G A B C D E F H I J K G", true, {"G1", "G2"}, "G3",
                 "+G3 s2@0f col G3@2h clr G3,G2,G1 combo 1/12"},
        HintCase{"StashLast", "G G A B C D E F H I J K G", false, {"G1", "G2"}, "G3",
                 "+G3 s2@0f col G3@2h clr G3,G2,G1 combo 1/12"},
        HintCase{"EmptyTrayTakesTheMostFrequentFrontId", "A B B C B D", false, {}, "B1 B2 B3",
                 "col B1@0h col B2@1h col B3@2h clr B3,B2,B1 combo 1/12"}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

TEST(Hint, WithNoTargetOrNoPartnersItLogsAndHandsOutWhatItHas) {
    {
        Board b;
        b.Start({{.shelves = {{.size = 3}}, .stash = "A A A"}});
        // The boards are not filled yet. The call answers true although it hands out nothing, so
        // callers have to look at the list.
        std::vector<Product*> out;
        EXPECT_TRUE(b.game->GetHintCollectProducts(out));  // boards not filled: nothing to hint
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(b.log->Has("Get hint product failed: no product to hint!"));
        EXPECT_EQ(b.Trace(), "");
    }
    {
        Board b;
        b.Start({{.shelves = {{.size = 4}}, .stash = "G G G B"}});
        b.Fill();
        Collect(b, "G1");
        b.Take("G3");  // lost to the model: an inconsistent level
        std::vector<Product*> out;
        EXPECT_TRUE(b.game->GetHintCollectProducts(out));
        // Two partners are needed and G2 is the one that can be found. It is still handed out, and
        // the shortage is logged.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], b.P("G2"));
        EXPECT_TRUE(b.log->Has("Get hint product from stash failed!"));
    }
}

TEST(Game, CollectsOfProductsOffTheCurrentBoardsAreRefused) {
    Board b;
    b.Start({{.shelves = {{.size = 1}, {.size = 1}, {.size = 2}}, .stash = "A B C D E F G H"},
             {.shelves = {{.size = 3}}, .stash = "J J J"}});
    b.Fill();  // stage 0, shelf 2: C1 D1 | G1 H1
    // Kept because S(2) will no longer name this shelf: stage 1 has one authored shelf and the
    // no-push shelf, the 2 shelves in the message below.
    ShelfBase* old = b.S(2);
    // With D1 gone, taking C1 would empty the front row and let G1 and H1 move up. A collect that
    // slipped through would thus show as a push.
    b.Take("D1");
    b.game->SetCurrentStage(1);
    b.Fill();
    b.Trace();
    b.game->CollectProduct(b.P("C1"), false);
    EXPECT_TRUE(b.log->Has("Collect refused: shelf 2 of product 3 is outside the 2 shelves of stage 1"));
    std::vector<Product*> front;
    old->FrontProducts(front);
    EXPECT_EQ(front, std::vector<Product*>{b.P("C1")});  // the other stage's shelf did not push
    EXPECT_EQ(b.Trace(), "");

    // Created without being placed, so it has no shelf. The message names ID 10 for J as it named
    // 3 for C: the IDs follow the letters.
    Product* loose = b.game->Products().Create(b.Row('J'), ProductExtra::None);
    b.game->CollectProduct(loose, false);
    EXPECT_TRUE(b.log->Has("Collect refused: product 10 stands on no shelf"));
    EXPECT_TRUE(b.game->Collector()->Products().empty());
    // After two refusals an ordinary tap still works.
    b.Tap(0, 0);
    EXPECT_EQ(b.Trace(), "col J1@0");
}

TEST(Game, FreePropUsesNeverGoBelowZero) {
    Board b;
    b.Start({{.shelves = {{.size = 3}}, .stash = "A A A"}});
    EXPECT_FALSE(b.game->ChangeFreePropCount(PropID::Hint, -1));
    EXPECT_EQ(b.Trace(), "");
    EXPECT_TRUE(b.game->ChangeFreePropCount(PropID::Hint, 2));
    EXPECT_TRUE(b.game->ChangeFreePropCount(PropID::Hint, -2));
    // One entry for each of the two accepted changes; the refused one before them left none.
    EXPECT_EQ(b.Trace(), "free free");
    EXPECT_EQ(b.game->GetFreePropCount(PropID::Hint), 0);
    EXPECT_EQ(b.game->GetFreePropCount(PropID::Back), 0);
}

TEST(Game, StarChangeGoesToTheReviveController) {
    // Stands in for the revive logic and records what it is called with, the address of the level
    // included.
    struct Revive : IReviveController {
        std::vector<std::pair<int, Level*>> calls;
        void ChangeProducts(int starGroups, Level& level) override { calls.emplace_back(starGroups, &level); }
    };
    Board b;
    auto revive = std::make_shared<Revive>();
    engine::Service<Orvel::Tessarine::GamePlay::IReviveController>::Install(revive);
    b.Start({{.shelves = {{.size = 3}}, .stash = "A A A"}});
    b.game->ChangeProduct(0);
    b.game->ChangeProduct(2);
    // A change of 0 is not passed on, so the one call recorded is the one with 2.
    ASSERT_EQ(revive->calls.size(), 1u);
    EXPECT_EQ(revive->calls[0].first, 2);
    EXPECT_EQ(revive->calls[0].second, b.game->Level());
}

TEST(Game, ProgressCountsShelvesReservationsTrayAndStash) {
    Board b;
    b.Start({{.shelves = {{.size = 2}}, .stash = "A A A B B B", .groups = 2}});
    EXPECT_EQ(b.game->TotalProductCount(), 6);
    EXPECT_FLOAT_EQ(b.game->GetGameRemainingProgress(), 1.0f);
    b.Fill();  // A1 A2 | A3 B1, stash B2 B3
    // Moves a product from the stash into the shelf's reservation. The total must stay at 6, so
    // the reservation has to be counted by itself.
    b.S(0)->RequestNextPush(2, false);
    EXPECT_EQ(b.game->TotalProductCount(), 6);
    // A1, A2 and then A3, which has moved up to slot 0. The triple is cleared and 3 of 6 products
    // are left, a progress of 0.5.
    for (int slot : {0, 1, 0}) b.Tap(0, slot);
    EXPECT_EQ(b.game->TotalProductCount(), 3);
    EXPECT_FLOAT_EQ(b.game->GetGameCompleteProgress(), 0.5f);
    // The maximum stays at the number the stage started with, as progress is measured against it.
    EXPECT_EQ(b.game->MaxProductCount(), 6);
}

}  // namespace
}  // namespace gptest
