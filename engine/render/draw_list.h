// The draw list: what one frame draws, as data. Build() walks the open
// scenes once and gathers the 3D meshes the main camera sees and the UI
// canvases' vertex streams, already batched into draw calls; the window
// (engine/window) only uploads and draws it, and tests and benchmarks read
// it without a display.
//
//   engine::render::DrawList list;
//   engine::render::Build(list);          // reuses list's memory
//   size_t calls = list.drawCalls();
//
// 3D: every active MeshRenderer with a MeshFilter, on a layer in the main
// camera's culling mask and outside any canvas, draws its mesh once per
// material (a missing material draws as the default one). An instance's
// colour is the material's main colour times the mesh filter's colour.
// The instance matrix is the object's world matrix times the mesh size
// (shapes are unit shapes centred on the origin, engine/render/shape_mesh.h);
// the instance also carries the mesh filter's label colour and band. A
// label sprite with pixels is the draw's texture; without pixels the label
// is drawn from its colour and mark alone.
// Instances of one mesh whose materials draw alike (Material::BatchKey) and
// whose label textures agree share one draw call, opaque ones first; those whose colour is not fully
// opaque are transparent and come last, back to front along the camera's
// view (neighbours that batch still share a call). Without a main camera
// nothing 3D is drawn. The light is the first enabled Light.
//
// Effects: every enabled ParticleSystem's living particles are quads of
// its sprites (uv from each sprite's place in its sheet, colour the
// particle's). Outside canvases they face the camera in world space and go
// to the quad batches, drawn after the meshes, blended, depth-tested but
// not written, systems back to front, neighbours that share a texture in one
// call. On a canvas they face the screen and draw as one more graphic at
// their place in the hierarchy, as does an enabled SkeletonAnimation's
// pose: its sprite over the object's rect, scaled and turned about the
// rect's centre, moved by the offset, faded by the alpha.
//
// UI: canvases that are layers of their own in sorting order (ties in
// hierarchy order), lowest first; inside one, graphics in hierarchy order,
// each after its parent. Vertices are in screen pixels (origin lower left),
// with the colour's alpha times the canvas groups' alpha; graphics under a
// group of alpha 0 are left out. A RectMask2D clips what lies below it to
// its screen rect (nested ones to the overlap). Graphics that draw alike
// (material, texture and clip) batch: as in the familiar canvas batching,
// each graphic gets a depth one more than the deepest earlier graphic it
// overlaps that draws otherwise (or that depth, when it draws alike), and
// the canvas draws by depth, so graphics that do not overlap batch across
// the hierarchy without changing what covers what.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/shape_mesh.h"
#include "engine/scene3d/material.h"
#include "engine/ui/rect.h"
#include "engine/ui/vertex_helper.h"

namespace engine::render {

struct MeshInstance {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec4 labelColor{0.0f};
    glm::vec4 labelArea{0.0f};  // band from, band to, mark, 1 when the texture holds the label
};

// One draw call of a mesh with instances.
struct MeshDraw {
    std::string shape;
    uint64_t mesh = 0;  // ShapeKey
    std::shared_ptr<const MeshData> meshData;
    std::string texture;  // the label sprite with pixels, or empty
    std::shared_ptr<const Material> material;  // the first instance's
    uint64_t key = 0;
    bool transparent = false;
    std::vector<MeshInstance> instances;
};

// One draw call of UI triangles: indices [firstIndex, firstIndex + indexCount).
struct UiDraw {
    std::shared_ptr<const Material> material;
    std::string texture;  // empty: plain colour
    bool clipped = false;
    Rect clip;  // screen pixels, when clipped
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// One draw call of blended camera-facing quads in world space: indices
// [firstIndex, firstIndex + indexCount) of quadVertices.
struct QuadDraw {
    std::string texture;  // empty: plain colour
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct DrawList {
    bool hasCamera = false;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};  // OpenGL clip space (z from -1 to 1)
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec3 lightDirection{0.3f, -1.0f, 0.5f};  // towards which light travels, world space
    glm::vec4 lightColor{1.0f};
    glm::vec3 cameraPosition{0.0f};
    int screenWidth = 0, screenHeight = 0;

    std::vector<MeshDraw> meshes;
    std::vector<UIVertex> uiVertices;
    std::vector<uint32_t> uiIndices;
    std::vector<UiDraw> ui;
    std::vector<UIVertex> quadVertices;  // world positions
    std::vector<uint32_t> quadIndices;
    std::vector<QuadDraw> quads;

    size_t drawCalls() const { return meshes.size() + quads.size() + ui.size(); }
    size_t meshInstances() const;
};

void Build(DrawList& list);

}  // namespace engine::render
