#include "src/ui/tween_mgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

// The float durations 0.2 + 0.1 sum a hair above 0.3 s, so the final
// callback is checked one short frame after 0.3.
constexpr double kSettled = 0.3 + 1.0 / 64;

struct DialogCheck {
    double at;  // seconds
    float y, alpha;
    int interactable;  // -1: not checked
};

struct DialogRig {
    shelftest::World world;
    GameObject* root = nullptr;
    DialogRig() {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->UseTransform<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        root = GameObject::Create("Dialog", canvas);
        root->UseTransform<engine::RectTransform>();
        root->transform().SetLocalPosition({40.0f, 0.0f, 0.0f});
    }
    void Expect(const std::vector<DialogCheck>& checks) {
        double now = 0;
        for (const DialogCheck& c : checks) {
            if (c.at > now) world.Step(1, c.at - now);
            now = c.at;
            auto* group = root->GetComponent<engine::CanvasGroup>();
            ASSERT_NE(group, nullptr);
            glm::vec3 p = root->transform().localPosition();
            SCOPED_TRACE(testing::Message() << "at " << c.at << " s");
            EXPECT_FLOAT_EQ(p.x, 40.0f);  // the rest x is ignored
            EXPECT_NEAR(p.y, c.y, 1e-3);
            EXPECT_NEAR(group->alpha, c.alpha, 1e-5);
            if (c.interactable >= 0) {
                EXPECT_EQ(group->interactable, c.interactable == 1);
            }
        }
    }
};

TEST(TweenMgr, DialogInFallsFadingInOvershootsAndSettles) {
    DialogRig rig;
    int completed = 0;
    TweenMgr::DialogIn(&rig.root->transform(), {999.0f, 100.0f}).OnComplete([&] { ++completed; });
    // Default ease (OutQuad) at 0.15 / 0.2 = 0.75 gives 0.9375 of the way.
    rig.Expect({{0, 300.0f, 0.0f, 0},
               {0.15, 300.0f - 210.0f * 0.9375f, 0.9375f, 0},
               {0.3, 100.0f, 1.0f, -1},
               {kSettled, 100.0f, 1.0f, 1}});
    EXPECT_EQ(completed, 1);
}

TEST(TweenMgr, DialogOutDipsThenRisesFadingOut) {
    DialogRig rig;
    TweenMgr::DialogOut(&rig.root->transform(), {-5.0f, 100.0f});
    // At 0.15 s the dip is done and the rise is a quarter in: OutQuad 0.4375.
    rig.Expect({{0, 100.0f, 1.0f, 0},
               {0.15, 90.0f + 210.0f * 0.4375f, 0.5625f, 0},
               {0.3, 300.0f, 0.0f, -1},
               {kSettled, 300.0f, 0.0f, 1}});
}

TEST(TweenMgr, NumberToReportsEachWholeNumberOnce) {
    struct Case {
        float duration;
        int start, end;
        std::vector<int> heard;
    };
    const Case cases[] = {{3.0f, 3, 0, {3, 2, 1, 0}}, {0.0f, 5, 2, {2}}, {1.0f, 0, 2, {0, 1, 2}}};
    for (const Case& c : cases) {
        shelftest::World world;
        std::vector<int> heard;
        TweenMgr::NumberTo(c.duration, c.start, c.end, [&](int n) { heard.push_back(n); })
            .SetEase(engine::Ease::Linear);
        EXPECT_TRUE(heard.empty());
        world.Step(4 * 64);
        EXPECT_EQ(heard, c.heard) << "from " << c.start << " to " << c.end;
    }
}

TEST(TweenMgr, NumberToWithoutCallbackStillRuns) {
    shelftest::World world;
    engine::Tween tw = TweenMgr::NumberTo(0.5f, 0, 10, nullptr);
    world.Step(16);
    EXPECT_TRUE(tw.IsActive());
    world.Step(16);
    EXPECT_FALSE(tw.IsActive());
}

TEST(TweenMgr, DelayCallWaitsForTheNextUpdateAndOwnKillCancels) {
    shelftest::World world;
    int now = 0, later = 0, killed = 0;
    TweenMgr::DelayCall(0.0f, [&] { ++now; });
    engine::Tween timer = TweenMgr::DelayCall(0.5f, [&] { ++later; });
    engine::Tween cancelled = TweenMgr::DelayCall(0.25f, [&] { ++killed; });
    EXPECT_EQ(now, 0);
    world.Step();
    EXPECT_EQ(now, 1);
    TweenMgr::OwnKill(cancelled);
    TweenMgr::OwnKill(engine::Tween());
    world.Step(30);
    EXPECT_EQ(later, 0);
    world.Step(2);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(killed, 0);
    EXPECT_FALSE(timer.IsActive());
}

TEST(TweenMgr, TweenScaleWithoutLoopEndsExactlyAtItsEnd) {
    shelftest::World world;
    GameObject* go = GameObject::Create("Pop");
    go->SetActive(false);
    auto* pop = go->AddComponent<TweenScale>();
    pop->fDelay = 0.25f;
    pop->fEnd = 0.75f;
    go->SetActive(true);
    EXPECT_EQ(go->transform().localScale().x, 0.0f);
    world.Step(39);  // 2 x 0.25 + 0.1 = 0.6 s, passed at 0.609
    EXPECT_EQ(go->transform().localScale(), glm::vec3(0.75f, 0.75f, 1.0f));
}

TEST(EngineExtend, FullNameDropsTheEnvironmentCanvas) {
    shelftest::World world;
    GameObject* env = GameObject::Create("Canvas (Environment)");
    GameObject* b = GameObject::Create("B", GameObject::Create("A", env));
    EXPECT_EQ(EngineExtend::GetFullName(&b->transform()), "A.B");
    EXPECT_EQ(EngineExtend::GetFullName(&env->transform()), "Canvas (Environment)");
}

TEST(EngineExtend, ToAngleTurnsFromBelowThroughRight) {
    shelftest::World world;
    GameObject* go = GameObject::Create("Dial");
    go->transform().SetLocalPosition({10.0f, 10.0f, 0.0f});
    struct Case {
        glm::vec3 point;
        float angle;
    };
    const Case cases[] = {{{20, 10, 0}, 90}, {{0, 10, 0}, 270}, {{10, 0, 0}, 0}, {{20, 20, 0}, 135}, {{0, 0, 0}, 315}};
    for (const Case& c : cases)
        EXPECT_NEAR(EngineExtend::ToAngle(&go->transform(), c.point), c.angle, 1e-3) << c.point.x << "," << c.point.y;
}

TEST(EngineExtend, UiOnlySettersLeavePlainTransformsAlone) {
    shelftest::World world;
    GameObject* ui = GameObject::Create("Panel");
    auto& rt = ui->UseTransform<engine::RectTransform>();
    rt.SetSizeDelta({100, 50});
    EngineExtend::SetWidth(&rt, 30);
    EngineExtend::SetAnchorPosY(&rt, 7);
    EXPECT_EQ(rt.sizeDelta(), glm::vec2(30, 50));
    EXPECT_EQ(rt.anchoredPosition().y, 7.0f);
    GameObject* plain = GameObject::Create("Plain");
    EngineExtend::SetWidth(&plain->transform(), 30);
    EXPECT_TRUE(world.Logged("not a UI element"));
    EXPECT_EQ(EngineExtend::RT(&plain->transform()), nullptr);
}

}  // namespace
