/*
 * Checks how an animator moves through its states and when the events on its clips fire. The
 * fixture builds a world, one object and three states of known length; a test plays a state, steps
 * the world and compares normalized time, which is elapsed time divided by state length. The event
 * test at the end uses its own world and a handler component that logs the frame of each event, so
 * its expected strings depend on how many steps came before.
 */
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/time/time.h"
#include "tests/support/world.h"

namespace engine {
namespace {

// A power of two, so the step and the dyadic durations used below are exact in binary and many
// small steps add up without rounding drift.
constexpr double kFrame = 1.0 / 64.0;

class AnimatorTest : public ::testing::Test {
protected:
    // Declared before the object and animator because members are initialized in this order: the
    // world must exist by the time GameObject::Create runs.
    shelftest::World world;
    GameObject* go = GameObject::Create("Door");
    Animator* anim = go->AddComponent<Animator>();

    void SetUp() override {
        // Lengths are in seconds. The order matters too, since the state registered first is the
        // one current before any Play call.
        anim->AddState("close", 0.5f);
        anim->AddState("open", 1.0f);
        anim->AddState("spin", 0.25f, true);
    }
    // Converts seconds to whole frames, 0.25 s giving 16 steps. The cast truncates, so a duration
    // that is not a multiple of 1/64 s would run short.
    void Run(double seconds) { world.Step(static_cast<int>(seconds / kFrame), kFrame); }
    AnimatorStateInfo Info() const { return anim->GetCurrentAnimatorStateInfo(0); }
};

TEST_F(AnimatorTest, PlaySwitchesStateAndTimeRunsToTheEnd) {
    EXPECT_TRUE(Info().IsName("close"));  // the first state registered
    // 0.25 s of the 0.5 s state is a normalized time of 0.5.
    Run(0.25);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.5f);

    anim->Play("open");
    EXPECT_TRUE(Info().IsName("open"));
    EXPECT_FALSE(Info().IsName("close"));
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0);
    Run(0.75);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.75f);
    Run(1);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 1);  // a state that does not loop holds its last frame

    anim->Play("open");  // the current state restarts
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0);
    // The third argument is a normalized start, not seconds: starting at 0.5, the next 0.125 s of
    // a 0.5 s state adds 0.25 and gives 0.75.
    anim->Play("close", 0, 0.5f);
    Run(0.125);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.75f);
    anim->CrossFade("open", 0.2f, -1, 0.25f);  // nothing to blend: switches at once
    EXPECT_TRUE(Info().IsName("open"));
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.25f);
}

TEST_F(AnimatorTest, UnknownStateOrLayerIsLoggedAndTheCurrentStateGoesOn) {
    anim->Play("open");
    Run(0.25);
    // A failed Play must leave the running state alone. After both failures "open" has run 0.25 +
    // 0.25 s of its 1 s, hence 0.5 below.
    anim->Play("opne");
    EXPECT_TRUE(world.Logged("Animator.Play: no state \"opne\" on \"Door\""));
    anim->Play("close", 1);
    EXPECT_TRUE(world.Logged("Animator.Play: no layer 1 on \"Door\""));
    Run(0.25);
    EXPECT_TRUE(Info().IsName("open"));
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.5f);
    // Asking about a layer that does not exist still returns an info object, one that does not
    // match the playing state.
    EXPECT_FALSE(anim->GetCurrentAnimatorStateInfo(2).IsName("open"));

    auto* bare = GameObject::Create("Bare")->AddComponent<Animator>();
    bare->Play("open");
    EXPECT_EQ(bare->GetCurrentAnimatorStateInfo(0).name, "");
    EXPECT_TRUE(world.Logged("no state \"open\" on \"Bare\""));
}

TEST_F(AnimatorTest, LoopingStateCountsItsLoops) {
    anim->Play("spin");
    // Normalized time keeps growing past 1 in a looping state: 0.625 / 0.25 = 2.5, two full loops
    // and a half.
    Run(0.625);
    EXPECT_TRUE(Info().IsName("spin"));
    EXPECT_TRUE(Info().loop);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 2.5f);
}

TEST_F(AnimatorTest, TimeFollowsScaledGameTimeAndSpeedAndStopsWhileDisabled) {
    anim->Play("open");
    // Half a second at scale 0.5 is 0.25 s of game time, a quarter of the 1 s state.
    Time::SetTimeScale(0.5);
    Run(0.5);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.25f);
    Time::SetTimeScale(1);
    // Speed multiplies the step: 0.125 s at speed 2 adds 0.25 to the 0.25 already reached.
    anim->SetSpeed(2);
    Run(0.125);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.5f);

    anim->SetEnabled(false);
    Run(1);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.5f);
    anim->SetEnabled(true);
    // Deactivating the object freezes the state just as disabling the component does. Afterwards
    // it resumes from 0.5 with speed still 2, so 0.125 s brings it to 0.75 rather than restarting
    // it.
    go->SetActive(false);
    Run(1);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.5f);
    go->SetActive(true);
    Run(0.125);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.75f);
}

TEST_F(AnimatorTest, ParametersAreStoredAsSet) {
    anim->SetBool("opened", true);
    anim->SetInteger("combo", 3);
    anim->SetFloat("speed", 1.5f);
    anim->SetTrigger("show");
    EXPECT_TRUE(anim->GetBool("opened"));
    EXPECT_EQ(anim->GetInteger("combo"), 3);
    EXPECT_FLOAT_EQ(anim->GetFloat("speed"), 1.5f);
    EXPECT_TRUE(anim->GetBool("show"));  // nothing consumes a trigger here

    EXPECT_FALSE(anim->GetBool("missing"));
    EXPECT_EQ(anim->GetInteger("speed"), 0);  // another kind reads as zero
    anim->SetInteger("opened", 2);             // a set of another kind replaces the value
    EXPECT_FALSE(anim->GetBool("opened"));
    EXPECT_EQ(anim->GetInteger("opened"), 2);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

AnimationEvent Ev(float time, std::string function) {
    AnimationEvent e;
    e.time = time;
    e.functionName = std::move(function);
    return e;
}

// Sits on the same object as the animator and receives its clip events. Each entry reads
// clip:function@frame, so one comparison checks order and timing together. With replay set, an
// event named "restart" calls Play from inside the callback.
struct EventLog : Component, IAnimationEventHandler {
    std::vector<std::string> fired;
    Animator* replay = nullptr;
    void OnAnimationEvent(const AnimationEvent& e, const AnimationClip& clip) override {
        fired.push_back(clip.name + ":" + e.functionName + "@" + std::to_string(Time::frameCount()));
        if (replay && e.functionName == "restart") replay->Play(clip.name);
    }
};

TEST(AnimatorEvents, FireAtTheirTimeEachLoopAndOnceAtTheEnd) {
    shelftest::World world;
    auto* go = GameObject::Create("Banner");
    auto* anim = go->AddComponent<Animator>();
    auto* log = go->AddComponent<EventLog>();
    anim->AddState("show", 1.0f, false, 30);
    anim->AddState("spin", 0.5f, true);
    AnimationClip* show = anim->FindClip("show");
    ASSERT_TRUE(show);
    EXPECT_EQ(show->frameRate, 30.0f);
    EXPECT_EQ(anim->FindClip("none"), nullptr);
    // Added out of order; the end frame 30 / 30 = 1 s.
    show->AddEvent(Ev(1.0f, "end"));
    show->AddEvent(Ev(0.0f, "begin"));
    show->AddEvent(Ev(0.5f, "half"));
    // Each 0.25 s step covers a quarter of the clip, so the events at 0, 0.5 and 1 s fall in
    // frames 1, 2 and 4; frame 3 only reaches 0.75 and fires nothing.
    anim->Play("show");

    world.Step(1, 0.25);  // frame 1: time 0 is included
    world.Step(1, 0.25);  // frame 2: 0.5
    world.Step(1, 0.25);
    EXPECT_EQ(log->fired, (std::vector<std::string>{"show:begin@1", "show:half@2"}));
    world.Step(3, 0.25);  // reaches the end at frame 4 and holds
    EXPECT_EQ(log->fired.back(), "show:end@4");
    EXPECT_EQ(log->fired.size(), 3u);

    // A looping state fires its events every loop, several in one long frame.
    log->fired.clear();
    anim->FindClip("spin")->AddEvent(Ev(0.25f, "tick"));
    anim->Play("spin");
    world.Step(1, 0.25);
    // The tick at 0.25 already fired in frame 7 and is not repeated. This step passes it at 0.75
    // and 1.25, so frame 8 logs two.
    world.Step(1, 1.0);  // 0.25 -> 1.25: loops 1 and 2
    EXPECT_EQ(log->fired, (std::vector<std::string>{"spin:tick@7", "spin:tick@8", "spin:tick@8"}));

    // A handler that plays the state again restarts the walk from there.
    log->fired.clear();
    log->replay = anim;
    // This event lies exactly where the first step ends. The callback's Play puts the state back
    // to time 0 during frame 9, yet "begin" is not logged a second time in that frame.
    show->AddEvent(Ev(0.25f, "restart"));
    anim->Play("show");
    world.Step(1, 0.25);
    EXPECT_EQ(log->fired, (std::vector<std::string>{"show:begin@9", "show:restart@9"}));
    world.Step(1, 0.25);  // the replay started at frame 9's time: 0.25 fires again
    EXPECT_EQ(log->fired.back(), "show:restart@10");
}

}  // namespace
}  // namespace engine
