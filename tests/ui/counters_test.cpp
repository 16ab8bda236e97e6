/*
 * Checks the widgets that count, fly and show amounts: a number running through queued
 * transitions, an icon flying to a target, a money counter and a heart. Time moves only through
 * the World's Step, so each expected value follows from the frame count and the frame length
 * passed to it. The money counter takes its first value from an installed service and later ones
 * from dispatched events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/ui/text.h"
#include "src/core/dispatcher_mgr.h"
#include "src/ui/fill_number.h"
#include "src/ui/fly_item.h"
#include "src/ui/ui_services.h"
#include "src/ui/update_prop.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

// Logs value changes and ends in one list, so tests can check their order. The World is declared
// first because the fill object is created by the next member's initializer.
struct FillRig {
    shelftest::World w;
    FillNumber* fill = GameObject::Create("Fill")->AddComponent<FillNumber>();
    std::vector<std::string> log;
    FillRig() {
        // Five characters are kept: 2.5 is logged as "2.500" and 10 as "10.00".
        fill->OnValueChanged().Add([this](float v) { log.push_back(std::to_string(v).substr(0, 5)); });
        fill->OnFadeEnded.Add([this] { log.push_back("end"); });
    }
};

TEST(UiFillNumber, RunsItsTransitionsInOrder) {
    FillRig r;
    r.fill->InitFade(0, 10, 1);
    // Queued behind the first transition, not replacing it, and each of the two reports its own
    // end.
    r.fill->InitFade(10, 20, 1);
    r.w.Step(4, 0.25);
    EXPECT_EQ(r.log, (std::vector<std::string>{"2.500", "5.000", "7.500", "10.00", "end"}));
    r.log.clear();
    r.w.Step(4, 0.25);
    EXPECT_EQ(r.log, (std::vector<std::string>{"12.50", "15.00", "17.50", "20.00", "end"}));
    r.log.clear();
    r.w.Step(2, 0.25);
    EXPECT_TRUE(r.log.empty());
    // With the queue empty the value falls back to 0 and does not stay at the last target, 20.
    EXPECT_FLOAT_EQ(r.fill->Value(), 0.0f);
}

TEST(UiFillNumber, QueueingRatioZeroDurationAndClearing) {
    FillRig r;
    r.fill->InitFade(0, 100, 2);
    r.w.Step(2, 0.25);
    r.fill->InitFade(100, 0, 1);  // queued: the running timer goes on
    r.fill->SetRatio(0.5f);       // 2 s transition: the timer jumps to 1 s
    EXPECT_FLOAT_EQ(r.fill->Ratio(), 0.5f);
    EXPECT_FLOAT_EQ(r.fill->Value(), 50.0f);
    // The timer went from 1 s to 1.25 s of 2 s, so the value is 100 * 1.25 / 2 = 62.5.
    r.w.Step(1, 0.25);
    EXPECT_EQ(r.log.back(), "62.50");

    r.fill->ClearModels();
    EXPECT_EQ(r.log.back(), "end");
    r.fill->ClearModels();  // empty: still reports the end
    // The five entries are 12.50, 25.00, 62.50 and two ends: SetRatio moved the value without
    // reporting a change.
    EXPECT_EQ(r.log.size(), 5u);
    r.fill->SetRatio(0.5f);  // nothing to jump in
    EXPECT_FLOAT_EQ(r.fill->Value(), 0.0f);

    r.log.clear();
    // Each entry is start, end and duration. The zero-length one has its end value at once but
    // reports it only with the next Step.
    r.fill->InitFadeList({{3, 7, 0}, {7, 9, 0.25f}});
    EXPECT_FLOAT_EQ(r.fill->Value(), 7.0f);  // no duration: already at its end
    r.w.Step(1, 0.25);
    EXPECT_EQ(r.log, (std::vector<std::string>{"7.000", "end"}));
    r.w.Step(1, 0.25);
    EXPECT_EQ(r.log, (std::vector<std::string>{"7.000", "end", "9.000", "end"}));
}

TEST(UiFlyItem, Fly2DDipsThenSwingsToTheTarget) {
    // At half the path the point is below the start, although the target lies 300 above it, and x
    // has covered 62.5 of 200.
    EXPECT_EQ(FlyItem::Fly2DPoint(0.5f, {0, 0, 0}, {200, 300}), glm::vec3(62.5f, -37.5f, 0));
    EXPECT_EQ(FlyItem::Fly2DPoint(0.0f, {5, 6, 7}, {200, 300}), glm::vec3(5, 6, 7));

    shelftest::World w;
    GameObject* panel = GameObject::Create("Panel");
    GameObject* other = GameObject::Create("Other", panel);
    GameObject* icon = GameObject::Create("Icon");
    icon->SetActive(false);
    auto* fly = icon->AddComponent<FlyItem>();
    int arrived = 0;
    fly->Fly2D(&panel->transform(), {0, 0, 0}, {200, 300}, [&arrived] { ++arrived; });
    EXPECT_FALSE(fly->isFree);
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_EQ(icon->parent(), panel);
    // The icon joins the panel as its last child, after Other.
    EXPECT_EQ(icon->siblingIndex(), 1);
    (void)other;
    w.Step(4, 1.0 / 64);  // early on: below the start line
    EXPECT_LT(icon->transform().localPosition().y, 0.0f);
    // 46 frames in all, 0.72 s: the icon has landed, is hidden again and is marked free for
    // another flight.
    w.Step(42, 1.0 / 64);
    EXPECT_EQ(arrived, 1);
    EXPECT_TRUE(fly->isFree);
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_EQ(icon->transform().localPosition(), glm::vec3(200, 300, 0));

    fly->Fly2D(&panel->transform(), {0, 0, 0}, {10, 10}, nullptr);  // no callback: ends quietly
    w.Step(46, 1.0 / 64);
    EXPECT_FALSE(icon->activeSelf());

    fly->Fly(nullptr, {0, 0, 0}, {10, 0, 0}, [&arrived] { ++arrived; });
    w.Step(8);
    engine::Destroy(icon);  // mid-flight: never calls back
    w.Step(60);
    EXPECT_EQ(arrived, 1);
}

// Only Money has an amount; other ids answer 0.
class FakeCounts : public IPropCounts {
public:
    int gold = 0;
    int GetProp(PropID id) const override { return id == PropID::Money ? gold : 0; }
};

TEST(UiGoldControl, ShowsTheBagCountAndAnimatesChanges) {
    shelftest::World w;
    auto counts = std::make_shared<FakeCounts>();
    counts->gold = 0;
    engine::Service<IPropCounts>::Install(counts);
    GameObject* root = GameObject::Create("Gold");
    // Kept inactive while the parts are wired, so the control is first enabled with its label,
    // button and effect already set.
    root->SetActive(false);
    auto* label = GameObject::Create("Num", root)->AddComponent<engine::Text>();
    label->text = "template";
    GameObject* buy = GameObject::Create("Buy", root);
    GameObject* eff = GameObject::Create("Eff", root);
    eff->SetActive(false);
    eff->AddComponent<engine::Animator>()->AddState("target-ani", 0.5f);
    auto* gold = root->AddComponent<GoldControl>();
    gold->ttNum = label;
    gold->objBtnBuy = buy;
    gold->addEff = eff;
    root->SetActive(true);
    EXPECT_EQ(label->text, "0");  // refreshed when enabled
    EXPECT_TRUE(buy->activeSelf());

    // The arguments are the old and the new amount. The service still says 0, so the 50 shown
    // below comes from the event. The buy button hides at once, while the label is read after 0.5
    // s of counting.
    DispatcherMgr::Emit("UpdateMoney", 0, 50);
    EXPECT_FALSE(buy->activeSelf());
    w.Step(32, 1.0 / 64);
    EXPECT_EQ(label->text, "50");

    root->SetActive(false);  // no longer listening
    DispatcherMgr::Emit("UpdateMoney", 50, 0);
    w.Step(32, 1.0 / 64);
    EXPECT_EQ(label->text, "50");

    root->SetActive(true);
    gold->Add();
    EXPECT_TRUE(eff->activeSelf());
    EXPECT_TRUE(eff->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).IsName("target-ani"));
}

TEST(UiHeartItem, ShowsIconOrBackground) {
    shelftest::World w;
    auto* heart = GameObject::Create("Heart")->AddComponent<HeartItem>();
    GameObject* icon = GameObject::Create("Icon", heart->gameObject());
    heart->ImageIcon = icon;
    heart->SetShow(false);  // no background: only the icon changes
    EXPECT_FALSE(icon->activeSelf());
    GameObject* bg = GameObject::Create("Bg", heart->gameObject());
    heart->ImageBg = bg;
    heart->SetShow(true);
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_FALSE(bg->activeSelf());
}

}  // namespace
