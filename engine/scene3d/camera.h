// Camera: the eye the 3D scene is seen through. It converts between world
// points and screen pixels (origin bottom-left, y up, as engine::Screen
// gives them) and makes the ray a tap on the screen casts into the scene.
//
//   engine::Camera* cam = engine::Camera::main();
//   glm::vec3 s = cam->WorldToScreenPoint(view->transform().position());
//   engine::RaycastHit hit;
//   if (engine::Physics::Raycast(cam->ScreenPointToRay({x, y, 0}), hit, 200, shelfMask)) ...
//
// The main camera is the first camera, in hierarchy order (the active scene,
// then the objects kept across loads), that has isMain set, is enabled and
// whose object is active. A flag rather than an object name, so renaming or
// instantiating a camera's template never changes which one is main.
//
// The camera looks along its transform's forward (+z) with its up (+y); its
// scale is ignored. Screen points carry in z the distance in front of the
// camera along its forward axis. The field of view is vertical, in degrees;
// orthographicSize is half the view's height in world units. pixelRect is
// the normalised viewport rect applied to the current screen size.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/scene3d/geometry.h"
#include "engine/screen/screen.h"

namespace engine {

class Camera final : public Component {
public:
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    // Later cameras in depth order draw over earlier ones.
    float depth = 0.0f;
    unsigned cullingMask = ~0u;
    ScreenRect rect{0, 0, 1, 1};
    bool isMain = false;
    // What the window clears to before drawing the scene.
    glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};

    // Null when no camera qualifies.
    static Camera* main();

    ScreenRect pixelRect() const;
    // Width over height of pixelRect; 1 for an empty rect.
    float aspect() const;

    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    // x and y from 0 to 1 across pixelRect; z as for screen points.
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    // From the near plane, through the screen point (its z is ignored);
    // hits closer than the near plane are not seen, as nothing there is drawn.
    Ray ScreenPointToRay(const glm::vec3& screen) const;

private:
    // Camera-space point (x right, y up, z forward) at depth z for a
    // viewport point.
    glm::vec3 ViewportToCamera(const glm::vec3& viewport) const;
    // Half the view's width and height at distance 1 (perspective) or in
    // world units (orthographic).
    glm::vec2 HalfExtent() const;
};

}  // namespace engine
