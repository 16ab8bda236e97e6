// Path helpers the bundle manager's loading and patching share.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace Orvel::AssetBundles::files {

inline bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// "a" + "b" -> "a/b"; an empty side adds nothing.
inline std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "/" + b;
}

// A bundle name's folder part and last element ("ui/icons" -> "ui", "icons").
inline std::pair<std::string, std::string> SplitName(const std::string& name) {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) return {std::string(), name};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

}  // namespace Orvel::AssetBundles::files
