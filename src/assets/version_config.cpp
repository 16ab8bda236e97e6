#include "src/assets/version_config.h"

#include "engine/bundle/version_file.h"
#include "engine/crypto/hash.h"
#include "engine/log/log.h"

namespace Orvel::AssetBundles {

std::optional<VersionConfig> VersionConfig::ParseJson(std::string_view bytes) {
    engine::bundle::VersionFile file;
    std::string why;
    if (!engine::bundle::ReadVersionFile(bytes, file, why)) {
        engine::LogError("Version file rejected: " + why);
        return std::nullopt;
    }
    VersionConfig cfg{file.versionNum, std::move(file.bundleRelativePath), file.needFixBundles, {}};
    for (auto& e : file.bundles)
        cfg.Bundles.push_back(
            {e.crc, std::move(e.dependencies), e.encrypted, std::move(e.md5), std::move(e.name), e.size});
    return cfg;
}

std::string BundleInfo::EncryptMD5(std::string_view bytes) { return engine::crypto::Md5Hex(bytes); }

engine::OrderedMap<std::string, BundleInfo> VersionConfig::CreateDictionary() const {
    engine::OrderedMap<std::string, BundleInfo> dict;
    for (const auto& b : Bundles) dict.emplace(b.Name, b);
    return dict;
}

std::string VersionConfig::ToJson() const {
    engine::bundle::VersionFile file{VersionNum, BundleRelativePath, NeedFixBundles, {}};
    for (const BundleInfo& b : Bundles)
        file.bundles.push_back({b.CRC, b.Dependency, b.Encrypted, b.MD5, b.Name, b.Size});
    return engine::bundle::WriteVersionFile(file);
}

}  // namespace Orvel::AssetBundles
