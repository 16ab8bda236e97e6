/*
 * Opens a zip archive, optionally encrypted, checks its manifest and size limits up front, and
 * then loads assets from it on request. Open and OpenFromMemory both lead to FromBytes, which
 * yields a bundle only when the whole check passes. Every load goes through Load, which reads
 * entries with ReadEntry and keeps the templates it has built. Loaded assets share a Life with
 * their bundle, so they can still tell after the bundle is gone whether it was unloaded together
 * with its objects. OpenOperation runs the same opening later, from a frame poller or when asked
 * to finish now.
 */
#include "engine/bundle/bundle.h"

#include "engine/bundle/asset_file.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <utility>

#include "engine/bundle/node_tree.h"
#include "engine/core/failure.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/crypto/xxtea.h"
#include "engine/json/json.h"
#include "engine/log/log.h"

namespace engine::bundle {

namespace detail {
// What the assets handed out share with their bundle.
struct Life {
    // Set only by Unload(true). From then on Asset::alive is false and the node tree templates
    // refuse to build.
    bool released = false;
    // Roots built from the bundle's node trees.
    std::vector<Ref<GameObject>> instances;

    // Remembers a root so that Unload(true) can destroy it; the templates built in Bundle::Load
    // call this after each build.
    void Track(GameObject& root) {
        // Dead references are swept only when the vector is full, so most calls just append. With
        // 8 slots full and 3 roots gone, 5 stay and the new one fits without growing the storage.
        if (instances.size() == instances.capacity())
            instances.erase(std::remove_if(instances.begin(), instances.end(), [](const Ref<GameObject>& r) { return !r; }),
                            instances.end());
        instances.emplace_back(&root);
    }
};
}  // namespace detail

namespace {

using Json = json::Json;
using OrderedJson = json::OrderedJson;

struct TypeName {
    AssetType type;
    const char* name;
};
// Serves both directions, reading and writing the manifest, so the two cannot drift apart.
constexpr TypeName kTypeNames[] = {
    {AssetType::Text, "text"},       {AssetType::Bytes, "bytes"},      {AssetType::Template, "template"},
    {AssetType::Sprite, "sprite"},   {AssetType::AudioClip, "audio"},
};

// An unknown name leaves out untouched.
bool TypeFromName(std::string_view name, AssetType& out) {
    for (const TypeName& t : kTypeNames)
        if (name == t.name) {
            out = t.type;
            return true;
        }
    return false;
}

// Relative, '/'-separated, no empty, "." or ".." parts, no backslashes.
bool PlainEntryName(std::string_view name) {
    if (name.empty() || name.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    // The bound is inclusive so that a trailing slash is caught: for "a/" the second round starts
    // at 2, the size, and finds an empty part. A leading or doubled slash gives an empty part in
    // the same way.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Four whole numbers of 0 or more.
bool ReadBorder(const Json& j, std::array<int, 4>& out) {
    if (!j.is_array() || j.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        // The upper limit of 16777216 keeps the cast to int from losing anything.
        if (!j[i].is_number_integer() || j[i].get<int64_t>() < 0 || j[i].get<int64_t>() > (1 << 24)) return false;
        out[i] = static_cast<int>(j[i].get<int64_t>());
    }
    return true;
}

// Reads one manifest asset, calling itself for its sub-assets with topLevel false. The nesting
// stops there, because a sub-asset may not have "subAssets" itself. On failure out can be partly
// filled; ReadManifest then drops it.
bool ReadAssetInfo(const Json& j, AssetInfo& out, bool topLevel, const std::string& where, std::string& error) {
    if (!j.is_object()) {
        error = where + ": an asset must be an object";
        return false;
    }
    std::string typeName;
    if (!json::Read(j, "name", out.name) || out.name.empty()) {
        error = where + ": an asset needs a \"name\"";
        return false;
    }
    const std::string at = where + " \"" + out.name + "\"";
    if (!json::Read(j, "type", typeName) || !TypeFromName(typeName, out.type)) {
        error = at + ": unknown or missing \"type\"";
        return false;
    }
    const bool hasEntry = out.type == AssetType::Text || out.type == AssetType::Bytes || out.type == AssetType::Template;
    // A sprite or clip may carry its PNG or sound file.
    const bool mayHaveEntry = out.type == AssetType::Sprite || out.type == AssetType::AudioClip;
    // Collects the keys this type may have, so that a key of another type, such as "length" on a
    // sprite, is reported and not ignored.
    std::set<std::string> allowed = {"name", "type"};
    if (hasEntry || mayHaveEntry) allowed.insert("entry");
    if (out.type == AssetType::Template) allowed.insert("source");
    if (out.type == AssetType::Sprite) allowed.insert({"width", "height", "x", "y", "border"});
    if (out.type == AssetType::AudioClip) allowed.insert("length");
    if (topLevel) allowed.insert("subAssets");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!allowed.count(it.key())) {
            error = at + ": \"" + it.key() + "\" does not belong to a " + typeName + " asset here";
            return false;
        }
    // Text, bytes and templates must name an entry. A sprite or clip may leave the key out, but if
    // it is there it has to be valid too.
    if ((hasEntry || (mayHaveEntry && json::Find(j, "entry"))) &&
        (!json::Read(j, "entry", out.entry) || !PlainEntryName(out.entry))) {
        error = at + ": \"entry\" must name an archive entry by a plain relative path";
        return false;
    }
    if (out.type == AssetType::Template) {
        std::string source;
        // The result of Read can be ignored: when the key is missing the string stays empty and
        // fails the next test.
        json::Read(j, "source", source);
        if (source != "tree" && source != "registered") {
            error = at + ": \"source\" must be \"tree\" or \"registered\"";
            return false;
        }
        out.nodeTree = source == "tree";
    }
    if (out.type == AssetType::Sprite &&
        (!json::Read(j, "width", out.width) || !json::Read(j, "height", out.height) || out.width < 0 || out.height < 0)) {
        error = at + ": a sprite needs a \"width\" and \"height\" of 0 or more";
        return false;
    }
    // All three are optional and keep their defaults when absent; a key that is present must hold
    // a valid value.
    if (out.type == AssetType::Sprite &&
        ((json::Find(j, "x") && (!json::Read(j, "x", out.x) || out.x < 0)) ||
         (json::Find(j, "y") && (!json::Read(j, "y", out.y) || out.y < 0)) ||
         (json::Find(j, "border") && !ReadBorder(*json::Find(j, "border"), out.border)))) {
        error = at + ": a sprite's \"x\" and \"y\" must be 0 or more and its \"border\" four such numbers";
        return false;
    }
    if (out.type == AssetType::AudioClip &&
        (!json::Read(j, "length", out.length) || !std::isfinite(out.length) || out.length < 0)) {
        error = at + ": an audio clip needs a \"length\" of 0 or more seconds";
        return false;
    }
    if (const Json* subs = json::Find(j, "subAssets")) {
        if (!subs->is_array()) {
            error = at + ": \"subAssets\" must be an array";
            return false;
        }
        // The sub-asset's message begins with its parent's name, so an error shows the way down to
        // the faulty entry.
        for (const Json& s : *subs) {
            AssetInfo sub;
            if (!ReadAssetInfo(s, sub, false, at + ": sub-asset", error)) return false;
            out.subAssets.push_back(std::move(sub));
        }
    }
    return true;
}

// The counterpart of ReadAssetInfo: it writes just the keys that function accepts for the type.
OrderedJson WriteAssetInfo(const AssetInfo& a) {
    OrderedJson j;
    j["name"] = a.name;
    j["type"] = AssetTypeName(a.type);
    if (a.type == AssetType::Template) j["source"] = a.nodeTree ? "tree" : "registered";
    // A sprite or clip without a file gets no "entry" key at all, because an empty one would be
    // refused on reading.
    if (a.type == AssetType::Text || a.type == AssetType::Bytes || a.type == AssetType::Template || !a.entry.empty())
        j["entry"] = a.entry;
    if (a.type == AssetType::Sprite) {
        j["width"] = a.width;
        j["height"] = a.height;
        // The position is written as a pair when either part is set and left out at the top-left
        // corner. A border of four zeros is left out as well.
        if (a.x || a.y) {
            j["x"] = a.x;
            j["y"] = a.y;
        }
        if (a.border != std::array<int, 4>{}) j["border"] = a.border;
    }
    if (a.type == AssetType::AudioClip) j["length"] = a.length;
    if (!a.subAssets.empty()) {
        OrderedJson subs = OrderedJson::array();
        for (const AssetInfo& s : a.subAssets) subs.push_back(WriteAssetInfo(s));
        j["subAssets"] = std::move(subs);
    }
    return j;
}

// The error is a sentence fragment such as "cannot be read", which Open puts after the file's
// label.
std::optional<std::string> ReadFile(const std::string& path, std::string& error) {
    ReadFailure why = ReadFailure::Unreadable;
    std::optional<std::string> data = ReadWholeFile(path, kMaxTotalSize, &why);
    if (!data) {
        std::error_code ec;
        // The error_code overload keeps a failing size query from throwing while the message is
        // being made.
        error = why == ReadFailure::TooLarge ? "is " + std::to_string(std::filesystem::file_size(path, ec)) +
                                                   " bytes, over the cap of " + std::to_string(kMaxTotalSize)
                                             : "cannot be read";
    }
    return data;
}

}  // namespace

// A type that the table lacks falls back to "bytes".
const char* AssetTypeName(AssetType type) {
    for (const TypeName& t : kTypeNames)
        if (t.type == type) return t.name;
    return "bytes";
}

// Builds the manifest in a local and moves it to out at the very end, so out is unchanged on
// failure.
bool ReadManifest(std::string_view text, Manifest& out, std::string& error) {
    Json doc;
    if (!json::Parse(text, doc) || !doc.is_object()) {
        error = "the manifest is not a JSON object";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "bundle" && it.key() != "assets") {
            error = "the manifest has the unknown key \"" + it.key() + "\"";
            return false;
        }
    Manifest m;
    const Json* assets = json::Find(doc, "assets");
    if (!json::Read(doc, "bundle", m.bundle) || m.bundle.empty() || !assets || !assets->is_array()) {
        error = "the manifest needs a \"bundle\" name and an \"assets\" array";
        return false;
    }
    // Names must be unique per type across the whole bundle, sub-assets included. A sprite and a
    // clip may both be called "Coin", but two sprites may not, even under different parents. The
    // lookups in LoadAsset can therefore take the first match.
    std::set<std::pair<std::string, AssetType>> seen;
    for (const Json& a : *assets) {
        AssetInfo info;
        if (!ReadAssetInfo(a, info, true, "asset", error)) return false;
        // These pointers reach into info, so they must be used up before info is moved into the
        // manifest.
        std::vector<const AssetInfo*> named{&info};
        for (const AssetInfo& s : info.subAssets) named.push_back(&s);
        for (const AssetInfo* n : named)
            if (!seen.insert({n->name, n->type}).second) {
                error = "two " + std::string(AssetTypeName(n->type)) + " assets are named \"" + n->name + "\"";
                return false;
            }
        m.assets.push_back(std::move(info));
    }
    out = std::move(m);
    return true;
}

std::string WriteManifest(const Manifest& manifest) {
    OrderedJson doc;
    doc["bundle"] = manifest.bundle;
    OrderedJson assets = OrderedJson::array();
    for (const AssetInfo& a : manifest.assets) assets.push_back(WriteAssetInfo(a));
    doc["assets"] = std::move(assets);
    return json::Dump(doc);
}

// An asset without a Life was not loaded from a bundle and counts as alive for good.
bool Asset::alive() const { return !life_ || !life_->released; }

// ---- Bundle ----

struct Bundle::Archive {
    zip_t* zip = nullptr;
};

Bundle::Bundle() = default;

// Frees the archive but leaves built objects and loaded assets usable. It also cleans up after the
// early returns in FromBytes.
Bundle::~Bundle() { Unload(false); }

std::unique_ptr<Bundle> Bundle::Open(const std::string& path, std::string_view password) {
    const std::string label = "Bundle file " + path;
    std::string error;
    std::optional<std::string> data = ReadFile(path, error);
    if (!data) {
        LogError(label + " " + error);
        return nullptr;
    }
    return FromBytes(std::move(*data), password, label);
}

std::unique_ptr<Bundle> Bundle::OpenFromMemory(std::string data, std::string_view password) {
    return FromBytes(std::move(data), password, "Bundle in memory");
}

// Does the whole opening for both sources; each failure is logged under label and gives null.
// Limits, manifest and entry names are checked here once, so that loading can rely on them.
std::unique_ptr<Bundle> Bundle::FromBytes(std::string data, std::string_view password, const std::string& label) {
    if (data.size() > kMaxTotalSize) {
        LogError(label + " is " + std::to_string(data.size()) + " bytes, over the cap");
        return nullptr;
    }
    // An empty password means the data is taken as a plain archive.
    if (!password.empty()) {
        std::optional<std::string> plain = crypto::XxteaDecrypt(data, password);
        if (!plain) {
            LogError(label + " cannot be decrypted: a wrong password or a damaged file");
            return nullptr;
        }
        data = std::move(*plain);
    }

    std::unique_ptr<Bundle> b(new Bundle());
    b->label_ = label;
    b->bytes_ = std::move(data);
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to take ownership of the buffer. It reads straight from bytes_, which
    // must therefore stay in place and unchanged until the archive is discarded.
    zip_source_t* src = zip_source_buffer_create(b->bytes_.data(), b->bytes_.size(), 0, &err);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err) : nullptr;
    if (!za) {
        LogError(label + " is not a bundle archive: " + zip_error_strerror(&err));
        // libzip takes over the source only when opening succeeds, so after a failure it has to be
        // freed here. The message is read before zip_error_fini releases the error.
        if (src) zip_source_free(src);
        zip_error_fini(&err);
        return nullptr;
    }
    zip_error_fini(&err);
    // From here on the bundle owns the handle, and the returns below release it through the
    // destructor.
    b->archive_ = new Archive{za};

    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0 || uint64_t(count) > kMaxEntries) {
        LogError(label + " has more than " + std::to_string(kMaxEntries) + " entries");
        return nullptr;
    }
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry that does not state its size cannot be held to the limits, so it is refused.
        if (zip_stat_index(za, uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            LogError(label + " has an unreadable entry");
            return nullptr;
        }
        const std::string name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "?";
        if (st.size > kMaxEntrySize) {
            LogError(label + ": entry " + name + " states " + std::to_string(st.size) + " bytes, over the cap of " +
                     std::to_string(kMaxEntrySize));
            return nullptr;
        }
        // Checked after each addition, so the sum never goes further than one entry beyond the
        // limit. Only the stated sizes are used; nothing is unpacked yet, and ReadEntry later
        // holds each entry to its stated size.
        total += st.size;
        if (total > kMaxTotalSize) {
            LogError(label + ": its entries state more than " + std::to_string(kMaxTotalSize) + " bytes");
            return nullptr;
        }
    }

    // The manifest is not listed as an asset, so a made-up AssetInfo lets ReadEntry fetch it like
    // any other entry.
    AssetInfo manifestEntry;
    manifestEntry.name = std::string(kManifestEntry);
    manifestEntry.entry = std::string(kManifestEntry);
    std::optional<std::string> text = b->ReadEntry(manifestEntry);
    std::string error;
    if (!text || !ReadManifest(*text, b->manifest_, error)) {
        // ReadEntry has already logged its own failure, so only a manifest that was read but is
        // wrong is logged here.
        if (text) LogError(label + ": " + error);
        return nullptr;
    }
    for (const AssetInfo& a : b->manifest_.assets) {
        std::vector<const AssetInfo*> all{&a};
        for (const AssetInfo& s : a.subAssets) all.push_back(&s);
        // Finds missing entries at opening time and not at the first load. Sprites and clips
        // without a file have an empty entry and are skipped.
        for (const AssetInfo* n : all)
            if (!n->entry.empty() && zip_name_locate(za, n->entry.c_str(), 0) < 0) {
                LogError(label + ": asset " + n->name + " names the missing entry " + n->entry);
                return nullptr;
            }
    }
    // Messages name the file until now, and the bundle's own name from here on.
    b->label_ = "Bundle " + b->manifest_.bundle;
    b->life_ = std::make_shared<detail::Life>();
    return b;
}

// Unpacks one entry in full, or logs the reason and returns nothing. The archive must be open; the
// public load methods test that first.
std::optional<std::string> Bundle::ReadEntry(const AssetInfo& info) {
    zip_t* za = archive_->zip;
    const zip_int64_t index = zip_name_locate(za, info.entry.c_str(), 0);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(za, uint64_t(index), 0, &st) != 0) {
        LogError(label_ + ": no entry " + info.entry);
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(za, uint64_t(index), 0);
    if (!f) {
        LogError(label_ + ": entry " + info.entry + " cannot be read: " + zip_strerror(za));
        return std::nullopt;
    }
    // The size was checked against the cap when the bundle was opened.
    std::string out(static_cast<size_t>(st.size), '\0');
    // An empty entry skips the read and counts as 0 bytes got, which matches its size.
    const zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
    char extra;
    // Reading on to the end is what makes libzip check the CRC.
    const zip_int64_t more = zip_fread(f, &extra, 1);
    // The message is taken before the file is closed, as it belongs to the open handle. If neither
    // read reported an error, a wrong size is the only cause left.
    std::string why = got < 0 || more < 0 ? zip_file_strerror(f) : "its size is not the stated one";
    zip_fclose(f);
    // Both directions are checked: too few bytes show in got, and too many let the extra read
    // return 1 instead of 0.
    if (got != zip_int64_t(out.size()) || more != 0) {
        LogError(label_ + ": entry " + info.entry + " is damaged: " + why);
        return std::nullopt;
    }
    return out;
}

// info must be an element of manifest_, not a copy, because built templates are found again by its
// address. Failures are logged and give nullopt.
std::optional<Asset> Bundle::Load(const AssetInfo& info) {
    Asset a;
    a.name = info.name;
    a.type = info.type;
    a.life_ = life_;
    switch (info.type) {
        case AssetType::Text:
        case AssetType::Bytes: {
            std::optional<std::string> data = ReadEntry(info);
            if (!data) return std::nullopt;
            a.data = std::move(*data);
            return a;
        }
        case AssetType::Sprite:
        case AssetType::AudioClip: {
            a.width = info.width;
            a.height = info.height;
            a.x = info.x;
            a.y = info.y;
            a.border = info.border;
            a.length = info.length;
            // Unlike templates, these are not kept: each load reads the entry and registers the
            // sprite or clip again.
            if (!info.entry.empty()) {
                std::optional<std::string> data = ReadEntry(info);
                if (!data) return std::nullopt;
                a.data = std::move(*data);
                // Comes last, because RegisterMedia takes the name, size, border, length and data
                // from the asset.
                RegisterMedia(a);
            }
            return a;
        }
        case AssetType::Template:
            break;
    }
    // A template loaded before is handed out again, so its entry is read and parsed just once.
    for (auto& [which, tmpl] : templates_)
        if (which == &info) {
            a.tmpl = tmpl;
            return a;
        }
    std::optional<std::string> text = ReadEntry(info);
    if (!text) return std::nullopt;
    if (info.nodeTree) {
        std::string error;
        std::shared_ptr<const NodeTree> tree = ReadNodeTree(*text, info.name, error);
        if (!tree) {
            LogError(label_ + ": asset " + info.name + ": " + error);
            return std::nullopt;
        }
        Template::Builder build = NodeTreeBuilder(std::move(tree));
        std::string gone = label_ + ": asset " + info.name + " was unloaded with its bundle";
        std::shared_ptr<detail::Life> life = life_;
        // The function holds its own share of life and copies of build and gone, and nothing of
        // the bundle itself, so the template can outlive the bundle. After Unload(false) it still
        // builds; after Unload(true) it throws Failure before touching the root.
        a.tmpl = Template(info.name, [life, build, gone](GameObject& root) {
            if (life->released) throw Failure(gone);
            build(root);
            // Tracking follows the build, so a root whose build threw is not recorded.
            life->Track(root);
        });
    } else {
        Json doc;
        std::string path;
        if (!json::Parse(*text, doc) || !doc.is_object() || doc.size() != 1 || !json::Read(doc, "template", path)) {
            LogError(label_ + ": asset " + info.name + " is not {\"template\": \"<registered path>\"}");
            return std::nullopt;
        }
        // This template belongs to the registry and not to the bundle. Objects built from it are
        // not tracked, so Unload(true) leaves them alone.
        a.tmpl = Template::Find(path);
        if (!a.tmpl) {
            LogError(label_ + ": asset " + info.name + " names the template \"" + path + "\", which is not registered");
            return std::nullopt;
        }
    }
    // Only successes are kept; after a failure the next load tries again, for example once the
    // named template has been registered.
    templates_.emplace_back(&info, a.tmpl);
    return a;
}

std::optional<Asset> Bundle::LoadAsset(std::string_view name, AssetType type) {
    if (!archive_) {
        LogError(label_ + ": \"" + std::string(name) + "\" asked of an unloaded bundle");
        return std::nullopt;
    }
    // Names are unique per type in the manifest, so at most one asset or sub-asset matches in the
    // two loops. A name that is not found gives nullopt without a log message.
    for (const AssetInfo& a : manifest_.assets)
        if (a.type == type && a.name == name) return Load(a);
    for (const AssetInfo& a : manifest_.assets)
        for (const AssetInfo& s : a.subAssets)
            if (s.type == type && s.name == name) return Load(s);
    return std::nullopt;
}

// Goes in manifest order, each asset followed by its sub-assets. One that fails to load is logged
// by Load and left out, and the rest still come.
std::vector<Asset> Bundle::LoadAllAssets(AssetType type) {
    std::vector<Asset> out;
    if (!archive_) {
        LogError(label_ + ": assets asked of an unloaded bundle");
        return out;
    }
    for (const AssetInfo& a : manifest_.assets) {
        if (a.type == type)
            if (auto asset = Load(a)) out.push_back(std::move(*asset));
        for (const AssetInfo& s : a.subAssets)
            if (s.type == type)
                if (auto asset = Load(s)) out.push_back(std::move(*asset));
    }
    return out;
}

// Searches top-level assets only, so the name of a sub-asset gives an empty list. The main asset
// comes first, followed by those of its sub-assets that have the same type.
std::vector<Asset> Bundle::LoadAssetWithSubAssets(std::string_view name, AssetType type) {
    std::vector<Asset> out;
    if (!archive_) {
        LogError(label_ + ": \"" + std::string(name) + "\" asked of an unloaded bundle");
        return out;
    }
    for (const AssetInfo& a : manifest_.assets) {
        if (a.type != type || a.name != name) continue;
        std::optional<Asset> main = Load(a);
        // Without its main asset the list stays empty, so a caller can take the first element as
        // the one it asked for.
        if (!main) return out;
        out.push_back(std::move(*main));
        for (const AssetInfo& s : a.subAssets)
            if (s.type == type)
                if (auto asset = Load(s)) out.push_back(std::move(*asset));
        break;
    }
    return out;
}

// The first call decides: once the archive is gone, later calls return at once, whatever their
// argument. The loaded assets keep their own data either way.
void Bundle::Unload(bool unloadAllLoadedObjects) {
    if (!archive_) return;
    // A bundle that failed while opening has no Life yet.
    if (unloadAllLoadedObjects && life_) {
        // Marked before anything is destroyed, so code that runs during the destruction already
        // sees the assets as gone and cannot build new roots from the bundle's node trees.
        life_->released = true;
        // The list is moved out first, so the loop does not walk the shared vector while Destroy
        // runs. Roots that have gone by themselves give null and are skipped.
        std::vector<Ref<GameObject>> instances = std::move(life_->instances);
        life_->instances.clear();
        for (const Ref<GameObject>& r : instances)
            if (GameObject* g = r.get()) Destroy(g);
    }
    templates_.clear();
    // The archive reads from bytes_, so it has to be discarded before the buffer is released.
    // Discarding drops the handle without writing anything.
    zip_discard(archive_->zip);
    delete archive_;
    archive_ = nullptr;
    // The swap gives the memory back, which clear() would not have to do.
    std::string().swap(bytes_);
}

// ---- asynchronous open ----

struct OpenOperation::Pending {
    bool fromFile = false;
    // Moved from or emptied once Run has used it.
    std::string source;  // the path, or the bytes
    std::string password;
    // Shares its state with every copy of the OpenOperation, so completing it here completes them
    // all.
    AsyncOperation done;
    int poller = 0;
    bool started = false;
    std::unique_ptr<Bundle> result;

    // Called by the frame poller or by CompleteNow, whichever comes first; started turns the later
    // call into nothing. The opening runs in full within this call, so the frame in which it
    // happens waits for it.
    void Run() {
        if (started) return;
        started = true;
        // The poller is needed for one run only, and this also cancels it when CompleteNow got
        // here first.
        RemoveFramePoller(poller);
        result = fromFile ? Bundle::Open(source, password) : Bundle::OpenFromMemory(std::move(source), password);
        std::string().swap(source);
        std::string().swap(password);
        // Comes after result is set, so whoever reacts to the completion can take the bundle. A
        // failed opening completes too, with a null result.
        done.Complete();
    }
};

OpenOperation::OpenOperation(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {
    // Has to happen before the poller is added, since Run completes the operation through done.
    pending_->done = *this;  // shares the completion state with every copy
    // The poller holds its own share of the pending state, so a caller may drop the operation and
    // the poller still has valid data to work on.
    std::shared_ptr<Pending> p = pending_;
    // The input phase comes before the frame's routines, which then see it done.
    pending_->poller = AddFramePoller(FramePhase::Input, [p] { p->Run(); });
}

OpenOperation Bundle::OpenAsync(std::string path, std::string password) {
    auto p = std::make_shared<OpenOperation::Pending>();
    p->fromFile = true;
    p->source = std::move(path);
    p->password = std::move(password);
    return OpenOperation(std::move(p));
}

// fromFile keeps its default of false, which makes Run treat source as the bytes and not as a
// path.
OpenOperation Bundle::OpenFromMemoryAsync(std::string data, std::string password) {
    auto p = std::make_shared<OpenOperation::Pending>();
    p->source = std::move(data);
    p->password = std::move(password);
    return OpenOperation(std::move(p));
}

// Hands over ownership, so only the first call after completion gets the bundle. It is null before
// that, after a failed opening and on later calls, from other copies too.
std::unique_ptr<Bundle> OpenOperation::TakeBundle() { return std::move(pending_->result); }

// Opens the bundle within this call instead of waiting for the next input phase; it does nothing
// if that has already happened.
void OpenOperation::CompleteNow() { pending_->Run(); }

}  // namespace engine::bundle
