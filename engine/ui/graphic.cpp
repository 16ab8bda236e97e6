#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

glm::vec2 Rotate90(const glm::vec2& v, bool counterClockwise) {
    return counterClockwise ? glm::vec2(-v.y, v.x) : glm::vec2(v.y, -v.x);
}

// Is uv inside the sector that starts at direction `start` around `centre`
// and sweeps `span` degrees times the fill amount?
bool InSector(const glm::vec2& uv, const glm::vec2& centre, const glm::vec2& start, float span, float fill,
              bool clockwise) {
    if (fill >= 1.0f) return true;
    if (fill <= 0.0f) return false;
    glm::vec2 w = uv - centre;
    if (w.x == 0.0f && w.y == 0.0f) return true;
    float ccw = glm::degrees(std::atan2(start.x * w.y - start.y * w.x, glm::dot(start, w)));
    if (ccw < 0.0f) ccw += 360.0f;
    float angle = clockwise ? (ccw == 0.0f ? 0.0f : 360.0f - ccw) : ccw;
    return angle <= span * fill + 1e-3f;
}

}  // namespace

RectTransform& Graphic::rectTransform() const { return gameObject()->UseTransform<RectTransform>(); }

void Graphic::Awake() { rectTransform(); }

Canvas* Graphic::canvas() const {
    for (GameObject* g = gameObject(); g; g = g->parent())
        for (Canvas* c : g->GetComponents<Canvas>())
            if (c->enabled()) return c;
    return nullptr;
}

bool Graphic::IsRaycastLocationValid(const glm::vec2&, const Rect&) const { return true; }

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

bool Image::DrawsAt(const glm::vec2& uv) const {
    if (type != Type::Filled) return true;
    const float f = fillAmount_;
    switch (fillMethod) {
        case FillMethod::Horizontal:
            return fillOrigin == 1 ? uv.x >= 1.0f - f : uv.x <= f;
        case FillMethod::Vertical:
            return fillOrigin == 1 ? uv.y >= 1.0f - f : uv.y <= f;
        case FillMethod::Radial90: {
            static const glm::vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            glm::vec2 c = corners[std::clamp(fillOrigin, 0, 3)];
            glm::vec2 inward = glm::normalize(glm::vec2(0.5f) - c);
            // Clockwise sweeps start from the edge counter-clockwise of the
            // diagonal, so the fill grows towards the other edge.
            float r = glm::radians(fillClockwise ? 45.0f : -45.0f);
            glm::vec2 start(inward.x * std::cos(r) - inward.y * std::sin(r), inward.x * std::sin(r) + inward.y * std::cos(r));
            return InSector(uv, c, start, 90.0f, f, fillClockwise);
        }
        case FillMethod::Radial180: {
            static const glm::vec2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            int o = std::clamp(fillOrigin, 0, 3);
            glm::vec2 c = centres[o];
            glm::vec2 inward = glm::vec2(0.5f) - c;
            inward /= glm::length(inward);
            return InSector(uv, c, Rotate90(inward, fillClockwise), 180.0f, f, fillClockwise);
        }
        case FillMethod::Radial360: {
            static const glm::vec2 starts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
            return InSector(uv, glm::vec2(0.5f), starts[std::clamp(fillOrigin, 0, 3)], 360.0f, f, fillClockwise);
        }
    }
    return true;
}

bool Image::IsRaycastLocationValid(const glm::vec2& local, const Rect& rect) const {
    if (alphaHitTestMinimumThreshold <= 0.0f) return true;
    if (alphaHitTestMinimumThreshold > 1.0f) return false;
    if (rect.width <= 0.0f || rect.height <= 0.0f) return false;
    glm::vec2 uv((local.x - rect.x) / rect.width, (local.y - rect.y) / rect.height);
    return DrawsAt(uv);
}

}  // namespace engine
