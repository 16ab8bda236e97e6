// The version file: the list of bundles of one resource version, with
// their digests, sizes and dependencies. The bundle manager reads it at
// start-up; the patch step writes the merged copy back. The format is
// engine/bundle/version_file.h, which the packer writes too.
//
//   auto cfg = Orvel::AssetBundles::VersionConfig::ParseJson(bytes);  // none if invalid (logged)
//   auto dict = cfg->CreateDictionary();                               // name -> entry, list order
//   std::string text = cfg->ToJson();                                  // compact, fixed key order
//
// Names, the bundle folder and digests end up in file paths, so a file
// whose names are not plain relative paths or whose digests are neither 32
// hex digits nor empty (a bundle found damaged, to fetch again) is refused
// as a whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ordered_map.h"

namespace Orvel::AssetBundles {

struct BundleInfo {
    uint32_t CRC = 0;
    std::vector<std::string> Dependency;
    bool Encrypted = false;
    std::string MD5;
    std::string Name;
    uint32_t Size = 0;

    // MD5 of bytes as 32 lower-case hexadecimal digits.
    static std::string EncryptMD5(std::string_view bytes);
    bool operator==(const BundleInfo&) const = default;
};

struct VersionConfig {
    int32_t VersionNum = 0;
    std::string BundleRelativePath;
    bool NeedFixBundles = false;
    std::vector<BundleInfo> Bundles;

    // UTF-8 JSON, keys in any order. None, with a log line, for bad JSON,
    // a wrong kind of value, an unsafe name or folder, a bad digest or a
    // name given twice.
    static std::optional<VersionConfig> ParseJson(std::string_view bytes);
    // Name -> entry in list order (ParseJson already refused duplicates).
    engine::OrderedMap<std::string, BundleInfo> CreateDictionary() const;
    // Compact JSON, keys in declaration order; ParseJson reads it back equal.
    std::string ToJson() const;

    bool operator==(const VersionConfig&) const = default;
};

}  // namespace Orvel::AssetBundles
