#include "src/assets/version_config.h"

#include <unordered_set>

#include "engine/core/files.h"
#include "engine/crypto/hash.h"
#include "engine/json/json.h"
#include "engine/log/log.h"

namespace Orvel::AssetBundles {

namespace {

bool Reject(const std::string& why) {
    engine::LogError("Version file rejected: " + why);
    return false;
}

template <class Int>
bool ReadUnsigned(const engine::json::Json& obj, const char* key, Int& out) {
    const auto* v = engine::json::Find(obj, key);
    if (!v) return true;
    int64_t n = 0;
    if (!engine::json::ReadValue(*v, n) || n < 0 || n > int64_t(UINT32_MAX)) return false;
    out = static_cast<Int>(n);
    return true;
}

// Present members must have the right kind; absent ones keep the default.
template <class T>
bool ReadOptional(const engine::json::Json& obj, const char* key, T& out) {
    const auto* v = engine::json::Find(obj, key);
    return !v || engine::json::ReadValue(*v, out);
}

bool ReadEntry(const engine::json::Json& j, BundleInfo& info) {
    if (!j.is_object()) return Reject("a bundle entry is not an object");
    if (!ReadUnsigned(j, "CRC", info.CRC) || !ReadOptional(j, "Dependency", info.Dependency) ||
        !ReadOptional(j, "Encrypted", info.Encrypted) || !ReadOptional(j, "MD5", info.MD5) ||
        !ReadOptional(j, "Name", info.Name) || !ReadUnsigned(j, "Size", info.Size))
        return Reject("a bundle entry has a value of the wrong kind");
    if (!engine::IsPlainRelativePath(info.Name)) return Reject("unsafe bundle name \"" + info.Name + "\"");
    // Empty marks a bundle found damaged, to be fetched again.
    if (!info.MD5.empty() && !IsMd5Hex(info.MD5)) return Reject("bad digest for bundle " + info.Name);
    for (const auto& d : info.Dependency)
        if (!engine::IsPlainRelativePath(d)) return Reject("unsafe dependency name \"" + d + "\"");
    return true;
}

}  // namespace


bool IsMd5Hex(std::string_view digest) {
    if (digest.size() != 32) return false;
    for (char c : digest)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<VersionConfig> VersionConfig::ParseJson(std::string_view bytes) {
    engine::json::Json doc;
    if (!engine::json::Parse(bytes, doc) || !doc.is_object()) {
        Reject("not a JSON object");
        return std::nullopt;
    }
    VersionConfig cfg;
    if (!ReadOptional(doc, "VersionNum", cfg.VersionNum) ||
        !ReadOptional(doc, "BundleRelativePath", cfg.BundleRelativePath) ||
        !ReadOptional(doc, "NeedFixBundles", cfg.NeedFixBundles)) {
        Reject("a value of the wrong kind");
        return std::nullopt;
    }
    // An empty folder means the bundles sit right in the package folder.
    if (!cfg.BundleRelativePath.empty() && !engine::IsPlainRelativePath(cfg.BundleRelativePath)) {
        Reject("unsafe bundle folder \"" + cfg.BundleRelativePath + "\"");
        return std::nullopt;
    }
    if (const auto* list = engine::json::Find(doc, "Bundles")) {
        if (!list->is_array()) {
            Reject("\"Bundles\" is not an array");
            return std::nullopt;
        }
        std::unordered_set<std::string> seen;
        for (const auto& j : *list) {
            BundleInfo info;
            if (!ReadEntry(j, info)) return std::nullopt;
            if (!seen.insert(info.Name).second) {
                Reject("bundle " + info.Name + " listed twice");
                return std::nullopt;
            }
            cfg.Bundles.push_back(std::move(info));
        }
    }
    return cfg;
}

std::string BundleInfo::EncryptMD5(std::string_view bytes) { return engine::crypto::Md5Hex(bytes); }

engine::OrderedMap<std::string, BundleInfo> VersionConfig::CreateDictionary() const {
    engine::OrderedMap<std::string, BundleInfo> dict;
    for (const auto& b : Bundles) dict.emplace(b.Name, b);
    return dict;
}

std::string VersionConfig::ToJson() const {
    engine::json::OrderedJson doc;
    doc["VersionNum"] = VersionNum;
    doc["BundleRelativePath"] = BundleRelativePath;
    doc["NeedFixBundles"] = NeedFixBundles;
    auto list = engine::json::OrderedJson::array();
    for (const auto& b : Bundles) {
        engine::json::OrderedJson e;
        e["CRC"] = b.CRC;
        e["Dependency"] = b.Dependency;
        e["Encrypted"] = b.Encrypted;
        e["MD5"] = b.MD5;
        e["Name"] = b.Name;
        e["Size"] = b.Size;
        list.push_back(std::move(e));
    }
    doc["Bundles"] = std::move(list);
    return engine::json::Dump(doc);
}

}  // namespace Orvel::AssetBundles
