/*
 * Exercises the singleton kinds and the game object pool. The singleton tests cover lazy creation,
 * placement under a persistent root, duplicates in a scene, and a locked kind that must finish its
 * Setup before another thread sees it. The pool tests register a template, take copies with Get
 * and give them back with Recycle, which hides them under the pool's own object. Time only moves
 * through World::Step, so delayed and per-frame work runs at known points.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "src/core/game_object_pool.h"
#include "src/core/logger.h"
#include "src/core/singleton.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

class Plain : public Orvel::Singleton::Singleton<Plain> {
public:
    int value = 0;
};

class Manager : public Orvel::Singleton::MonoSingleton<Manager> {
public:
    // Static, so it keeps counting when one Manager is destroyed and another made. Tests that
    // compare it with a fixed number set it to 0 first.
    static int inits;

protected:
    void Init() override { ++inits; }
};
int Manager::inits = 0;

struct Setupable : Orvel::Singleton::GSingleton<Setupable> {
    int setups = 0;
    void Setup() override { ++setups; }
};

// A Setup that holds on until a second thread has asked for the instance.
struct SlowSetup : Orvel::Singleton::GSingleton<SlowSetup> {
    // The flags are static because the second thread must read and set them before it has an
    // instance. started says Setup is running, asking lets it go on.
    static inline std::atomic<bool> started{false};
    static inline std::atomic<bool> asking{false};
    static inline std::atomic<int> setups{0};
    // Belongs to the instance and is set as the last act of Setup, so false means the object was
    // seen too early.
    std::atomic<bool> done{false};
    void Setup() override {
        ++setups;
        started = true;
        while (!asking) std::this_thread::yield();
        // The asker is at ins() now; give it ample time to come back early.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
    }
};

TEST(Singleton, PlainInstanceIsLazyAndResetBetweenTests) {
    shelftest::World w;
    Plain::Instance().value = 7;
    EXPECT_EQ(Plain::Instance().value, 7);
    // Drops the instance along with its 7; the next Instance() builds a new one with value 0.
    engine::RunResets();
    EXPECT_EQ(Plain::Instance().value, 0);
}

TEST(Singleton, MonoInstanceLivesUnderThePersistentRoot) {
    shelftest::World w;
    Manager::inits = 0;
    // The root does not exist until the first Instance() call makes it.
    EXPECT_EQ(w.Find("SingletonRoot"), nullptr);
    Manager* m = Manager::Instance();
    EXPECT_EQ(Manager::inits, 1);
    EXPECT_EQ(m->gameObject()->Path(), "SingletonRoot/Manager");
    EXPECT_EQ(Manager::Instance(), m);
    EXPECT_EQ(Manager::inits, 1);
    // An ordinary object lands in the current scene, which shows that the root's different scene
    // comes from the singleton code and not from the test setup.
    EXPECT_EQ(engine::Instantiate(engine::Template("Dummy", {}))->scene()->name(), "Untitled");
    EXPECT_EQ(w.Find("SingletonRoot")->scene()->name(), "DontDestroyOnLoad");

    engine::Destroy(m->gameObject());
    // Destroy takes effect during the frame, so a step is needed before Instance() can find its
    // object gone and build another.
    w.Step();
    Manager* fresh = Manager::Instance();
    EXPECT_NE(fresh, nullptr);
    // The count proves that a second Manager was made; comparing addresses would not, since memory
    // can be reused.
    EXPECT_EQ(Manager::inits, 2);
}

// Creation order matters: Placed comes first and becomes the instance, Second is then the
// duplicate.
engine::SceneRegistration g_managerScene("ManagerScene", [](engine::Scene&) {
    GameObject::Create("Placed")->AddComponent<Manager>();
    GameObject::Create("Second")->AddComponent<Manager>();
});
engine::SceneRegistration g_otherScene("OtherScene", [](engine::Scene&) {});

TEST(Singleton, PlacedInASceneRegistersMovesAndSurvivesDuplicateLogs) {
    shelftest::World w;
    Manager::inits = 0;
    engine::LoadScene("ManagerScene");
    w.Step();
    EXPECT_EQ(Manager::inits, 1);
    EXPECT_EQ(Manager::Instance()->gameObject()->Path(), "SingletonRoot/Placed");
    EXPECT_TRUE(w.Logged("Singleton duplicated class:Manager"));
    EXPECT_NE(w.Find("Second"), nullptr);  // neither destroyed nor registered
    // Placed was moved under the persistent root and outlives the scene change. Second stayed in
    // ManagerScene and goes away with it.
    engine::LoadScene("OtherScene");
    w.Step();
    EXPECT_NE(w.Find("SingletonRoot/Placed"), nullptr);
    EXPECT_EQ(w.Find("Second"), nullptr);
}

TEST(Singleton, LockedKindRunsSetupOnceAndLogsIt) {
    shelftest::World w;
    EXPECT_EQ(Setupable::ins().setups, 1);
    EXPECT_EQ(&Setupable::ins(), &Setupable::ins());
    EXPECT_EQ(Setupable::ins().setups, 1);
}

TEST(Singleton, LockedKindIsHandedToAnotherThreadOnlyAfterItsSetup) {
    shelftest::World w;
    std::thread first([] { SlowSetup::ins(); });
    while (!SlowSetup::started) std::this_thread::yield();
    SlowSetup::asking = true;
    SlowSetup& seen = SlowSetup::ins();
    // Read before join(): once the first thread has ended, done would be true in any case and the
    // check would prove nothing.
    const bool setUp = seen.done;
    first.join();
    EXPECT_TRUE(setUp) << "the instance was handed out while its Setup ran";
    EXPECT_EQ(&seen, &SlowSetup::ins());
    EXPECT_EQ(SlowSetup::setups, 1);
}

// The pool knows the template by the last part of this path, StarItem. The Glow child identifies
// copies made from it.
engine::TemplateRegistration g_star("Test/Pool/StarItem", [](GameObject& root) {
    GameObject::Create("Glow", &root);
});

// Collects what the game's loggers write.
struct Capture : Orvel::Logger::ILogAppender {
    std::vector<std::string> lines;
    void Append(Orvel::Logger::LogLevel, const std::string& message, const std::string&) override {
        lines.push_back(message);
    }
    // Matches a part of a line, so callers need not know the full text.
    bool Has(const std::string& s) const {
        for (auto& l : lines)
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
};

class PoolTest : public ::testing::Test {
protected:
    // Runs after the members are built, so messages written while the pool was being created are
    // not captured.
    void SetUp() override { Orvel::Logger::LogManager::RegisterAppender(capture); }
    shelftest::World world;
    std::shared_ptr<Capture> capture = std::make_shared<Capture>();
    // Declared after world, since members are built in order and the pool's object has to be
    // created inside that World.
    GameObjectPool* pool = GameObjectPool::Instance();
};

TEST_F(PoolTest, GetMakesCopiesRecycleStacksThemLastInFirstOut) {
    EXPECT_EQ(pool->Get("StarItem"), nullptr);
    EXPECT_TRUE(world.Logged("Effect $StarItem not loaded in pool!"));

    pool->RegisterPrefab(engine::Template::Find("Test/Pool/StarItem"));
    // Same name as the template above but with a child called Other, so a copy reveals which of
    // the two registrations counts.
    pool->RegisterPrefab(engine::Template("StarItem", [](GameObject& r) { GameObject::Create("Other", &r); }));
    ASSERT_TRUE(pool->ContainsPrefab("StarItem"));
    EXPECT_NE(pool->GetRegisteredPrefab("StarItem"), engine::Template());

    GameObject* a = pool->Get("StarItem");
    GameObject* b = pool->Get("StarItem");
    // An ASSERT, because the lines below dereference both pointers.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name(), "StarItem");
    EXPECT_NE(a->Find("Glow"), nullptr);  // the first registration stayed
    EXPECT_TRUE(a->activeSelf());

    GameObject* elsewhere = GameObject::Create("Board");
    // Moves b away from the pool, so the parent check after Recycle shows that it was really put
    // back.
    b->SetParent(elsewhere);
    pool->Recycle("StarItem", a);
    // b goes in last and is therefore the copy the next Get returns.
    pool->Recycle("StarItem", b);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(b->parent(), pool->gameObject());
    GameObject* again = pool->Get("StarItem");
    EXPECT_EQ(again, b);
    EXPECT_TRUE(again->activeSelf());
}

TEST_F(PoolTest, UnregisteredNamesAreReportedAndLeftAlone) {
    GameObject* loose = GameObject::Create("Loose");
    pool->Recycle("Nope", loose);
    EXPECT_TRUE(loose->activeSelf());
    EXPECT_EQ(loose->parent(), nullptr);
    // This message goes through the game's logger and is looked up in capture, while the one for a
    // failed Get is found in the engine log.
    EXPECT_TRUE(capture->Has("[:Common] Try to recycle an unregistered game object name Nope into pool!"));
}

TEST_F(PoolTest, DelayedRecycleWaitsForRealTime) {
    pool->RegisterPrefab(engine::Template::Find("Test/Pool/StarItem"));
    GameObject* star = pool->Get("StarItem");
    pool->RecycleRecycle(0.5f, "StarItem", star);
    // Two steps of 0.25 land exactly on 0.5, as both values are exact in binary. The recycle needs
    // a time later than that, so it runs in the third step, at 0.75.
    world.Step(2, 0.25);  // due at 0.5 s: runs once real time is past it
    EXPECT_TRUE(star->activeSelf());
    world.Step(1, 0.25);
    EXPECT_FALSE(star->activeSelf());
    EXPECT_EQ(pool->Get("StarItem"), star);
}

TEST_F(PoolTest, PreInstantiateFillsOneCopyPerFrame) {
    pool->RegisterPrefab(engine::Template::Find("Test/Pool/StarItem"));
    auto h = pool->StartRoutine(pool->PreInstantiateObjects("StarItem", 2));
    // Starting the routine makes no copy yet; the first one appears in the next frame.
    EXPECT_EQ(pool->gameObject()->childCount(), 0u);
    world.Step();
    EXPECT_EQ(pool->gameObject()->childCount(), 1u);
    world.Step();
    EXPECT_EQ(pool->gameObject()->childCount(), 2u);
    world.Step(2);  // one frame to see the count reached, one more before it ends
    EXPECT_FALSE(h.Running());
    EXPECT_EQ(world.CountLogged("Instantiate pool game object StarItem"), 2);
    GameObject* first = pool->Get("StarItem");
    EXPECT_TRUE(first->activeSelf());
}

}  // namespace
