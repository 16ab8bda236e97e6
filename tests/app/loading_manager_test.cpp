#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/loading_manager.h"
#include "src/core/event_system.h"
#include "tests/support/world.h"

using Orvel::Loading::LoadingManager;
using Orvel::Loading::LoadingProgressUpdated;

namespace {

engine::StepRoutine YieldOnce(float v) { co_yield v; }

engine::StepRoutine YieldTwice(float a, float b) {
    co_yield a;
    co_yield b;
}

// Pushes a one-step process on its third advance, then yields once more.
engine::StepRoutine Pusher(std::vector<std::string>* log) {
    co_yield 0.5f;
    co_yield 1.0f;
    LoadingManager::Instance()->CreateLoadingProcess(YieldTwice(0.25f, 0.75f), [log] { log->push_back("inner"); });
    co_yield 1.0f;
}

class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        subs.Subscribe<LoadingProgressUpdated>([this](LoadingProgressUpdated* e) {
            announced.push_back({static_cast<int>(frame), e->Progress()});
        });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            world.Step();
        }
    }
    struct Note {
        int frame;
        float value;
        bool operator==(const Note&) const = default;
    };
    shelftest::World world;
    Orvel::EventSystem::EventSubscriber subs;
    std::vector<Note> announced;
    uint64_t frame = 0;
};

TEST_F(LoadingTest, TwelveStepsAnnounceOnAlternateFramesAndFinishOnce) {
    int finished = 0;
    std::vector<engine::StepRoutine> steps;
    for (int i = 0; i < 12; ++i) steps.push_back(YieldOnce(1.0f));
    LoadingManager::Instance()->CreateLoadingProcess(std::move(steps), [&] { ++finished; });
    Frames(30);
    std::vector<Note> expected;
    for (int k = 1; k <= 12; ++k) expected.push_back({2 * k - 1, static_cast<float>(k) / 12.0f});
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(finished, 1);
}

TEST_F(LoadingTest, PushedProcessRunsToItsEndFirstThenTheEarlierOneGoesOn) {
    std::vector<std::string> log;
    std::vector<engine::StepRoutine> steps;
    steps.push_back(Pusher(&log));
    steps.push_back(YieldOnce(1.0f));
    LoadingManager::Instance()->CreateLoadingProcess(std::move(steps), [&] { log.push_back("outer"); });
    Frames(12);
    // Outer: 0.25, 0.5, then 0.5 unchanged as it pushes; the inner process
    // 0.25, 0.75 and 1.0 at its end; then the outer resumes at 0.5 and ends at 1.0.
    std::vector<float> values;
    for (auto& n : announced) values.push_back(n.value);
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f, 0.25f, 0.75f, 1.0f, 0.5f, 1.0f}));
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(LoadingTest, EmptyProcessIsDroppedWithoutFinishing) {
    bool finished = false;
    LoadingManager::Instance()->CreateLoadingProcess(std::vector<engine::StepRoutine>{}, [&] { finished = true; });
    Frames(3);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(announced.empty());
}

}  // namespace
