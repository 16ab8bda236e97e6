#include "engine/scene3d/material.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "engine/core/kernel.h"

namespace engine {
namespace {

struct PropertyTable {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};

PropertyTable& Properties() {
    static auto* t = new PropertyTable();  // lives to process end; never reset (ids stay valid)
    return *t;
}

std::vector<std::pair<int, float>>& Globals() {
    static auto* g = new std::vector<std::pair<int, float>>();
    static bool registered = (RegisterReset([] { g->clear(); }), true);
    (void)registered;
    return *g;
}

// FNV-1a over the bytes of what makes two materials draw alike.
struct Hasher {
    uint64_t h = 14695981039346656037ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void Text(const std::string& s) {
        Bytes(s.data(), s.size());
        Bytes("\0", 1);
    }
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
};

template <class V>
void Put(std::vector<std::pair<int, V>>& list, int id, const V& value) {
    for (auto& e : list)
        if (e.first == id) {
            e.second = value;
            return;
        }
    list.emplace_back(id, value);
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
    auto& t = Properties();
    std::string key(name);
    auto it = t.ids.find(key);
    if (it != t.ids.end()) return it->second;
    int id = static_cast<int>(t.names.size());
    t.names.push_back(key);
    t.ids.emplace(std::move(key), id);
    return id;
}

const std::string& Shader::PropertyName(int id) {
    static const std::string none;
    auto& t = Properties();
    return id >= 0 && static_cast<size_t>(id) < t.names.size() ? t.names[static_cast<size_t>(id)] : none;
}

void Shader::SetGlobalFloat(int id, float value) { Put(Globals(), id, value); }
void Shader::SetGlobalFloat(std::string_view name, float value) { SetGlobalFloat(PropertyToID(name), value); }

float Shader::GetGlobalFloat(int id) {
    for (auto& e : Globals())
        if (e.first == id) return e.second;
    return 0.0f;
}
float Shader::GetGlobalFloat(std::string_view name) { return GetGlobalFloat(PropertyToID(name)); }
const std::vector<std::pair<int, float>>& Shader::GlobalFloats() { return Globals(); }

int Material::kColorId() {
    static const int id = Shader::PropertyToID("_Color");
    return id;
}

int Material::kMainTexId() {
    static const int id = Shader::PropertyToID("_MainTex");
    return id;
}

void Material::EnableKeyword(std::string_view keyword) {
    if (keyword.empty() || IsKeywordEnabled(keyword)) return;
    keywords_.emplace_back(keyword);
    Changed();
}

void Material::DisableKeyword(std::string_view keyword) {
    auto it = std::find(keywords_.begin(), keywords_.end(), keyword);
    if (it == keywords_.end()) return;
    keywords_.erase(it);
    Changed();
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

void Material::SetFloat(int id, float value) {
    Put(floats_, id, value);
    Changed();
}

float Material::GetFloat(int id) const {
    for (auto& e : floats_)
        if (e.first == id) return e.second;
    return 0.0f;
}

void Material::SetColor(int id, const glm::vec4& value) {
    Put(colors_, id, value);
    Changed();
}

glm::vec4 Material::GetColor(int id) const {
    for (auto& e : colors_)
        if (e.first == id) return e.second;
    return id == kColorId() ? glm::vec4(1.0f) : glm::vec4(0.0f);
}

Material::TextureSlot* Material::FindTexture(int id) {
    for (auto& t : textures_)
        if (t.id == id) return &t;
    return nullptr;
}

const Material::TextureSlot* Material::FindTexture(int id) const {
    for (auto& t : textures_)
        if (t.id == id) return &t;
    return nullptr;
}

void Material::SetTexture(int id, std::string texture) {
    if (TextureSlot* t = FindTexture(id)) t->texture = std::move(texture);
    else textures_.push_back({id, std::move(texture)});
    Changed();
}

const std::string& Material::GetTexture(int id) const {
    static const std::string none;
    const TextureSlot* t = FindTexture(id);
    return t ? t->texture : none;
}

std::vector<std::pair<int, std::string>> Material::textures() const {
    std::vector<std::pair<int, std::string>> out;
    for (auto& t : textures_)
        if (!t.texture.empty()) out.emplace_back(t.id, t.texture);
    return out;
}

void Material::SetTextureScale(int id, const glm::vec2& scale) {
    if (TextureSlot* t = FindTexture(id)) t->scale = scale;
    else textures_.push_back({id, {}, scale});
    Changed();
}

glm::vec2 Material::GetTextureScale(int id) const {
    const TextureSlot* t = FindTexture(id);
    return t ? t->scale : glm::vec2(1.0f);
}

void Material::SetTextureOffset(int id, const glm::vec2& offset) {
    if (TextureSlot* t = FindTexture(id)) t->offset = offset;
    else textures_.push_back({id, {}, glm::vec2(1.0f), offset});
    Changed();
}

glm::vec2 Material::GetTextureOffset(int id) const {
    const TextureSlot* t = FindTexture(id);
    return t ? t->offset : glm::vec2(0.0f);
}

uint64_t Material::BatchKey() const {
    if (keyVersion_ == version_) return key_;
    // Order-free: the same properties set in another order draw alike.
    Hasher h;
    h.Text(shader);
    std::vector<std::string> kw = keywords_;
    std::sort(kw.begin(), kw.end());
    for (auto& k : kw) h.Text(k);
    h.Text("|");
    auto texs = textures_;
    std::sort(texs.begin(), texs.end(), [](const TextureSlot& a, const TextureSlot& b) { return a.id < b.id; });
    for (auto& t : texs) {
        if (t.texture.empty() && t.scale == glm::vec2(1.0f) && t.offset == glm::vec2(0.0f)) continue;
        h.Value(t.id);
        h.Text(t.texture);
        h.Value(t.scale);
        h.Value(t.offset);
    }
    auto fl = floats_;
    std::sort(fl.begin(), fl.end());
    for (auto& f : fl) {
        h.Value(f.first);
        h.Value(f.second);
    }
    const int main = kColorId();
    std::vector<std::pair<int, glm::vec4>> cl;
    for (auto& c : colors_)
        if (c.first != main) cl.push_back(c);
    std::sort(cl.begin(), cl.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& c : cl) {
        h.Value(c.first);
        h.Value(c.second);
    }
    key_ = h.h;
    keyVersion_ = version_;
    return key_;
}

}  // namespace engine
