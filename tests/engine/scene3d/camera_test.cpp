#include "engine/scene3d/camera.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/scene3d/physics.h"
#include "engine/screen/screen.h"
#include "tests/support/world.h"

namespace engine {
namespace {

using glm::vec3;

constexpr float kEps = 1e-3f;

void ExpectNear(const vec3& got, const vec3& want, float eps = kEps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

Camera* MakeCamera(const vec3& position, const vec3& euler, bool ortho = false, const char* name = "Camera") {
    auto* go = GameObject::Create(name);
    go->transform().SetPosition(position);
    go->transform().SetEulerAngles(euler);
    auto* cam = go->AddComponent<Camera>();
    cam->orthographic = ortho;
    return cam;
}

// Screen 1080 x 1920: aspect 0.5625.
TEST(Camera, PointsLandWhereTheFrustumSays) {
    shelftest::World world;
    struct Case {
        const char* what;
        bool ortho;
        vec3 position, euler, world, screen;
    };
    const Case cases[] = {
        {"ahead, centre", false, {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {540, 960, 10}},
        // Field of view 90 is vertical: at depth 10 the top edge is y = 10.
        {"top edge", false, {0, 0, 0}, {0, 0, 0}, {0, 10, 10}, {540, 1920, 10}},
        {"left edge", false, {0, 0, 0}, {0, 0, 0}, {-5.625f, 0, 10}, {0, 960, 10}},
        {"a moved camera turned right", false, {0, 0, -10}, {0, 90, 0}, {10, 5, -10}, {540, 1440, 10}},
        // Orthographic size 5: half the height; depth does not shrink.
        {"ortho top", true, {0, 0, 0}, {0, 0, 0}, {0, 5, 3}, {540, 1920, 3}},
        {"ortho bottom right", true, {0, 0, 0}, {0, 0, 0}, {2.8125f, -5, 30}, {1080, 0, 30}},
        {"ortho looking down", true, {0, 10, 0}, {90, 0, 0}, {1.40625f, 0, 2.5f}, {810, 1440, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* cam = MakeCamera(c.position, c.euler, c.ortho);
        cam->fieldOfView = 90;
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen);
        ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world);
    }

    Camera* cam = MakeCamera({1, 2, 3}, {0, 0, 0});
    cam->fieldOfView = 90;
    ExpectNear(cam->ViewportToWorldPoint({0.5f, 0.5f, 4}), {1, 2, 7});
    ExpectNear(cam->ViewportToWorldPoint({1, 1, 10}), {1 + 5.625f, 12, 13});

    // A viewport rect on the right half: its own centre is the view's centre.
    cam->rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(cam->pixelRect(), (ScreenRect{540, 0, 540, 1920}));
    ExpectNear(cam->WorldToScreenPoint({1, 2, 13}), {810, 960, 10});
}

TEST(Camera, WorldToScreenToWorldRoundTrips) {
    shelftest::World world;
    auto screen = std::make_unique<FakeScreen>();
    screen->pixelWidth = 2400;  // landscape: a different aspect
    screen->pixelHeight = 1080;
    Screen::SetDevice(std::move(screen));

    Camera* cams[] = {
        MakeCamera({0, 0, 0}, {0, 0, 0}, false, "Ahead"),
        MakeCamera({3, 7, -12}, {25, -40, 10}, false, "Turned"),
        MakeCamera({-2, 15, 4}, {70, 180, 0}, true, "Ortho"),
    };
    cams[1]->fieldOfView = 35;
    cams[2]->orthographicSize = 7.5f;
    const vec3 points[] = {{0, 0, 20}, {1.5f, -2.25f, 8}, {-4, 3, 30}, {0.1f, 0.2f, 0.5f}};
    for (Camera* cam : cams) {
        for (const vec3& p : points) {
            SCOPED_TRACE(cam->name());
            vec3 s = cam->WorldToScreenPoint(p);
            ExpectNear(cam->ScreenToWorldPoint(s), p);
        }
    }
}

TEST(Camera, MainIsTheFirstEnabledFlaggedCameraInHierarchyOrder) {
    shelftest::World world;
    EXPECT_EQ(Camera::main(), nullptr);

    MakeCamera({0, 0, 0}, {0, 0, 0}, false, "Plain");
    EXPECT_EQ(Camera::main(), nullptr);  // not flagged

    Camera* kept = MakeCamera({0, 0, 0}, {0, 0, 0}, false, "Kept");
    kept->isMain = true;
    DontDestroyOnLoad(kept->gameObject());
    EXPECT_EQ(Camera::main(), kept);  // found among the kept objects too

    Camera* hidden = MakeCamera({0, 0, 0}, {0, 0, 0}, false, "Hidden");
    hidden->isMain = true;
    hidden->gameObject()->SetActive(false);
    Camera* off = MakeCamera({0, 0, 0}, {0, 0, 0}, false, "Off");
    off->isMain = true;
    off->SetEnabled(false);
    auto* rig = GameObject::Create("Rig");
    Camera* nested = MakeCamera({0, 0, 0}, {0, 0, 0}, false, "Nested");
    nested->gameObject()->SetParent(rig);
    nested->isMain = true;
    Camera* later = MakeCamera({0, 0, 0}, {0, 0, 0}, false, "Later");
    later->isMain = true;

    EXPECT_EQ(Camera::main(), nested);  // the active scene before the kept one
    EXPECT_EQ(rig->GetComponentInChildren<Camera>(), nested);
    rig->SetActive(false);
    EXPECT_EQ(Camera::main(), later);
}

TEST(Camera, ScreenPointToRayHitsTheBoxUnderThePoint) {
    shelftest::World world;
    auto* box = GameObject::Create("Box")->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};

    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0}, ortho);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(cam->ScreenPointToRay({540, 960, 0}), hit));
        EXPECT_EQ(hit.collider.get(), box);
        EXPECT_NEAR(hit.distance, 10 - 1 - 0.3f, kEps);  // from the near plane to the front face
        ExpectNear(hit.point, {0, 0, -1});
        ExpectNear(hit.normal, {0, 0, -1});

        // The screen point of a spot on the front face gets a ray to that spot.
        vec3 spot = cam->WorldToScreenPoint({0.5f, -0.75f, -1});
        ASSERT_TRUE(Physics::Raycast(cam->ScreenPointToRay(spot), hit));
        ExpectNear(hit.point, {0.5f, -0.75f, -1});

        EXPECT_FALSE(Physics::Raycast(cam->ScreenPointToRay({5, 5, 0}), hit));  // a corner: empty space
        cam->gameObject()->SetActive(false);
    }
}

}  // namespace
}  // namespace engine
