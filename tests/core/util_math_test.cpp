#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/failure.h"
#include "src/core/util_math.h"
#include "tests/support/world.h"

namespace {

void ExpectNear(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(UtilMath, RandomRangesAndConditionIndex) {
    shelftest::World w;
    MMath::SetRandomSource(std::make_unique<engine::XorShiftSource>(3));
    for (int i = 0; i < 200; ++i) {
        int a = MMath::Random(-2, 3);
        EXPECT_TRUE(a >= -2 && a < 3) << a;
        int b = MMath::Random(4);
        EXPECT_TRUE(b >= 0 && b < 4) << b;
        double d = MMath::Random();
        EXPECT_TRUE(d >= 0.0 && d < 1.0) << d;
    }
    EXPECT_EQ(MMath::Random(5, 5), 5);
    EXPECT_EQ(MMath::Random(0), 0);

    const std::vector<int> thresholds{10, 20, 30};
    EXPECT_EQ(MMath::ConditionIndex(thresholds, 5), 0);
    EXPECT_EQ(MMath::ConditionIndex(thresholds, 20), 1);
    EXPECT_EQ(MMath::ConditionIndex(thresholds, 25), 2);
    EXPECT_EQ(MMath::ConditionIndex(thresholds, 35), 2);
    EXPECT_EQ(MMath::ConditionIndex({}, 1), -1);
}

TEST(UtilMath, LerpWalksTheClosedPolylineAndRemapIsUnclamped) {
    const glm::vec2 square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(MMath::Lerp(square, 0.0f), glm::vec2(0, 0));
    EXPECT_EQ(MMath::Lerp(square, 0.125f), glm::vec2(2, 0));
    EXPECT_EQ(MMath::Lerp(square, 0.5f), glm::vec2(4, 4));
    EXPECT_EQ(MMath::Lerp(square, 0.875f), glm::vec2(0, 2));  // back towards the first
    EXPECT_EQ(MMath::Lerp({}, 0.3f), glm::vec2(0, 0));
    EXPECT_THROW(MMath::Lerp(square, 1.0f), engine::Failure);
    EXPECT_THROW(MMath::Lerp(square, -0.1f), engine::Failure);

    EXPECT_FLOAT_EQ(MMath::Remap01(15, 10, 20), 0.5f);
    EXPECT_FLOAT_EQ(MMath::Remap01(30, 10, 20), 2.0f);
    EXPECT_FLOAT_EQ(MMath::Remap(15, 10, 20, 100, 200), 150.0f);
    EXPECT_FLOAT_EQ(MMath::Remap(5, 10, 20, 100, 200), 50.0f);

    glm::vec2 p(3, 1);
    MMath::CircleAnglePosition(p, {1, 1}, 90);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);
}

TEST(UtilBezier, CreatorsKeepTheirEndPointsAndCounts) {
    const glm::vec3 p0(0, 0, 0), p1(2, 4, 0), p2(4, 0, 2), p3(8, 8, 8);
    EXPECT_EQ(MBezier::GetPoint(0.0f, p0, p1, p2), p0);
    EXPECT_EQ(MBezier::GetPoint(1.0f, p0, p1, p2), p2);
    ExpectNear(MBezier::GetPoint(0.5f, p0, p1, p2), {2, 2, 0.5f});
    EXPECT_EQ(MBezier::GetPoint(0.0f, p0, p1, p2, p3), p0);
    EXPECT_EQ(MBezier::GetPoint(1.0f, p0, p1, p2, p3), p3);
    ExpectNear(MBezier::GetPoint(0.5f, p0, p1, p2, p3), {3.25f, 2.5f, 1.75f});

    EXPECT_EQ(MBezier::Creator(p0, p1, p2, 1), (std::vector<glm::vec3>{p0, p2}));
    EXPECT_EQ(MBezier::Creator(p0, p1, p2, 0), (std::vector<glm::vec3>{p0, p2}));
    std::vector<glm::vec3> quad = MBezier::Creator(p0, p1, p2, 4);
    ASSERT_EQ(quad.size(), 5u);
    EXPECT_EQ(quad.front(), p0);
    EXPECT_EQ(quad.back(), p2);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(quad[static_cast<size_t>(i)], MBezier::GetPoint(0.25f * static_cast<float>(i), p0, p1, p2));

    std::vector<glm::vec3> cubic = MBezier::Creator(p0, p1, p2, p3, 3);
    ASSERT_EQ(cubic.size(), 4u);
    ExpectNear(cubic.front(), p0);
    ExpectNear(cubic.back(), p3);
    // Fewer than one segment would make every point NaN: it counts as one.
    std::vector<glm::vec3> one = MBezier::Creator(p0, p1, p2, p3, 0);
    ASSERT_EQ(one.size(), 2u);
    ExpectNear(one[0], p0);
    ExpectNear(one[1], p3);

    const glm::vec3 base(1, 1, 1);
    EXPECT_EQ(MBezier::CreatorBy(base, p1, p2, 4), MBezier::Creator(base, base + p1, p2, 4));
    EXPECT_EQ(MBezier::CreatorBy(base, p1, p2, p3, 4), MBezier::Creator(base, base + p1, base + p2, p3, 4));
}

TEST(UtilIntersection, SegmentsPolygonsAndRectangles) {
    using namespace Util::Intersection;
    struct Seg {
        glm::vec2 a1, a2, b1, b2;
        bool want;
        const char* what;
    };
    const Seg segs[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, "crossing"},
        {{0, 0}, {1, 1}, {1, 1}, {2, 0}, true, "touching at an end"},
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false, "collinear overlap"},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false, "parallel"},
        {{0, 0}, {1, 1}, {3, 0}, {2, 1}, false, "apart"},
    };
    for (const Seg& s : segs) EXPECT_EQ(lineLine(s.a1, s.a2, s.b1, s.b2), s.want) << s.what;

    const std::vector<glm::vec2> tri{{0, 0}, {4, 0}, {0, 4}};
    EXPECT_TRUE(linePolygon({-1, 1}, {1, 1}, tri));  // only the closing edge
    EXPECT_TRUE(linePolygon({1, 1}, {3, 3}, tri));
    EXPECT_FALSE(linePolygon({1, 1}, {1.5f, 1}, tri));
    EXPECT_FALSE(linePolygon({-1, 1}, {1, 1}, {}));

    // A U shape: the notch is outside.
    const std::vector<glm::vec2> u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    EXPECT_TRUE(pointInPolygon({0.5f, 2}, u));
    EXPECT_FALSE(pointInPolygon({1.5f, 2}, u));
    EXPECT_TRUE(pointInPolygon({1.5f, 0.5f}, u));
    EXPECT_FALSE(pointInPolygon({5, 5}, u));
    EXPECT_FALSE(pointInPolygon({0, 0}, {}));

    const engine::Rect r{0, 0, 10, 10};
    const std::vector<glm::vec2> inside{{2, 2}, {3, 2}, {3, 3}};
    const std::vector<glm::vec2> around{{-5, -5}, {20, -5}, {20, 20}, {-5, 20}};
    const std::vector<glm::vec2> crossing{{-5, 4}, {15, 4}, {15, 6}};  // edges only
    const std::vector<glm::vec2> away{{20, 20}, {30, 20}, {30, 30}};
    EXPECT_TRUE(RectPolygon(r, inside));
    EXPECT_TRUE(RectPolygon(r, around));
    EXPECT_TRUE(RectPolygon(r, crossing));
    EXPECT_FALSE(RectPolygon(r, away));
}

}  // namespace
