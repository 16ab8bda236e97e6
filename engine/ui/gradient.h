// A colour gradient: colour keys and alpha keys over 0..1, blended between
// keys or held fixed (each key's value up to its time).
//
//   engine::Gradient g;
//   g.colorKeys = {{{1, 0, 0}, 0.0f}, {{0, 0, 1}, 1.0f}};
//   glm::vec4 mid = g.Evaluate(0.5f);   // purple, alpha 1 without alpha keys
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct GradientColorKey {
    glm::vec3 color{1.0f};
    float time = 0;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
};

enum class GradientMode { Blend, Fixed };

struct Gradient {
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;
    GradientMode mode = GradientMode::Blend;

    // Before the first key its value, after the last the last's. Keys need
    // not be sorted.
    glm::vec4 Evaluate(float t) const;
};

}  // namespace engine
