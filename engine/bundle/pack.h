// The bundle packer: turns a content folder into the package folder — one
// bundle archive per folder and the built-in version file that lists them.
// tools/packbundles runs it at build time; tests run it to make fixtures.
//
//   engine::bundle::PackOptions o{.source = "content/bundles", .output = "build/package",
//                                 .password = settings::String("bundlePassword", "")};
//   engine::bundle::PackResult r = engine::bundle::Pack(o);
//   if (!r.ok) for (auto& e : r.errors) report(e);
//
// The folder rule (kPackRule, also the tool's --help):
// every folder under the source that holds files is one bundle, named by its
// path below the source with '/' separators. Its files (not those of its
// sub-folders, which are bundles of their own; hidden files are skipped)
// become assets named by the file name without its extension:
//   *.tree.json      template from a node tree (checked)
//   *.template.json  {"template": "<registered path>"}
//   *.sprite.json    {"width", "height", "sprites": [{"name", "width", "height"}]}:
//                    a sprite, its sheet's sprites as sub-assets
//   *.clip.json      {"length": seconds}: an audio clip
//   *.txt *.csv *.json  text
//   anything else    bytes
// A bundle.json in the folder is no asset: {"encrypted": true, "dependencies":
// ["shaders"]} encrypts the bundle with the password and lists the bundles
// it needs, which must exist and must not need it back.
//
// Output: {output}/{bundlePath}/{name}.bytes per bundle (stale .bytes files
// there are removed) and the version file {output}/publish/vc.json
// (engine/bundle/version_file.h) with "NeedFixBundles" false and the
// bundles by name; MD5, Size and CRC (CRC-32) are of the file as stored.
// With a resources folder, its files (all of its sub-folders, hidden files
// skipped) are checked by the same file rule and copied as they are to
// {output}/resources, the built-in resources (engine/resources/resources.h);
// stale files there are removed, and a missing folder gives an empty one.
// Nothing is written when any error is found.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/bundle.h"

namespace engine::bundle {

extern const char* const kPackRule;

// Below the output folder.
inline constexpr std::string_view kVersionFile = "publish/vc.json";
inline constexpr std::string_view kResourceFolder = "resources";

struct PackOptions {
    std::filesystem::path source;
    std::filesystem::path output;
    // Needed only when a bundle is marked encrypted.
    std::string password;
    std::string bundlePath = "bundles";
    // The built-in resources to copy; none when empty.
    std::filesystem::path resources;
    int32_t versionNum = 1;
};

struct PackedBundle {
    std::string name;
    std::vector<std::string> dependencies;
    bool encrypted = false;
    std::string md5;
    uint32_t size = 0;
    uint32_t crc = 0;
    std::filesystem::path file;
};

struct PackResult {
    bool ok = false;
    std::vector<PackedBundle> bundles;
    std::vector<std::string> errors;
};

PackResult Pack(const PackOptions& options);

struct ArchiveEntry {
    std::string name;
    std::string data;
};

// The archive bytes of a bundle: the manifest and the entries, deflated,
// in name order, with one fixed time. None (with a reason) when libzip fails.
std::optional<std::string> WriteArchive(const Manifest& manifest, std::vector<ArchiveEntry> entries,
                                        std::string& error);

// CRC-32 (the zip and PNG one).
uint32_t Crc32(std::string_view data);

}  // namespace engine::bundle
