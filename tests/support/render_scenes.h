// Scenes for looking at the renderer and timing it: a store wall of
// shelves with products, and a UI of cells. Shared by the window tests and
// the render benchmark; engine only.
//
//   shelftest::BuildShelfWall(30, 10);   // 30 shelves of 10 products
//   shelftest::BuildCellUi(100);         // 100 cells: panel, icon, label
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/mesh.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace shelftest {

inline engine::Camera* AddMainCamera(const glm::vec3& position) {
    auto* go = engine::GameObject::Create("Main Camera");
    go->transform().SetPosition(position);
    auto* cam = go->AddComponent<engine::Camera>();
    cam->isMain = true;
    cam->fieldOfView = 50;
    return cam;
}

inline engine::GameObject* AddBox(engine::GameObject* parent, const std::string& name, const glm::vec3& local,
                                  const glm::vec3& size, const std::shared_ptr<engine::Material>& material) {
    auto* go = engine::GameObject::Create(name, parent);
    go->transform().SetLocalPosition(local);
    go->AddComponent<engine::MeshFilter>()->size = size;
    go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    return go;
}

// Shelves in three columns, each with `perShelf` products in a front and a
// back row; every product tints its own copy of its kind's material, the
// back row darker, as the level's views do. The camera looks down at the
// wall a little, so the back rows show above the front ones. Shaped: each
// of the ten kinds has its own mesh shape and label, and with caps a
// cylinder on top, as most shipped products have; else every product is a
// plain box.
inline void BuildShelfWall(int shelves, int perShelf, bool shaped = false, bool caps = false) {
    engine::Camera* cam = AddMainCamera({0, 3.5f, -21});
    cam->transform().SetLocalRotation(glm::quat(glm::radians(glm::vec3(9, 0, 0))));
    auto light = engine::GameObject::Create("Sun");
    light->transform().SetLocalRotation(glm::quat(glm::radians(glm::vec3(50, -30, 0))));
    light->AddComponent<engine::Light>();
    auto wood = std::make_shared<engine::Material>("Standard");
    wood->name = "Wood";
    wood->SetColor({0.55f, 0.38f, 0.22f, 1});
    static const glm::vec4 kinds[] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.7f, 0.3f, 1}, {0.2f, 0.4f, 0.9f, 1},
                                      {0.95f, 0.8f, 0.2f, 1}, {0.7f, 0.3f, 0.8f, 1}, {0.2f, 0.8f, 0.8f, 1},
                                      {1.0f, 0.5f, 0.1f, 1},  {0.9f, 0.9f, 0.9f, 1}, {0.5f, 0.3f, 0.2f, 1},
                                      {0.9f, 0.4f, 0.6f, 1}};
    std::shared_ptr<engine::Material> product[10];
    for (int k = 0; k < 10; ++k) {
        product[k] = std::make_shared<engine::Material>("Standard");
        product[k]->name = "Product" + std::to_string(k);
        product[k]->SetColor(kinds[k]);
    }
    const int columns = 3;
    const int rows = (shelves + columns - 1) / columns;
    const float width = 3.0f, gapX = 0.4f, rowH = 1.6f;
    const float left = -(columns * width + (columns - 1) * gapX) * 0.5f;
    for (int s = 0; s < shelves; ++s) {
        int col = s % columns, row = s / columns;
        auto* shelf = engine::GameObject::Create("Shelf_" + std::to_string(s));
        shelf->transform().SetPosition({left + col * (width + gapX), (rows * 0.5f - row - 0.8f) * rowH, 0});
        AddBox(shelf, "Board", {width * 0.5f, -0.05f, 0}, {width, 0.1f, 1.0f}, wood);
        for (int p = 0; p < perShelf; ++p) {
            bool back = p % 2 == 1;
            int slot = p / 2;
            float tile = width / ((perShelf + 1) / 2);
            glm::vec3 pos(tile * (slot + 0.5f), 0.352f, back ? 0.3f : -0.1f);
            const int kind = (s * 3 + p) % 10;
            auto* box = AddBox(shelf, "Product", pos, {tile * 0.8f, 0.7f, 0.35f}, product[kind]);
            std::vector<engine::MeshRenderer*> renderers{box->GetComponent<engine::MeshRenderer>()};
            if (shaped) {
                static const char* shapes[] = {"Cylinder", "Sphere", "Lathe", "RoundedBox", "Capsule",
                                               "Cone",     "Lathe",  "Gable", "Box",        "Star"};
                auto* mf = box->GetComponent<engine::MeshFilter>();
                mf->shape = shapes[kind];
                mf->round = 0.5f;
                if (kind == 2) mf->profile = {{0.9f, 0}, {1, 0.05f}, {1, 0.6f}, {0.4f, 0.8f}, {0.35f, 1}};
                if (kind == 6) mf->profile = {{0.9f, 0}, {1, 0.05f}, {1, 0.9f}, {0.85f, 1}};
                mf->labelColour = glm::vec4(1) - kinds[kind] * 0.5f;
                mf->labelColour.a = 1;
                mf->labelMark = kind % 6;
            }
            if (shaped && caps) {
                auto* cap = AddBox(box, "Cap", {0, 0.4f, 0}, {0.12f, 0.08f, 0.12f}, wood);
                cap->GetComponent<engine::MeshFilter>()->shape = "Cylinder";
                renderers.push_back(cap->GetComponent<engine::MeshRenderer>());
            }
            for (engine::MeshRenderer* mr : renderers) {
                auto own = mr->material();
                glm::vec4 c = own->color();
                if (back) {
                    own->SetColor(c * glm::vec4(0.5f, 0.5f, 0.5f, 1));
                    own->EnableKeyword("_DARKEN");
                } else {
                    own->EnableKeyword("_PBR_ON");
                }
            }
        }
    }
}

inline engine::GameObject* AddUiBox(engine::GameObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    auto* go = engine::GameObject::Create(name, parent);
    auto& rt = go->UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetPivot({0, 0});
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return go;
}

inline engine::GameObject* AddCanvas(const std::string& name, int order) {
    auto* go = engine::GameObject::Create(name);
    go->AddComponent<engine::Canvas>()->sortingOrder = order;
    go->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 1;
    return go;
}

// `cells` cells of three nodes each (a panel, an icon on it and a label),
// in rows of ten across the bottom of a 1080 x 1920 reference canvas.
inline engine::GameObject* BuildCellUi(int cells) {
    auto* canvas = AddCanvas("HUD", 0);
    for (int i = 0; i < cells; ++i) {
        int col = i % 10, row = i / 10;
        auto* cell = AddUiBox(canvas, "Cell" + std::to_string(i), {8 + col * 107.0f, 8 + row * 60.0f}, {100, 54});
        auto* panel = cell->AddComponent<engine::Image>();
        panel->sprite = "panel";
        panel->color = {0.15f, 0.15f, 0.2f, 0.85f};
        auto* icon = AddUiBox(cell, "Icon", {4, 7}, {40, 40})->AddComponent<engine::Image>();
        icon->sprite = "icon";
        icon->color = {1, 0.8f, 0.2f, 1};
        auto* label = AddUiBox(cell, "Label", {48, 7}, {50, 40})->AddComponent<engine::Text>();
        label->text = "x" + std::to_string(i % 100);
        label->fontSize = 24;
        label->alignment = engine::TextAnchor::MiddleLeft;
    }
    return canvas;
}

}  // namespace shelftest
