#include "engine/bundle/asset_file.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/json/json.h"

namespace engine::bundle {

namespace {

using Json = json::Json;

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Only the listed keys.
bool OnlyKeys(const Json& j, std::initializer_list<std::string_view> keys) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) return false;
    return true;
}

bool ReadSize(const Json& j, AssetInfo& a) {
    return json::Read(j, "width", a.width) && json::Read(j, "height", a.height) && a.width >= 0 && a.height >= 0;
}

struct Suffix {
    std::string_view text;
    AssetType type;
    bool nodeTree;
};
constexpr Suffix kSuffixes[] = {
    {".tree.json", AssetType::Template, true},
    {".template.json", AssetType::Template, false},
    {".sprite.json", AssetType::Sprite, false},
    {".clip.json", AssetType::AudioClip, false},
};

}  // namespace

AssetFileKind ClassifyAssetFile(std::string_view fileName) {
    const std::string lower = Lower(fileName);
    AssetFileKind k;
    for (const Suffix& s : kSuffixes)
        if (EndsWith(lower, s.text)) {
            k.name = std::string(fileName.substr(0, fileName.size() - s.text.size()));
            k.type = s.type;
            k.nodeTree = s.nodeTree;
            return k;
        }
    const size_t dot = fileName.rfind('.');
    k.name = std::string(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
    const std::string ext = dot == std::string_view::npos ? "" : lower.substr(dot);
    k.type = (ext == ".txt" || ext == ".csv" || ext == ".json") ? AssetType::Text : AssetType::Bytes;
    return k;
}

bool ReadAssetFile(const std::filesystem::path& file, std::string_view data, AssetFile& out, std::string& error) {
    const std::string where = file.string();
    const AssetFileKind kind = ClassifyAssetFile(file.filename().string());
    out = AssetFile{};
    AssetInfo& a = out.info;
    a.name = kind.name;
    a.type = kind.type;
    a.nodeTree = kind.nodeTree;
    if (a.name.empty()) {
        error = where + ": the file name gives an empty asset name";
        return false;
    }
    if (a.type == AssetType::Text || a.type == AssetType::Bytes) return true;
    if (a.type == AssetType::Template && a.nodeTree) {
        out.tree = ReadNodeTree(data, a.name, error);
        if (!out.tree) {
            error = where + ": " + error;
            return false;
        }
        return true;
    }
    Json doc;
    if (!json::Parse(data, doc) || !doc.is_object()) {
        error = where + ": not a JSON object";
        return false;
    }
    switch (a.type) {
        case AssetType::Template:
            if (doc.size() != 1 || !json::Read(doc, "template", out.templatePath) || out.templatePath.empty()) {
                error = where + ": must be {\"template\": \"<registered path>\"}";
                return false;
            }
            return true;
        case AssetType::Sprite: {
            const Json* sprites = json::Find(doc, "sprites");
            if (!OnlyKeys(doc, {"width", "height", "sprites"}) || !ReadSize(doc, a) ||
                (sprites && !sprites->is_array())) {
                error = where + ": must be {\"width\": W, \"height\": H, \"sprites\": [...]} with sizes of 0 or more";
                return false;
            }
            if (sprites)
                for (const Json& s : *sprites) {
                    AssetInfo sub;
                    sub.type = AssetType::Sprite;
                    if (!s.is_object() || !OnlyKeys(s, {"name", "width", "height"}) ||
                        !json::Read(s, "name", sub.name) || sub.name.empty() || !ReadSize(s, sub)) {
                        error = where + ": every sprite must be {\"name\", \"width\", \"height\"}";
                        return false;
                    }
                    a.subAssets.push_back(std::move(sub));
                }
            return true;
        }
        case AssetType::AudioClip:
            if (!OnlyKeys(doc, {"length"}) || !json::Read(doc, "length", a.length) || !std::isfinite(a.length) ||
                a.length < 0) {
                error = where + ": must be {\"length\": seconds}";
                return false;
            }
            return true;
        case AssetType::Text:
        case AssetType::Bytes:
            break;
    }
    return true;
}

}  // namespace engine::bundle
