#include "engine/scene3d/mesh.h"

#include <cmath>

#include "engine/core/game_object.h"

namespace engine {

Bounds MeshRenderer::bounds() const {
    const MeshFilter* mf = GetComponent<MeshFilter>();
    if (!mf) return {transform().position(), glm::vec3(0.0f)};
    // Each world half-extent is the sum of the turned local half-extents'
    // reach along that axis (glm matrices are [column][row]).
    glm::mat4 m = transform().localToWorldMatrix();
    glm::vec3 half = glm::abs(mf->size) * 0.5f;
    glm::vec3 reach(0.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) reach[row] += std::abs(m[col][row]) * half[col];
    return {glm::vec3(m[3]), reach * 2.0f};
}

}  // namespace engine
