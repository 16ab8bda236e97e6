// Meshes as data: the game describes its models instead of loading them. A
// MeshFilter names the shape with its size, colour and label; a Renderer
// lists the materials it draws with. Bounds come from the description; the
// real mesh (engine/render/shape_mesh.h) is built from it once per distinct
// description. Shapes: "Box", "RoundedBox" (edge radius `round`),
// "Cylinder", "Sphere", "Capsule", "Cone", "Gable" (a roof-like prism),
// "Star" (a flat five-pointed star) and "Lathe" (`profile` turned about the
// upright axis); any other name is drawn as its box.
//
//   auto* mf = go->AddComponent<engine::MeshFilter>();
//   mf->shape = "Bottle"; mf->size = {0.3f, 0.8f, 0.3f};
//   auto* mr = go->AddComponent<engine::MeshRenderer>();
//   mr->SetSharedMaterial(std::make_shared<engine::Material>("Standard"));
//   mr->material()->SetColor({1, 0, 0, 1});   // this renderer's own copy
//   engine::Bounds b = mr->bounds();           // world axis-aligned box
//
// Shared and own materials: sharedMaterials() are the materials as given,
// possibly shared with other renderers. materials() first replaces every entry that is not yet this
// renderer's own by a copy made for it (named "<name> (Instance)"), then
// returns the list; later calls return the same copies, so changes to them
// touch this renderer only. Setting either list takes the materials as
// given: a longer list appends materials (each is drawn over the whole
// mesh, after the ones before it), a shorter one drops the last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/scene3d/geometry.h"
#include "engine/scene3d/material.h"

namespace engine {

// The shape is centred on center (the object's origin unless told: a model
// that stands on its origin says half its height up); size is its full
// extent in local units, for a named shape the size of the box around it.
class MeshFilter final : public Component {
public:
    std::string shape = "Box";
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};
    glm::vec4 colour{1.0f};
    // RoundedBox: edge radius as a share of the smallest half side (0..1).
    float round = 0.0f;
    // Lathe: points (radius as a share of the half width, height as a share
    // of the height), bottom to top; a radius of 0 closes the end.
    std::vector<glm::vec2> profile;
    // The label around the sides between the heights band.x and band.y
    // (shares of the height): the sprite's picture where it has pixels,
    // else labelColour with the mark drawn into it (0 plain, 1 stripe,
    // 2 dots, 3 diagonal stripes, 4 a disc on the front, 5 a chequer).
    // No label when labelColour's alpha is 0 and there is no sprite.
    std::string label;
    glm::vec4 labelColour{0.0f};
    glm::vec2 labelBand{0.3f, 0.7f};
    int labelMark = 0;

    // The mesh's box in its own space.
    Bounds localBounds() const { return {center, size}; }
};

class Renderer : public Component {
public:
    Renderer();

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // The first shared material, or null.
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    // Replaces the first entry (or makes the list of one).
    void SetSharedMaterial(std::shared_ptr<Material> material);

    // This renderer's own copies (see the header note); null entries stay null.
    const std::vector<std::shared_ptr<Material>>& materials();
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials) { SetSharedMaterials(std::move(materials)); }
    // The first own material, or null when there is none.
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }
    // Whether the entry is a copy this renderer made.
    bool IsOwnMaterial(size_t index) const;

    // The world axis-aligned box around what is drawn.
    virtual Bounds bounds() const = 0;

private:
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<const Material*> own_;  // copies made here (identity only)
};

// Draws the MeshFilter of its object. Without one there is nothing to draw:
// the bounds are an empty box at the object's position.
class MeshRenderer final : public Renderer {
public:
    Bounds bounds() const override;
};

// The scene's sun: a directional light shining along its transform's
// forward. The draw list takes the first enabled one in hierarchy order;
// without one the window lights from above and behind the camera.
class Light final : public Component {
public:
    glm::vec4 color{1.0f};
    float intensity = 1.0f;
};

}  // namespace engine
