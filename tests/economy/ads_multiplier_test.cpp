// The multiplier bar's swing and cell spans, and the reel's strip, spin
// and stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "src/config/cf_const.h"
#include "src/economy/ads_multiplier.h"
#include "tests/support/world.h"

namespace {

// A bar without a screen: an arrow and three touching cells under one root, with every multiple
// the control reports collected in seen. Tests place the arrow by hand or let frames move it, then
// compare seen.
struct Bar {
    engine::GameObject* root = engine::GameObject::Create("Bar");
    LeftRightMoveAdsCtl* ctl = nullptr;
    std::vector<float> seen;

    // Cells [-300,-100] x2, [-100,100] x3, [100,300] x2.
    Bar() {
        engine::GameObject* arrow = engine::GameObject::Create("Arrow");
        arrow->SetParent(root, false);
        // Left edge, right edge, multiple. Neighbours share an edge, which makes -100 and 100
        // ambiguous on purpose.
        const float spans[3][3] = {{-300, -100, 2}, {-100, 100, 3}, {100, 300, 2}};
        ctl = root->AddComponent<LeftRightMoveAdsCtl>();
        for (const auto& s : spans) {
            auto* cell = engine::GameObject::Create("Cell")->AddComponent<Lattice>();
            cell->gameObject()->SetParent(root, false);
            cell->leftBoundary = s[0];
            cell->rightBoundary = s[1];
            cell->multiple = s[2];
            ctl->lattices.emplace_back(cell);
        }
        ctl->arrowTra = &arrow->transform();
        // The callback captures this Bar by address, so the Bar must stay in place while frames
        // run.
        ctl->cback = [this](float m) { seen.push_back(m); };
    }
    float X() const { return ctl->arrowTra->localPosition().x; }
};

TEST(MultiplierBar, ASharedBoundaryBelongsToTheLeftCellAndOffTheCellsReportsNothing) {
    shelftest::World w;
    Bar bar;
    // At -100 both the first x2 cell and the x3 cell match, and 2 is expected; at 100 the x3 cell
    // wins over the right one. The outer ends -300 and 300 still count as inside.
    const std::pair<float, float> cases[] = {{-300, 2}, {-100, 2}, {-99.5f, 3}, {100, 3}, {300, 2}};
    for (auto [x, m] : cases) {
        bar.seen.clear();
        bar.ctl->arrowTra->SetLocalPosition({x, 0, 0});
        bar.ctl->_Multiple();
        // Comparing the whole list also proves that one call reports once, even on a shared edge.
        EXPECT_EQ(bar.seen, std::vector<float>{m}) << x;
    }
    bar.seen.clear();
    bar.ctl->arrowTra->SetLocalPosition({301, 0, 0});
    bar.ctl->_Multiple();
    EXPECT_TRUE(bar.seen.empty());
}

TEST(MultiplierBar, TheArrowSwingsEndToEndInOneAndAHalfSecondsUntilStopped) {
    shelftest::World w;
    Bar bar;
    w.Step();  // first frame: one report where the arrow stands, then the swing from the left end
    EXPECT_NEAR(bar.X(), -300, 0.5);
    ASSERT_FALSE(bar.seen.empty());
    // The arrow starts at 0, in the x3 cell, and is reported there before the swing puts it at
    // -300 in an x2 cell.
    EXPECT_EQ(bar.seen.front(), 3);
    EXPECT_EQ(bar.seen.back(), 2);
    // With 64 frames to the second, 1 + 47 frames make 48, or 0.75 s; the next 48 complete the 1.5
    // s swing.
    w.Step(47);  // 0.75 s: the middle, eased
    EXPECT_NEAR(bar.X(), 0, 1);
    EXPECT_EQ(bar.seen.back(), 3);
    w.Step(48);
    EXPECT_NEAR(bar.X(), 300, 0.5);
    w.Step(96);
    EXPECT_NEAR(bar.X(), -300, 0.5) << "and back in another 1.5 s";
    // Stopping is tried in mid-swing, where a tween left running would show as a changed position
    // or further reports.
    w.Step(20);
    bar.ctl->SetStop();
    const float stopped = bar.X();
    const size_t reports = bar.seen.size();
    w.Step(30);
    EXPECT_EQ(bar.X(), stopped);
    EXPECT_EQ(bar.seen.size(), reports);
}

// Builds the smallest reel that runs: a content strip, one cell to copy from and three sprites.
struct Reel {
    TurnAdsControl* reel = nullptr;
    explicit Reel(float height = 400) {
        engine::GameObject* root = engine::GameObject::Create("Reel");
        // The root stays inactive until the reel has its content, cell and sprites; switching it
        // on comes last, so start-up finds them set.
        root->SetActive(false);
        engine::GameObject* content = engine::GameObject::Create("Content");
        auto& rt = content->UseTransform<engine::RectTransform>();
        rt.SetSizeDelta({120, height});
        content->SetParent(root, false);
        engine::GameObject* cell = engine::GameObject::Create("Cell");
        cell->UseTransform<engine::RectTransform>();
        cell->SetParent(content, false);
        reel = root->AddComponent<TurnAdsControl>();
        reel->tfContent = &rt;
        reel->imgCellNum = cell->AddComponent<engine::Image>();
        reel->spNums = {"x2", "x3", "x4"};
        root->SetActive(true);
    }
};

TEST(MultiplierReel, CellsStartAtTheirPitchAndTheStripFollowsTheRows) {
    shelftest::World w;
    // The first number is the multiple and the equal pair behind it says how often it occurs: 2
    // twice, 3 not at all, 4 once, which gives a strip of three.
    cf_const::victoryStarAdsMul = {{2, 2, 2}, {3, 0, 0}, {4, 1, 1}};
    Reel r;
    ASSERT_EQ(r.reel->_ltCellNums.size(), 5u);
    // The pitch is 82 below a first cell at -90: -90, -172, -254, -336, -418.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.reel->_ltCellNums[i]->transform().localPosition().y, -90.0f - 82.0f * i);
    w.Step();
    std::vector<int> strip = r.reel->_ltMultiples;
    // The order of the strip is not fixed, so a sorted copy is compared.
    std::sort(strip.begin(), strip.end());
    EXPECT_EQ(strip, (std::vector<int>{2, 2, 4}));
    EXPECT_EQ(r.reel->nStatus, TurnAdsControl::_Status::Start);
    // Five cells show a strip of three, so GetMul has to answer for rows 3 and 4 as well.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.reel->_ltCellNums[i]->sprite, "x" + std::to_string(r.reel->GetMul(i)));
}

TEST(MultiplierReel, StoppingLandsACellOnTheLineAndASecondSetEndGetsTheLastResult) {
    shelftest::World w;
    // With a single x3 on the strip the result is known wherever the reel stops.
    cf_const::victoryStarAdsMul = {{3, 1, 1}};
    Reel r;
    w.Step(20);
    std::vector<int> got;
    r.reel->SetEnd([&got](int m) { got.push_back(m); });
    // Adding 100 tells the two callbacks apart: 102 is the second one, answered at once with 2.
    r.reel->SetEnd([&got](int m) { got.push_back(100 + m); });
    EXPECT_EQ(got, std::vector<int>{102}) << "while stopping: the previous result, 2 before any";
    // One second is enough to stop. The first callback then gets the 3, and the second is not
    // called again.
    w.Step(64);
    EXPECT_EQ(got, (std::vector<int>{102, 3}));
    EXPECT_EQ(r.reel->nStatus, TurnAdsControl::_Status::None);
    bool atLine = false;
    // The exact comparison with 0 holds only if the reel sets a cell onto the line at the end
    // instead of stopping near it.
    for (const auto& c : r.reel->_ltCellNums) atLine |= c->transform().localPosition().y == 0.0f;
    EXPECT_TRUE(atLine);
}

TEST(MultiplierReel, AnEmptyStripShowsNothingAndReportsOneWithoutSpinning) {
    shelftest::World w;
    cf_const::victoryStarAdsMul = {};
    Reel r;
    w.Step(4);
    EXPECT_EQ(r.reel->nStatus, TurnAdsControl::_Status::None);
    for (const auto& c : r.reel->_ltCellNums) EXPECT_FALSE(c->enabled());
    int got = 0;
    r.reel->SetEnd([&got](int m) { got = m; });
    // No frame runs after SetEnd, so the answer comes within the call.
    EXPECT_EQ(got, 1);
}

}  // namespace
