#include "src/ui/screen_helpers.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/screen/screen.h"
#include "src/ui/animator_destroy.h"
#include "src/ui/scene_mgr.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

engine::ParticleSystem* Effect(GameObject* go, bool loop, float rate, float duration, float life, float delay) {
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->main.loop = loop;
    ps->main.playOnAwake = false;
    ps->emission.rateOverTime = rate;
    ps->main.duration = duration;
    ps->main.startLifetime = life;
    ps->main.startDelay = delay;
    return ps;
}

TEST(UiParticleHelpers, Durations) {
    shelftest::World w;
    GameObject* root = GameObject::Create("Fx");
    auto* burst = Effect(root, false, 0, 5, 1, 0.2f);
    EXPECT_FLOAT_EQ(ParticleSystemExtend::GetDuration(burst, false), 1.2f);
    auto* steady = Effect(GameObject::Create("Steady", root), false, 10, 2, 1, 0);
    EXPECT_FLOAT_EQ(ParticleSystemExtend::GetDuration(steady, false), 2.0f);
    auto* loop = Effect(GameObject::Create("Loop", root), true, 10, 9, 1, 0);
    EXPECT_FLOAT_EQ(ParticleSystemExtend::GetDuration(loop, false), -1.0f);
    EXPECT_FLOAT_EQ(ParticleSystemExtend::GetDuration(loop, true), 9.0f);
    loop->emission.enabled = false;
    EXPECT_FLOAT_EQ(ParticleSystemExtend::GetDuration(loop, false), 0.0f);
    GameObject* hidden = GameObject::Create("Hidden", root);
    Effect(hidden, false, 10, 7, 1, 0);
    hidden->SetActive(false);

    EXPECT_FLOAT_EQ(ParticleSystemExtend::GetParticleDuration(root, false, false, false), 1.2f);
    EXPECT_FLOAT_EQ(ParticleSystemExtend::GetParticleDuration(root, true, false, false), 2.0f);
    EXPECT_FLOAT_EQ(ParticleSystemExtend::GetParticleDuration(root, true, true, false), 7.0f);
    EXPECT_FLOAT_EQ(ParticleSystemExtend::GetParticleDuration(GameObject::Create("None"), true, true, false), -1.0f);
}

TEST(UiParticleHelpers, ReplayIsNotHiddenByTheEarlierPlaysHide) {
    shelftest::World w;
    GameObject* go = GameObject::Create("Hit");
    Effect(go, false, 0, 1, 1, 0);  // 1 s, hidden 1.5 s after each play
    auto* stop = go->AddComponent<ParticleSystemStop>();
    stop->Play({1, 2, 3});
    EXPECT_FLOAT_EQ(stop->stopTime, 1.5f);
    EXPECT_EQ(go->transform().position(), glm::vec3(1, 2, 3));
    w.Step(4, 0.25);  // 1 s in
    stop->Play({0, 0, 0});
    w.Step(3, 0.25);  // the first play's hide would be due now
    EXPECT_TRUE(go->activeSelf());
    EXPECT_FALSE(stop->isStop);
    w.Step(4, 0.25);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_TRUE(stop->isStop);

    stop->Play({0, 0, 0});  // reusable after a hide
    EXPECT_TRUE(go->activeSelf());
    EXPECT_TRUE(go->GetComponent<engine::ParticleSystem>()->isPlaying());
}

TEST(UiParticleHelpers, ControlDestroysAfterTheEffect) {
    shelftest::World w;
    GameObject* go = GameObject::Create("Fx");
    go->SetActive(false);
    Effect(GameObject::Create("Child", go), false, 0, 1, 0.5f, 0.25f);
    go->AddComponent<ParticleSystemControl>()->bDestroySelf = true;
    go->SetActive(true);
    go->GetComponent<ParticleSystemControl>()->Play();
    EXPECT_TRUE(go->child(0)->GetComponent<engine::ParticleSystem>()->isPlaying());
    engine::Ref<GameObject> ref(go);
    w.Step(2, 0.25);
    EXPECT_TRUE(ref);
    w.Step(2, 0.25);
    EXPECT_FALSE(ref);
}

TEST(UiAreaFitMono, MovesTheTopEdgeBelowTheNotch) {
    struct Case {
        engine::ScreenRect safe;
        bool down;
        glm::vec2 offsetMin, offsetMax;
    };
    // Canvas 1920 high on a 2400-pixel screen: factor 0.8.
    for (Case c : {Case{{0, 0, 1200, 2400}, true, {0, 0}, {0, 0}}, Case{{0, 0, 1200, 2300}, false, {0, 0}, {0, -80}},
                   Case{{0, 50, 1200, 2250}, true, {0, 40}, {0, -80}}}) {
        shelftest::World w;
        auto screen = std::make_unique<engine::FakeScreen>();
        screen->pixelWidth = 1200;
        screen->pixelHeight = 2400;
        screen->safe = c.safe;
        engine::Screen::SetDevice(std::move(screen));
        SceneMgr::canvasSize() = {1080, 1920};
        GameObject* parent = GameObject::Create("Parent");
        parent->UseTransform<engine::RectTransform>().SetSizeDelta({1080, 1920});
        GameObject* panel = GameObject::Create("Panel", parent);
        auto& rt = panel->UseTransform<engine::RectTransform>();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        rt.SetSizeDelta({0, 0});
        panel->SetActive(false);
        panel->AddComponent<AreaFitMono>()->bDownOffset = c.down;
        panel->SetActive(true);
        EXPECT_EQ(rt.offsetMin(), c.offsetMin);
        EXPECT_EQ(rt.offsetMax(), c.offsetMax);
    }
}

TEST(UiAnimatorDestroy, DestroysAtTheClipsEnd) {
    shelftest::World w;
    GameObject* go = GameObject::Create("Banner");
    auto* anim = go->AddComponent<engine::Animator>();
    anim->AddState("idle", 1.0f);
    anim->AddState("show", 1.0f);  // 30 frames: the end event at 1.0 s
    auto* destroyer = go->AddComponent<AnimatorDestroy>();
    EXPECT_EQ(destroyer->animator.get(), anim);
    engine::Ref<GameObject> ref(go);

    destroyer->Play("missing");  // no such clip: logged, the object stays
    EXPECT_TRUE(w.Logged("has no clip missing"));
    w.Step(80, 1.0 / 32);
    EXPECT_TRUE(ref);

    destroyer->Play("show");
    destroyer->Play("show");  // registered once
    EXPECT_EQ(anim->FindClip("show")->events.size(), 1u);
    EXPECT_FLOAT_EQ(anim->FindClip("show")->events[0].time, 1.0f);
    w.Step(31, 1.0 / 32);
    EXPECT_TRUE(ref);
    w.Step(2, 1.0 / 32);
    EXPECT_FALSE(ref);
}

}  // namespace
