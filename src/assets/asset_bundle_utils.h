// Splitting "bundle path/asset name" text, as configuration cells give it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Orvel::AssetBundles::AssetBundleUtils {

// The same split as views into path.
bool SplitAssetPath(std::string_view path, std::string_view& bundle, std::string_view& asset);

// False, with both outputs cleared, for blank text and for text whose last
// "/" is missing or first; otherwise the parts before and after the last
// "/" (the asset name is empty when the text ends in "/").
bool ResolveAssetPath(std::string_view path, std::optional<std::string>& bundle, std::optional<std::string>& asset);

}  // namespace Orvel::AssetBundles::AssetBundleUtils
