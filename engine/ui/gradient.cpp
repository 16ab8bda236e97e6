#include "engine/ui/gradient.h"

#include <algorithm>

namespace engine {
namespace {

template <class Key, class Value, class Get>
Value Sample(std::vector<Key> keys, float t, GradientMode mode, Value none, Get get) {
    if (keys.empty()) return none;
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    if (t <= keys.front().time) return get(keys.front());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].time) continue;
        if (mode == GradientMode::Fixed) return get(keys[i]);
        float span = keys[i].time - keys[i - 1].time;
        float f = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
        return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * f;
    }
    return get(keys.back());
}

}  // namespace

glm::vec4 Gradient::Evaluate(float t) const {
    glm::vec3 c = Sample(colorKeys, t, mode, glm::vec3(1.0f), [](const GradientColorKey& k) { return k.color; });
    float a = Sample(alphaKeys, t, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return {c, a};
}

}  // namespace engine
