// Random and math helpers, Bézier points for curved tweens, 2D
// intersection tests, small value builders and the configuration vector.
//
//   int slot = MMath::Random(0, 8);                       // [0, 8)
//   auto path = MBezier::Creator(from, control, to, 20);  // 21 points
//   tf.SetPosition(MBezier::GetPoint(v, from, control, to));
//   bool hit = Util::Intersection::lineLine(a1, a2, b1, b2);
//
// MMath draws from its own process-wide generator, MMath::mRandom(),
// seeded from the clock on first use and again at every engine reset.
// Tests pin it with MMath::SetRandomSource.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/random.h"
#include "engine/ui/rect.h"

namespace util_detail {
// Unbiased in [0, n) for n > 0.
uint32_t Below(engine::RandomSource& source, uint32_t n);
// A seed from the clock; salt keeps generators made in the same
// millisecond apart.
uint32_t ClockSeed(uint32_t salt);

// A process-wide generator made from the clock on first use and dropped by
// the test reset; replaceable. Keep instances as function-local statics.
class SaltedSource {
public:
    explicit SaltedSource(uint32_t salt);
    engine::RandomSource& Get();
    void Set(std::unique_ptr<engine::RandomSource> source) { source_ = std::move(source); }

private:
    uint32_t salt_;
    std::unique_ptr<engine::RandomSource> source_;
};
}  // namespace util_detail

namespace MMath {

engine::RandomSource& mRandom();
// Null puts a fresh clock-seeded generator back.
void SetRandomSource(std::unique_ptr<engine::RandomSource> source);

// [min, max); min when max <= min.
int Random(int min, int max);
// [0, max); 0 when max <= 0.
int Random(int max);
// [0, 1).
double Random();

// Index drawn with probability w[i] / sum; 0 when every weight is 0.
int RandomWeight(const std::vector<int>& v_weight);
// The same over v_weight[n_start, n_end); -1 means the array's start or
// end. Throws engine::Failure for a range outside the array.
int RandomWeight(std::span<const int> v_weight, int n_start, int n_end);

// First index whose threshold is >= value; else the last index (-1 when
// empty).
int ConditionIndex(const std::vector<int>& v_condition, int value);

// A point on the closed polyline through _Vertices, _Phase in [0, 1)
// (engine::Failure outside it); the zero vector for no vertices.
glm::vec2 Lerp(std::span<const glm::vec2> _Vertices, float _Phase);

// Not clamped.
float Remap01(float _Value, float _SourceMin, float _SourceMax);
float Remap(float _Value, float _SourceMin, float _SourceMax, float _TargetMin, float _TargetMax);

// Turns p about c by angle degrees, counterclockwise.
void CircleAnglePosition(glm::vec2& p, glm::vec2 c, float angle);

}  // namespace MMath

namespace MBezier {

glm::vec3 GetPoint(float t, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2);
glm::vec3 GetPoint(float t, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3);

// vertexCount + 1 points from p0 to p2 (exact ends); [p0, p2] for
// vertexCount <= 1.
std::vector<glm::vec3> Creator(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, int vertexCount);
// vertexCount + 1 points at t = i / vertexCount; vertexCount below 1 counts
// as 1.
std::vector<glm::vec3> Creator(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, int vertexCount);

// Control points given relative to p0.
std::vector<glm::vec3> CreatorBy(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, int vertexCount);
std::vector<glm::vec3> CreatorBy(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, int vertexCount);

}  // namespace MBezier

namespace Util::Intersection {

// Segments a1-a2 and b1-b2 meet (end points count); parallel or collinear
// segments never do.
bool lineLine(glm::vec2 a1, glm::vec2 a2, glm::vec2 b1, glm::vec2 b2);
// The segment meets an edge of the closed polygon.
bool linePolygon(glm::vec2 a1, glm::vec2 a2, std::span<const glm::vec2> b);
// Even-odd rule.
bool pointInPolygon(glm::vec2 point, std::span<const glm::vec2> polygon);
// An edge crosses, a polygon vertex lies in the rectangle (edges
// included), or a corner in the polygon.
bool RectPolygon(const engine::Rect& a, std::span<const glm::vec2> b);

}  // namespace Util::Intersection

namespace Utils {

inline glm::vec3 Vec3(float x, float y, float z) { return {x, y, z}; }
inline glm::vec3 Vec3(float v) { return {v, v, v}; }
inline glm::ivec3 Vec3Int(int x, int y, int z) { return {x, y, z}; }
inline glm::ivec3 Vec3Int(int v) { return {v, v, v}; }
inline glm::vec2 Vec2(float x, float y) { return {x, y}; }
inline glm::vec2 Vec2(float v) { return {v, v}; }
inline glm::ivec2 Vec2Int(int x, int y) { return {x, y}; }
inline glm::ivec2 Vec2Int(int v) { return {v, v}; }
// Opaque white with alpha a (colours are RGBA glm::vec4).
inline glm::vec4 ColorA(float a) { return {1.0f, 1.0f, 1.0f, a}; }

}  // namespace Utils

namespace ConfigFields {

struct Vector3 {
    float _x = 0, _y = 0, _z = 0;

    static const Vector3 Zero;

    // "x|y|z"; anything else (empty, another count of parts, a bad number)
    // gives Zero.
    static Vector3 Parse(std::string_view info);

    operator glm::vec3() const { return {_x, _y, _z}; }
    friend bool operator==(const Vector3&, const Vector3&) = default;
};

inline constexpr Vector3 Vector3::Zero{};

}  // namespace ConfigFields
