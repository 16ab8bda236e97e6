#include "src/ui/screen_helpers.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/screen/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "src/ui/animator_destroy.h"
#include "src/ui/scene_mgr.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/world.h"

using engine::GameObject;
using uitest::MakeBox;
using uitest::MakeCanvas;

namespace {

engine::Canvas* CanvasOf(GameObject* go) { return go->GetComponent<engine::Canvas>(); }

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

TEST(UiRaycastHelpers, MImageStaysOutOfTheHitTestWhileItTakesNoHits) {
    shelftest::World w;
    GameObject* canvas = MakeCanvas("C");
    GameObject* other = MakeCanvas("Other");
    GameObject* below = MakeBox(canvas, "Below", 100, 100, 200, 200);
    GameObject* cover = MakeBox(canvas, "Cover", 100, 100, 200, 200, false);
    cover->SetActive(false);  // as a template builds it: fields set before it wakes
    auto* image = cover->AddComponent<MImage>();
    image->raycastTarget = false;
    cover->SetActive(true);
    auto& es = engine::Service<engine::EventSystem>::Get();
    EXPECT_EQ(image->registeredCanvas(), nullptr);
    EXPECT_EQ(es.Raycast({150, 150}), below);

    // Every time the base would put it back into a registry, it leaves again.
    image->SetEnabled(false);
    image->SetEnabled(true);
    EXPECT_EQ(image->registeredCanvas(), nullptr);
    cover->SetParent(other);
    EXPECT_EQ(image->registeredCanvas(), nullptr);
    cover->SetParent(canvas);
    GameObject* holder = MakeBox(canvas, "Holder", 0, 0, 1080, 1920, false);
    cover->SetParent(holder);
    holder->AddComponent<engine::Canvas>();  // a new canvas above it
    EXPECT_EQ(image->registeredCanvas(), nullptr);
    EXPECT_EQ(es.Raycast({150, 150}), below);

    // One that takes hits joins as any image does, and is hit.
    image->raycastTarget = true;
    cover->SetParent(canvas);
    EXPECT_EQ(image->registeredCanvas(), CanvasOf(canvas));
    EXPECT_EQ(es.Raycast({150, 150}), cover);
}

TEST(UiRaycastHelpers, OnShowUnregistersTheCollectedGraphicsThatTakeNoHits) {
    shelftest::World w;
    GameObject* canvas = MakeCanvas("C");
    GameObject* panel = MakeBox(canvas, "Panel", 0, 0, 500, 500);
    panel->SetActive(false);
    GameObject* deco = MakeBox(panel, "Deco", 0, 0, 100, 100);
    deco->GetComponent<engine::Graphic>()->raycastTarget = false;
    GameObject* button = MakeBox(panel, "Button", 200, 0, 100, 100);
    GameObject* gone = MakeBox(panel, "Gone", 0, 200, 100, 100);
    gone->GetComponent<engine::Graphic>()->raycastTarget = false;
    GameObject* hidden = MakeBox(panel, "Hidden", 0, 300, 100, 100);
    hidden->GetComponent<engine::Graphic>()->raycastTarget = false;
    hidden->SetActive(false);  // not collected
    auto* unregister = panel->AddComponent<UnregisterGraphicRaycast>();
    panel->SetActive(true);
    ASSERT_EQ(unregister->_allGraphics.size(), 4u);  // the panel's own, deco, button, gone
    EXPECT_EQ(unregister->_allGraphics[0].get(), panel->GetComponent<engine::Graphic>());

    engine::Destroy(gone);
    w.Step(1);
    unregister->onShow();
    EXPECT_EQ(engine::GraphicRegistry::GetGraphicsForCanvas(CanvasOf(canvas)),
              (std::vector<engine::Graphic*>{panel->GetComponent<engine::Graphic>(),
                                             button->GetComponent<engine::Graphic>()}));
    hidden->SetActive(true);  // shown later, never collected: stays in
    EXPECT_EQ(hidden->GetComponent<engine::Graphic>()->registeredCanvas(), CanvasOf(canvas));
    EXPECT_EQ(engine::Service<engine::EventSystem>::Get().Raycast({250, 50}), button);
}

}  // namespace
