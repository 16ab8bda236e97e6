#include "engine/ui/shadow.h"

#include <cmath>
#include <vector>

namespace engine {

bool Shadow::EffectChanged() const {
    return effectColor != drawnColor_ || effectDistance != drawnDistance_ || useGraphicAlpha != drawnAlpha_;
}

void Shadow::AddCopies(VertexHelper& vh, const glm::vec2* offsets, int count) {
    drawnColor_ = effectColor;
    drawnDistance_ = effectDistance;
    drawnAlpha_ = useGraphicAlpha;
    static std::vector<UIVertex> verts;  // main thread only
    static std::vector<uint32_t> tris;
    static std::vector<int> moved;
    verts = vh.vertices();
    tris.clear();
    for (size_t t = 0; t + 3 <= vh.indices().size(); t += 3) {
        const uint32_t a = vh.indices()[t], b = vh.indices()[t + 1], c = vh.indices()[t + 2];
        if (a >= verts.size() || b >= verts.size() || c >= verts.size()) continue;
        const glm::vec2 p(verts[a].position), q(verts[b].position), r(verts[c].position);
        const float area = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        if (std::abs(area) > 1e-6f) tris.insert(tris.end(), {a, b, c});
    }
    const std::vector<uint32_t> own = vh.indices();
    vh.Clear();
    const Color32 tint = Color32::From(effectColor);
    for (int o = 0; o < count; ++o) {
        moved.assign(verts.size(), -1);
        for (const uint32_t i : tris) {
            int& m = moved[i];
            if (m < 0) {
                UIVertex v = verts[i];
                v.position.x += offsets[o].x;
                v.position.y += offsets[o].y;
                v.color = tint;
                if (useGraphicAlpha) v.color.a = static_cast<uint8_t>(std::lround(tint.a * (verts[i].color.a / 255.0f)));
                m = vh.currentVertCount();
                vh.AddVert(v);
            }
        }
        for (size_t t = 0; t < tris.size(); t += 3)
            vh.AddTriangle(moved[tris[t]], moved[tris[t + 1]], moved[tris[t + 2]]);
    }
    const int base = vh.currentVertCount();
    for (const UIVertex& v : verts) vh.AddVert(v);
    for (size_t t = 0; t + 3 <= own.size(); t += 3)
        vh.AddTriangle(base + static_cast<int>(own[t]), base + static_cast<int>(own[t + 1]), base + static_cast<int>(own[t + 2]));
}

void Shadow::ModifyMesh(VertexHelper& vh) { AddCopies(vh, &effectDistance, 1); }

void Outline::ModifyMesh(VertexHelper& vh) {
    const glm::vec2 d = effectDistance;
    const glm::vec2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    AddCopies(vh, offsets, 4);
}

}  // namespace engine
