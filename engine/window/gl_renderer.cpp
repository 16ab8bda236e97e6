#include "engine/window/gl_renderer.h"

#include <epoxy/gl.h>

#include <SDL2/SDL.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/log/log.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/sprite.h"

namespace engine::window {
namespace {

constexpr int kInstanceFloats = 28;  // model, colour, label colour, label area

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iLabel;
layout(location = 9) in vec4 iLabelArea;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
// One instance's: not interpolated across its triangles.
flat out vec4 vColor;
flat out vec4 vLabel;
flat out vec4 vLabelArea;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
    vWorld = world.xyz;
    // The inverse transpose of a turn times a stretch, without an inverse
    // per vertex: stretch the normal back by the squared column lengths.
    mat3 m = mat3(model);
    vNormal = m * (aNormal / vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])));
    vUv = aUv;
    vColor = iColor;
    vLabel = iLabel;
    vLabelArea = iLabelArea;
}
)";

// Key light with a soft highlight, a sky/ground ambient and a rim that
// outlines shapes against the wall. Labels: the band between two heights,
// the label texture on the front half where it has pixels, else the
// label colour with its mark.
const char* kMeshFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vLabel;
flat in vec4 vLabelArea;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uEye;
uniform sampler2D uTex;
out vec4 oColor;
float Mark(int mark, vec2 p) {
    // p: x around the front (0..1 over the front half), y up the band (0..1)
    if (mark == 1) return step(abs(p.y - 0.5), 0.12);
    if (mark == 2) return step(length(fract(vec2(p.x * 4.0, p.y * 2.0)) - 0.5), 0.28);
    if (mark == 3) return step(fract((p.x * 2.0 + p.y) * 2.0), 0.4);
    if (mark == 4) return step(length((p - 0.5) * vec2(2.0, 1.0)), 0.38);
    if (mark == 5) return mod(floor(p.x * 6.0) + floor(p.y * 3.0), 2.0);
    if (mark == 7) return step(fract(p.x * 4.0), 0.5);
    return 0.0;
}
void main() {
    vec3 base = vColor.rgb;
    float band = vLabelArea.y - vLabelArea.x;
    if ((vLabel.a > 0.0 || vLabelArea.w > 0.5) && band > 0.0 && vUv.y > vLabelArea.x && vUv.y < vLabelArea.y) {
        vec2 p = vec2((vUv.x - 0.25) * 2.0, (vUv.y - vLabelArea.x) / band);
        vec3 label = vLabel.a > 0.0 ? vLabel.rgb : base;
        int mark = int(vLabelArea.z + 0.5);
        if (vLabelArea.w > 0.5 && p.x >= 0.0 && p.x <= 1.0) {
            vec4 t = texture(uTex, p);
            base = mix(label, t.rgb, t.a);
        } else if (mark == 6) {
            // a sticker: a small oval of the label colour on the front, the body around it
            base = mix(base, label, step(length((p - 0.5) * vec2(3.2, 1.0)), 0.45));
        } else {
            // marks show light on a dark label, dark on a light one
            float light = dot(label, vec3(0.3, 0.55, 0.15));
            vec3 ink = light > 0.6 ? label * 0.25 : mix(label, vec3(1.0), 0.85);
            base = mix(label, ink, Mark(mark, p));
        }
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = -normalize(uLightDir);
    vec3 v = normalize(uEye - vWorld);
    float key = max(dot(n, l), 0.0);
    float h = max(dot(n, normalize(l + v)), 0.0);
    h *= h; h *= h; h *= h; h *= h; h *= h;  // ^32
    float gloss = h * 0.2;
    // The rim is tinted by the surface and the highlight kept soft, so the
    // light shapes the colours instead of washing them towards white.
    vec3 ambient = mix(vec3(0.32, 0.30, 0.30), vec3(0.50, 0.52, 0.58), n.y * 0.5 + 0.5);
    float edge = 1.0 - max(dot(n, v), 0.0);
    float rim = edge * edge * edge;
    vec3 lit = base * (ambient + uLightColor * key * 0.8 + rim * 0.25) + uLightColor * gloss;
    oColor = vec4(lit, vColor.a);
}
)";

const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec2 aUv1;
layout(location = 4) in vec2 aUv2;
uniform vec2 uScreen;
out vec4 vColor;
out vec2 vUv;
out vec2 vBoxMin;
out vec2 vBoxMax;
void main() {
    gl_Position = vec4(aPos.xy / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vColor = aColor;
    vUv = aUv;
    vBoxMin = aUv1;
    vBoxMax = aUv2;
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
uniform bool uGray;
out vec4 oColor;
void main() {
    vec4 c = texture(uTex, vUv) * vColor;
    if (uGray) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    oColor = c;
}
)";

// The outline material: the widened quads of the outline mesh effect carry
// the source picture's uv box in the second and third uv channels; inside
// it the picture, around it the outline colour wherever a neighbour within
// the outline's width is covered.
const char* kOutlineFs = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
in vec2 vBoxMin;
in vec2 vBoxMax;
uniform sampler2D uTex;
uniform vec4 uOutlineColor;
uniform float uOutlineWidth;
uniform bool uUseGraphicAlpha;
out vec4 oColor;
float CoverAt(vec2 uv) {
    bool inside = all(greaterThanEqual(uv, vBoxMin)) && all(lessThanEqual(uv, vBoxMax));
    return inside ? texture(uTex, uv).a : 0.0;
}
void main() {
    vec2 texel = 1.0 / vec2(textureSize(uTex, 0));
    vec4 face = texture(uTex, vUv) * vColor;
    if (!(all(greaterThanEqual(vUv, vBoxMin)) && all(lessThanEqual(vUv, vBoxMax)))) face.a = 0.0;
    float around = 0.0;
    for (int i = 0; i < 12; ++i) {
        float a = 6.2831853 * float(i) / 12.0;
        around = max(around, CoverAt(vUv + vec2(cos(a), sin(a)) * uOutlineWidth * texel));
    }
    vec4 line = vec4(uOutlineColor.rgb, uOutlineColor.a * around * (uUseGraphicAlpha ? vColor.a : 1.0));
    float a = face.a + line.a * (1.0 - face.a);
    oColor = a > 0.0 ? vec4((face.rgb * face.a + line.rgb * line.a * (1.0 - face.a)) / a, a) : vec4(0.0);
}
)";

constexpr const char* kOutlineShader = "DAZ Shaders/UI/OutlineEx";
// A picture drawn in grey (a button that cannot be used).
constexpr const char* kGrayscaleShader = "UI/SpriteGrayscale";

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

}  // namespace

bool GlRenderer::Init(std::string& error) {
    meshProgram_ = Link(kMeshVs, kMeshFs, error);
    if (!meshProgram_) return false;
    uiProgram_ = Link(kUiVs, kUiFs, error);
    if (!uiProgram_) return false;
    outlineProgram_ = Link(kUiVs, kOutlineFs, error);
    if (!outlineProgram_) return false;
    quadProgram_ = Link(kQuadVs, kUiFs, error);
    if (!quadProgram_) return false;

    glGenBuffers(1, &instanceVbo_);

    uiVao_ = NewVertexArray();
    uiVbo_ = NewBuffer(GL_ARRAY_BUFFER);
    uiIbo_ = NewBuffer(GL_ELEMENT_ARRAY_BUFFER);
    const GLsizei us = sizeof(UIVertex);
    Attribute(0, 3, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, position));
    Attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, us, offsetof(UIVertex, color));
    Attribute(2, 2, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, uv0));
    Attribute(3, 2, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, uv1));
    Attribute(4, 2, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, uv2));

    quadVao_ = NewVertexArray();
    quadVbo_ = NewBuffer(GL_ARRAY_BUFFER);
    quadIbo_ = NewBuffer(GL_ELEMENT_ARRAY_BUFFER);
    Attribute(0, 3, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, position));
    Attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, us, offsetof(UIVertex, color));
    Attribute(2, 2, GL_FLOAT, GL_FALSE, us, offsetof(UIVertex, uv0));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = MakeTexture(1, 1, white);
    // The glyph atlas as coverage in one channel, read as white with that
    // alpha; everything drawn so far goes up now, later glyphs as they come.
    glGenTextures(1, &glyphs_);
    glBindTexture(GL_TEXTURE_2D, glyphs_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int y0 = 0, y1 = 0;
    GlyphAtlas::TakeChangedRows(y0, y1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 GlyphAtlas::Pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

GlRenderer::~GlRenderer() {
    for (auto& t : textures_) glDeleteTextures(1, &t.second.id);
    if (white_) glDeleteTextures(1, &white_);
    if (glyphs_) glDeleteTextures(1, &glyphs_);
    for (auto& m : meshes_) {
        unsigned buffers[] = {m.second.vbo, m.second.ibo};
        glDeleteBuffers(2, buffers);
        glDeleteVertexArrays(1, &m.second.vao);
    }
    unsigned buffers[] = {instanceVbo_, uiVbo_, uiIbo_, quadVbo_, quadIbo_};
    glDeleteBuffers(5, buffers);
    unsigned arrays[] = {uiVao_, quadVao_};
    glDeleteVertexArrays(2, arrays);
    if (meshProgram_) glDeleteProgram(meshProgram_);
    if (quadProgram_) glDeleteProgram(quadProgram_);
    if (uiProgram_) glDeleteProgram(uiProgram_);
    if (outlineProgram_) glDeleteProgram(outlineProgram_);
}

void GlRenderer::UpdateGlyphs() {
    int y0 = 0, y1 = 0;
    if (!GlyphAtlas::TakeChangedRows(y0, y1)) return;
    glBindTexture(GL_TEXTURE_2D, glyphs_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const auto& px = GlyphAtlas::Pixels();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, GlyphAtlas::kSize, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                    px.data() + static_cast<size_t>(y0) * GlyphAtlas::kSize);
    glGenerateMipmap(GL_TEXTURE_2D);
}

const GlRenderer::Mesh& GlRenderer::MeshFor(const render::MeshDraw& d) {
    auto it = meshes_.find(d.mesh);
    if (it != meshes_.end() && it->second.source == d.meshData.get()) return it->second;
    Mesh m;
    if (it != meshes_.end()) m = it->second;  // another mesh under the key: its buffers are reused
    m.source = d.meshData.get();
    m.hold = d.meshData;
    if (!m.vao) {
        m.vao = NewVertexArray();
        m.vbo = NewBuffer(GL_ARRAY_BUFFER);
        m.ibo = NewBuffer(GL_ELEMENT_ARRAY_BUFFER);
    } else {
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    }
    static const render::MeshData kEmpty;
    const render::MeshData& data = d.meshData ? *d.meshData : kEmpty;
    Upload(GL_ARRAY_BUFFER, data.vertices, GL_STATIC_DRAW);
    Upload(GL_ELEMENT_ARRAY_BUFFER, data.indices, GL_STATIC_DRAW);
    m.indexCount = static_cast<int>(data.indices.size());
    const GLsizei vs = sizeof(render::MeshVertex);
    Attribute(0, 3, GL_FLOAT, GL_FALSE, vs, offsetof(render::MeshVertex, position));
    Attribute(1, 3, GL_FLOAT, GL_FALSE, vs, offsetof(render::MeshVertex, normal));
    Attribute(2, 2, GL_FLOAT, GL_FALSE, vs, offsetof(render::MeshVertex, uv));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (int i = 0; i < 7; ++i) {
        Attribute(static_cast<GLuint>(3 + i), 4, GL_FLOAT, GL_FALSE, stride, static_cast<size_t>(i) * 4 * sizeof(float));
        glVertexAttribDivisor(static_cast<GLuint>(3 + i), 1);
    }
    return meshes_[d.mesh] = m;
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
        // Meshes are closed and wound outwards: their back halves are
        // hidden, and skipping them halves what a software renderer fills.
        // The camera looks along +z, so an outward face turned towards it
        // reaches the screen clockwise.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(meshProgram_);
        glm::mat4 vp = list.projection * list.view;
        glUniformMatrix4fv(glGetUniformLocation(meshProgram_, "uViewProj"), 1, GL_FALSE, &vp[0][0]);
        glUniform3fv(glGetUniformLocation(meshProgram_, "uLightDir"), 1, &list.lightDirection[0]);
        glUniform3fv(glGetUniformLocation(meshProgram_, "uLightColor"), 1, &list.lightColor[0]);
        glUniform3fv(glGetUniformLocation(meshProgram_, "uEye"), 1, &list.cameraPosition[0]);
        glUniform1i(glGetUniformLocation(meshProgram_, "uTex"), 0);
        glActiveTexture(GL_TEXTURE0);
        // Every draw's instances in one upload; each draw reads its own run.
        static_assert(sizeof(render::MeshInstance) == kInstanceFloats * sizeof(float), "instances are packed floats");
        instanceData_.resize(list.meshInstances() * kInstanceFloats);
        float* out = instanceData_.data();
        for (const auto& d : list.meshes) {
            std::memcpy(out, d.instances.data(), d.instances.size() * sizeof(render::MeshInstance));
            out += d.instances.size() * kInstanceFloats;
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        Upload(GL_ARRAY_BUFFER, instanceData_, GL_STREAM_DRAW);
        size_t first = 0;
        for (const auto& d : list.meshes) {
            const size_t base = first;
            first += d.instances.size();
            const Mesh& mesh = MeshFor(d);
            if (mesh.indexCount == 0 || d.instances.empty()) continue;
            glBindVertexArray(mesh.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
            const GLsizei stride = kInstanceFloats * sizeof(float);
            for (int i = 0; i < 7; ++i)
                glVertexAttribPointer(static_cast<GLuint>(3 + i), 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>((base * kInstanceFloats + static_cast<size_t>(i) * 4) * sizeof(float)));
            glBindTexture(GL_TEXTURE_2D, TextureFor(d.texture));
            if (d.transparent) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(d.instances.size()));
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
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
    for (unsigned p : {outlineProgram_, uiProgram_}) {
        glUseProgram(p);
        glUniform2fv(glGetUniformLocation(p, "uScreen"), 1, screen);
        glUniform1i(glGetUniformLocation(p, "uTex"), 0);
    }
    unsigned program = uiProgram_;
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
        const bool outline = d.material && d.material->shader == kOutlineShader;
        const unsigned want = outline ? outlineProgram_ : uiProgram_;
        if (want != program) glUseProgram(program = want);
        if (!outline) {
            const bool gray = d.material && d.material->shader == kGrayscaleShader;
            glUniform1i(glGetUniformLocation(program, "uGray"), gray ? 1 : 0);
        }
        if (outline) {
            const glm::vec4 c = d.material->GetColor("_OutlineColor");
            glUniform4f(glGetUniformLocation(program, "uOutlineColor"), c.r, c.g, c.b, c.a);
            glUniform1f(glGetUniformLocation(program, "uOutlineWidth"), d.material->GetFloat("_OutlineWidth"));
            glUniform1i(glGetUniformLocation(program, "uUseGraphicAlpha"),
                        d.material->IsKeywordEnabled("_CANVAS_GROUP_COMPATIBLE_ON") ? 1 : 0);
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
