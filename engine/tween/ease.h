// Eases and animation curves: how a tween's progress (0 at its start, 1 at
// its end) maps to how far its value has moved.
//
//   float e = engine::EaseValue(engine::Ease::OutBack, 0.5f);   // 1.0877
//   engine::AnimationCurve bump({{0, 0, 0, 4}, {0.5f, 1, 0, 0}, {1, 0, -4, 0}});
//   float y = bump.Evaluate(0.25f);
//   tween.SetEase(bump);        // a curve can stand in for an ease
//
// Every named ease gives exactly 0 at 0 and exactly 1 at 1, so a tween lands
// on its end value without rounding drift. A curve gives what its keys say.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// What a tween gets when nobody chooses. Sequences default to Linear.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// t is clamped to [0, 1].
float EaseValue(Ease ease, float t);
double EaseValue(Ease ease, double t);

// One key of a curve: the value at a time and the slopes (value per unit of
// time) arriving at it and leaving it.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

// A piecewise cubic Hermite curve through its keys, as authoring tools draw
// them. Before the first key it holds the first value, after the last key
// the last value; an empty curve is 0 everywhere. As an ease its time axis
// is the tween's progress, 0 to 1.
class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    void AddKey(const Keyframe& key);
    const std::vector<Keyframe>& keys() const { return keys_; }
    float Evaluate(float t) const;

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
