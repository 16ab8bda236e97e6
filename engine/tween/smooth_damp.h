// Critically damped smoothing: a value that follows a moving target like a
// spring that never overshoots, reaching it in about smoothTime seconds.
// The caller keeps the velocity from frame to frame.
//
//   glm::vec3 velocity{0.0f};                 // kept with the follower
//   p = engine::SmoothDamp(p, target, velocity, 0.06f, dt);
//
// The spring is integrated with the usual closed-form approximation of
// exp(-2t/smoothTime) (a cubic Padé-like fit), stable for any frame time.
// When a step would pass the target the value lands on it and the velocity
// becomes zero. A frame time of 0 or less changes nothing. A smooth time
// below 0.0001 s is taken as 0.0001 s. maxSpeed caps how far away the
// target is taken to be (maxSpeed × smoothTime), so the follower never
// rushes; infinity (the default) means no limit.
#pragma once

#include <limits>

#include <glm/glm.hpp>

namespace engine {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float deltaTime, float maxSpeed = std::numeric_limits<float>::infinity());

}  // namespace engine
