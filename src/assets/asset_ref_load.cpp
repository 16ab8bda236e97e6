// Loading and releasing through the bundle manager, kept apart from Parse so
// the configuration readers build without the manager.
#include "engine/log/log.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/asset_ref.h"

using Orvel::AssetBundles::AssetBundleManager;
using engine::bundle::AssetType;

namespace {

const char* ShortTypeName(AssetType type) {
    switch (type) {
        case AssetType::Text: return "Text";
        case AssetType::Bytes: return "Bytes";
        case AssetType::Template: return "Template";
        case AssetType::Sprite: return "Sprite";
        case AssetType::AudioClip: return "AudioClip";
    }
    return "Asset";
}

}  // namespace

bool AssetRef::HoldsBundle(const AssetBundleManager& manager) const {
    auto held = _bundleEntry.lock();
    return held && held.get() == static_cast<const void*>(manager.CacheEntry(_assetBundlePath).get());
}

const engine::bundle::Asset* AssetRef::Load(AssetType type) {
    AssetBundleManager& manager = *AssetBundleManager::Instance();
    if (AssetPresent()) {
        if (_asset->type != type) {
            engine::LogError("AssetRef load type error! Bundle:" + _assetBundlePath + ", Asset:" + _assetName +
                             ", Type:" + ShortTypeName(type));
            return nullptr;
        }
        ++_refCounter;
        // Other holders kept the bundle open while our count was down:
        // this handle takes its reference again.
        if (_refCounter > 0 && !HoldsBundle(manager)) {
            // The reference is taken whenever the manager has an entry after
            // the call, even one whose bundle failed to open again.
            manager.LoadAssetBundle(_assetBundlePath, false);
            if (auto entry = manager.CacheEntry(_assetBundlePath)) _bundleEntry = entry;
        }
        return &*_asset;
    }
    const bool held = HoldsBundle(manager);
    _asset = manager.LoadAssetLogged(_assetBundlePath, _assetName, type, false);
    ++_refCounter;
    // The manager took a reference whenever it has an entry for the bundle
    // now. Keep exactly one while the count is above zero.
    if (auto entry = manager.CacheEntry(_assetBundlePath)) {
        if (held || _refCounter <= 0) {
            manager.UnloadAssetBundle(_assetBundlePath);
        } else {
            _bundleEntry = entry;
        }
    }
    return AssetPresent() ? &*_asset : nullptr;
}

void AssetRef::Release() {
    --_refCounter;
    if (_refCounter != 0) return;
    // Without a manager the reference went with it.
    AssetBundleManager* manager = AssetBundleManager::Existing();
    if (!manager || !HoldsBundle(*manager)) return;
    _bundleEntry.reset();
    manager->UnloadAssetBundle(_assetBundlePath);
}
