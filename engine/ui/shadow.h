// Text and image effects: a shadow (a copy of the graphic's mesh moved by
// effectDistance and drawn behind it in effectColor) and an outline (four
// such copies, one towards each diagonal). With useGraphicAlpha the copy's
// alpha is effectColor's times the graphic's own at each vertex, so a fading
// label fades its outline too. Triangles with no area (the empty quads of
// tags and spaces) are not copied. Plain fields: a change is seen the next
// time the mesh is fetched.
//
//   label->gameObject()->AddComponent<engine::Outline>()->effectColor = {0, 0, 0, 0.5f};
#pragma once

#include <glm/glm.hpp>

#include "engine/ui/vertex_helper.h"

namespace engine {

class Shadow : public BaseMeshEffect {
public:
    glm::vec4 effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    glm::vec2 effectDistance{1.0f, -1.0f};
    bool useGraphicAlpha = true;

    void ModifyMesh(VertexHelper& vh) override;
    bool EffectChanged() const override;

protected:
    // The copies, in drawing order, then the mesh itself.
    void AddCopies(VertexHelper& vh, const glm::vec2* offsets, int count);

private:
    glm::vec4 drawnColor_{-1.0f};
    glm::vec2 drawnDistance_{0.0f};
    bool drawnAlpha_ = true;
};

class Outline : public Shadow {
public:
    void ModifyMesh(VertexHelper& vh) override;
};

}  // namespace engine
