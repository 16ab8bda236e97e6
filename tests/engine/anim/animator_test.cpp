#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/time/time.h"
#include "tests/support/world.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 64.0;

class AnimatorTest : public ::testing::Test {
protected:
    shelftest::World world;
    GameObject* go = GameObject::Create("Door");
    Animator* anim = go->AddComponent<Animator>();

    void SetUp() override {
        anim->AddState("close", 0.5f);
        anim->AddState("open", 1.0f);
        anim->AddState("spin", 0.25f, true);
    }
    void Run(double seconds) { world.Step(static_cast<int>(seconds / kFrame), kFrame); }
    AnimatorStateInfo Info() const { return anim->GetCurrentAnimatorStateInfo(0); }
};

TEST_F(AnimatorTest, PlaySwitchesStateAndTimeRunsToTheEnd) {
    EXPECT_TRUE(Info().IsName("close"));  // the first state registered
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
    anim->Play("opne");
    EXPECT_TRUE(world.Logged("Animator.Play: no state \"opne\" on \"Door\""));
    anim->Play("close", 1);
    EXPECT_TRUE(world.Logged("Animator.Play: no layer 1 on \"Door\""));
    Run(0.25);
    EXPECT_TRUE(Info().IsName("open"));
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.5f);
    EXPECT_FALSE(anim->GetCurrentAnimatorStateInfo(2).IsName("open"));

    auto* bare = GameObject::Create("Bare")->AddComponent<Animator>();
    bare->Play("open");
    EXPECT_EQ(bare->GetCurrentAnimatorStateInfo(0).name, "");
    EXPECT_TRUE(world.Logged("no state \"open\" on \"Bare\""));
}

TEST_F(AnimatorTest, LoopingStateCountsItsLoops) {
    anim->Play("spin");
    Run(0.625);
    EXPECT_TRUE(Info().IsName("spin"));
    EXPECT_TRUE(Info().loop);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 2.5f);
}

TEST_F(AnimatorTest, TimeFollowsScaledGameTimeAndSpeedAndStopsWhileDisabled) {
    anim->Play("open");
    Time::SetTimeScale(0.5);
    Run(0.5);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.25f);
    Time::SetTimeScale(1);
    anim->SetSpeed(2);
    Run(0.125);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.5f);

    anim->SetEnabled(false);
    Run(1);
    EXPECT_FLOAT_EQ(Info().normalizedTime, 0.5f);
    anim->SetEnabled(true);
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
