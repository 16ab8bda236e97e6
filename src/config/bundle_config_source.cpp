#include "src/config/bundle_config_source.h"

#include "src/assets/asset_bundle_manager.h"

namespace Orvel::CSVConfig {

using AssetBundles::AssetBundleManager;
using engine::bundle::AssetType;

std::optional<std::string> BundleConfigSource::Text(const std::string& path) {
    std::string_view bundle, asset;
    if (!IsSafeConfigPath(path) || !SplitConfigPath(path, bundle, asset)) return std::nullopt;
    auto text = AssetBundleManager::Instance()->LoadAsset<AssetType::Text>(std::string(bundle), std::string(asset));
    if (!text) return std::nullopt;
    return std::move(text->data);
}

bool BundleConfigSource::Exists(const std::string& path) {
    std::string_view bundle, asset;
    if (!IsSafeConfigPath(path) || !SplitConfigPath(path, bundle, asset)) return false;
    AssetBundleManager& manager = *AssetBundleManager::Instance();
    const std::string name(bundle);
    if (!manager.AssetBundleExists(name)) return false;
    // An open bundle is asked as it stands; else it is opened once and kept.
    const auto* entry = manager.FindCache(name);
    const std::shared_ptr<engine::bundle::Bundle> opened =
        entry && entry->AssetBundle ? entry->AssetBundle : manager.LoadAssetBundle(name, false);
    if (!opened) return false;
    for (const auto& info : opened->manifest().assets)
        if (info.type == AssetType::Text && info.name == asset) return true;
    return false;
}

engine::Routine BundleConfigSource::LoadText(std::string path, TextResult out) {
    std::string_view bundle, asset;
    if (!IsSafeConfigPath(path) || !SplitConfigPath(path, bundle, asset)) {
        *out = std::nullopt;
        co_await engine::NextFrame{};
        co_return;
    }
    auto op = AssetBundleManager::Instance()->LoadAssetAsync<AssetType::Text>(std::string(bundle), std::string(asset));
    co_await op;
    if (const auto* text = op.asset())
        *out = text->data;
    else
        *out = std::nullopt;
}

}  // namespace Orvel::CSVConfig
