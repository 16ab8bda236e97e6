// Materials and shader properties as data. A Material names its shader and
// carries what that shader reads: the main colour, keywords switched on and
// off, float, colour and texture properties by name, and each texture's
// scale and offset. Renderers and UI graphics hold materials through
// shared pointers, so one material can be shared by many; a renderer hands
// out its own copies on request (see Renderer in mesh.h).
//
//   auto m = std::make_shared<engine::Material>("Standard");
//   m->SetColor({1, 0.8f, 0, 1});
//   m->EnableKeyword("_PBR_ON");
//   m->SetTexture("_BumpMap", "bottle_n");
//   m->SetTextureScale("_BaseMap", {2, 1});
//   static const int amount = engine::Shader::PropertyToID("_EffectAmount");
//   m->SetFloat(amount, 1);
//   engine::Shader::SetGlobalFloat("_LambertCut", 0.3f);
//
// Property ids: Shader::PropertyToID gives each name one id for the whole
// process (never reset, so ids kept in statics stay valid across tests).
// Every property call takes a name or an id. The main colour is the
// colour property "_Color" and the main texture the texture "_MainTex".
//
// Nothing is drawn here: the draw list (engine/render) and the window read
// these values; headless runs only keep them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

namespace Shader {
// The same id for the same name, from any thread-free caller, for the run.
int PropertyToID(std::string_view name);
// The name an id was made for; empty for an id never given out.
const std::string& PropertyName(int id);

// Values every shader can read; reset between tests.
void SetGlobalFloat(int id, float value);
void SetGlobalFloat(std::string_view name, float value);
// 0 for a value never set.
float GetGlobalFloat(int id);
float GetGlobalFloat(std::string_view name);
// Every global float set, in the order first set, as (id, value).
const std::vector<std::pair<int, float>>& GlobalFloats();
}  // namespace Shader

class Material {
public:
    Material() = default;
    explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}
    // A copy has the same shader, keywords and properties; its name gets
    // " (Instance)" when it is a renderer's own copy.
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;
    std::string shader;

    // The colour property "_Color" (white until set).
    glm::vec4 color() const { return GetColor(kColorId()); }
    void SetColor(const glm::vec4& value) { SetColor(kColorId(), value); }
    // The texture property "_MainTex" (empty until set).
    const std::string& mainTexture() const { return GetTexture(kMainTexId()); }
    void SetMainTexture(std::string texture) { SetTexture(kMainTexId(), std::move(texture)); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    // The keywords on, in the order they were first enabled.
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }

    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    // 0 for a property never set.
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }

    void SetColor(int id, const glm::vec4& value);
    void SetColor(std::string_view name, const glm::vec4& value) { SetColor(Shader::PropertyToID(name), value); }
    // White for "_Color" until set, else (0, 0, 0, 0) for a property never set.
    glm::vec4 GetColor(int id) const;
    glm::vec4 GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }

    // A texture by name; an empty name clears it.
    void SetTexture(int id, std::string texture);
    void SetTexture(std::string_view name, std::string texture) { SetTexture(Shader::PropertyToID(name), std::move(texture)); }
    // Empty for a property without a texture.
    const std::string& GetTexture(int id) const;
    const std::string& GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
    bool HasTexture(int id) const { return !GetTexture(id).empty(); }
    // Texture properties that hold a texture, in the order first set, as
    // (id, texture name).
    std::vector<std::pair<int, std::string>> textures() const;

    // Scale (1, 1) and offset (0, 0) until set; kept per texture property
    // whether or not it holds a texture.
    void SetTextureScale(int id, const glm::vec2& scale);
    void SetTextureScale(std::string_view name, const glm::vec2& scale) { SetTextureScale(Shader::PropertyToID(name), scale); }
    glm::vec2 GetTextureScale(int id) const;
    glm::vec2 GetTextureScale(std::string_view name) const { return GetTextureScale(Shader::PropertyToID(name)); }
    void SetTextureOffset(int id, const glm::vec2& offset);
    void SetTextureOffset(std::string_view name, const glm::vec2& offset) { SetTextureOffset(Shader::PropertyToID(name), offset); }
    glm::vec2 GetTextureOffset(int id) const;
    glm::vec2 GetTextureOffset(std::string_view name) const { return GetTextureOffset(Shader::PropertyToID(name)); }

    // What decides whether two materials draw alike: the shader, keywords,
    // textures with their scale and offset, and float and colour properties
    // other than the main colour (which the draw list passes per object).
    // Equal materials give equal keys; it is recomputed after a change.
    uint64_t BatchKey() const;

    // Raised on every change; the draw list caches per version.
    uint64_t version() const { return version_; }

private:
    struct TextureSlot {
        int id;
        std::string texture;
        glm::vec2 scale{1.0f};
        glm::vec2 offset{0.0f};
    };
    static int kColorId();
    static int kMainTexId();
    TextureSlot* FindTexture(int id);
    const TextureSlot* FindTexture(int id) const;
    void Changed() { ++version_; }

    std::vector<std::string> keywords_;
    std::vector<std::pair<int, float>> floats_;
    std::vector<std::pair<int, glm::vec4>> colors_;
    std::vector<TextureSlot> textures_;
    uint64_t version_ = 1;
    mutable uint64_t keyVersion_ = 0;
    mutable uint64_t key_ = 0;
};

}  // namespace engine
