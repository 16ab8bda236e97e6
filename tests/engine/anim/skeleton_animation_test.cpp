#include "engine/anim/skeleton_animation.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "tests/support/world.h"

namespace engine {
namespace {

constexpr double kDt = 0.25;

class SkeletonTest : public ::testing::Test {
protected:
    shelftest::World world;
    SkeletonAnimation* spine = GameObject::Create("Chest")->AddComponent<SkeletonAnimation>();
    std::vector<std::string> completed;

    void SetUp() override {
        spine->AddClip("close-idle", 0.5f);
        spine->AddClip("open", 1.0f);
        spine->AddClip("idle", 0.75f);
        spine->onComplete.Add([this](const std::string& clip) { completed.push_back(clip); });
    }
};

TEST_F(SkeletonTest, OnceCompletesOnceAndHoldsLoopCompletesEveryLoop) {
    ASSERT_TRUE(spine->SetAnimation(0, "open", false));
    world.Step(3, kDt);
    EXPECT_TRUE(completed.empty());
    world.Step(1, kDt);
    EXPECT_EQ(completed, std::vector<std::string>{"open"});
    EXPECT_TRUE(spine->isComplete());
    world.Step(4, kDt);
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_EQ(spine->trackTime(), 1.0f);

    completed.clear();
    spine->SetAnimation(0, "idle", true);
    world.Step(3, 0.5);  // 1.5 s: two loop ends
    EXPECT_EQ(completed, (std::vector<std::string>{"idle", "idle"}));
    EXPECT_FALSE(spine->isComplete());
    EXPECT_EQ(spine->currentClip(), "idle");
}

TEST_F(SkeletonTest, ACompletionHandlerThatPlaysTheNextClipChainsThem) {
    spine->onComplete.Add([this](const std::string& clip) {
        if (clip == "close-idle") spine->SetAnimation(0, "open", false);
    });
    spine->SetAnimation(0, "close-idle", false);
    world.Step(2, kDt);
    EXPECT_EQ(completed, std::vector<std::string>{"close-idle"});
    EXPECT_EQ(spine->currentClip(), "open");
    EXPECT_EQ(spine->trackTime(), 0.0f);
    world.Step(4, kDt);
    EXPECT_EQ(completed, (std::vector<std::string>{"close-idle", "open"}));
}

TEST_F(SkeletonTest, ClipsSkinsAndTheSetUpPose) {
    EXPECT_TRUE(spine->HasClip("open"));
    EXPECT_FALSE(spine->HasClip("Open"));
    EXPECT_FALSE(spine->SetAnimation(0, "missing", true));
    EXPECT_FALSE(spine->SetAnimation(1, "open", true));
    EXPECT_TRUE(spine->currentClip().empty());
    EXPECT_TRUE(world.Logged("no clip \"missing\""));

    spine->AddSkin("level");
    spine->AddSkin("star");
    EXPECT_TRUE(spine->SetSkin("level"));
    EXPECT_EQ(spine->attachmentSkin(), "level");  // the first skin shows at once
    EXPECT_TRUE(spine->SetSkin("star"));
    EXPECT_EQ(spine->skin(), "star");
    EXPECT_EQ(spine->attachmentSkin(), "level");  // until the set-up pose
    spine->SetSlotsToSetupPose();
    EXPECT_EQ(spine->attachmentSkin(), "star");
    EXPECT_FALSE(spine->SetSkin("gold"));
    EXPECT_EQ(spine->skin(), "star");
}

}  // namespace
}  // namespace engine
