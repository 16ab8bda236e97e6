#include "engine/ui/vertex_helper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {

Color32 Color32::From(const glm::vec4& c) {
    auto ch = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

void VertexHelper::AddVert(const glm::vec3& position, Color32 color, const glm::vec2& uv0) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    vertices_.push_back(v);
}

void VertexHelper::AddTriangle(int a, int b, int c) {
    indices_.push_back(static_cast<uint32_t>(a));
    indices_.push_back(static_cast<uint32_t>(b));
    indices_.push_back(static_cast<uint32_t>(c));
}

void VertexHelper::AddUIVertexQuad(const std::array<UIVertex, 4>& quad) {
    int s = currentVertCount();
    for (auto& v : quad) vertices_.push_back(v);
    AddTriangle(s, s + 1, s + 2);
    AddTriangle(s + 2, s + 3, s);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    size_t whole = stream.size() - stream.size() % 3;
    for (size_t i = 0; i < whole; ++i) {
        indices_.push_back(static_cast<uint32_t>(vertices_.size()));
        vertices_.push_back(stream[i]);
    }
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    for (uint32_t i : indices_)
        if (i < vertices_.size()) stream.push_back(vertices_[i]);
}

Graphic* BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace engine
