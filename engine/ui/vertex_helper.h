// UI vertex streams. Every Graphic builds its mesh into a VertexHelper
// (vertices with position, 8-bit colour and three texture-coordinate
// channels, and triangles), in its own rect's space; then each enabled mesh
// effect on its object rewrites it, in component order. The draw list and
// the window read the result; tests read it too.
//
//   class Flip : public engine::BaseMeshEffect {
//       void ModifyMesh(engine::VertexHelper& vh) override {
//           engine::UIVertex v;
//           for (int i = 0; i < vh.currentVertCount(); ++i) {
//               vh.PopulateUIVertex(v, i);
//               v.position.x = -v.position.x;
//               vh.SetUIVertex(v, i);
//           }
//       }
//   };
//
// Quads: AddUIVertexQuad adds four vertices and the triangles (0, 1, 2) and
// (2, 3, 0). The triangle stream repeats shared vertices, six per quad in
// that order; AddUIVertexTriangleStream adds such a stream as triangles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Graphic;

struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;

    // Each channel clamped to 0..1 and rounded.
    static Color32 From(const glm::vec4& c);
    glm::vec4 ToVec4() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    friend bool operator==(const Color32&, const Color32&) = default;
};

struct UIVertex {
    glm::vec3 position{0.0f};
    Color32 color;
    glm::vec2 uv0{0.0f};
    glm::vec2 uv1{0.0f};
    glm::vec2 uv2{0.0f};
};

class VertexHelper {
public:
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(const glm::vec3& position, Color32 color, const glm::vec2& uv0);
    // Indices into the vertices added so far.
    void AddTriangle(int a, int b, int c);
    void AddUIVertexQuad(const std::array<UIVertex, 4>& quad);
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);

    void PopulateUIVertex(UIVertex& v, int index) const { v = vertices_.at(static_cast<size_t>(index)); }
    void SetUIVertex(const UIVertex& v, int index) { vertices_.at(static_cast<size_t>(index)) = v; }
    // The triangles as a stream of their vertices, three per triangle.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<uint32_t> indices_;
};

// A component that rewrites the mesh of the Graphic on its object each
// time that mesh is rebuilt. Enabling or disabling it marks the mesh dirty;
// setters of an effect's own values should call graphic()->SetVerticesDirty(),
// or the effect answers EffectChanged (asked each time the mesh is fetched,
// once an effect is on the object) for values set as plain fields.
class BaseMeshEffect : public Component {
public:
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    // Whether a value the effect drew with changed since its last
    // ModifyMesh.
    virtual bool EffectChanged() const { return false; }
    // The graphic on the same object, or null.
    Graphic* graphic() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
