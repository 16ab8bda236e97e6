#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "tests/support/world.h"

TEST(Smoke, CreatesAndFrees) {
    shelftest::World w;
    auto* go = engine::GameObject::Create("A");
    engine::Ref<engine::GameObject> r(go);
    engine::Destroy(go);
    EXPECT_TRUE(r);
    w.Step();
    EXPECT_FALSE(r);
}
