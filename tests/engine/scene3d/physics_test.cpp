#include "engine/scene3d/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/mesh.h"
#include "tests/support/world.h"

namespace engine {
namespace {

using glm::vec3;

constexpr float kEps = 1e-4f;

void ExpectNear(const vec3& got, const vec3& want, float eps = kEps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

BoxCollider* MakeBox(const char* name, const vec3& position, int layer = 0) {
    auto* go = GameObject::Create(name);
    go->transform().SetPosition(position);
    go->SetLayer(layer);
    return go->AddComponent<BoxCollider>();
}

std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.collider->name());
    return out;
}

// Rays along +z from z = -10.
const Ray kForward({0, 0, -10}, {0, 0, 1});

TEST(Physics, NearestOfSeveralAndAllSortedByDistance) {
    shelftest::World world;
    MakeBox("Far", {0, 0, 5});
    MakeBox("Near", {0, 0, 0});
    MakeBox("Aside", {3, 0, 0});
    MakeBox("SameAsNear", {0, 0, 0});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kForward, hit));
    EXPECT_EQ(hit.collider->name(), "Near");  // ties go to the earlier in the hierarchy
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);

    auto all = Physics::RaycastAll(kForward);
    EXPECT_EQ(Names(all), (std::vector<std::string>{"Near", "SameAsNear", "Far"}));
    EXPECT_FLOAT_EQ(all[2].distance, 14.5f);

    EXPECT_EQ(Names(Physics::RaycastAll(kForward, 10)), (std::vector<std::string>{"Near", "SameAsNear"}));
    EXPECT_FALSE(Physics::Raycast(kForward, hit, 9));
    EXPECT_FALSE(hit.collider);  // cleared on a miss
    EXPECT_EQ(hit.distance, 0);
}

SceneRegistration g_addedStage("PhysicsAddedStage", [](Scene&) {
    MakeBox("Added", {0, 0, 2});
    auto* cam = GameObject::Create("AddedCamera")->AddComponent<Camera>();
    cam->isMain = true;
});

TEST(Physics, AdditiveScenesTakePartInRaysAndTheMainCamera) {
    shelftest::World world;
    MakeBox("Active", {0, 0, 0});
    LoadScene("PhysicsAddedStage", LoadSceneMode::Additive);
    world.Step();
    EXPECT_EQ(Names(Physics::RaycastAll(kForward)), (std::vector<std::string>{"Active", "Added"}));
    ASSERT_TRUE(Camera::main());
    EXPECT_EQ(Camera::main()->name(), "AddedCamera");
}

TEST(Physics, LayerMaskTriggersAndInactiveBoxes) {
    shelftest::World world;
    Layers::Define(8, "Shelf");
    MakeBox("Default", {0, 0, 0});
    MakeBox("Shelf", {0, 0, 2}, 8);
    MakeBox("Ignored", {0, 0, -2}, 2);
    BoxCollider* trigger = MakeBox("Trigger", {0, 0, -4}, 8);
    trigger->isTrigger = true;
    BoxCollider* off = MakeBox("Off", {0, 0, -6}, 8);
    off->SetEnabled(false);
    MakeBox("Hidden", {0, 0, -7}, 8)->gameObject()->SetActive(false);

    struct Case {
        const char* what;
        unsigned mask;
        bool triggers;
        std::vector<std::string> hits;
    };
    const unsigned shelf = Layers::GetMask({"Shelf"});
    const Case cases[] = {
        {"default layers skip Ignore Raycast", Physics::kDefaultRaycastLayers, false, {"Default", "Shelf"}},
        {"shelf only", shelf, false, {"Shelf"}},
        {"shelf with triggers", shelf, true, {"Trigger", "Shelf"}},
        {"every layer", ~0u, false, {"Ignored", "Default", "Shelf"}},
        {"no layer", 0, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Names(Physics::RaycastAll(kForward, Physics::kInfinity, c.mask, c.triggers)), c.hits);
    }
}

TEST(Physics, RaysFromInsideOrPointingAwayMissTheBox) {
    shelftest::World world;
    MakeBox("Box", {0, 0, 0});
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0.25f}, {0, 0, 1}), hit));  // starts inside
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, -1}), hit));  // box behind
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0.6f, -10}, {0, 0, 1}), hit)); // passes above
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, 0}), hit));   // no direction
    EXPECT_TRUE(Physics::Raycast(Ray({0, 0.5f, -10}, {0, 0, 1}), hit));  // grazes the top face
}

// A unit box under rotation, scale, a parent's scale and a centre offset.
TEST(Physics, TurnedAndScaledBoxes) {
    shelftest::World world;
    struct Case {
        const char* what;
        vec3 euler, scale, parentScale, center;
        Ray ray;
        bool hit;
        float distance;
        vec3 normal;
    };
    const float s = 0.70710678f;
    const vec3 z{0, 0, 1};
    const Case cases[] = {
        {"deep", {0, 0, 0}, {1, 1, 4}, {1, 1, 1}, {0, 0, 0}, Ray({0, 0, -10}, z), true, 8, {0, 0, -1}},
        {"turned 45 about y", {0, 45, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, Ray({0.2f, 0, -10}, z), true,
         10 - (0.5f / s - 0.2f), {s, 0, -s}},
        // Scale applies before rotation: the long local x ends up along z.
        {"long, turned 90", {0, 90, 0}, {4, 1, 1}, {1, 1, 1}, {0, 0, 0}, Ray({0, 0, -10}, z), true, 8, {0, 0, -1}},
        {"thin misses", {0, 0, 0}, {0.5f, 1, 1}, {1, 1, 1}, {0, 0, 0}, Ray({0.3f, 0, -10}, z), false, 0, {}},
        {"a diamond reaches further", {0, 0, 45}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, Ray({0.65f, 0, -10}, z), true,
         9.5f, {0, 0, -1}},
        {"parent scale", {0, 0, 0}, {1, 1, 1}, {1, 1, 3}, {0, 0, 0}, Ray({0, 0, -10}, z), true, 8.5f, {0, 0, -1}},
        {"centre scales too", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {0, 0, -1}, Ray({0, 0, -10}, z), true, 7, {0, 0, -1}},
        // A diamond stretched 4x in y by its parent: corners (-s, 0) and (0, 4s);
        // the face between them has normal along (-4, 1).
        {"stretched diamond", {0, 0, 45}, {1, 1, 1}, {1, 4, 1}, {0, 0, 0}, Ray({-10, 0.5f, 0}, {1, 0, 0}), true,
         10 - s * (1 - 0.5f / (4 * s)), glm::normalize(vec3(-4, 1, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* parent = GameObject::Create("Parent");
        parent->transform().SetLocalScale(c.parentScale);
        BoxCollider* box = MakeBox("Box", {0, 0, 0});
        box->gameObject()->SetParent(parent);
        box->transform().SetLocalEulerAngles(c.euler);
        box->transform().SetLocalScale(c.scale);
        box->center = c.center;

        RaycastHit hit;
        ASSERT_EQ(Physics::Raycast(c.ray, hit), c.hit);
        if (c.hit) {
            EXPECT_NEAR(hit.distance, c.distance, kEps);
            ExpectNear(hit.normal, c.normal);
            ExpectNear(hit.point, c.ray.GetPoint(c.distance));
            // The point lies on the box's surface in its local space.
            vec3 local = glm::abs(box->transform().InverseTransformPoint(hit.point) - c.center);
            EXPECT_NEAR(std::max({local.x, local.y, local.z}), 0.5f, kEps);
        }
        DestroyImmediate(parent);
    }
}

TEST(Renderer, BoundsAreTheWorldBoxAroundTheShape) {
    shelftest::World world;
    struct Case {
        const char* what;
        vec3 position, euler, scale, size;
        vec3 center, extent;
    };
    const float r2 = 1.41421356f;
    const Case cases[] = {
        {"moved", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {1, 2, 3}, {2, 1, 1}},
        {"turned 90 and scaled", {1, 2, 3}, {0, 90, 0}, {2, 2, 2}, {2, 1, 1}, {1, 2, 3}, {2, 2, 4}},
        {"turned 45", {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {r2, 1, r2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* go = GameObject::Create("Model");
        go->transform().SetPosition(c.position);
        go->transform().SetEulerAngles(c.euler);
        go->transform().SetLocalScale(c.scale);
        go->AddComponent<MeshFilter>()->size = c.size;
        Bounds b = go->AddComponent<MeshRenderer>()->bounds();
        ExpectNear(b.center, c.center);
        ExpectNear(b.size, c.extent);
    }
    auto* bare = GameObject::Create("Bare");
    bare->transform().SetPosition({4, 5, 6});
    Bounds b = bare->AddComponent<MeshRenderer>()->bounds();
    ExpectNear(b.center, {4, 5, 6});
    ExpectNear(b.size, {0, 0, 0});
}

}  // namespace
}  // namespace engine
