#include "src/core/util_math.h"

#include <cmath>
#include <string>

#include "engine/core/failure.h"
#include "engine/core/kernel.h"
#include "engine/text/number.h"
#include "engine/time/clock.h"
#include "src/core/util_text.h"

namespace util_detail {

uint32_t Below(engine::RandomSource& source, uint32_t n) {
    uint32_t limit = UINT32_MAX - UINT32_MAX % n;
    uint32_t r;
    do {
        r = source.NextU32();
    } while (r >= limit);
    return r % n;
}

uint32_t ClockSeed(uint32_t salt) {
    uint64_t x = static_cast<uint64_t>(engine::Clock::UtcNowMs()) * 0x9E3779B97F4A7C15ull;
    x ^= static_cast<uint64_t>(engine::Clock::UptimeMs()) << 20;
    x ^= salt * 0xBF58476D1CE4E5B9ull;
    return static_cast<uint32_t>(x ^ (x >> 32));
}

SaltedSource::SaltedSource(uint32_t salt) : salt_(salt) {
    engine::RegisterReset([this] { source_.reset(); });
}

engine::RandomSource& SaltedSource::Get() {
    if (!source_) source_ = std::make_unique<engine::XorShiftSource>(ClockSeed(salt_));
    return *source_;
}

}  // namespace util_detail

namespace MMath {
namespace {

util_detail::SaltedSource& Source() {
    static util_detail::SaltedSource source(0x4D4D6174);  // salt differs from the shuffle generator's
    return source;
}

}  // namespace

engine::RandomSource& mRandom() { return Source().Get(); }

void SetRandomSource(std::unique_ptr<engine::RandomSource> source) { Source().Set(std::move(source)); }

int Random(int min, int max) {
    if (max <= min) return min;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(util_detail::Below(mRandom(), span)));
}

int Random(int max) { return Random(0, max); }

double Random() {
    uint64_t hi = mRandom().NextU32() >> 5, lo = mRandom().NextU32() >> 6;
    return static_cast<double>((hi << 26) | lo) / 9007199254740992.0;  // 2^53
}

namespace {

// r in [0, sum): each index owns exactly its weight's share.
int Pick(std::span<const int> w, int from, int to) {
    int64_t sum = 0;
    for (int i = from; i < to; ++i) sum += w[static_cast<size_t>(i)];
    if (sum <= 0) return 0;
    if (sum > static_cast<int64_t>(UINT32_MAX)) throw engine::Failure("MMath.RandomWeight: weights sum past 32 bits");
    int64_t r = util_detail::Below(mRandom(), static_cast<uint32_t>(sum));
    for (int i = from; i < to; ++i) {
        int64_t wi = w[static_cast<size_t>(i)];
        if (r < wi) return i;
        r -= wi;
    }
    return 0;
}

}  // namespace

int RandomWeight(const std::vector<int>& v_weight) {
    return Pick(v_weight, 0, static_cast<int>(v_weight.size()));
}

int RandomWeight(std::span<const int> v_weight, int n_start, int n_end) {
    int size = static_cast<int>(v_weight.size());
    if (n_start == -1) n_start = 0;
    if (n_end == -1) n_end = size;
    if (n_start < 0 || n_end > size)
        throw engine::Failure("MMath.RandomWeight: range [" + std::to_string(n_start) + ", " + std::to_string(n_end) +
                              ") outside an array of " + std::to_string(size));
    return Pick(v_weight, n_start, n_end);
}

int ConditionIndex(const std::vector<int>& v_condition, int value) {
    for (size_t i = 0; i < v_condition.size(); ++i)
        if (v_condition[i] >= value) return static_cast<int>(i);
    return static_cast<int>(v_condition.size()) - 1;
}

glm::vec2 Lerp(std::span<const glm::vec2> _Vertices, float _Phase) {
    if (_Vertices.empty()) return glm::vec2(0.0f);
    int n = static_cast<int>(_Vertices.size());
    float scaled = std::floor(static_cast<float>(n) * _Phase);
    if (!(scaled >= 0.0f && scaled < static_cast<float>(n)))
        throw engine::Failure("MMath.Lerp: phase " + std::to_string(_Phase) + " outside [0, 1)");
    int i = static_cast<int>(scaled);
    int j = (i + 1) % n;
    float from = static_cast<float>(i) / static_cast<float>(n);
    float to = static_cast<float>(i + 1) / static_cast<float>(n);
    float t = glm::clamp((_Phase - from) / (to - from), 0.0f, 1.0f);
    return _Vertices[static_cast<size_t>(i)] + (_Vertices[static_cast<size_t>(j)] - _Vertices[static_cast<size_t>(i)]) * t;
}

float Remap01(float _Value, float _SourceMin, float _SourceMax) {
    return (_Value - _SourceMin) / (_SourceMax - _SourceMin);
}

float Remap(float _Value, float _SourceMin, float _SourceMax, float _TargetMin, float _TargetMax) {
    return _TargetMin + Remap01(_Value, _SourceMin, _SourceMax) * (_TargetMax - _TargetMin);
}

void CircleAnglePosition(glm::vec2& p, glm::vec2 c, float angle) {
    float r = angle * 0.017453292f;
    float dx = p.x - c.x, dy = p.y - c.y;
    float cs = std::cos(r), sn = std::sin(r);
    p.x = c.x + cs * dx - sn * dy;
    p.y = c.y + sn * dx + cs * dy;
}

}  // namespace MMath

namespace MBezier {

glm::vec3 GetPoint(float t, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2) {
    float u = 1.0f - t;
    return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

glm::vec3 GetPoint(float t, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3) {
    float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

std::vector<glm::vec3> Creator(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, int vertexCount) {
    std::vector<glm::vec3> points{p0};
    float step = 1.0f / static_cast<float>(vertexCount);
    for (int i = 1; i < vertexCount; ++i) points.push_back(GetPoint(static_cast<float>(i) * step, p0, p1, p2));
    points.push_back(p2);
    return points;
}

std::vector<glm::vec3> Creator(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, int vertexCount) {
    // Below 1 the step would be infinite and every point NaN.
    if (vertexCount < 1) vertexCount = 1;
    std::vector<glm::vec3> points;
    float step = 1.0f / static_cast<float>(vertexCount);
    for (int i = 0; i <= vertexCount; ++i) points.push_back(GetPoint(static_cast<float>(i) * step, p0, p1, p2, p3));
    return points;
}

std::vector<glm::vec3> CreatorBy(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, int vertexCount) {
    return Creator(p0, p0 + p1, p2, vertexCount);
}

std::vector<glm::vec3> CreatorBy(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, int vertexCount) {
    return Creator(p0, p0 + p1, p0 + p2, p3, vertexCount);
}

}  // namespace MBezier

namespace Util::Intersection {
namespace {
float Cross(glm::vec2 u, glm::vec2 v) { return u.x * v.y - u.y * v.x; }
}  // namespace

bool lineLine(glm::vec2 a1, glm::vec2 a2, glm::vec2 b1, glm::vec2 b2) {
    glm::vec2 A = a2 - a1, B = b2 - b1, C = a1 - b1;
    float d = Cross(A, B);
    if (d == 0.0f) return false;
    float s = Cross(B, C) / d;
    float t = Cross(A, C) / d;
    return s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

bool linePolygon(glm::vec2 a1, glm::vec2 a2, std::span<const glm::vec2> b) {
    for (size_t i = 0; i < b.size(); ++i)
        if (lineLine(a1, a2, b[i], b[(i + 1) % b.size()])) return true;
    return false;
}

bool pointInPolygon(glm::vec2 point, std::span<const glm::vec2> polygon) {
    bool inside = false;
    size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        glm::vec2 vi = polygon[i], vj = polygon[j];
        if ((point.y < vj.y) != (point.y < vi.y) && point.x < vi.x + (point.y - vi.y) * (vj.x - vi.x) / (vj.y - vi.y))
            inside = !inside;
    }
    return inside;
}

bool RectPolygon(const engine::Rect& a, std::span<const glm::vec2> b) {
    const glm::vec2 corners[4] = {
        {a.xMin(), a.yMin()}, {a.xMin(), a.yMax()}, {a.xMax(), a.yMax()}, {a.xMax(), a.yMin()}};
    // Left, top, right, bottom.
    for (int e = 0; e < 4; ++e)
        if (linePolygon(corners[e], corners[(e + 1) % 4], b)) return true;
    for (glm::vec2 v : b)
        if (a.Contains(v)) return true;
    for (glm::vec2 c : corners)
        if (pointInPolygon(c, b)) return true;
    return false;
}

}  // namespace Util::Intersection

namespace ConfigFields {

Vector3 Vector3::Parse(std::string_view info) {
    if (info.empty()) return Zero;
    std::vector<std::string_view> parts = util_detail::Split(info, '|');
    if (parts.size() != 3) return Zero;
    float v[3];
    for (size_t i = 0; i < 3; ++i)
        if (!engine::text::TryParseFloat(parts[i], v[i], engine::text::Culture::Invariant())) return Zero;
    return Vector3{v[0], v[1], v[2]};
}

}  // namespace ConfigFields
