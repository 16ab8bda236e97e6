#include "engine/scene3d/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace engine {

Renderer::Renderer() = default;

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    // Copies dropped from the list are forgotten.
    std::vector<const Material*> keep;
    for (auto& m : materials_)
        if (m && std::find(own_.begin(), own_.end(), m.get()) != own_.end()) keep.push_back(m.get());
    own_ = std::move(keep);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    auto list = materials_;
    if (list.empty()) list.push_back(std::move(material));
    else list[0] = std::move(material);
    SetSharedMaterials(std::move(list));
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (auto& m : materials_) {
        if (!m || std::find(own_.begin(), own_.end(), m.get()) != own_.end()) continue;
        auto copy = std::make_shared<Material>(*m);
        copy->name = m->name + " (Instance)";
        m = std::move(copy);
        own_.push_back(m.get());
    }
    return materials_;
}

std::shared_ptr<Material> Renderer::material() {
    const auto& list = materials();
    return list.empty() ? nullptr : list[0];
}

bool Renderer::IsOwnMaterial(size_t index) const {
    return index < materials_.size() && materials_[index] &&
           std::find(own_.begin(), own_.end(), materials_[index].get()) != own_.end();
}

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
    return {glm::vec3(m * glm::vec4(mf->center, 1.0f)), reach * 2.0f};
}

}  // namespace engine
