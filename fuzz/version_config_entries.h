// The entry function of the version-file fuzz target. fuzz/
// version_config_fuzz.cpp calls it; tests/assets replays the checked-in
// corpus fuzz/corpus/version_config/ through it in the ordinary test build.
//
//   bool ok = fuzzentry::VersionConfigText(data, size);   // false: a property broke
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/bundle/version_file.h"
#include "engine/core/files.h"
#include "src/assets/version_config.h"

namespace fuzzentry {

// An accepted file has only safe names and digests, no name twice, and
// reads back equal from what ToJson writes.
inline bool VersionConfigText(const uint8_t* data, size_t size) {
    using Orvel::AssetBundles::VersionConfig;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<VersionConfig> cfg = VersionConfig::ParseJson(text);
    if (!cfg) return true;
    if (!cfg->BundleRelativePath.empty() && !engine::IsPlainRelativePath(cfg->BundleRelativePath))
        return false;
    for (const auto& b : cfg->Bundles) {
        // An empty digest marks a bundle the repair check found damaged.
        if (!engine::IsPlainRelativePath(b.Name) || (!b.MD5.empty() && !engine::bundle::IsMd5Hex(b.MD5)))
            return false;
        for (const auto& d : b.Dependency)
            if (!engine::IsPlainRelativePath(d)) return false;
    }
    if (cfg->CreateDictionary().size() != cfg->Bundles.size()) return false;
    const std::string written = cfg->ToJson();
    std::optional<VersionConfig> again = VersionConfig::ParseJson(written);
    return again && *again == *cfg && again->ToJson() == written;
}

}  // namespace fuzzentry
