// Routines whose own wait condition, frame local or parameter switches
// their host off while the kernel runs or stops them.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "tests/support/world.h"

using engine::GameObject;
using engine::Ref;
using engine::Routine;

namespace {

class RoutineStop : public ::testing::Test {
protected:
    shelftest::World world;
};

// Waits on a condition that, once met, switches the host off.
class Poller : public engine::Component {
public:
    int polls = 0;
    bool resumed = false;
    Routine WaitForSwitchOff() {
        co_await engine::WaitUntil{[this] { return Poll(); }};
        resumed = true;
    }

private:
    bool Poll() {
        if (++polls < 2) return false;
        gameObject()->SetActive(false);
        return true;
    }
};

TEST_F(RoutineStop, WaitConditionThatStopsItsOwnRoutine) {
    auto* host = GameObject::Create("Host")->AddComponent<Poller>();
    auto h = host->StartRoutine(host->WaitForSwitchOff());
    world.Step(2);
    EXPECT_EQ(host->polls, 2);
    EXPECT_FALSE(h.Running());
    EXPECT_FALSE(host->resumed);
}

// Hides an object when the scope ends, as a routine's local.
struct HideOnExit {
    GameObject* target;
    explicit HideOnExit(GameObject* t) : target(t) {}
    HideOnExit(const HideOnExit&) = delete;
    HideOnExit& operator=(const HideOnExit&) = delete;
    ~HideOnExit() { target->SetActive(false); }
};

class Spinner : public engine::Component {
public:
    Routine Show() {
        co_await Spin();
    }
    Routine Spin() {
        HideOnExit hide(gameObject());
        for (;;) {
            co_await engine::NextFrame{};
        }
    }
};

TEST_F(RoutineStop, StoppedFrameWhoseLocalSwitchesTheHostOff) {
    struct Case {
        const char* what;
        void (*stop)(Spinner*, engine::RoutineHandle);
    };
    const Case cases[] = {
        {"StopAllRoutines", [](Spinner* s, engine::RoutineHandle) { s->StopAllRoutines(); }},
        {"StopRoutine", [](Spinner* s, engine::RoutineHandle h) { s->StopRoutine(h); }},
        {"DestroyImmediate", [](Spinner* s, engine::RoutineHandle) { engine::DestroyImmediate(s->gameObject()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* go = GameObject::Create("Spinner");
        auto* spinner = go->AddComponent<Spinner>();
        Ref<GameObject> ref(go);
        auto h = spinner->StartRoutine(spinner->Show());
        world.Step();
        c.stop(spinner, h);
        EXPECT_FALSE(h.Running());
        if (ref) {
            EXPECT_FALSE(go->activeSelf());
            engine::DestroyImmediate(go);
        }
    }
}

// Hides an object when dropped; a by-value routine parameter.
struct HideOnDrop {
    GameObject* target;
    explicit HideOnDrop(GameObject* t) : target(t) {}
    HideOnDrop(HideOnDrop&& o) noexcept : target(o.target) { o.target = nullptr; }
    HideOnDrop& operator=(HideOnDrop&&) = delete;
    ~HideOnDrop() {
        if (target) target->SetActive(false);
    }
};

class Flasher : public engine::Component {
public:
    bool outerResumed = false;
    Routine Outer() {
        co_await Flash(HideOnDrop(gameObject()));
        outerResumed = true;
    }
    Routine Flash([[maybe_unused]] HideOnDrop hide) {
        co_await engine::NextFrame{};
    }
};

TEST_F(RoutineStop, FinishedChildWhoseParameterSwitchesTheHostOff) {
    GameObject* go = GameObject::Create("Flasher");
    auto* flasher = go->AddComponent<Flasher>();
    auto h = flasher->StartRoutine(flasher->Outer());
    world.Step();
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(h.Running());
    EXPECT_FALSE(flasher->outerResumed);  // stopped with its host before it could resume
}

}  // namespace
