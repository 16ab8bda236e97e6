// Ray and Bounds: the two shapes the camera, the ray casts and the
// renderers share.
//
//   engine::Ray ray(origin, direction);      // direction is normalised
//   glm::vec3 p = ray.GetPoint(5.0f);
//   engine::Bounds b = renderer->bounds();   // world axis-aligned box
#pragma once

#include <glm/glm.hpp>

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    // A zero direction stays zero: such a ray hits nothing.
    Ray(const glm::vec3& o, const glm::vec3& d)
        : origin(o), direction(glm::dot(d, d) > 0.0f ? glm::normalize(d) : glm::vec3(0.0f)) {}

    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};

    glm::vec3 extents() const { return size * 0.5f; }
    glm::vec3 min() const { return center - extents(); }
    glm::vec3 max() const { return center + extents(); }
};

}  // namespace engine
