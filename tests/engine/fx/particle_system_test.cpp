#include "engine/fx/particle_system.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "tests/support/world.h"

namespace engine {
namespace {

constexpr double kDt = 0.25;

ParticleSystem* Effect(const std::string& name, GameObject* parent, float duration, bool loop) {
    auto* go = GameObject::Create(name, parent);
    go->SetActive(false);  // so it does not play on awake before it is set up
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.duration = duration;
    ps->main.loop = loop;
    ps->main.startLifetime = 1;
    go->SetActive(true);
    return ps;
}

TEST(ParticleSystem, PlayAndStopReachTheChildrenAndCycleTimesRun) {
    shelftest::World world;
    ParticleSystem* root = Effect("Glow", nullptr, 2, false);
    ParticleSystem* child = Effect("Sparks", root->gameObject(), 1, true);
    ParticleSystem* hidden = Effect("Hidden", root->gameObject(), 1, false);
    hidden->gameObject()->SetActive(false);

    root->Play(false);
    EXPECT_TRUE(root->isPlaying());
    EXPECT_FALSE(child->isPlaying());

    root->Play();  // already playing: only the child starts
    world.Step(1, kDt);
    EXPECT_TRUE(child->isPlaying());
    EXPECT_FALSE(hidden->isPlaying());  // inactive systems are left alone
    EXPECT_EQ(root->time(), 0.25f);

    // Emission for 2 s, then the last particles live 1 s more.
    world.Step(7, kDt);
    EXPECT_FALSE(root->isEmitting());
    EXPECT_TRUE(root->isPlaying());
    world.Step(4, kDt);
    EXPECT_FALSE(root->isPlaying());
    EXPECT_FALSE(root->IsAlive(false));
    EXPECT_TRUE(child->isPlaying());  // looping goes on

    child->Stop();
    EXPECT_FALSE(child->isPlaying());
    EXPECT_TRUE(child->IsAlive());  // its particles live out
    world.Step(4, kDt);
    EXPECT_FALSE(root->IsAlive());

    // Play after a stop starts a new cycle; a stop that clears leaves nothing.
    root->Play();
    EXPECT_TRUE(child->isPlaying());
    EXPECT_EQ(root->time(), 0.0f);
    world.Step(1, kDt);
    root->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(root->IsAlive());

    child->Play(false);
    world.Step(1, kDt);
    child->Clear(false);
    EXPECT_TRUE(child->isPlaying());  // Clear leaves emission on
}

TEST(ParticleSystem, PlayOnAwakeRestartsOnEveryActivationAndDisablingClears) {
    shelftest::World world;
    auto* go = GameObject::Create("Break");
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.loop = false;
    ps->main.duration = 1;
    ps->main.startDelay = 0.5f;
    ps->emission.enabled = false;  // no particles: over after delay + duration
    EXPECT_FALSE(ps->isPlaying());

    go->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    world.Step(6, kDt);
    EXPECT_FALSE(ps->isPlaying());

    go->SetActive(false);
    go->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->time(), 0.0f);
    go->SetActive(false);
    EXPECT_FALSE(ps->IsAlive());
}

}  // namespace
}  // namespace engine
