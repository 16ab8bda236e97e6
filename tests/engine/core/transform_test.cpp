#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, 1e-4f))) << a.x << "," << a.y << "," << a.z;
}

TEST(Transform, WorldConversionsFollowTheParentChain) {
    shelftest::World w;
    GameObject* p = GameObject::Create("P");
    p->transform().SetLocalPosition({10, 0, 0});
    p->transform().SetLocalEulerAngles({0, 90, 0});
    p->transform().SetLocalScale({2, 2, 2});
    GameObject* c = GameObject::Create("C", p);
    c->transform().SetLocalPosition({1, 0, 0});
    // Scaled by 2, then turned 90 degrees about Y (x goes to -z), then moved.
    ExpectNear(c->transform().position(), {10, 0, -2});
    ExpectNear(c->transform().InverseTransformPoint(c->transform().position()), {0, 0, 0});
    ExpectNear(c->transform().lossyScale(), {2, 2, 2});

    c->SetParent(nullptr);  // keeps the world position
    ExpectNear(c->transform().position(), {10, 0, -2});
    ExpectNear(c->transform().eulerAngles(), {0, 90, 0});
    c->SetParent(p, false);  // keeps the local values
    ExpectNear(c->transform().localPosition(), {10, 0, -2});
}

TEST(Transform, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 45, 60}, {350, 10, 200}, {0, 270, 0}, {89, 0, 0}};
    for (const auto& e : cases) {
        SCOPED_TRACE(e.x);
        glm::quat q = engine::Transform::FromEuler(e);
        glm::quat back = engine::Transform::FromEuler(engine::Transform::ToEuler(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f);
    }
}

TEST(Random, RangesAndReplaceableSources) {
    shelftest::World w;
    struct Fixed : engine::RandomSource {
        uint32_t v;
        explicit Fixed(uint32_t x) : v(x) {}
        uint32_t NextU32() override { return v; }
        void Seed(uint32_t) override {}
    };
    engine::Service<engine::RandomSource, engine::Random>::Install(std::make_shared<Fixed>(0xFFFFFFFFu));
    EXPECT_EQ(engine::Random::Range(2.0f, 5.0f), 5.0f);  // top end included for floats
    engine::Service<engine::RandomSource, engine::Random>::Install(std::make_shared<Fixed>(0));
    EXPECT_EQ(engine::Random::Range(2.0f, 5.0f), 2.0f);
    engine::Service<engine::RandomSource, engine::Random>::Install(std::make_shared<engine::XorShiftSource>(7));
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        int v = engine::Random::Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6);  // top end excluded for ints
        sawLow |= v == 3;
    }
    EXPECT_TRUE(sawLow);
    EXPECT_EQ(engine::Random::Range(4, 4), 4);
    std::vector<int> v{1, 2, 3, 4, 5};
    engine::ShuffleRandom::Shuffle(v);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
