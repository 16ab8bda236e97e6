// Drawable UI elements. Nothing is rendered here: these are the data a
// renderer (and a test) reads, plus what the pointer hit test needs.
//
// Each graphic has a material (its own, or the one default UI material all
// others share) and a mesh (see vertex_helper.h): GetMesh() rebuilds it when
// it was marked dirty or when a value it is built from changed (rect,
// colour, sprite, fill, text, ...), running OnPopulateMesh and then the
// object's mesh effects. Without changes the last mesh is returned as it is.
// The mesh samples mainTexture(): a sprite by name, a raw texture, the glyph
// texture for text, or nothing (plain colour).
//
// A Graphic is a rectangle of colour on its object's RectTransform; with
// raycastTarget on, it takes pointer hits inside its rect. One per object:
// the hit test looks at the first. An Image shows a
// sprite by name (plain, nine-sliced, tiled or partly filled); a RawImage
// shows a texture by name through a uv rect.
//
// An image's uvs are those of its sprite's part of its sheet (engine/ui/
// sprite.h), so a sheet's sprites draw from the one texture. A sliced image
// of a sprite with a border is nine quads: the corners keep the border's
// size in canvas units (shrunk alike when the rect is smaller than both
// borders), the edges stretch along, the middle both ways. preserveAspect
// fits a simple or filled image into its rect at the sprite's shape, placed
// by the rect's pivot.
//
//   auto* img = go->AddComponent<engine::Image>();
//   img->sprite = "common_btn_yellow";
//   img->type = engine::Image::Type::Filled;
//   img->SetFillAmount(0.25f);
//
// Each canvas keeps a registry of the graphics that take part in its
// pointer hit test (GraphicRegistry below): a graphic joins its canvas's
// when it is enabled on an active object, follows when its parent or the
// canvases above it change, and leaves when it is disabled or destroyed.
// The hit test skips a graphic no registry holds, so a graphic that never
// takes hits can leave its registry and cost nothing there.
// Subclasses that override OnEnable, OnDisable or OnTransformParentChanged
// call the base first.
//
// Hit tests look at an image's shape, not its pixels: the alpha hit-test
// threshold works on what the sprite covers: with a threshold above 0 the image takes hits
// only where it draws (inside its rect and, when filled, inside the filled
// part), and with one above 1 never.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/scene3d/material.h"
#include "engine/ui/rect.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Canvas;
class RectTransform;
struct Sprite;

// The key of the default UI material's service slot (engine/core/service.h):
// "UI/Default", named "Default UI Material"; a fresh one after the harness's
// reset.
struct DefaultUiMaterial {
    static std::shared_ptr<Material> MakeDefaultService();
    static constexpr bool kQuietDefault = true;
};

class Graphic : public Component {
public:
    ~Graphic() override;

    glm::vec4 color{1.0f};
    bool raycastTarget = true;

    RectTransform& rectTransform() const;
    // The nearest enabled canvas on its object or above it, if any.
    Canvas* canvas() const;

    // Whether a hit at local (already inside rect) counts.
    virtual bool IsRaycastLocationValid(const glm::vec2& local, const Rect& rect) const;

    // Its own material, else the default UI material.
    std::shared_ptr<Material> material() const { return material_ ? material_ : defaultGraphicMaterial(); }
    // Null goes back to the default.
    void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
    // The one material of every graphic without its own: the one installed
    // in the slot keyed by DefaultUiMaterial, else "UI/Default".
    static std::shared_ptr<Material> defaultGraphicMaterial();

    virtual const std::string& mainTexture() const;

    void SetVerticesDirty() { dirty_ = true; }
    const VertexHelper& GetMesh();
    // Counts the rebuilds, for tests and caches.
    uint64_t meshVersion() const { return meshVersion_; }

    // The canvas whose registry holds it, or null.
    Canvas* registeredCanvas() const { return registered_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    // A canvas on its object or above it was enabled or disabled. The base
    // moves it into the registry of the canvas it now belongs to.
    virtual void OnCanvasHierarchyChanged();
    // Builds the mesh in the rect's space; the base draws its rect in its
    // colour, corners lower-left, upper-left, upper-right, lower-right.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Whether a value the mesh is built from changed since the last
    // build; overrides remember their values and call the base.
    virtual bool MeshInputsChanged();
    // The rect as of the base's last MeshInputsChanged.
    const Rect& checkedRect() const { return builtRect_; }

private:
    friend class Canvas;
    friend class GraphicRegistry;
    // Into the registry of its nearest enabled canvas that is not being
    // destroyed; out of every registry when there is none.
    void Reregister();

    Canvas* registered_ = nullptr;  // both sides unlink in their destructors
    std::shared_ptr<Material> material_;
    VertexHelper mesh_;
    bool dirty_ = true;
    bool hasEffects_ = false;  // a mesh effect ran in the last rebuild
    uint64_t meshVersion_ = 0;
    Rect builtRect_;
    glm::vec4 builtColor_{-1.0f};
};

// Per canvas, the graphics its pointer hit test takes. A graphic is in at
// most one registry: registering moves it. Main thread only.
class GraphicRegistry {
public:
    GraphicRegistry() = delete;
    static void RegisterGraphicForCanvas(Canvas* canvas, Graphic* graphic);
    // Nothing when that canvas does not hold it.
    static void UnregisterGraphicForCanvas(Canvas* canvas, Graphic* graphic);
    // In registration order.
    static const std::vector<Graphic*>& GetGraphicsForCanvas(const Canvas* canvas);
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
    bool preserveAspect = false;
    float alphaHitTestMinimumThreshold = 0.0f;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float amount);

    // Whether the image draws at a point given as fractions of its rect
    // (0..1 on each axis): everywhere unless it is filled.
    bool DrawsAt(const glm::vec2& uv) const;

    bool IsRaycastLocationValid(const glm::vec2& local, const Rect& rect) const override;
    const std::string& mainTexture() const override { return sprite; }

protected:
    // Simple and tiled images are one quad over the rect (or the part
    // preserveAspect keeps); sliced ones nine when their sprite has a
    // border; filled ones the filled part, with the uvs of where it lies.
    void OnPopulateMesh(VertexHelper& vh) override;
    bool MeshInputsChanged() override;

private:
    struct Built {
        std::string sprite;
        Type type;
        FillMethod fillMethod;
        int fillOrigin;
        bool fillClockwise;
        float fillAmount;
        bool preserveAspect;
        const void* registered;  // the sprite found under the name, if any
        bool operator==(const Built&) const = default;
    };
    // The rect it draws in: its own, or the part preserveAspect keeps.
    Rect DrawnRect(const Sprite* sprite) const;
    void Sliced(VertexHelper& vh, const Sprite& sprite);
    float fillAmount_ = 1.0f;
    Built built_{};
    std::weak_ptr<const Sprite> builtSprite_;
};

class RawImage : public Graphic {
public:
    std::string texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    const std::string& mainTexture() const override { return texture; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool MeshInputsChanged() override;

private:
    std::string builtTexture_;
    Rect builtUv_{-1, -1, -1, -1};
};

// Marks a rect (its own, in the object's space) that clips what is drawn
// below it, as scroll views need; pointer hits outside it do not reach what
// lies below it either. Nested masks clip to their overlap.
class RectMask2D : public Component {
protected:
    void Awake() override;
};

}  // namespace engine
