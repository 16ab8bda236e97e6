// Real meshes for the shapes a MeshFilter describes: unit shapes centred on
// the origin (the draw list stretches them to the described size), with
// normals and UV coordinates. Each distinct description (shape name, edge
// radius, lathe profile) is built once and kept for the process.
//
//   uint64_t key = engine::render::ShapeKey(*meshFilter);
//   const engine::render::MeshData& mesh = *engine::render::ShapeMesh(*meshFilter);
//
// UVs: v is the height (0 at the bottom, 1 at the top; caps take their
// edge's height), u runs around the sides with the front (facing -z) from
// 0.25 to 0.75 left to right, so a label drawn there faces the camera.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene3d/mesh.h"

namespace engine::render {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

// Equal for descriptions that build the same mesh (names the builder does
// not know build the box).
uint64_t ShapeKey(const MeshFilter& mf);
// The mesh for the description, built on first use.
std::shared_ptr<const MeshData> ShapeMesh(const MeshFilter& mf);
// The mesh built for a key ShapeKey gave, or null.
std::shared_ptr<const MeshData> FindShapeMesh(uint64_t key);
// How many distinct meshes were built.
size_t ShapeMeshCount();

}  // namespace engine::render
