// Loading and releasing through the bundle manager, kept apart from Parse so
// the configuration readers build without the manager.
#include "engine/log/log.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/asset_ref.h"

using Orvel::AssetBundles::AssetBundleManager;
using Orvel::AssetBundles::BundleLease;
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

bool AssetRef::HoldsBundle(const AssetBundleManager& manager) const { return manager.Counts(_bundle); }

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
        if (!HoldsBundle(manager)) {
            // The reference is taken whenever the manager has an entry after
            // the call, even one whose bundle failed to open again.
            manager.LoadAssetBundle(_assetBundlePath, false);
            _bundle = manager.Lease(_assetBundlePath);
        }
        return &*_asset;
    }
    const bool held = HoldsBundle(manager);
    _asset = manager.LoadAssetLogged(_assetBundlePath, _assetName, type, false);
    ++_refCounter;
    // The manager took a reference whenever it has an entry for the bundle
    // now. Keep exactly one: a second one goes back with this lease.
    BundleLease taken = manager.Lease(_assetBundlePath);
    if (!held) _bundle = std::move(taken);
    return AssetPresent() ? &*_asset : nullptr;
}

void AssetRef::Release() {
    if (_refCounter == 0) {
        engine::LogWarning("AssetRef released more often than loaded. Bundle:" + _assetBundlePath + ", Asset:" +
                           _assetName);
        return;
    }
    if (--_refCounter == 0) _bundle.Reset();
}
