// Draws a draw list (engine/render/draw_list.h) with OpenGL 3.3 core: the
// 3D batches as instanced boxes lit by one directional light with depth
// test (transparent batches blended, without depth writes), the effect
// quads blended over them (depth-tested, not written), then the UI
// batches as textured triangles in screen pixels with scissor clips.
// Textures come by name: the glyph texture (drawn with SDL2_ttf into its
// cells as glyphs first appear), registered sprites with PNG pixels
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
    // False with a reason when the shaders or the font cannot be set up.
    bool Init(const std::string& fontPath, std::string& error);
    ~GlRenderer();

    void Draw(const render::DrawList& list, int width, int height);
    // The back buffer as drawn last.
    Pixels Read(int width, int height) const;

private:
    struct Texture {
        unsigned id = 0;
        std::weak_ptr<const void> source;  // the PNG bytes it was made from
    };
    unsigned TextureFor(const std::string& name);
    void UpdateGlyphs();

    unsigned meshProgram_ = 0, uiProgram_ = 0, quadProgram_ = 0;
    unsigned boxVao_ = 0, boxVbo_ = 0, boxIbo_ = 0, instanceVbo_ = 0;
    unsigned uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    unsigned quadVao_ = 0, quadVbo_ = 0, quadIbo_ = 0;
    unsigned white_ = 0, glyphs_ = 0;
    int glyphsDrawn_ = 0;
    void* font_ = nullptr;      // TTF_Font
    void* wideFont_ = nullptr;  // TTF_Font for wide characters
    std::unordered_map<const void*, Texture> textures_;
    std::vector<float> instanceData_;
};

bool WritePng(const std::string& path, const Pixels& pixels, std::string& error);

}  // namespace engine::window
