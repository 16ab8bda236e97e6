#include "src/assets/asset_bundle_utils.h"

namespace Orvel::AssetBundles::AssetBundleUtils {

bool ResolveAssetPath(std::string_view path, std::optional<std::string>& bundle, std::optional<std::string>& asset) {
    bundle.reset();
    asset.reset();
    if (path.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos) return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    bundle = std::string(path.substr(0, slash));
    asset = std::string(path.substr(slash + 1));
    return true;
}

}  // namespace Orvel::AssetBundles::AssetBundleUtils
