#include "engine/bundle/version_file.h"

#include <unordered_set>

#include "engine/core/files.h"
#include "engine/json/json.h"

namespace engine::bundle {

namespace {

bool Refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

template <class Int>
bool ReadUnsigned(const json::Json& obj, const char* key, Int& out) {
    const auto* v = json::Find(obj, key);
    if (!v) return true;
    int64_t n = 0;
    if (!json::ReadValue(*v, n) || n < 0 || n > int64_t(UINT32_MAX)) return false;
    out = static_cast<Int>(n);
    return true;
}

// Present members must have the right kind; absent ones keep the default.
template <class T>
bool ReadOptional(const json::Json& obj, const char* key, T& out) {
    const auto* v = json::Find(obj, key);
    return !v || json::ReadValue(*v, out);
}

bool ReadEntry(const json::Json& j, VersionEntry& e, std::string& error) {
    if (!j.is_object()) return Refuse(error, "a bundle entry is not an object");
    if (!ReadUnsigned(j, "CRC", e.crc) || !ReadOptional(j, "Dependency", e.dependencies) ||
        !ReadOptional(j, "Encrypted", e.encrypted) || !ReadOptional(j, "MD5", e.md5) ||
        !ReadOptional(j, "Name", e.name) || !ReadUnsigned(j, "Size", e.size))
        return Refuse(error, "a bundle entry has a value of the wrong kind");
    if (!IsPlainRelativePath(e.name)) return Refuse(error, "unsafe bundle name \"" + e.name + "\"");
    if (!e.md5.empty() && !IsMd5Hex(e.md5)) return Refuse(error, "bad digest for bundle " + e.name);
    for (const auto& d : e.dependencies)
        if (!IsPlainRelativePath(d)) return Refuse(error, "unsafe dependency name \"" + d + "\"");
    return true;
}

}  // namespace

bool IsMd5Hex(std::string_view digest) {
    if (digest.size() != 32) return false;
    for (char c : digest)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool ReadVersionFile(std::string_view text, VersionFile& out, std::string& error) {
    json::Json doc;
    if (!json::Parse(text, doc) || !doc.is_object()) return Refuse(error, "not a JSON object");
    VersionFile file;
    if (!ReadOptional(doc, "VersionNum", file.versionNum) ||
        !ReadOptional(doc, "BundleRelativePath", file.bundleRelativePath) ||
        !ReadOptional(doc, "NeedFixBundles", file.needFixBundles))
        return Refuse(error, "a value of the wrong kind");
    // An empty folder means the bundles sit right in the package folder.
    if (!file.bundleRelativePath.empty() && !IsPlainRelativePath(file.bundleRelativePath))
        return Refuse(error, "unsafe bundle folder \"" + file.bundleRelativePath + "\"");
    if (const auto* list = json::Find(doc, "Bundles")) {
        if (!list->is_array()) return Refuse(error, "\"Bundles\" is not an array");
        std::unordered_set<std::string> seen;
        for (const auto& j : *list) {
            VersionEntry e;
            if (!ReadEntry(j, e, error)) return false;
            if (!seen.insert(e.name).second) return Refuse(error, "bundle " + e.name + " listed twice");
            file.bundles.push_back(std::move(e));
        }
    }
    out = std::move(file);
    return true;
}

std::string WriteVersionFile(const VersionFile& file) {
    json::OrderedJson doc;
    doc["VersionNum"] = file.versionNum;
    doc["BundleRelativePath"] = file.bundleRelativePath;
    doc["NeedFixBundles"] = file.needFixBundles;
    auto list = json::OrderedJson::array();
    for (const VersionEntry& b : file.bundles) {
        json::OrderedJson e;
        e["CRC"] = b.crc;
        e["Dependency"] = b.dependencies;
        e["Encrypted"] = b.encrypted;
        e["MD5"] = b.md5;
        e["Name"] = b.name;
        e["Size"] = b.size;
        list.push_back(std::move(e));
    }
    doc["Bundles"] = std::move(list);
    return json::Dump(doc);
}

}  // namespace engine::bundle
