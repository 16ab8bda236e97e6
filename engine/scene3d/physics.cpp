#include "engine/scene3d/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// Slab test in the box's local space. An affine map keeps the ray's
// parameter, so with a unit world direction the local t is the world
// distance.
bool HitBox(BoxCollider& box, const Ray& ray, float maxDistance, RaycastHit& out) {
    glm::mat4 toWorld = box.transform().localToWorldMatrix();
    if (glm::determinant(glm::mat3(toWorld)) == 0.0f) return false;  // flattened by a zero scale
    glm::mat4 toLocal = glm::inverse(toWorld);
    glm::vec3 o = glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f));
    glm::vec3 d = glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f));
    glm::vec3 half = glm::abs(box.size) * 0.5f;
    glm::vec3 lo = box.center - half, hi = box.center + half;

    float tEnter = -Physics::kInfinity, tExit = Physics::kInfinity;
    int axis = -1;
    float side = 0;
    for (int a = 0; a < 3; ++a) {
        if (d[a] == 0.0f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return false;
            continue;
        }
        float t1 = (lo[a] - o[a]) / d[a], t2 = (hi[a] - o[a]) / d[a];
        // Entering through the low face when travelling up the axis.
        float enterSide = d[a] > 0 ? -1.0f : 1.0f;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tEnter) {
            tEnter = t1;
            axis = a;
            side = enterSide;
        }
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) return false;
    }
    if (axis < 0 || tEnter < 0 || tEnter > maxDistance) return false;  // inside, behind or too far

    glm::vec3 n(0.0f);
    n[axis] = side;
    out.collider = &box;
    out.distance = tEnter;
    out.point = ray.GetPoint(tEnter);
    out.normal = glm::normalize(glm::transpose(glm::mat3(toLocal)) * n);
    return true;
}

void Collect(const Scene& scene, const Ray& ray, float maxDistance, unsigned mask, bool triggers,
             std::vector<RaycastHit>& hits) {
    for (size_t i = 0; i < scene.rootCount(); ++i) {
        for (BoxCollider* box : scene.root(i)->GetComponentsInChildren<BoxCollider>()) {
            if (!box->enabled() || (box->isTrigger && !triggers)) continue;
            int layer = box->gameObject()->layer();
            if (layer < 0 || layer >= 32 || !(mask & (1u << layer))) continue;
            RaycastHit hit;
            if (HitBox(*box, ray, maxDistance, hit)) hits.push_back(hit);
        }
    }
}

}  // namespace

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, unsigned layerMask,
                                            bool includeTriggers) {
    std::vector<RaycastHit> hits;
    if (ray.direction == glm::vec3(0.0f)) return hits;
    for (size_t i = 0; i < OpenSceneCount(); ++i)
        Collect(OpenScene(i), ray, maxDistance, layerMask, includeTriggers, hits);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

int Physics::RaycastNonAlloc(const Ray& ray, RaycastHit* results, int capacity, float maxDistance,
                             unsigned layerMask, bool includeTriggers) {
    if (!results || capacity <= 0 || ray.direction == glm::vec3(0.0f)) return 0;
    static std::vector<RaycastHit> scratch;
    scratch.clear();
    for (size_t i = 0; i < OpenSceneCount(); ++i)
        Collect(OpenScene(i), ray, maxDistance, layerMask, includeTriggers, scratch);
    const int n = std::min(capacity, static_cast<int>(scratch.size()));
    for (int i = 0; i < n; ++i) results[i] = scratch[static_cast<size_t>(i)];
    scratch.clear();
    return n;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, unsigned layerMask,
                      bool includeTriggers) {
    std::vector<RaycastHit> hits = RaycastAll(ray, maxDistance, layerMask, includeTriggers);
    hit = hits.empty() ? RaycastHit{} : hits.front();
    return !hits.empty();
}

}  // namespace engine
