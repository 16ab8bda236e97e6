#include "engine/window/gl_renderer.h"

#include <epoxy/gl.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/log/log.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"

namespace engine::window {
namespace {

constexpr int kCell = 64;  // glyph cell pixels
constexpr int kAtlasW = GlyphAtlas::kColumns * kCell;
constexpr int kAtlasH = GlyphAtlas::kRows * kCell;

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProj * model * vec4(aPos, 1.0);
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vColor = iColor;
}
)";

const char* kMeshFs = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
out vec4 oColor;
void main() {
    float d = max(dot(normalize(vNormal), -normalize(uLightDir)), 0.0);
    oColor = vec4(vColor.rgb * uLightColor * (0.45 + 0.55 * d), vColor.a);
}
)";

const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform vec2 uScreen;
out vec4 vColor;
out vec2 vUv;
void main() {
    gl_Position = vec4(aPos.xy / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vColor = aColor;
    vUv = aUv;
}
)";

// Effect quads: world positions through the camera, textured and tinted.
const char* kQuadVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
    gl_Position = uViewProj * vec4(aPos, 1.0);
    vColor = aColor;
    vUv = aUv;
}
)";

const char* kUiFs = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUv) * vColor; }
)";

// Whether a compile or a link went well; if not, its log goes to error.
template <class GetStatus, class GetLog>
bool Succeeded(unsigned id, GLenum status, GetStatus getStatus, GetLog getLog, const char* what, std::string& error) {
    GLint ok = 0;
    getStatus(id, status, &ok);
    if (ok) return true;
    char log[1024] = {};
    getLog(id, sizeof log, nullptr, log);
    error = std::string(what) + log;
    return false;
}

bool Compile(unsigned type, const char* src, unsigned& out, std::string& error) {
    out = glCreateShader(type);
    glShaderSource(out, 1, &src, nullptr);
    glCompileShader(out);
    return Succeeded(out, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "shader: ", error);
}

unsigned Link(const char* vs, const char* fs, std::string& error) {
    unsigned v = 0, f = 0;
    if (!Compile(GL_VERTEX_SHADER, vs, v, error) || !Compile(GL_FRAGMENT_SHADER, fs, f, error)) return 0;
    unsigned p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    if (Succeeded(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "program: ", error)) return p;
    glDeleteProgram(p);
    return 0;
}

unsigned NewVertexArray() {
    unsigned a = 0;
    glGenVertexArrays(1, &a);
    glBindVertexArray(a);
    return a;
}

unsigned NewBuffer(GLenum target) {
    unsigned b = 0;
    glGenBuffers(1, &b);
    glBindBuffer(target, b);
    return b;
}

template <class T>
void Upload(GLenum target, const std::vector<T>& data, GLenum usage) {
    glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(), usage);
}

// A vertex input read from the bound array buffer, offset bytes into each
// stride.
void Attribute(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, normalized, stride, reinterpret_cast<void*>(offset));
}

unsigned MakeTexture(int w, int h, const void* rgba) {
    unsigned t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return t;
}

// A unit box: 6 faces of 4 vertices (position, normal).
void BoxMesh(std::vector<float>& v, std::vector<uint16_t>& idx) {
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        int a = f / 2;              // axis of the normal
        int u = (a + 1) % 3, w = (a + 2) % 3;
        for (int c = 0; c < 4; ++c) {
            float p[3];
            p[a] = n[f][a] * 0.5f;
            p[u] = (c == 1 || c == 2) ? 0.5f : -0.5f;
            p[w] = (c >= 2) ? 0.5f : -0.5f;
            v.insert(v.end(), {p[0], p[1], p[2], n[f][0], n[f][1], n[f][2]});
        }
        uint16_t b = static_cast<uint16_t>(f * 4);
        idx.insert(idx.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b});
    }
}

}  // namespace

bool GlRenderer::Init(const std::string& fontPath, std::string& error) {
    meshProgram_ = Link(kMeshVs, kMeshFs, error);
    if (!meshProgram_) return false;
    uiProgram_ = Link(kUiVs, kUiFs, error);
    if (!uiProgram_) return false;
    quadProgram_ = Link(kQuadVs, kUiFs, error);
    if (!quadProgram_) return false;

    if (TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return false;
    }
    // The mono face at a size whose advance fills the text metrics' narrow
    // cell (0.5 of a 1.2 line), so glyphs keep their shape.
    font_ = TTF_OpenFont(fontPath.c_str(), static_cast<int>(kCell / 1.2f * 0.5f / 0.602f));
    wideFont_ = TTF_OpenFont(fontPath.c_str(), static_cast<int>(kCell / 1.2f * 0.8f));
    if (!font_ || !wideFont_) {
        error = "cannot open the font \"" + fontPath + "\": " + TTF_GetError();
        return false;
    }

    std::vector<float> verts;
    std::vector<uint16_t> idx;
    BoxMesh(verts, idx);
    boxVao_ = NewVertexArray();
    boxVbo_ = NewBuffer(GL_ARRAY_BUFFER);
    Upload(GL_ARRAY_BUFFER, verts, GL_STATIC_DRAW);
    Attribute(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), 0);
    Attribute(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), 3 * sizeof(float));
    boxIbo_ = NewBuffer(GL_ELEMENT_ARRAY_BUFFER);
    Upload(GL_ELEMENT_ARRAY_BUFFER, idx, GL_STATIC_DRAW);
    instanceVbo_ = NewBuffer(GL_ARRAY_BUFFER);
    const GLsizei stride = 20 * sizeof(float);
    for (int i = 0; i < 5; ++i) {
        Attribute(static_cast<GLuint>(2 + i), 4, GL_FLOAT, GL_FALSE, stride, static_cast<size_t>(i) * 4 * sizeof(float));
        glVertexAttribDivisor(static_cast<GLuint>(2 + i), 1);
    }

    uiVao_ = NewVertexArray();
    uiVbo_ = NewBuffer(GL_ARRAY_BUFFER);
    uiIbo_ = NewBuffer(GL_ELEMENT_ARRAY_BUFFER);
    const GLsizei us = sizeof(UIVertex);
    Attribute(0, 3, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, position));
    Attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, us, offsetof(UIVertex, color));
    Attribute(2, 2, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, uv0));

    quadVao_ = NewVertexArray();
    quadVbo_ = NewBuffer(GL_ARRAY_BUFFER);
    quadIbo_ = NewBuffer(GL_ELEMENT_ARRAY_BUFFER);
    Attribute(0, 3, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, position));
    Attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, us, offsetof(UIVertex, color));
    Attribute(2, 2, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, uv0));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = MakeTexture(1, 1, white);
    std::vector<uint8_t> clear(static_cast<size_t>(kAtlasW) * kAtlasH * 4, 0);
    for (size_t i = 0; i < clear.size(); i += 4) clear[i] = clear[i + 1] = clear[i + 2] = 255;
    glyphs_ = MakeTexture(kAtlasW, kAtlasH, clear.data());
    glyphsDrawn_ = 1;  // cell 0 is the blank
    return true;
}

GlRenderer::~GlRenderer() {
    for (auto& t : textures_) glDeleteTextures(1, &t.second.id);
    if (white_) glDeleteTextures(1, &white_);
    if (glyphs_) glDeleteTextures(1, &glyphs_);
    unsigned buffers[] = {boxVbo_, boxIbo_, instanceVbo_, uiVbo_, uiIbo_, quadVbo_, quadIbo_};
    glDeleteBuffers(7, buffers);
    unsigned arrays[] = {boxVao_, uiVao_, quadVao_};
    glDeleteVertexArrays(3, arrays);
    if (meshProgram_) glDeleteProgram(meshProgram_);
    if (quadProgram_) glDeleteProgram(quadProgram_);
    if (uiProgram_) glDeleteProgram(uiProgram_);
    if (font_) TTF_CloseFont(static_cast<TTF_Font*>(font_));
    if (wideFont_) TTF_CloseFont(static_cast<TTF_Font*>(wideFont_));
    if (TTF_WasInit()) TTF_Quit();
}

void GlRenderer::UpdateGlyphs() {
    const int cells = GlyphAtlas::cellCount();
    if (glyphsDrawn_ >= cells) return;
    glBindTexture(GL_TEXTURE_2D, glyphs_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> cell(static_cast<size_t>(kCell) * kCell * 4);
    const SDL_Color whiteText{255, 255, 255, 255};
    for (int c = glyphsDrawn_; c < cells; ++c) {
        const char32_t cp = GlyphAtlas::CodePointOf(c);
        const bool wide = Text::Advance(cp, 1.0f) > 0.5f;
        for (size_t i = 0; i < cell.size(); i += 4) {
            cell[i] = cell[i + 1] = cell[i + 2] = 255;
            cell[i + 3] = 0;
        }
        auto* font = static_cast<TTF_Font*>(wide ? wideFont_ : font_);
        SDL_Surface* g = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(cp), whiteText);
        if (g) {
            SDL_Surface* s = SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_ABGR8888, 0);
            SDL_FreeSurface(g);
            if (s) {
                // Narrow glyphs fill the box of 0.5 / 1.2 of the cell, wide ones 1 / 1.2.
                const int boxW = static_cast<int>(kCell * (wide ? 1.0f : 0.5f) / 1.2f);
                const int ox = std::max(0, (boxW - s->w) / 2), oy = std::max(0, (kCell - s->h) / 2);
                SDL_LockSurface(s);
                for (int y = 0; y < s->h && oy + y < kCell; ++y) {
                    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
                    // The cell is stored bottom row first (uv y up).
                    uint8_t* out = cell.data() + static_cast<size_t>(kCell - 1 - (oy + y)) * kCell * 4;
                    for (int x = 0; x < s->w && ox + x < kCell; ++x) out[(ox + x) * 4 + 3] = row[x * 4 + 3];
                }
                SDL_UnlockSurface(s);
                SDL_FreeSurface(s);
            }
        }
        Rect uv = GlyphAtlas::CellUv(c);
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<int>(uv.x * kAtlasW + 0.5f), static_cast<int>(uv.y * kAtlasH + 0.5f),
                        kCell, kCell, GL_RGBA, GL_UNSIGNED_BYTE, cell.data());
    }
    glyphsDrawn_ = cells;
}

unsigned GlRenderer::TextureFor(const std::string& name) {
    if (name.empty()) return white_;
    if (name == GlyphAtlas::kTexture) return glyphs_;
    std::shared_ptr<const Sprite> sprite = Sprite::Find(name);
    if (!sprite || !sprite->png) return white_;
    // One texture per PNG: the sprites of a sheet share their sheet's.
    const void* key = sprite->png.get();
    auto it = textures_.find(key);
    if (it != textures_.end() && !it->second.source.expired()) return it->second.id ? it->second.id : white_;
    for (auto gone = textures_.begin(); gone != textures_.end();)
        if (gone->second.source.expired()) {
            glDeleteTextures(1, &gone->second.id);
            gone = textures_.erase(gone);
        } else {
            ++gone;
        }
    Texture t;
    t.source = std::static_pointer_cast<const void>(sprite->png);
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load(1);  // uv (0, 0) is the lower left
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(sprite->png->data()),
                                        static_cast<int>(sprite->png->size()), &w, &h, &n, 4);
    stbi_set_flip_vertically_on_load(0);  // a process-wide switch: leave it as found
    if (px) {
        t.id = MakeTexture(w, h, px);
        // Pictures are made at the reference size and drawn smaller on most
        // windows: mipmaps keep their outlines smooth.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        stbi_image_free(px);
    } else {
        LogWarning("Sprite \"" + name + "\": its PNG cannot be read (" + stbi_failure_reason() + "); drawn plain");
    }
    textures_[key] = t;
    return t.id ? t.id : white_;
}

void GlRenderer::Draw(const render::DrawList& list, int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);

    if (list.hasCamera && !list.meshes.empty()) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(meshProgram_);
        glm::mat4 vp = list.projection * list.view;
        glUniformMatrix4fv(glGetUniformLocation(meshProgram_, "uViewProj"), 1, GL_FALSE, &vp[0][0]);
        glUniform3fv(glGetUniformLocation(meshProgram_, "uLightDir"), 1, &list.lightDirection[0]);
        glUniform3fv(glGetUniformLocation(meshProgram_, "uLightColor"), 1, &list.lightColor[0]);
        glBindVertexArray(boxVao_);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        for (const auto& d : list.meshes) {
            if (d.transparent) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            instanceData_.resize(d.instances.size() * 20);
            float* out = instanceData_.data();
            for (const auto& inst : d.instances) {
                std::memcpy(out, &inst.model[0][0], 16 * sizeof(float));
                std::memcpy(out + 16, &inst.color[0], 4 * sizeof(float));
                out += 20;
            }
            Upload(GL_ARRAY_BUFFER, instanceData_, GL_STREAM_DRAW);
            glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr,
                                    static_cast<GLsizei>(d.instances.size()));
        }
        glDepthMask(GL_TRUE);
    }

    // Particle quads over the scene: blended, hidden behind what is nearer,
    // hiding nothing.
    if (list.hasCamera && !list.quads.empty()) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(quadProgram_);
        glm::mat4 vp = list.projection * list.view;
        glUniformMatrix4fv(glGetUniformLocation(quadProgram_, "uViewProj"), 1, GL_FALSE, &vp[0][0]);
        glUniform1i(glGetUniformLocation(quadProgram_, "uTex"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(quadVao_);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
        Upload(GL_ARRAY_BUFFER, list.quadVertices, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
        Upload(GL_ELEMENT_ARRAY_BUFFER, list.quadIndices, GL_STREAM_DRAW);
        for (const auto& d : list.quads) {
            glBindTexture(GL_TEXTURE_2D, TextureFor(d.texture));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<size_t>(d.firstIndex) * sizeof(uint32_t)));
        }
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
    }

    glDisable(GL_DEPTH_TEST);
    if (list.ui.empty()) return;
    UpdateGlyphs();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    // Vertices are in screen pixels of the screen the list was built for.
    float screen[2] = {static_cast<float>(list.screenWidth > 0 ? list.screenWidth : width),
                       static_cast<float>(list.screenHeight > 0 ? list.screenHeight : height)};
    glUniform2fv(glGetUniformLocation(uiProgram_, "uScreen"), 1, screen);
    glUniform1i(glGetUniformLocation(uiProgram_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    Upload(GL_ARRAY_BUFFER, list.uiVertices, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    Upload(GL_ELEMENT_ARRAY_BUFFER, list.uiIndices, GL_STREAM_DRAW);
    const float sx = width / screen[0], sy = height / screen[1];
    for (const auto& d : list.ui) {
        if (d.clipped) {
            glEnable(GL_SCISSOR_TEST);
            int x0 = static_cast<int>(std::floor(d.clip.x * sx)), y0 = static_cast<int>(std::floor(d.clip.y * sy));
            int x1 = static_cast<int>(std::ceil(d.clip.xMax() * sx)), y1 = static_cast<int>(std::ceil(d.clip.yMax() * sy));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, TextureFor(d.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(d.firstIndex) * sizeof(uint32_t)));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

Pixels GlRenderer::Read(int width, int height) const {
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    std::vector<uint8_t> up(p.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(p.rgba.data() + static_cast<size_t>(y) * row, up.data() + static_cast<size_t>(height - 1 - y) * row, row);
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;  // a screenshot is opaque
    return p;
}

bool WritePng(const std::string& path, const Pixels& pixels, std::string& error) {
    if (pixels.width <= 0 || pixels.height <= 0) {
        error = "nothing was drawn";
        return false;
    }
    if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4)) {
        error = "cannot write the file";
        return false;
    }
    return true;
}

}  // namespace engine::window
