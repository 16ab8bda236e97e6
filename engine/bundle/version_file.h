// The version file ("vc.json"): the bundles of one resource version with
// their digests, sizes and dependencies. The packer writes the built-in
// copy; the game reads it at start-up and writes the merged copy after a
// patch. This is the format's one reader and one writer.
//
//   engine::bundle::VersionFile file;
//   std::string why;
//   if (!engine::bundle::ReadVersionFile(text, file, why)) refuse(why);
//   std::string text = engine::bundle::WriteVersionFile(file);
//
// Compact JSON {"VersionNum", "BundleRelativePath", "NeedFixBundles",
// "Bundles": [{"CRC", "Dependency", "Encrypted", "MD5", "Name", "Size"}]},
// written in that key order and read in any order; absent members keep
// their defaults. Names, the bundle folder and digests end up in file
// paths, so a file whose names are not plain relative paths, whose digests
// are neither 32 lower-case hex digits nor empty (a bundle found damaged,
// to fetch again) or that lists a name twice is refused as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::bundle {

struct VersionEntry {
    uint32_t crc = 0;
    std::vector<std::string> dependencies;
    bool encrypted = false;
    std::string md5;
    std::string name;
    uint32_t size = 0;
    bool operator==(const VersionEntry&) const = default;
};

struct VersionFile {
    int32_t versionNum = 0;
    std::string bundleRelativePath;
    bool needFixBundles = false;
    std::vector<VersionEntry> bundles;
    bool operator==(const VersionFile&) const = default;
};

// False, with the reason in error, for anything the header note refuses.
bool ReadVersionFile(std::string_view text, VersionFile& out, std::string& error);
std::string WriteVersionFile(const VersionFile& file);

// Exactly 32 lower-case hexadecimal digits.
bool IsMd5Hex(std::string_view digest);

}  // namespace engine::bundle
