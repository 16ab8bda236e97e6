// AssetRef: an asset named by configuration as "bundle path/asset name"
// (split at the last "/", so the bundle path may hold "/" itself). Rows and
// views keep one and load the asset on demand; the handle counts its
// holders and holds one reference of the bundle (a lease) while that count
// is above zero, giving it back when the last holder lets go or the handle
// goes. The count never goes below zero: a release without a holder is
// logged and changes nothing.
//
//   auto ref = AssetRef::Parse("res/models/apple/Apple");   // "res/models/apple", "Apple"
//   if (!AssetRef::Parse("  ")) ...                        // blank: no reference
//   const auto* model = ref->Load<engine::bundle::AssetType::Template>();   // null if missing
//   ref->Release();                                        // once per Load
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/bundle/bundle.h"
#include "src/assets/bundle_lease.h"

namespace Orvel::AssetBundles {
class AssetBundleManager;
}

class AssetRef {
public:
    // Null for blank text (empty or white space only) and for text without
    // "/"; "/c" gives an empty bundle path.
    static std::shared_ptr<AssetRef> Parse(std::string_view content);

    AssetRef(std::string assetBundlePath, std::string assetName)
        : _assetBundlePath(std::move(assetBundlePath)), _assetName(std::move(assetName)) {}

    const std::string& AssetBundlePath() const { return _assetBundlePath; }
    const std::string& AssetName() const { return _assetName; }

    // The asset, loaded through the bundle manager on first use; null when
    // missing, or (logged) when the held asset is of another type. Every
    // call but the type error counts one holder.
    template <engine::bundle::AssetType T>
    const engine::bundle::Asset* Load() {
        return Load(T);
    }
    const engine::bundle::Asset* Load(engine::bundle::AssetType type);
    // One holder fewer; with none left, nothing but a warning.
    void Release();

    int refCounter() const { return _refCounter; }

private:
    bool AssetPresent() const { return _asset && _asset->alive(); }
    // The bundle reference taken for this handle, if it still counts.
    bool HoldsBundle(const Orvel::AssetBundles::AssetBundleManager& manager) const;

    std::string _assetBundlePath;
    std::string _assetName;
    std::optional<engine::bundle::Asset> _asset;
    int _refCounter = 0;  // changed only by Load (up) and Release (down to 0)
    // Our one bundle reference; it stops counting when the bundle was
    // unloaded and opened again (a new cache entry).
    Orvel::AssetBundles::BundleLease _bundle;
};

using AssetRefPtr = std::shared_ptr<AssetRef>;
