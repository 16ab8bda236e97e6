#include "engine/bundle/pack.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "engine/bundle/asset_file.h"
#include "engine/bundle/version_file.h"
#include "engine/core/files.h"
#include "engine/crypto/hash.h"
#include "engine/crypto/xxtea.h"
#include "engine/json/json.h"

namespace engine::bundle {

const char* const kPackRule =
    "Every folder under the source that holds files is one bundle, named by its\n"
    "path below the source with '/' separators (files directly in the source\n"
    "folder are an error). A folder's files -- not those of its sub-folders, which\n"
    "are bundles of their own; hidden files are skipped -- become assets named by\n"
    "the file name without its extension:\n"
    "  *.tree.json       template built from a node tree (checked when packed)\n"
    "  *.template.json   {\"template\": \"<registered path>\"}: a template made in code\n"
    "  *.sprite.json     {\"width\": W, \"height\": H, \"sprites\": [{\"name\", \"width\",\n"
    "                    \"height\"}]}: a sprite; a sheet's sprites are its sub-assets\n"
    "  *.clip.json       {\"length\": seconds}: an audio clip\n"
    "  *.txt *.csv *.json  text\n"
    "  anything else     bytes\n"
    "A bundle.json in a folder is not an asset but the bundle's settings:\n"
    "  {\"encrypted\": true, \"dependencies\": [\"shaders\"]}\n"
    "encrypted bundles are XXTEA-encrypted as a whole with the bundle password;\n"
    "dependencies must be bundles of the same source and must not need it back.\n"
    "Output: <out>/<bundle path>/<name>.bytes for every bundle (stale .bytes files\n"
    "there are removed) and the version file <out>/publish/vc.json listing them.\n"
    "Built-in resources (--resources): every file below that folder is checked by\n"
    "the same rule and copied as it is to <out>/resources (stale files there are\n"
    "removed; a missing folder gives an empty one).\n"
    "Nothing is written when an error is found.\n";

namespace {

namespace fs = std::filesystem;
using Json = json::Json;

// Dates before 1980 do not exist in zip: 1980-01-01 00:00.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (1 << 5) | 1;

std::optional<std::string> ReadWhole(const fs::path& path, std::string& error) {
    ReadFailure why = ReadFailure::Unreadable;
    std::optional<std::string> data = ReadWholeFile(path, kMaxEntrySize, &why);
    if (!data)
        error = path.string() + (why == ReadFailure::TooLarge ? ": larger than the entry cap of " +
                                                                    std::to_string(kMaxEntrySize) + " bytes"
                                                              : ": cannot be read");
    return data;
}

bool WriteWhole(const fs::path& path, std::string_view data, std::string& error) {
    if (WriteFileReplacing(path, data)) return true;
    error = path.string() + ": cannot be written";
    return false;
}

// Only the listed keys; false names the first other one.
bool OnlyKeys(const Json& j, std::initializer_list<std::string_view> keys, std::string& unknown) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) {
            unknown = it.key();
            return false;
        }
    return true;
}

struct Source {
    fs::path dir;
    std::vector<fs::path> files;
    bool hasSettings = false;
};

struct Built {
    PackedBundle info;
    std::string bytes;
};

// One file as an asset (and its entry, when it has one); false with error.
bool FileAsset(const fs::path& file, std::string data, AssetInfo& a, std::vector<ArchiveEntry>& entries,
               std::string& error) {
    AssetFile f;
    if (!ReadAssetFile(file, data, f, error)) return false;
    a = std::move(f.info);
    // Sprites and clips are described by the manifest alone, unless the file
    // is the picture or the sound itself.
    if ((a.type == AssetType::Sprite || a.type == AssetType::AudioClip) && !f.withData) return true;
    a.entry = "assets/" + file.filename().string();
    // A sheet's sprites draw from the sheet's pixels.
    for (AssetInfo& sub : a.subAssets) sub.entry = a.entry;
    entries.push_back({a.entry, std::move(data)});
    return true;
}

bool ReadSettings(const Source& src, PackedBundle& b, std::string& error) {
    if (!src.hasSettings) return true;
    const fs::path file = src.dir / "bundle.json";
    std::optional<std::string> text = ReadWhole(file, error);
    if (!text) return false;
    Json doc;
    std::string unknown;
    const Json* deps = nullptr;
    if (!json::Parse(*text, doc) || !doc.is_object() || !OnlyKeys(doc, {"encrypted", "dependencies"}, unknown) ||
        (doc.contains("encrypted") && !json::Read(doc, "encrypted", b.encrypted)) ||
        ((deps = json::Find(doc, "dependencies")) && !json::ReadValue(*deps, b.dependencies))) {
        error = file.string() + ": must be {\"encrypted\": true|false, \"dependencies\": [bundle names]}" +
                (unknown.empty() ? "" : " (unknown key \"" + unknown + "\")");
        return false;
    }
    return true;
}

std::optional<Built> BuildBundle(const std::string& name, const Source& src, const PackOptions& options,
                                 std::vector<std::string>& errors) {
    Built out;
    out.info.name = name;
    std::string error;
    if (!ReadSettings(src, out.info, error)) {
        errors.push_back(error);
        return std::nullopt;
    }
    Manifest manifest;
    manifest.bundle = name;
    std::vector<ArchiveEntry> entries;
    bool ok = true;
    for (const fs::path& file : src.files) {
        std::optional<std::string> data = ReadWhole(file, error);
        AssetInfo a;
        if (!data || !FileAsset(file, std::move(*data), a, entries, error)) {
            errors.push_back(error);
            ok = false;
            continue;
        }
        manifest.assets.push_back(std::move(a));
    }
    if (!ok) return std::nullopt;
    // What the reader would refuse (two assets of one name and type, an
    // unusable entry name) is refused here.
    Manifest check;
    if (!ReadManifest(WriteManifest(manifest), check, error)) {
        errors.push_back("bundle " + name + ": " + error);
        return std::nullopt;
    }
    std::optional<std::string> bytes = WriteArchive(manifest, std::move(entries), error);
    if (!bytes) {
        errors.push_back("bundle " + name + ": " + error);
        return std::nullopt;
    }
    if (out.info.encrypted) {
        if (options.password.empty()) {
            errors.push_back("bundle " + name + " is marked encrypted, but no bundle password was given");
            return std::nullopt;
        }
        bytes = crypto::XxteaEncrypt(*bytes, options.password);
        if (!bytes) {
            errors.push_back("bundle " + name + " is too large to encrypt");
            return std::nullopt;
        }
    }
    out.info.md5 = crypto::Md5Hex(*bytes);
    out.info.size = static_cast<uint32_t>(bytes->size());
    out.info.crc = Crc32(*bytes);
    out.bytes = std::move(*bytes);
    return out;
}

void CheckDependencies(const std::map<std::string, Built>& built, std::vector<std::string>& errors) {
    for (const auto& entry : built)
        for (const std::string& d : entry.second.info.dependencies)
            if (!built.count(d)) errors.push_back("bundle " + entry.first + " depends on the unknown bundle " + d);
    if (!errors.empty()) return;
    // 0 unvisited, 1 on the current path, 2 done.
    std::map<std::string, int> state;
    std::function<bool(const std::string&)> visit = [&](const std::string& name) {
        int& s = state[name];
        if (s == 1) return false;
        if (s == 2) return true;
        s = 1;
        for (const std::string& d : built.at(name).info.dependencies)
            if (!visit(d)) return false;
        state[name] = 2;
        return true;
    };
    for (const auto& entry : built)
        if (!visit(entry.first)) {
            errors.push_back("bundle " + entry.first + " is part of a dependency cycle");
            return;
        }
}

bool PlainRelative(const std::string& path) {
    if (path.empty() || fs::path(path).is_absolute()) return false;
    for (const fs::path& part : fs::path(path))
        if (part == ".." || part == ".") return false;
    return true;
}

// Every file below the resources folder (hidden ones skipped), checked as
// assets; two files of one folder that give the same name and type are an
// error, as in a bundle.
std::vector<ArchiveEntry> ReadResources(const fs::path& source, std::vector<std::string>& errors) {
    std::vector<ArchiveEntry> files;
    std::error_code ec;
    if (!fs::exists(source, ec)) return files;
    if (!fs::is_directory(source, ec)) {
        errors.push_back(source.string() + " is not a folder");
        return files;
    }
    std::map<std::tuple<std::string, std::string, AssetType>, std::string> seen;
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::end(it); it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code kind;
        if (p.filename().string()[0] == '.') {
            if (it->is_directory(kind)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(kind)) continue;
        std::string error;
        std::optional<std::string> data = ReadWhole(p, error);
        AssetFile asset;
        if (!data || !ReadAssetFile(p, *data, asset, error)) {
            errors.push_back(error);
            continue;
        }
        const std::string rel = p.lexically_relative(source).generic_string();
        const std::string folder = p.parent_path().lexically_relative(source).generic_string();
        auto key = std::make_tuple(folder, asset.info.name, asset.info.type);
        if (auto other = seen.find(key); other != seen.end()) {
            errors.push_back(p.string() + ": the " + AssetTypeName(asset.info.type) + " \"" + asset.info.name +
                             "\" is also given by " + other->second);
            continue;
        }
        seen.emplace(std::move(key), p.string());
        files.push_back({rel, std::move(*data)});
    }
    if (ec) errors.push_back(source.string() + ": " + ec.message());
    std::sort(files.begin(), files.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    return files;
}

// Mirrors the files into {output}/resources: stale files there go.
bool WriteResources(const fs::path& output, const std::vector<ArchiveEntry>& files, std::vector<std::string>& errors) {
    const fs::path dir = output / std::string(kResourceFolder);
    std::set<fs::path> written;
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const ArchiveEntry& f : files) {
        const fs::path target = dir / f.name;
        std::string error;
        if (!WriteWhole(target, f.data, error)) {
            errors.push_back(error);
            return false;
        }
        written.insert(target.lexically_normal());
    }
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec))
        if (std::error_code kind; !it->is_directory(kind) && !written.count(it->path().lexically_normal()))
            stale.push_back(it->path());
    for (const fs::path& p : stale) fs::remove(p, ec);
    return true;
}

}  // namespace

uint32_t Crc32(std::string_view data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::optional<std::string> WriteArchive(const Manifest& manifest, std::vector<ArchiveEntry> entries,
                                        std::string& error) {
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    entries.insert(entries.begin(), ArchiveEntry{std::string(kManifestEntry), WriteManifest(manifest)});

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!buffer) {
        error = zip_error_strerror(&err);
        zip_error_fini(&err);
        return std::nullopt;
    }
    zip_source_keep(buffer);  // read back after zip_close
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
    if (!za) {
        error = zip_error_strerror(&err);
        zip_error_fini(&err);
        zip_source_free(buffer);
        return std::nullopt;
    }
    zip_error_fini(&err);
    auto fail = [&](std::string why) {
        error = std::move(why);
        zip_discard(za);
        zip_source_free(buffer);
        return std::nullopt;
    };
    for (const ArchiveEntry& e : entries) {
        zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = s ? zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (s) zip_source_free(s);
            return fail("entry " + e.name + ": " + zip_strerror(za));
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_dostime(za, i, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
            return fail("entry " + e.name + ": " + zip_strerror(za));
    }
    if (zip_close(za) != 0) return fail(zip_strerror(za));

    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_open(buffer) != 0) {
        error = "the archive cannot be read back";
        zip_source_free(buffer);
        return std::nullopt;
    }
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        out.resize(static_cast<size_t>(st.size));
        if (zip_source_read(buffer, out.data(), out.size()) != zip_int64_t(out.size())) out.clear();
    }
    zip_source_close(buffer);
    zip_source_free(buffer);
    if (out.empty()) {
        error = "the archive cannot be read back";
        return std::nullopt;
    }
    return out;
}

PackResult Pack(const PackOptions& options) {
    PackResult result;
    std::vector<std::string>& errors = result.errors;
    if (!PlainRelative(options.bundlePath)) {
        errors.push_back("the bundle path \"" + options.bundlePath + "\" must be a plain relative path");
        return result;
    }
    if (!options.resources.empty() && fs::path(options.bundlePath).begin()->string() == kResourceFolder) {
        errors.push_back("the bundle path \"" + options.bundlePath + "\" would mix bundles into the resources");
        return result;
    }

    std::map<std::string, Source> sources;
    std::error_code ec;
    if (fs::exists(options.source, ec)) {
        if (!fs::is_directory(options.source, ec)) {
            errors.push_back(options.source.string() + " is not a folder");
            return result;
        }
        for (auto it = fs::recursive_directory_iterator(options.source, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            const fs::path& p = it->path();
            const std::string fileName = p.filename().string();
            std::error_code kind;
            if (!fileName.empty() && fileName[0] == '.') {
                if (it->is_directory(kind)) it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file(kind)) continue;
            const fs::path dir = p.parent_path();
            const std::string name = dir.lexically_relative(options.source).generic_string();
            if (name == "." || name.empty()) {
                errors.push_back(p.string() + ": files directly in the source folder belong to no bundle");
                continue;
            }
            Source& src = sources[name];
            src.dir = dir;
            if (fileName == "bundle.json") src.hasSettings = true;
            else src.files.push_back(p);
        }
        if (ec) errors.push_back(options.source.string() + ": " + ec.message());
    }

    std::map<std::string, Built> built;
    for (auto& entry : sources) {
        std::sort(entry.second.files.begin(), entry.second.files.end());
        if (auto b = BuildBundle(entry.first, entry.second, options, errors)) built.emplace(entry.first, std::move(*b));
    }
    if (errors.empty()) CheckDependencies(built, errors);
    std::vector<ArchiveEntry> resources;
    if (!options.resources.empty()) resources = ReadResources(options.resources, errors);
    if (!errors.empty()) return result;

    const fs::path bundleDir = options.output / options.bundlePath;
    std::set<fs::path> written;
    for (auto& entry : built) {
        Built& b = entry.second;
        b.info.file = bundleDir / (entry.first + std::string(kSuffix));
        std::string error;
        if (!WriteWhole(b.info.file, b.bytes, error)) {
            errors.push_back(error);
            return result;
        }
        written.insert(b.info.file.lexically_normal());
        result.bundles.push_back(b.info);
    }
    if (fs::is_directory(bundleDir, ec)) {
        std::vector<fs::path> stale;
        for (auto it = fs::recursive_directory_iterator(bundleDir, ec); !ec && it != fs::end(it); it.increment(ec))
            if (std::error_code kind; it->is_regular_file(kind) && it->path().extension() == kSuffix &&
                !written.count(it->path().lexically_normal()))
                stale.push_back(it->path());
        for (const fs::path& p : stale) fs::remove(p, ec);
    }

    VersionFile vc{options.versionNum, options.bundlePath, false, {}};
    for (const PackedBundle& b : result.bundles)
        vc.bundles.push_back({b.crc, b.dependencies, b.encrypted, b.md5, b.name, b.size});
    std::string error;
    if (!WriteWhole(options.output / kVersionFile, WriteVersionFile(vc), error)) {
        errors.push_back(error);
        return result;
    }
    if (!options.resources.empty() && !WriteResources(options.output, resources, errors)) return result;
    result.ok = true;
    return result;
}

}  // namespace engine::bundle
