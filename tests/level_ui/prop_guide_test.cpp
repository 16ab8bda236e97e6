// The guide hands over the prop buttons: when the hint and back guides
// start and stop, their series, and the finger's level count.
#include <gtest/gtest.h>

#include "src/data/db.h"
#include "src/level_ui/prop_guide.h"
#include "src/level_ui/props_item.h"
#include "tests/level_ui/props_fixture.h"

namespace lutest {
namespace {

// The guide table; overrides ("Key,value,\n" lines) replace their keys.
std::string GuideConst(const std::string& overrides = "") {
    std::map<std::string, std::string> values = {
        {"HintGuidOpen", "1"}, {"HintGuidInterval", "10"}, {"HintGuidOpenGroupNum", "9"},
        {"HintGuidAniPerNum", "2"}, {"GuidAnimationTime", "1"}, {"HintGuidAniInterval", "2"},
        {"BackGuidOpen", "1"}, {"BackGuidOpenBoxNum", "2"}, {"BackGuidAniPerNum", "1"},
        {"BackGuidAniInterval", "1"}, {"FingerGuidOpen", "1"}, {"FingerGuidCloseHintNum", "50"},
        {"FingerGuidCloseBackNum", "50"}, {"FingerGuidCloseLevelHintNum", "3"}, {"FingerGuidCloseLevelBackNum", "3"}};
    for (size_t at = 0; at < overrides.size();) {
        const size_t end = overrides.find('\n', at);
        const std::string line = overrides.substr(at, end - at);
        const size_t comma = line.find(',');
        values[line.substr(0, comma)] = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
        at = end == std::string::npos ? overrides.size() : end + 1;
    }
    std::string out;
    for (const auto& [k, v] : values) out += k + "," + v + ",\n";
    return out;
}

std::map<std::string, std::string> Tables(const std::string& guide) {
    auto t = PropConsts();
    t["config/const/PropGuidConst"] = guide;
    return t;
}

class PropGuideTest : public ::testing::Test {
protected:
    void SetUp() override { Prepare(GuideConst(), true); }
    void Prepare(const std::string& guide, bool bundles) {
        f = std::make_unique<PropsFixture>(Tables(guide), bundles);
        hint = UIPropsItem::Build(f->hud, PropID::Hint, "HintProp", {-150, -700});
        back = UIPropsItem::Build(f->hud, PropID::Back, "BackProp", {150, -700});
        guide_ = f->hud->AddComponent<PropGuidController>();
        guide_->_hintPropItem = hint;
        guide_->_backPropItem = back;
    }
    // Ten shelf products of five ids, none of them three alike in the tray.
    void StartLevel(int level) {
        f->Start({{.shelves = {{.size = 5}, {.size = 5}}, .stash = "ABCDEABCDEABCDE"}}, 100, level);
        f->Frames();
    }
    static bool Shown(engine::Animator* hand) { return hand && hand->gameObject()->activeInHierarchy(); }
    bool FingerShown(engine::Animator* hand) const {
        engine::GameObject* finger = shelftest::World::FindPart(hand->gameObject(), "finger");
        return finger && finger->activeSelf();
    }

    std::unique_ptr<PropsFixture> f;
    UIPropsItem* hint = nullptr;
    UIPropsItem* back = nullptr;
    PropGuidController* guide_ = nullptr;
};

TEST_F(PropGuideTest, HintGuideAfterTenSecondsOfUnpausedPlay) {
    StartLevel(10);
    f->Frames(320);  // 5 s
    f->gm().ChangePauseState(true);
    f->Frames(640);  // paused time does not count
    f->gm().ChangePauseState(false);
    f->Frames(318);
    EXPECT_FALSE(guide_->PlayingHint());
    f->Frames(1);  // exactly 10 s: not yet
    EXPECT_FALSE(guide_->PlayingHint());
    f->Frames(1);
    EXPECT_TRUE(guide_->PlayingHint());
    EXPECT_TRUE(Shown(guide_->HintAnimator()));
    EXPECT_EQ(guide_->HintAnimator()->GetCurrentAnimatorStateInfo(0).name, PropGuidController::GuidState);

    // Two plays of 1 s, hidden for 2 s, shown again.
    f->Frames(127);
    EXPECT_TRUE(Shown(guide_->HintAnimator()));
    f->Frames(2);
    EXPECT_FALSE(Shown(guide_->HintAnimator()));
    f->Frames(126);
    EXPECT_FALSE(Shown(guide_->HintAnimator()));
    f->Frames(2);
    EXPECT_TRUE(Shown(guide_->HintAnimator()));

    // A collect hides it and starts the idle count again.
    f->board.Tap(0, 0);
    EXPECT_FALSE(guide_->PlayingHint());
    EXPECT_FALSE(Shown(guide_->HintAnimator()));
    EXPECT_EQ(guide_->NotValidOperationTime(), 0.0f);
}

TEST_F(PropGuideTest, HintGuideWaitsForFewReadyTriples) {
    f.reset();
    Prepare(GuideConst("HintGuidOpenGroupNum,0,\n"), true);
    // Ready triples of A, B and C in front: no guide.
    f->Start({{.shelves = {{.size = 5}, {.size = 5}}, .stash = "AAABBBCCCDDDEEE"}}, 100, 10);
    f->Frames(641);
    EXPECT_FALSE(guide_->PlayingHint());
    EXPECT_EQ(guide_->NotValidOperationTime(), 0.0f);  // counts again from 0
    EXPECT_EQ(guide_->GetProductsGroupCount({}), 0);
}

TEST_F(PropGuideTest, BackGuideStartsOnTheCollectThatLeavesTwoFreeSlots) {
    StartLevel(10);
    for (int slot = 0; slot < 4; ++slot) f->board.Tap(0, slot);  // 4 held, 3 free
    EXPECT_FALSE(guide_->PlayingBack());
    f->board.Tap(0, 4);  // 5 held, 2 free
    EXPECT_TRUE(guide_->PlayingBack());
    EXPECT_FALSE(Shown(guide_->BackAnimator()));  // it waits 0.5 s first
    f->Frames(33);
    EXPECT_TRUE(Shown(guide_->BackAnimator()));

    // Using the back prop hides the hint guide only; the back guide ends at
    // its next check, now that three slots are free.
    DB::Bag->SetProp("Back", 2);
    back->UpdateStatus(0);
    f->Frames();
    EXPECT_TRUE(f->board.world.Click(back->gameObject()));
    EXPECT_TRUE(guide_->PlayingBack());
    f->Frames(64 * 2);
    EXPECT_FALSE(guide_->PlayingBack());
    EXPECT_FALSE(Shown(guide_->BackAnimator()));
}

TEST_F(PropGuideTest, FingerShowsInThreeDistinctLevels) {
    struct Step {
        int level;
        int count;
        bool finger;
    } steps[] = {{10, 1, true}, {11, 2, true}, {11, 2, true}, {12, 3, true}, {13, 4, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        StartLevel(s.level);
        f->Frames(641);
        ASSERT_TRUE(guide_->PlayingHint());
        EXPECT_EQ(DB::Other->PropGuidHintHandLevelCount(), s.count);
        EXPECT_EQ(DB::Other->PropGuidHintHandBeforeLevel(), s.level);
        EXPECT_EQ(FingerShown(guide_->HintAnimator()), s.finger);
        f->board.Tap(1, 0);  // a collect ends the guide
    }
}

TEST_F(PropGuideTest, FingerOffStillRunsTheHand) {
    f.reset();
    Prepare(GuideConst("FingerGuidOpen,0,\n"), true);
    StartLevel(10);
    f->Frames(641);
    EXPECT_TRUE(Shown(guide_->HintAnimator()));
    EXPECT_FALSE(FingerShown(guide_->HintAnimator()));
    EXPECT_EQ(DB::Other->PropGuidHintHandLevelCount(), 0);
}

TEST_F(PropGuideTest, WithoutTheHandAssetTheGuideEndsAtOnce) {
    f.reset();
    Prepare(GuideConst(), false);
    StartLevel(10);
    f->Frames(641);
    EXPECT_FALSE(guide_->PlayingHint());
    EXPECT_EQ(guide_->HintAnimator(), nullptr);
    // The idle count runs again and the next try ends the same way.
    f->Frames(641);
    EXPECT_FALSE(guide_->PlayingHint());
}

TEST_F(PropGuideTest, ZeroWaitsStepOneFrameAtATime) {
    f.reset();
    Prepare(GuideConst("GuidAnimationTime,0,\nHintGuidAniInterval,0,\nHintGuidAniPerNum,1,\n"), true);
    StartLevel(10);
    f->Frames(641);
    ASSERT_TRUE(guide_->PlayingHint());
    // Each zero wait is one frame: play, hide, play, ...
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        seen += Shown(guide_->HintAnimator()) ? "S" : "h";
        f->Frames();
    }
    // Shown and hidden on alternate frames, however the start frame falls.
    EXPECT_TRUE(seen == "ShSh" || seen == "hShS") << seen;
}

}  // namespace
}  // namespace lutest
