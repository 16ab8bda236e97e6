// The HUD's star flights (timing, swing, landing, pooling) and the revive
// burst's road from spawn to close.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "src/core/game_object_pool.h"
#include "src/gameplay/game_manager.h"
#include "src/level_ui/star_effects.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using Orvel::Tessarine::GamePlay::GameManager;

// The counter and the star template are set straight into the layer's fields, so no HUD prefab is
// needed. No level runs here, so a landing has no star count to write.
struct StarLayerTest : ::testing::Test {
    StarLayerTest() {
        engine::GameObject* go = engine::GameObject::Create("Stars", screens.layers()->gameObject());
        go->UseTransform<engine::RectTransform>();
        counter = engine::GameObject::Create("Counter", go)->AddComponent<engine::Text>();
        layer = go->AddComponent<StarCollectLayer>();
        layer->_starCount = counter;
        layer->_starPrefab = engine::Template("Star", [](engine::GameObject& root) {
            root.UseTransform<engine::RectTransform>().SetSizeDelta({40, 40});
        });
    }
    // Only stars in flight can be reached this way. After a landing the index may be out of range,
    // and at() then throws, so tests take the pointer before the step that lands it.
    engine::RectTransform* Star(size_t i) const { return layer->Flights().at(i).Star.get(); }

    shelftest::World world;
    shelftest::Screens screens{world};
    StarCollectLayer* layer = nullptr;
    engine::Text* counter = nullptr;
};

TEST_F(StarLayerTest, FlightsLastTheirDurationWithinAFifthAndLandExactly) {
    // A duration of -1 asks for the default of 0.3 s. Each flight varies by up to a fifth, 0.24 to
    // 0.36 s, and 40 flights sample that spread. The flight of 0.5 s below may last 0.4 to 0.6 s.
    for (int i = 0; i < 40; ++i) layer->AddStar({0, 0}, {100, 0}, {0, 50}, 0, 2, -1);
    for (const auto& f : layer->Flights()) {
        EXPECT_GE(f.Duration, 0.24f);
        EXPECT_LE(f.Duration, 0.36f);
    }
    layer->AddStar({0, 0}, {300, 200}, {10, 10}, 0, 1, 0.5f);
    EXPECT_GE(layer->Flights().back().Duration, 0.4f);
    EXPECT_LE(layer->Flights().back().Duration, 0.6f);
    world.Step(40, 1.0 / 64);  // 0.625 s: everything landed
    EXPECT_EQ(layer->FlightCount(), 0);
    // The 40 flights and the single one have all handed back their image.
    EXPECT_EQ(layer->PoolSize(), 41);
}

TEST_F(StarLayerTest, OneBulgeForMagnificationOneAndOneEachSideForTwo) {
    // A straight curve: the swing is (1 - p) sin(p m pi) along the offset.
    layer->AddStar({0, 0}, {100, 0}, {0, 50}, 0, 1, 1.0f);
    // With magnification 2 the sine turns negative in the second half. At p = 0.75 the swing is
    // 0.25 * -1 * 50 = -12.5, while at p = 0.25 it is 0.75 * 50 = 37.5, so the second bulge is
    // smaller and has the looser bound.
    layer->AddStar({0, 0}, {100, 0}, {0, 50}, 0, 2, 1.0f);
    const float d1 = layer->Flights()[0].Duration;
    const float d2 = layer->Flights()[1].Duration;
    std::vector<float> y1, y2;
    for (int i = 0; i < 64 && layer->FlightCount() == 2; ++i) {
        world.Step(1, 1.0 / 64);
        // The step may have landed one of the two, and Star(0) and Star(1) would then no longer be
        // this pair.
        if (layer->FlightCount() < 2) break;
        y1.push_back(Star(0)->anchoredPosition().y);
        y2.push_back(Star(1)->anchoredPosition().y);
    }
    // The shortest possible flight is 0.8 s, about 51 frames, so fewer than 30 samples would mean
    // an early landing.
    ASSERT_GT(y1.size(), 30u);
    for (float y : y1) EXPECT_GE(y, -1e-3f);
    const auto [lo, hi] = std::minmax_element(y2.begin(), y2.end());
    EXPECT_GT(*hi, 5.0f);
    EXPECT_LT(*lo, -1.0f);
    (void)d1;
    (void)d2;
}

TEST_F(StarLayerTest, TwoLandingsInOneFrameBothRefreshAndReturnToThePool) {
    layer->AddStar({0, 0}, {10, 0}, {0, 0}, 0, 1, 0.1f);
    layer->AddStar({0, 0}, {20, 0}, {0, 0}, 0, 1, 0.1f);
    engine::RectTransform* a = Star(0);
    engine::RectTransform* b = Star(1);
    // The longest flight here is 0.12 s, so a single step of 0.25 s lands both. This exercises
    // removing two entries from the list in one pass.
    world.Step(1, 0.25);
    EXPECT_EQ(layer->FlightCount(), 0);
    EXPECT_EQ(layer->PoolSize(), 2);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_EQ(counter->text, "");  // no running level: nothing to show
    // A flight whose progress reaches 1 before its time ends on the end point.
    layer->_animationCurve = engine::AnimationCurve({{0, 0, 2, 2}, {0.5f, 1, 0, 0}, {1, 1, 0, 0}});
    layer->AddStar({0, 0}, {80, 40}, {30, 30}, 0, 2, 0.1f);
    engine::RectTransform* c = Star(0);
    // The flight lasts 0.08 to 0.12 s, so 0.07 s is 58 to 88 percent of its time. The curve is at
    // 1 from the half on, so the flight ends before its time is up, exactly on the end point and
    // with no swing left.
    world.Step(1, 0.07);
    EXPECT_EQ(layer->FlightCount(), 0);
    EXPECT_EQ(c->anchoredPosition(), glm::vec2(80, 40));
}

// Switching the layer off ends the flights without counting them as landings. The three images go
// to the pool, and the next flight takes one of them, leaving two.
TEST_F(StarLayerTest, DeactivatingMidFlightPoolsEveryImageForTheNextFlights) {
    for (int i = 0; i < 3; ++i) layer->AddStar({0, 0}, {100, 100}, {5, 5}, 0, 2, -1);
    world.Step(2, 1.0 / 64);
    layer->gameObject()->SetActive(false);
    EXPECT_EQ(layer->FlightCount(), 0);
    EXPECT_EQ(layer->PoolSize(), 3);
    EXPECT_EQ(counter->text, "");  // not refreshed
    layer->gameObject()->SetActive(true);
    layer->AddStar({0, 0}, {100, 100}, {5, 5}, 0, 2, -1);
    EXPECT_EQ(layer->PoolSize(), 2);
    EXPECT_EQ(layer->gameObject()->childCount(), 4u);  // counter + three stars, none new
}

// ---- the revive burst ----

struct BurstTest : ::testing::Test {
    // The constants are loaded before the burst is created, since it works from them. The times
    // are short fractions of a second that come out as whole frames of 1/64 s: the wait is 32
    // frames and each hide step 8.
    BurstTest() {
        EXPECT_TRUE(shelftest::LoadConfigTexts(
            world, {{"config/const/LevelViewConst",
                     "StarSpawnItemRotatingSpeed,90,\nStarSpawnItemWaitTime,0.5,\nStarItemSpawnTime,0.125,\n"
                     "StarItemBezierMoveTime,0.25,\nStarSpawnItemHideTime1,0.125,\nStarSpawnItemHideTime2,0.125,\n"
                     "StarSpawnItemHideTime3,0.125,\n"}}));
        GameManager::Instance();
        engine::GameObject* go = engine::GameObject::Create("StarSpawn");
        burst = go->AddComponent<StarSpawnItem>();
        // Only the end of the show counts; an event with IsShow true adds nothing.
        subs.Subscribe<Orvel::Tessarine::GamePlay::GameReviveEvent>(
            [this](Orvel::Tessarine::GamePlay::GameReviveEvent* e) { finished += e->IsShow() ? 0 : 1; });
    }
    shelftest::World world;
    StarSpawnItem* burst = nullptr;
    Orvel::EventSystem::EventSubscriber subs;
    int finished = 0;
};

// With no stars to fly to, the burst still has to run its full course, or the level would stay
// paused.
TEST_F(BurstTest, AnEmptyListWaitsRevealsClosesAndUnpauses) {
    GameManager::Instance()->ChangePauseState(true);
    const float wait = burst->_viewConst->StarSpawnItemWaitTime;
    burst->SpawnStars({});
    EXPECT_FALSE(burst->_close);
    world.Step(4, 1.0 / 64);
    const glm::quat spun = burst->transform().rotation();
    EXPECT_GT(std::abs(glm::angle(spun)), 0.0f);
    // A wait of 0.5 s is 32 frames, and 8 more let the burst pass from waiting to closing.
    world.Step(static_cast<int>(wait * 64) + 8, 1.0 / 64);
    EXPECT_TRUE(burst->_close);
    // The three hide steps take 0.375 s together, and 40 frames are 0.625 s.
    world.Step(40, 1.0 / 64);  // the closing sequence
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(burst->gameObject()->activeSelf());
    EXPECT_FALSE(GameManager::Instance()->Pausing());
    // The scale is back at 1 after the closing, so the same burst can be shown again.
    EXPECT_EQ(burst->transform().localScale(), glm::vec3(1));
}

TEST_F(BurstTest, ItsEndKeepsTheLevelPausedUnderAnOpenDialog) {
    shelftest::Screens screens(world);
    GameManager::Instance()->ChangePauseState(true);
    burst->SpawnStars({});
    ASSERT_NE(screens.Open("Prefabs/UI/PauseDialog", 3), nullptr);
    // 120 frames are 1.875 s, well past the wait and the hide steps. The show ends as usual, but
    // the open dialog keeps its claim on the pause.
    world.Step(120, 1.0 / 64);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(GameManager::Instance()->Pausing());
}

}  // namespace
