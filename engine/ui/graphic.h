// Drawable UI elements. Nothing is rendered here: these are the data a
// renderer (and a test) reads, plus what the pointer hit test needs.
//
// A Graphic is a rectangle of colour on its object's RectTransform; with
// raycastTarget on, it takes pointer hits inside its rect. One per object:
// the hit test looks at the first. An Image shows a
// sprite by name (plain, nine-sliced, tiled or partly filled); a RawImage
// shows a texture by name through a uv rect.
//
//   auto* img = go->AddComponent<engine::Image>();
//   img->sprite = "common_btn_yellow";
//   img->type = engine::Image::Type::Filled;
//   img->SetFillAmount(0.25f);
//
// Sprites carry no pixels, so an image's alpha hit-test threshold works on
// what the sprite covers: with a threshold above 0 the image takes hits
// only where it draws (inside its rect and, when filled, inside the filled
// part), and with one above 1 never.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/rect.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;

    RectTransform& rectTransform() const;
    // The nearest enabled canvas on its object or above it, if any.
    Canvas* canvas() const;

    // Whether a hit at local (already inside rect) counts.
    virtual bool IsRaycastLocationValid(const glm::vec2& local, const Rect& rect) const;

protected:
    void Awake() override;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    std::string sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom,
    // 1 top. Radial90 (about a corner): 0 bottom-left, 1 top-left, 2 top-right,
    // 3 bottom-right. Radial180 (about an edge's middle): 0 bottom, 1 left,
    // 2 top, 3 right. Radial360 (about the centre): 0 bottom, 1 right, 2 top,
    // 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    float alphaHitTestMinimumThreshold = 0.0f;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float amount);

    // Whether the image draws at a point given as fractions of its rect
    // (0..1 on each axis): everywhere unless it is filled.
    bool DrawsAt(const glm::vec2& uv) const;

    bool IsRaycastLocationValid(const glm::vec2& local, const Rect& rect) const override;

private:
    float fillAmount_ = 1.0f;
};

class RawImage : public Graphic {
public:
    std::string texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace engine
