#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/time/time.h"
#include "tests/support/world.h"

using engine::GameObject;
using engine::Routine;
using engine::Time;

namespace {

std::vector<std::string> g_trace;

std::string Stamp(const char* what) { return std::string(what) + "@" + std::to_string(Time::frameCount()); }

class Host : public engine::Component {
public:
    uint64_t resumedFrame = 0;
    double resumedAt = 0;
    bool done = false;

    Routine WaitGame(double s) {
        co_await engine::WaitForSeconds{s};
        resumedFrame = Time::frameCount();
        resumedAt = Time::time();
        done = true;
    }
    Routine WaitReal(double s) {
        co_await engine::WaitForRealSeconds{s};
        resumedFrame = Time::frameCount();
        done = true;
    }
    Routine Child(int frames) {
        for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
        g_trace.push_back(Stamp("child-end"));
    }
    Routine Parent() {
        g_trace.push_back(Stamp("parent-start"));
        co_await Child(2);
        g_trace.push_back(Stamp("parent-resumed"));
    }
    Routine Nest(int depth) {
        if (depth == 0) {
            co_await engine::NextFrame{};
            co_return;
        }
        co_await Nest(depth - 1);
        ++unwound;
    }
    Routine Forever() {
        for (;;) {
            co_await engine::NextFrame{};
            ++ticks;
        }
    }
    Routine Trace() {
        for (;;) {
            co_await engine::NextFrame{};
            g_trace.push_back(Stamp("trace"));
        }
    }
    Routine Breaks() {
        co_await engine::NextFrame{};
        throw engine::Failure("routine broke");
    }
    Routine Steps() {
        co_yield 0.25f;
        co_yield 0.75f;
    }
    Routine Phases() {
        co_await engine::WaitForEndOfFrame{};
        g_trace.push_back(Stamp("end-of-frame"));
        co_await engine::WaitForFixedUpdate{};
        g_trace.push_back(Stamp(Time::inFixedTimeStep() ? "fixed(in-step)" : "fixed(outside)"));
        engine::WaitUntil raised{[this] { return flag; }};
        co_await std::move(raised);
        g_trace.push_back(Stamp("until"));
    }
    Routine Awaits(engine::AsyncOperation op) {
        co_await op;
        done = true;
    }
    Routine WaitsFlag() {
        engine::WaitUntil raised{[this] { return flag; }};
        co_await std::move(raised);
        ++unwound;
    }
    Routine NestedWait() {
        co_await WaitsFlag();
        done = true;
    }

    int unwound = 0;
    int ticks = 0;
    bool flag = false;
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override { g_trace.clear(); }
    shelftest::World world;
    Host* host = GameObject::Create("Host")->AddComponent<Host>();
};

TEST_F(RoutineTest, GameSecondsWaitResumesInTheFrameWhereElapsedReachesIt) {
    host->StartRoutine(host->WaitGame(1.0));  // frame 0
    world.Step(3, 0.25);
    EXPECT_FALSE(host->done);
    world.Step(1, 0.25);
    EXPECT_TRUE(host->done);
    EXPECT_EQ(host->resumedFrame, 4u);
    EXPECT_GE(host->resumedAt, 1.0);
}

TEST_F(RoutineTest, RealSecondsWaitRunsWhileTimeIsStopped) {
    Time::SetTimeScale(0);
    host->StartRoutine(host->WaitReal(0.5));
    world.Step(2, 0.25);
    EXPECT_TRUE(host->done);
    EXPECT_EQ(Time::time(), 0.0);
    Time::SetTimeScale(1);
}

TEST_F(RoutineTest, ParentResumesInTheSameFrameAsTheChildsLastPart) {
    host->StartRoutine(host->Parent());
    world.Step(3);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"parent-start@0", "child-end@2", "parent-resumed@2"}));
}

TEST_F(RoutineTest, FortyThousandNestedChildrenCompleteAtOnceWithoutOverflow) {
    auto h = host->StartRoutine(host->Nest(40000));
    EXPECT_TRUE(h.Running());
    world.Step();
    EXPECT_EQ(host->unwound, 40000);
    EXPECT_FALSE(h.Running());
}

TEST_F(RoutineTest, DeactivatedOrDestroyedHostStopsItsRoutinesButDisablingDoesNot) {
    auto h = host->StartRoutine(host->Forever());
    world.Step(2);
    EXPECT_EQ(host->ticks, 2);

    host->SetEnabled(false);
    world.Step();
    EXPECT_EQ(host->ticks, 3);
    EXPECT_TRUE(h.Running());

    host->gameObject()->SetActive(false);
    EXPECT_FALSE(h.Running());
    world.Step();
    EXPECT_EQ(host->ticks, 3);

    host->gameObject()->SetActive(true);
    g_trace.clear();
    host->StartRoutine(host->Trace());
    engine::Ref<Host> ref(host);
    engine::Destroy(host->gameObject());
    world.Step();  // runs in the frame it is marked, then is freed with its host
    EXPECT_FALSE(ref);
    world.Step();
    EXPECT_EQ(g_trace, std::vector<std::string>{"trace@5"});
}

TEST_F(RoutineTest, StartOnAnInactiveHostLogsAndStartsNothing) {
    host->gameObject()->SetActive(false);
    auto h = host->StartRoutine(host->Forever());
    EXPECT_FALSE(h.Running());
    EXPECT_TRUE(world.Logged("Routine couldn't be started"));
}

TEST_F(RoutineTest, ThrowingStepIsLoggedAndStopsOnlyThatRoutine) {
    auto bad = host->StartRoutine(host->Breaks());
    auto good = host->StartRoutine(host->Forever());
    world.Step(2);
    EXPECT_FALSE(bad.Running());
    EXPECT_TRUE(good.Running());
    EXPECT_EQ(world.CountLogged("routine broke"), 1);
}

TEST_F(RoutineTest, YieldedProgressWaitsOneFrameEach) {
    auto h = host->StartRoutine(host->Steps());
    EXPECT_FLOAT_EQ(h.Progress(), 0.25f);
    world.Step();
    EXPECT_FLOAT_EQ(h.Progress(), 0.75f);
    world.Step();
    EXPECT_FALSE(h.Running());
}

TEST_F(RoutineTest, EndOfFrameFixedStepAndPredicateWaits) {
    host->StartRoutine(host->Phases());
    world.Step(1, 0.01);  // end of frame 1; no fixed step due yet (0.01 < 0.02)
    world.Step(1, 0.01);  // a fixed step runs in frame 2
    world.Step(2, 0.01);
    host->flag = true;
    world.Step(1, 0.01);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"end-of-frame@1", "fixed(in-step)@2", "until@5"}));
}

TEST_F(RoutineTest, NestedRoutineWaitingOnACondition) {
    host->StartRoutine(host->NestedWait());
    world.Step(2);
    EXPECT_FALSE(host->done);
    host->flag = true;
    world.Step();
    EXPECT_TRUE(host->done);
    EXPECT_EQ(host->unwound, 1);
}

TEST_F(RoutineTest, AsyncOperationResumesOnceDone) {
    engine::AsyncOperation op;
    host->StartRoutine(host->Awaits(op));
    world.Step(2);
    EXPECT_FALSE(host->done);
    op.Complete();
    world.Step();
    EXPECT_TRUE(host->done);
}

TEST_F(RoutineTest, StopRoutineEndsItAndResetFreesEveryFrame) {
    auto h = host->StartRoutine(host->Forever());
    host->StopRoutine(h);
    world.Step();
    EXPECT_EQ(host->ticks, 0);
    host->StartRoutine(host->Nest(10));  // left waiting: ResetEngine frees it (ASan checks)
}

}  // namespace
