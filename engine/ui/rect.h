// Rect: an axis-aligned rectangle in UI units (x and y are its lower-left
// corner, y up), the shape every RectTransform, hit test and layout works
// in. TextAnchor names the nine alignments shared by labels and layouts.
//
//   engine::Rect r = engine::Rect::MinMax({0, 0}, {100, 40});
//   if (r.Contains(localPoint)) ...
#pragma once

#include <glm/glm.hpp>

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    static Rect MinMax(const glm::vec2& min, const glm::vec2& max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // Edges included: a point on the border is inside.
    bool Contains(const glm::vec2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Row (upper, middle, lower) and column (left, centre, right).
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// 0, 0.5 or 1 across from the left; 0, 0.5 or 1 down from the top.
inline float AnchorColumn(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
inline float AnchorRowFromTop(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

}  // namespace engine
