#include "src/assets/asset_bundle_utils.h"

namespace Orvel::AssetBundles::AssetBundleUtils {

bool SplitAssetPath(std::string_view path, std::string_view& bundle, std::string_view& asset) {
    bundle = {};
    asset = {};
    if (path.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos) return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    bundle = path.substr(0, slash);
    asset = path.substr(slash + 1);
    return true;
}

bool ResolveAssetPath(std::string_view path, std::optional<std::string>& bundle, std::optional<std::string>& asset) {
    bundle.reset();
    asset.reset();
    std::string_view b, a;
    if (!SplitAssetPath(path, b, a)) return false;
    bundle = std::string(b);
    asset = std::string(a);
    return true;
}

}  // namespace Orvel::AssetBundles::AssetBundleUtils
