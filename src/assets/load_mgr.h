// LoadMgr: what is built into the application (screen templates, sprites,
// fonts, texts), loaded by resource path through engine::Resources; texts
// may be replaced by a file of the same path in the patch folder.
//
//   using engine::bundle::AssetType;
//   auto font = LoadMgr::Load<AssetType::Bytes>("_Fonts/Main");
//   engine::GameObject* tip = LoadMgr::LoadRes("Prefabs/UI/Tip", canvas);  // named "Tip"
//   std::optional<std::string> words = LoadMgr::LoadText("WordsBlock", ".txt");
//   std::optional<LangIndex> index = LoadMgr::LoadJson<LangIndex>("Json/cf_lang");
//   std::optional<engine::bundle::Asset> coin = LoadMgr::LoadAtlasSprite("UI/Icons", "coin");
//
// Every miss is none (or null): a path with no resource quietly, a refused
// path (see engine/resources/resources.h) or JSON that does not fit with a
// log line. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/bundle.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/ordered_map.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/resources/resources.h"

class LoadMgr {
public:
    using Asset = engine::bundle::Asset;
    using AssetType = engine::bundle::AssetType;

    LoadMgr() = delete;

    // The engine's asset types stand for the asset classes.
    template <AssetType T>
    static std::optional<Asset> Load(const std::string& s_file) {
        return engine::Resources::Load(s_file, T);
    }

    // A copy of the template at the path, under parent, named exactly as
    // the template. T is the object itself or one of its components: a
    // copy without a T is not kept, and gives null.
    template <class T = engine::GameObject>
    static T* LoadRes(const std::string& s_file, engine::GameObject* parent = nullptr);

    static std::optional<Asset> LoadSprite(const std::string& s_file);
    // The patch folder's file s_file + type (".json") when it exists, else
    // the built-in text at s_file.
    static std::optional<std::string> LoadText(const std::string& s_file, const std::string& type);
    // LoadText(s_file, ".json") read into a T through nlohmann's from_json.
    template <class T>
    static std::optional<T> LoadJson(const std::string& s_file);

    // Every built-in resource at the path, kept in m_pAtlasDic until
    // DeleteAtlas; a path kept already is not loaded again.
    static void LoadAtlas(const std::string& spriteAtlasPath);
    static void DeleteAtlas(const std::string& spriteAtlasPath);
    // From the kept atlas, loading it first when it is not kept yet.
    static std::optional<Asset> LoadAtlasSprite(const std::string& spriteAtlasPath, const std::string& spriteName);
    // The sheet of the sprites the UI names by bare name ("ui_panel",
    // "icon_star", ...): loaded once and kept for the whole run, so that an
    // image naming one draws it even after UnloadUnusedAssets. Its sprite
    // names, in sheet order.
    static constexpr const char* kUiSheet = "Sprites/UI/UiSheet";
    static const std::vector<std::string>& LoadUiSheet();
    static std::optional<Asset> FindSpriteFormBuffer(const std::string& spriteAtlasPath, const std::string& spriteName);
    // The first sprite of that name.
    static std::optional<Asset> SpriteFormAtlas(const std::vector<Asset>& objects, const std::string& spriteName);

    static engine::OrderedMap<std::string, std::vector<Asset>> m_pAtlasDic;

private:
    static engine::GameObject* Copy(const std::string& s_file, engine::GameObject* parent);
};

template <class T>
T* LoadMgr::LoadRes(const std::string& s_file, engine::GameObject* parent) {
    engine::GameObject* copy = Copy(s_file, parent);
    if constexpr (std::is_same_v<T, engine::GameObject>) {
        return copy;
    } else {
        static_assert(std::is_base_of_v<engine::Component, T>);
        if (!copy) return nullptr;
        if (T* component = copy->GetComponent<T>()) return component;
        engine::DestroyImmediate(copy);
        return nullptr;
    }
}

template <class T>
std::optional<T> LoadMgr::LoadJson(const std::string& s_file) {
    std::optional<std::string> text = LoadText(s_file, ".json");
    if (!text) return std::nullopt;
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        engine::LogError("LoadMgr.LoadJson: " + s_file + " is not JSON");
        return std::nullopt;
    }
    // The library's mapping error is bad input here, not a fault.
    try {
        return doc.get<T>();
    } catch (const nlohmann::json::exception& e) {
        engine::LogError("LoadMgr.LoadJson: " + s_file + " does not fit: " + e.what());
        return std::nullopt;
    }
}
