// Meshes as data: the game describes its models instead of loading them. A
// MeshFilter names the shape ("Box", or a model's shape name) with its size
// and colour; a Renderer lists the materials it draws with. Bounds come
// from the description, which is also what a later renderer will draw.
//
//   auto* mf = go->AddComponent<engine::MeshFilter>();
//   mf->shape = "Bottle"; mf->size = {0.3f, 0.8f, 0.3f};
//   auto* mr = go->AddComponent<engine::MeshRenderer>();
//   mr->materials.push_back({.shader = "Standard", .colour = {1, 0, 0, 1}});
//   engine::Bounds b = mr->bounds();   // world axis-aligned box
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ordered_map.h"
#include "engine/scene3d/geometry.h"

namespace engine {

struct Material {
    std::string shader;
    glm::vec4 colour{1.0f};
    std::vector<std::string> keywords;
    // Texture property ("_MainTex") to texture name.
    OrderedMap<std::string, std::string> textures;
};

// The shape is centred on the object's origin; size is its full extent in
// local units, for a named shape the size of the box around it.
class MeshFilter final : public Component {
public:
    std::string shape = "Box";
    glm::vec3 size{1.0f};
    glm::vec4 colour{1.0f};
};

class Renderer : public Component {
public:
    std::vector<Material> materials;

    // The world axis-aligned box around what is drawn.
    virtual Bounds bounds() const = 0;
};

// Draws the MeshFilter of its object. Without one there is nothing to draw:
// the bounds are an empty box at the object's position.
class MeshRenderer final : public Renderer {
public:
    Bounds bounds() const override;
};

}  // namespace engine
