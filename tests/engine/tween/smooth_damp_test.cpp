// Critically damped smoothing: reaches a still target without passing it,
// keeps its velocity between steps, and ignores steps of no time.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/smooth_damp.h"

namespace {

TEST(SmoothDamp, ApproachesAStillTargetMonotonicallyAndLandsWithoutOvershoot) {
    for (float dt : {1.0f / 64, 1.0f / 10, 0.5f}) {
        SCOPED_TRACE(dt);
        glm::vec3 p{-3, 1, 0}, v{0.0f};
        const glm::vec3 target{0, 1, 0};
        float last = 3;
        for (int i = 0; i < 200; ++i) {
            p = engine::SmoothDamp(p, target, v, 0.06f, dt);
            const float left = glm::length(target - p);
            ASSERT_LE(left, last);
            ASSERT_LE(p.x, 0.0f);
            last = left;
        }
        EXPECT_LT(last, 1e-4f);
    }
}

TEST(SmoothDamp, CarriesItsVelocityAndAZeroStepChangesNothing) {
    glm::vec3 v{0.0f};
    glm::vec3 p = engine::SmoothDamp(glm::vec3(0), glm::vec3(1, 0, 0), v, 0.06f, 1.0f / 64);
    EXPECT_GT(v.x, 0.0f);
    const glm::vec3 kept = v;
    EXPECT_EQ(engine::SmoothDamp(p, glm::vec3(1, 0, 0), v, 0.06f, 0.0f), p);
    EXPECT_EQ(v, kept);
    // A moving start carries on further in one step than from rest.
    glm::vec3 rest{0.0f};
    const glm::vec3 fromRest = engine::SmoothDamp(p, glm::vec3(1, 0, 0), rest, 0.06f, 1.0f / 64);
    const glm::vec3 moving = engine::SmoothDamp(p, glm::vec3(1, 0, 0), v, 0.06f, 1.0f / 64);
    EXPECT_GT(moving.x, fromRest.x);

    float f = 0, fv = 0;
    for (int i = 0; i < 100; ++i) f = engine::SmoothDamp(f, 2.0f, fv, 0.1f, 1.0f / 30);
    EXPECT_NEAR(f, 2.0f, 1e-4f);
    EXPECT_LE(f, 2.0f);
    // A speed limit caps the distance per second.
    float g = 0, gv = 0;
    g = engine::SmoothDamp(g, 100.0f, gv, 1.0f, 0.1f, 1.0f);
    EXPECT_LE(g, 0.1f + 1e-6f);
}

}  // namespace
