#include "engine/fx/particle_system.h"

#include <gtest/gtest.h>

#include <set>

#include <glm/gtc/quaternion.hpp>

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

// A one-second burst of 10 a second, each living half a second.
ParticleSystem* Burst(const std::string& name) {
    ParticleSystem* ps = Effect(name, nullptr, 1, false);
    ps->main.startLifetime = 0.5f;
    ps->emission.rateOverTime = 10;
    ps->main.startSpeed = ParticleSystem::Range(1, 3);
    ps->main.gravity = {0, -10, 0};
    return ps;
}

TEST(ParticleSystem, BirthsLivesAndPlacesDoNotDependOnTheFrameRate) {
    shelftest::World world;
    struct Seen {
        size_t alive;
        uint32_t born;
    };
    // Born at 0, 0.1, ... 0.9; each gone half a second after its birth.
    const struct {
        double at;
        Seen seen;
    } checks[] = {{0.25, {3, 3}}, {0.75, {5, 8}}, {1.0, {4, 10}}, {1.5, {0, 10}}};
    std::vector<glm::vec3> places[2];
    const double steps[2] = {1.0 / 64, 0.25};
    for (int run = 0; run < 2; ++run) {
        ParticleSystem* ps = Burst("Burst" + std::to_string(run));
        ps->Play();
        double t = 0;
        for (const auto& c : checks) {
            world.Step(static_cast<int>((c.at - t) / steps[run] + 0.5), steps[run]);
            t = c.at;
            EXPECT_EQ(ps->particleCount(), c.seen.alive) << "at " << c.at << " step " << steps[run];
            EXPECT_EQ(ps->emittedCount(), c.seen.born) << "at " << c.at << " step " << steps[run];
            for (const auto& p : ps->particles()) EXPECT_LT(p.age, p.lifetime);
            if (c.at == 0.75)
                for (const auto& p : ps->particles()) places[run].push_back(p.position);
        }
        EXPECT_FALSE(ps->IsAlive());
    }
    ASSERT_EQ(places[0].size(), places[1].size());
    for (size_t i = 0; i < places[0].size(); ++i) {
        EXPECT_NEAR(places[0][i].x, places[1][i].x, 1e-4);
        EXPECT_NEAR(places[0][i].y, places[1][i].y, 1e-4);
    }
}

TEST(ParticleSystem, StartValuesComeFromTheSeedAndMotionFromSpeedAndGravity) {
    shelftest::World world;
    ParticleSystem* a = Burst("A");
    ParticleSystem* b = Burst("B");
    ParticleSystem* c = Burst("C");
    c->main.randomSeed = 7;
    for (ParticleSystem* ps : {a, b, c}) {
        ps->shape.type = ParticleSystem::ShapeType::Sphere;
        ps->shape.radius = 0;  // all from the centre: a flight of speed × age
        ps->main.startColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        ps->renderer.sprites = {"dot", "strip"};
        ps->Play();
    }
    world.Step(3, 0.125);  // born at 0, 0.1, 0.2, 0.3
    ASSERT_EQ(a->particleCount(), 4u);
    std::set<int> sprites;
    std::set<float> reds;
    for (size_t i = 0; i < 4; ++i) {
        const auto& p = a->particles()[i];
        EXPECT_EQ(p.position, b->particles()[i].position);
        EXPECT_NE(p.position, c->particles()[i].position);
        // Off the centre by speed × age once gravity's drop is taken out.
        const glm::vec3 flight = p.position - 0.5f * a->main.gravity * p.age * p.age;
        const float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 1.0f);
        EXPECT_LE(speed, 3.0f);
        EXPECT_NEAR(glm::length(flight), speed * p.age, 1e-4);
        sprites.insert(p.sprite);
        reds.insert(p.color.r);
    }
    EXPECT_GT(sprites.size() + reds.size(), 2u);  // picked, not all the first
    for (int s : sprites) EXPECT_TRUE(s == 0 || s == 1);

    // A box emits inside its scaled box, upwards.
    ParticleSystem* box = Burst("Box");
    box->shape.type = ParticleSystem::ShapeType::Box;
    box->shape.scale = {4, 0, 0};
    box->main.gravity = glm::vec3(0);
    box->Play();
    world.Step(2, 0.25);
    for (const auto& p : box->particles()) {
        EXPECT_LE(std::abs(p.origin.x), 2.0f);
        EXPECT_EQ(p.origin.y, 0.0f);
        EXPECT_EQ(glm::normalize(p.velocity), glm::vec3(0, 1, 0));
    }
}

TEST(ParticleSystem, TheCapSkipsBirthsAndStopAndClearEndThem) {
    shelftest::World world;
    ParticleSystem* ps = Effect("Snow", nullptr, 1, true);
    ps->main.startLifetime = 10;
    ps->main.maxParticles = 5;
    ps->emission.rateOverTime = 100;
    ps->Play();
    world.Step(4, 0.25);
    EXPECT_EQ(ps->particleCount(), 5u);
    EXPECT_EQ(ps->emittedCount(), 100u);
    ps->Stop();
    world.Step(1, 0.25);
    EXPECT_EQ(ps->emittedCount(), 100u);  // no births after a stop
    EXPECT_EQ(ps->particleCount(), 5u);   // the living live out
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST(ParticleSystem, BillboardsFaceTheGivenAxesTurnGrowAndFade) {
    shelftest::World world;
    ParticleSystem* ps = Effect("Spark", nullptr, 1, false);
    ps->main.startLifetime = 1;
    ps->emission.rateOverTime = 1;  // one particle, born at 0
    ps->main.startSpeed = 0;
    ps->main.startSize = 2;
    ps->main.startRotation = 90;
    ps->shape.radius = 0;
    ps->sizeOverLifetime = 0;                   // shrinks to nothing
    ps->colorOverLifetime = {1, 1, 1, 0};       // fades out
    ps->gameObject()->transform().SetLocalPosition({5, 0, 0});
    ps->gameObject()->transform().SetLocalScale(glm::vec3(2));
    ps->Play();
    world.Step(1, 0.25);
    ASSERT_EQ(ps->particleCount(), 1u);
    std::vector<ParticleSystem::Billboard> quads;
    const glm::vec3 right(0, 0, 1), up(0, 1, 0);
    ps->Billboards(ps->transform().localToWorldMatrix(), right, up, quads);
    ASSERT_EQ(quads.size(), 1u);
    const auto& q = quads[0];
    // Size 2 × 0.75 of life left × object scale 2 = 3, centred on the object.
    const glm::vec3 centre = (q.corners[0] + q.corners[2]) * 0.5f;
    EXPECT_NEAR(glm::distance(centre, glm::vec3(5, 0, 0)), 0.0f, 1e-5);
    // Turned a quarter: the quad's own right runs along up.
    const glm::vec3 ownRight = q.corners[3] - q.corners[0], ownUp = q.corners[1] - q.corners[0];
    EXPECT_NEAR(glm::distance(ownRight, up * 3.0f), 0.0f, 1e-5);
    EXPECT_NEAR(glm::distance(ownUp, -right * 3.0f), 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(q.color.a, 0.75f);

    // Simulated in the world, it stays where it was born when the emitter
    // moves; a local one goes with it.
    ParticleSystem* world2 = Effect("Trail", nullptr, 1, false);
    world2->emission.rateOverTime = 1;
    world2->main.startSpeed = 0;
    world2->shape.radius = 0;
    world2->main.simulationSpace = ParticleSystem::SimulationSpace::World;
    world2->gameObject()->transform().SetLocalPosition({5, 0, 0});
    world2->Play();
    world.Step(1, 0.25);
    world2->gameObject()->transform().SetLocalPosition({-5, 0, 0});
    ps->gameObject()->transform().SetLocalPosition({-5, 0, 0});
    quads.clear();
    world2->Billboards(world2->transform().localToWorldMatrix(), right, up, quads);
    ps->Billboards(ps->transform().localToWorldMatrix(), right, up, quads);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(((quads[1].corners[0] + quads[1].corners[2]) * 0.5f).x, -5.0f, 1e-5);
    EXPECT_NEAR(((quads[0].corners[0] + quads[0].corners[2]) * 0.5f).x, 5.0f, 1e-5);
}

}  // namespace
}  // namespace engine
