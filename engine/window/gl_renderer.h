// Draws a draw list (engine/render/draw_list.h) with OpenGL 3.3 core: the
// 3D batches as instanced meshes (uploaded once per shape) lit by a key
// light, ambient and a rim, with their labels, and depth
// test (transparent batches blended, without depth writes), the effect
// quads blended over them (depth-tested, not written), then the UI
// batches as textured triangles in screen pixels with scissor clips (the
// outline effect's material with its own shader: the picture inside its uv
// box, the outline colour around it).
// Textures come by name: the glyph atlas (engine/ui/glyph_atlas.h, its new
// rows uploaded before each UI pass), registered sprites with PNG pixels
// (decoded with stb_image), else plain white so vertex colours show.
// Needs a current GL context; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_list.h"

namespace engine::window {

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
};

class GlRenderer {
public:
    // False with a reason when the shaders cannot be set up.
    bool Init(std::string& error);
    ~GlRenderer();

    void Draw(const render::DrawList& list, int width, int height);
    // The back buffer as drawn last.
    Pixels Read(int width, int height) const;

private:
    struct Texture {
        unsigned id = 0;
        std::weak_ptr<const void> source;  // the PNG bytes it was made from
    };
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        const void* source = nullptr;
        std::shared_ptr<const render::MeshData> hold;
    };
    const Mesh& MeshFor(const render::MeshDraw& d);
    unsigned TextureFor(const std::string& name);
    void UpdateGlyphs();

    unsigned meshProgram_ = 0, uiProgram_ = 0, outlineProgram_ = 0, quadProgram_ = 0;
    unsigned instanceVbo_ = 0;
    std::unordered_map<uint64_t, Mesh> meshes_;
    unsigned uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    unsigned quadVao_ = 0, quadVbo_ = 0, quadIbo_ = 0;
    unsigned white_ = 0, glyphs_ = 0;
    std::unordered_map<const void*, Texture> textures_;
    std::vector<float> instanceData_;
};

bool WritePng(const std::string& path, const Pixels& pixels, std::string& error);

}  // namespace engine::window
