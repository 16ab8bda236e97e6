// Lifecycle hooks and scene builders that change the tree while the kernel
// walks it: reactivation during deactivation, toggles from a builder,
// reparenting into or out of a tree being destroyed, objects spawned while a
// scene unloads, a builder that throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "tests/support/world.h"

using engine::GameObject;
using engine::Ref;
using engine::Routine;

namespace {

std::vector<std::string> g_trace;

bool Traced(const std::string& entry) { return std::find(g_trace.begin(), g_trace.end(), entry) != g_trace.end(); }

// Counts updates and routine ticks, and records its lifecycle hooks.
class Ticker : public engine::Component {
public:
    int updates = 0;
    int ticks = 0;
    Routine Tick() {
        for (;;) {
            co_await engine::NextFrame{};
            ++ticks;
        }
    }

protected:
    void Awake() override { g_trace.push_back(name() + ".Awake"); }
    void OnEnable() override { g_trace.push_back(name() + ".OnEnable"); }
    void Update() override { ++updates; }
    void OnDisable() override { g_trace.push_back(name() + ".OnDisable"); }
    void OnDestroy() override { g_trace.push_back(name() + ".OnDestroy"); }
};

// A pooled view: when it is switched off it goes back under its pool.
class ReturnsToPool : public engine::Component {
public:
    GameObject* pool = nullptr;

protected:
    void OnDisable() override { gameObject()->SetParent(pool); }
};

// Switches its own object back on whenever it is switched off.
class StaysOn : public engine::Component {
protected:
    void OnDisable() override { gameObject()->SetActive(true); }
};

class HookReentry : public ::testing::Test {
protected:
    void SetUp() override { g_trace.clear(); }
    shelftest::World world;
};

TEST_F(HookReentry, HookThatReactivatesDuringDeactivationLeavesSiblingsRunning) {
    for (bool viaPool : {true, false}) {
        SCOPED_TRACE(viaPool ? "reparented to an active pool" : "switched itself back on");
        GameObject* pool = GameObject::Create("Pool");
        GameObject* owner = GameObject::Create("Owner");
        GameObject* item = GameObject::Create("Item", viaPool ? owner : nullptr);
        if (viaPool) item->AddComponent<ReturnsToPool>()->pool = pool;
        else item->AddComponent<StaysOn>();
        auto* ticker = item->AddComponent<Ticker>();
        ticker->StartRoutine(ticker->Tick());
        world.Step();

        (viaPool ? owner : item)->SetActive(false);
        ASSERT_TRUE(item->activeInHierarchy());
        world.Step(2);
        EXPECT_TRUE(ticker->isActiveAndEnabled());
        EXPECT_EQ(ticker->updates, 3);
        EXPECT_EQ(ticker->ticks, 3);
        engine::DestroyImmediate(pool);
        engine::DestroyImmediate(owner);
        if (!viaPool) engine::DestroyImmediate(item);
    }
}

TEST_F(HookReentry, BuilderThatTogglesExistingObjectsRunsTheirHooks) {
    GameObject* asleep = GameObject::Create("Asleep");
    asleep->SetActive(false);
    asleep->AddComponent<Ticker>();
    GameObject* awake = GameObject::Create("Awake");
    auto* running = awake->AddComponent<Ticker>();
    running->StartRoutine(running->Tick());
    auto* disabled = GameObject::Create("Disabled")->AddComponent<Ticker>();
    disabled->SetEnabled(false);
    world.Step();
    g_trace.clear();

    engine::Template screen("Screen", [&](GameObject&) {
        asleep->SetActive(true);
        awake->SetActive(false);
        disabled->SetEnabled(true);
    });
    engine::Instantiate(screen);
    EXPECT_TRUE(Traced("Asleep.Awake"));
    EXPECT_TRUE(Traced("Asleep.OnEnable"));
    EXPECT_TRUE(Traced("Awake.OnDisable"));
    EXPECT_TRUE(Traced("Disabled.OnEnable"));
    world.Step(2);
    EXPECT_EQ(running->updates, 1);  // only the frame before it was switched off
    EXPECT_EQ(running->ticks, 1);
    EXPECT_EQ(disabled->updates, 2);
}

TEST_F(HookReentry, ExplicitDestroyHoldsAfterLeavingADestroyedParent) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent);
    GameObject* holder = GameObject::Create("Holder", parent);
    auto* comp = holder->AddComponent<Ticker>();
    Ref<GameObject> rChild(child), rHolder(holder);
    Ref<Ticker> rComp(comp);
    engine::Destroy(parent);
    engine::Destroy(child);
    engine::Destroy(comp);
    child->SetParent(nullptr);
    holder->SetParent(nullptr);
    world.Step();
    EXPECT_FALSE(rChild);
    EXPECT_FALSE(rComp);
    EXPECT_TRUE(rHolder);  // only its component was asked to go
}

TEST_F(HookReentry, HooksCannotMoveObjectsOutOfOrIntoATreeBeingDestroyed) {
    GameObject* pool = GameObject::Create("Pool");
    GameObject* dying = GameObject::Create("Dying");
    GameObject* item = GameObject::Create("Item", dying);
    item->AddComponent<ReturnsToPool>()->pool = pool;
    item->AddComponent<Ticker>();
    GameObject* outsider = GameObject::Create("Outsider");
    outsider->AddComponent<Ticker>();
    // Dying's hook pulls an outside object in.
    struct PullsIn : engine::Component {
        GameObject* other = nullptr;
        void OnDisable() override {
            other->SetParent(gameObject());
            gameObject()->AddComponent<Ticker>();
        }
    };
    dying->AddComponent<PullsIn>()->other = outsider;
    Ref<GameObject> rItem(item), rOutsider(outsider);
    world.Step();
    g_trace.clear();

    engine::Destroy(dying);
    world.Step();
    // Every object in the tree at the destroy step is freed, after its hooks.
    EXPECT_FALSE(rItem);
    EXPECT_TRUE(Traced("Item.OnDestroy"));
    // What a hook adds to the dying tree never wakes; an outsider is refused and stays as it was.
    EXPECT_FALSE(Traced("Dying.Awake"));
    ASSERT_TRUE(rOutsider);
    EXPECT_EQ(rOutsider->parent(), nullptr);
    EXPECT_FALSE(Traced("Outsider.OnDestroy"));
    EXPECT_TRUE(rOutsider->GetComponent<Ticker>()->isActiveAndEnabled());
    EXPECT_TRUE(world.Logged("being destroyed"));
}

// Spawns a leftover object when it is destroyed.
class SpawnsOnDestroy : public engine::Component {
protected:
    void OnDestroy() override { GameObject::Create("Spawned")->AddComponent<Ticker>(); }
};

engine::SceneRegistration g_spawning("HookSpawning", [](engine::Scene&) {
    GameObject::Create("Spawner")->AddComponent<SpawnsOnDestroy>();
});
engine::SceneRegistration g_empty("HookEmpty", [](engine::Scene&) {});
engine::SceneRegistration g_throwing("HookThrowing", [](engine::Scene&) {
    GameObject::Create("Half")->AddComponent<Ticker>();
    throw 42;  // not a std::exception
});

TEST_F(HookReentry, ObjectSpawnedWhileASceneUnloadsGetsItsDestroyHooks) {
    engine::LoadScene("HookSpawning");
    world.Step();
    engine::LoadScene("HookEmpty");
    world.Step();
    EXPECT_TRUE(Traced("Spawned.Awake"));
    EXPECT_TRUE(Traced("Spawned.OnDisable"));
    EXPECT_TRUE(Traced("Spawned.OnDestroy"));
    EXPECT_EQ(world.Find("Spawned"), nullptr);
}

TEST_F(HookReentry, SceneBuilderThrowingAnythingIsLoggedAndTheFrameGoesOn) {
    engine::LoadScene("HookThrowing");
    EXPECT_NO_THROW(world.Step());
    EXPECT_TRUE(Traced("Half.Awake"));  // hooks are not left suspended
    auto* later = GameObject::Create("Later")->AddComponent<Ticker>();
    EXPECT_TRUE(Traced("Later.Awake"));
    world.Step();
    EXPECT_EQ(later->updates, 1);  // frames still run
    EXPECT_TRUE(world.Logged("HookThrowing"));
}

}  // namespace
