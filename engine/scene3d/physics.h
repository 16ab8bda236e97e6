// Box colliders and ray casts against them: how a tap finds the shelf under
// the finger.
//
//   auto* box = shelf->AddComponent<engine::BoxCollider>();
//   box->size = {3, 0.4f, 1};
//   engine::RaycastHit hit;
//   unsigned mask = engine::Layers::GetMask({"Shelf"});
//   if (engine::Physics::Raycast(ray, hit, 200, mask)) use(hit.collider, hit.point);
//
// A cast tests every enabled BoxCollider whose object is active and whose
// layer is in the mask, in hierarchy order (the active scene, then the
// objects kept across loads). A box is its centre and size in the object's
// local space, so it turns, moves and scales with the transform chain. A
// ray that starts inside a box does not hit it; triggers are skipped unless
// asked for. Of hits at the same distance the one earlier in the hierarchy
// comes first. Distances are along the ray from its origin.
#pragma once

#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene3d/geometry.h"

namespace engine {

class BoxCollider final : public Component {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    bool isTrigger = false;
};

struct RaycastHit {
    Ref<BoxCollider> collider;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // world space, unit length, facing the ray
    float distance = 0;
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Every layer but 2, "Ignore Raycast".
    static constexpr unsigned kDefaultRaycastLayers = ~(1u << 2);

    // The nearest hit; hit is cleared when there is none.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        unsigned layerMask = kDefaultRaycastLayers, bool includeTriggers = false);
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              unsigned layerMask = kDefaultRaycastLayers,
                                              bool includeTriggers = false);
    // At most capacity hits written to results, in hierarchy order (not
    // sorted by distance); answers how many. Allocates nothing once its
    // scratch has grown to the scene's hit count.
    static int RaycastNonAlloc(const Ray& ray, RaycastHit* results, int capacity, float maxDistance = kInfinity,
                               unsigned layerMask = kDefaultRaycastLayers, bool includeTriggers = false);
};

}  // namespace engine
