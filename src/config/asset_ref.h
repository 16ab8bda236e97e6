// AssetRef: an asset named by configuration as "bundle path/asset name"
// (split at the last "/", so the bundle path may hold "/" itself). Table
// cells of the asset kind become one of these; loading and releasing the
// asset belong to the bundle manager, which takes the two names from here.
//
//   auto ref = AssetRef::Parse("res/models/apple/Apple");   // "res/models/apple", "Apple"
//   if (!AssetRef::Parse("  ")) ...                        // blank: no reference
#pragma once

#include <memory>
#include <string>
#include <string_view>

// Kept apart from same-named stand-ins other modules declared before the
// loader existed (see config_tables.h).
inline namespace config_rows {

class AssetRef {
public:
    // Null for blank text (empty or white space only) and for text without
    // "/"; "/c" gives an empty bundle path.
    static std::shared_ptr<AssetRef> Parse(std::string_view content);

    AssetRef(std::string assetBundlePath, std::string assetName)
        : _assetBundlePath(std::move(assetBundlePath)), _assetName(std::move(assetName)) {}

    const std::string& AssetBundlePath() const { return _assetBundlePath; }
    const std::string& AssetName() const { return _assetName; }

private:
    std::string _assetBundlePath;
    std::string _assetName;
};

using AssetRefPtr = std::shared_ptr<AssetRef>;

}  // namespace config_rows
