#include "src/assets/load_mgr.h"

#include "engine/ui/sprite.h"

#include "engine/core/files.h"
#include "src/core/util_file.h"

engine::OrderedMap<std::string, std::vector<LoadMgr::Asset>> LoadMgr::m_pAtlasDic;

engine::GameObject* LoadMgr::Copy(const std::string& s_file, engine::GameObject* parent) {
    std::optional<Asset> tmpl = Load<AssetType::Template>(s_file);
    if (!tmpl) return nullptr;
    engine::GameObject* copy = engine::Instantiate(tmpl->tmpl, parent);
    if (copy) copy->SetName(tmpl->tmpl.name());
    return copy;
}

std::optional<LoadMgr::Asset> LoadMgr::LoadSprite(const std::string& s_file) { return Load<AssetType::Sprite>(s_file); }

std::optional<std::string> LoadMgr::LoadText(const std::string& s_file, const std::string& type) {
    if (!engine::IsPlainRelativePath(s_file)) {
        engine::LogError("LoadMgr.LoadText: refused the path \"" + s_file + "\" (plain relative segments only)");
        return std::nullopt;
    }
    if (std::optional<std::string> patched = Util::File::ReadLocalText(s_file + type)) return patched;
    std::optional<Asset> text = Load<AssetType::Text>(s_file);
    if (!text) return std::nullopt;
    return std::move(text->data);
}

void LoadMgr::LoadAtlas(const std::string& spriteAtlasPath) {
    static bool registered = (engine::RegisterReset([] { m_pAtlasDic.clear(); }), true);
    (void)registered;
    if (m_pAtlasDic.count(spriteAtlasPath)) return;
    m_pAtlasDic.emplace(spriteAtlasPath, engine::Resources::LoadAll(spriteAtlasPath));
}

const std::vector<std::string>& LoadMgr::LoadUiSheet() {
    struct Held {
        std::vector<std::string> names;
        std::vector<std::shared_ptr<const engine::Sprite>> sprites;
    };
    static Held* held = new Held();
    static bool registered = (engine::RegisterReset([] { *held = Held(); }), true);
    (void)registered;
    if (!held->sprites.empty()) return held->names;
    for (const Asset& a : engine::Resources::LoadAll(kUiSheet))
        if (a.type == AssetType::Sprite)
            if (std::shared_ptr<const engine::Sprite> s = engine::Sprite::Find(a.name)) {
                held->names.push_back(a.name);
                held->sprites.push_back(std::move(s));
            }
    if (held->sprites.empty()) engine::LogWarning(std::string("LoadMgr: no UI sprites in ") + kUiSheet);
    return held->names;
}

void LoadMgr::DeleteAtlas(const std::string& spriteAtlasPath) { m_pAtlasDic.erase(spriteAtlasPath); }

std::optional<LoadMgr::Asset> LoadMgr::LoadAtlasSprite(const std::string& spriteAtlasPath,
                                                       const std::string& spriteName) {
    if (std::optional<Asset> kept = FindSpriteFormBuffer(spriteAtlasPath, spriteName)) return kept;
    if (m_pAtlasDic.count(spriteAtlasPath)) return std::nullopt;
    LoadAtlas(spriteAtlasPath);
    return SpriteFormAtlas(m_pAtlasDic.at(spriteAtlasPath), spriteName);
}

std::optional<LoadMgr::Asset> LoadMgr::FindSpriteFormBuffer(const std::string& spriteAtlasPath,
                                                            const std::string& spriteName) {
    auto it = m_pAtlasDic.find(spriteAtlasPath);
    if (it == m_pAtlasDic.end()) return std::nullopt;
    return SpriteFormAtlas(it->second, spriteName);
}

std::optional<LoadMgr::Asset> LoadMgr::SpriteFormAtlas(const std::vector<Asset>& objects,
                                                       const std::string& spriteName) {
    for (const Asset& a : objects)
        if (a.type == AssetType::Sprite && a.name == spriteName) return a;
    return std::nullopt;
}
