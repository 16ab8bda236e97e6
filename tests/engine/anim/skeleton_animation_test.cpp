/*
 * Checks a skeleton animation component: when clips complete, how skins choose pictures, and how
 * keys shape the pose. The fixture registers three clips and a completion handler that appends
 * clip names to a list, and tests step the world and read that list beside the track time and
 * pose. Clip lengths are multiples of the 0.25 s step, so an end falls exactly on a step and
 * completion can be pinned to it.
 */
#include "engine/anim/skeleton_animation.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "tests/support/world.h"

namespace engine {
namespace {

constexpr double kDt = 0.25;

class SkeletonTest : public ::testing::Test {
protected:
    // Comes first so that it is constructed before the initializer of spine creates an object.
    shelftest::World world;
    SkeletonAnimation* spine = GameObject::Create("Chest")->AddComponent<SkeletonAnimation>();
    std::vector<std::string> completed;

    void SetUp() override {
        spine->AddClip("close-idle", 0.5f);
        spine->AddClip("open", 1.0f);
        spine->AddClip("idle", 0.75f);
        // Registered before any handler a test adds itself, so the list also records completions
        // that a later handler answers by starting another clip.
        spine->onComplete.Add([this](const std::string& clip) { completed.push_back(clip); });
    }
};

TEST_F(SkeletonTest, OnceCompletesOnceAndHoldsLoopCompletesEveryLoop) {
    ASSERT_TRUE(spine->SetAnimation(0, "open", false));
    // Three steps reach 0.75 s of the 1 s clip, so nothing has completed; the fourth lands on the
    // end and must already report it.
    world.Step(3, kDt);
    EXPECT_TRUE(completed.empty());
    world.Step(1, kDt);
    EXPECT_EQ(completed, std::vector<std::string>{"open"});
    EXPECT_TRUE(spine->isComplete());
    // A further second must neither report completion again nor push the track time beyond the
    // clip's length.
    world.Step(4, kDt);
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_EQ(spine->trackTime(), 1.0f);

    completed.clear();
    spine->SetAnimation(0, "idle", true);
    // The 0.75 s loop ends at 0.75 and 1.5 s: the second step passes the first end and the third
    // lands on the other. A looping clip is still not complete afterwards.
    world.Step(3, 0.5);  // 1.5 s: two loop ends
    EXPECT_EQ(completed, (std::vector<std::string>{"idle", "idle"}));
    EXPECT_FALSE(spine->isComplete());
    EXPECT_EQ(spine->currentClip(), "idle");
}

TEST_F(SkeletonTest, ACompletionHandlerThatPlaysTheNextClipChainsThem) {
    // Calls SetAnimation while the completion is being delivered. The new clip must survive the
    // return to the update that raised the event.
    spine->onComplete.Add([this](const std::string& clip) {
        if (clip == "close-idle") spine->SetAnimation(0, "open", false);
    });
    spine->SetAnimation(0, "close-idle", false);
    // Two steps are the full 0.5 s of "close-idle". The clip started by the handler is at time 0
    // after that same step, so it needs four whole steps of its own to complete.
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
    // The clip exists, so the refusal is due to track 1. Neither failed call leaves a current clip
    // behind.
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

TEST_F(SkeletonTest, ClipsMoveTheSkinsPictureAtTheirKeysAndCompleteOnTime) {
    // Each pair maps a frame name, as used by the keys, to that skin's picture. Both skins share
    // the frame names, so one set of keys can drive either, and the first pair supplies the set-up
    // picture.
    spine->AddSkin("wood", {{"closed", "chest_wood"}, {"open", "chest_wood_open"}});
    spine->AddSkin("gold", {{"closed", "chest_gold"}, {"open", "chest_gold_open"}});
    spine->SetSkin("wood");
    EXPECT_EQ(spine->pose().sprite, "chest_wood");  // the set-up pose: the skin's first picture
    using Key = SkeletonAnimation::Key;
    Key squash{0.5f, {1.2f, 0.8f}, 20, {0, 8}, 1, "open"};
    Key settle{1.0f, {1, 1}, 0, {0, 0}, 0.5f, ""};
    // The keys are handed over as 1.0, default, 0.5. The default key acts as the start at time 0,
    // with scale 1, rotation 0 and alpha 1, which is what the first row below blends from.
    ASSERT_TRUE(spine->SetKeys("open", {settle, Key{}, squash}));  // sorted by time
    EXPECT_FALSE(spine->SetKeys("shut", {}));

    spine->SetAnimation(0, "open", false);
    struct At {
        int steps;  // of 0.25 s since the last row
        glm::vec2 scale;
        float rotation;
        float alpha;
        const char* sprite;
        size_t completions;
    };
    // Numbers blend linearly between neighbouring keys while the picture changes in one jump. At
    // 0.75 s, midway from squash to settle, scale x is (1.2 + 1) / 2 = 1.1, rotation (20 + 0) / 2
    // = 10 and alpha (1 + 0.5) / 2 = 0.75.
    const At rows[] = {
        {1, {1.1f, 0.9f}, 10, 1, "chest_wood", 0},  // half-way to the squash
        {1, {1.2f, 0.8f}, 20, 1, "chest_wood_open", 0},  // the frame swaps at its key
        {1, {1.1f, 0.9f}, 10, 0.75f, "chest_wood_open", 0},
        {1, {1, 1}, 0, 0.5f, "chest_wood_open", 1},  // the end: completed at the clip's duration
        {4, {1, 1}, 0, 0.5f, "chest_wood_open", 1},  // and held
    };
    for (const At& r : rows) {
        world.Step(r.steps, kDt);
        // One copy per row, so the checks compare the same sample. The track time in the messages
        // tells which row failed.
        const SkeletonAnimation::Pose p = spine->pose();
        EXPECT_NEAR(p.scale.x, r.scale.x, 1e-5) << spine->trackTime();
        EXPECT_NEAR(p.scale.y, r.scale.y, 1e-5) << spine->trackTime();
        EXPECT_NEAR(p.rotation, r.rotation, 1e-4) << spine->trackTime();
        EXPECT_NEAR(p.alpha, r.alpha, 1e-5) << spine->trackTime();
        EXPECT_EQ(p.sprite, r.sprite) << spine->trackTime();
        EXPECT_EQ(completed.size(), r.completions) << spine->trackTime();
    }

    // Looped, the moves repeat each loop, completing at each loop's end.
    completed.clear();
    spine->SetAnimation(0, "open", true);
    // Only the end at 1 s has been passed. At 0.25 s into the next loop the pose equals the first
    // row's, and the picture is back to the closed one.
    world.Step(5, kDt);  // 1.25 s: a quarter into the second loop
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_NEAR(spine->pose().scale.x, 1.1f, 1e-5);
    EXPECT_EQ(spine->pose().sprite, "chest_wood");

    // Another skin's pictures show from the set-up pose on; no clip: set-up.
    spine->SetSkin("gold");
    spine->SetSlotsToSetupPose();
    // With the clip gone the keys no longer apply, so scale returns to 1 and the picture is the
    // set-up one of the new skin.
    spine->ClearTracks();
    EXPECT_EQ(spine->pose().sprite, "chest_gold");
    EXPECT_EQ(spine->pose().scale, glm::vec2(1));
}

}  // namespace
}  // namespace engine
