// Asset bundles: zip archives (suffix ".bytes") the game loads its content
// from by asset name and type. The packer (engine/bundle/pack.h) writes
// them; the game's bundle manager opens, caches and unloads them.
//
//   auto b = engine::bundle::Bundle::Open(path);                // null + a log line if unusable
//   auto enc = engine::bundle::Bundle::Open(path, password);    // encrypted as a whole
//   if (auto text = b->LoadAsset("Item", engine::bundle::AssetType::Text)) parse(text->data);
//   auto op = engine::bundle::Bundle::OpenAsync(path);          // in a routine:
//   co_await op;                                                // done on the next frame
//   std::unique_ptr<engine::bundle::Bundle> opened = op.TakeBundle();
//
// Layout: one entry "manifest.json" listing the assets (below), then the
// asset entries "assets/<file name>", all deflated, sorted by name, with one
// fixed time, so the same input gives the same bytes. An encrypted bundle is
// the whole archive through engine::crypto::XxteaEncrypt with the password
// (the "bundlePassword" setting; never logged).
//
// Manifest: {"bundle": "<name>", "assets": [asset, ...]}; an asset is
//   {"name", "type": "text" | "bytes", "entry"}                 the entry's bytes
//   {"name", "type": "template", "source": "tree", "entry"}      a node tree (node_tree.h)
//   {"name", "type": "template", "source": "registered", "entry"}
//                         the entry is {"template": "<path>"}: a template registered in code
//   {"name", "type": "sprite", "width", "height"}                a sprite by name and size
//                         (optional "x", "y": a sheet's sprite's place from the sheet's
//                         top-left; "border": [left, bottom, right, top] for slicing)
//   {"name", "type": "audio", "length"}                          a clip by name and seconds
// (a sprite or clip may also name an "entry": its PNG or sound file, loaded
// into the asset's data and registered by name, see asset_file.h)
// and may list "subAssets" (assets of the same forms, one level only), as a
// sprite sheet lists its sprites.
//
// Safety: a bundle is data only; nothing in it is executed, and entries are
// read into memory by name, never written out as files. Opening refuses an
// archive with an entry whose stated size is over kMaxEntrySize, stated
// sizes that add up to more than kMaxTotalSize, or more than kMaxEntries
// entries. The archive structure and the manifest are checked at open; an
// entry's data is checked (CRC) when it is read, and a damaged entry gives
// no asset and a log line.
//
// Loaded assets: text and bytes are copies; templates are shared (the same
// asset gives an equal Template each time). Unload(false) closes the archive
// and leaves every asset handed out working. Unload(true) also releases
// them: alive() turns false, the objects instantiated from the bundle's node
// trees that still exist are destroyed (engine::Destroy), and instantiating
// one of its node-tree templates throws engine::Failure. Templates that name
// a registered template are the game's code, not the bundle's: their copies
// are left alone. Destroying a Bundle is Unload(false).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/template.h"

namespace engine::bundle {

inline constexpr std::string_view kSuffix = ".bytes";
inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr uint64_t kMaxEntrySize = uint64_t(64) << 20;
inline constexpr uint64_t kMaxTotalSize = uint64_t(256) << 20;
inline constexpr uint64_t kMaxEntries = 65536;

enum class AssetType { Text, Bytes, Template, Sprite, AudioClip };

// "text", "bytes", "template", "sprite", "audio".
const char* AssetTypeName(AssetType type);

struct AssetInfo {
    std::string name;
    AssetType type = AssetType::Bytes;
    std::string entry;      // text, bytes, templates: the archive entry
    bool nodeTree = false;  // templates: a node tree, else a registered template
    int width = 0;          // sprites, pixels
    int height = 0;
    int x = 0, y = 0;       // a sheet's sprites: where they lie, from its top-left
    std::array<int, 4> border{};  // sprites: left, bottom, right, top, pixels
    double length = 0;      // audio clips, seconds
    std::vector<AssetInfo> subAssets;
};

struct Manifest {
    std::string bundle;
    std::vector<AssetInfo> assets;
};

// False, with a reason in error, for anything but a well-formed manifest
// (unknown keys and types, a missing name or entry, an entry name that is
// not a plain relative path, a name given twice for one type, sub-assets
// of sub-assets).
bool ReadManifest(std::string_view text, Manifest& out, std::string& error);
// Compact JSON with the keys in the order above.
std::string WriteManifest(const Manifest& manifest);

namespace detail {
struct Life;
}

class Asset {
public:
    std::string name;
    AssetType type = AssetType::Bytes;
    std::string data;  // text and bytes; a sprite's PNG, a clip's sound file, when it has one
    Template tmpl;     // templates
    int width = 0;     // sprites
    int height = 0;
    int x = 0, y = 0;  // a sheet's sprites: where they lie in data's sheet
    std::array<int, 4> border{};
    double length = 0;  // audio clips

    // False once its bundle was unloaded with its assets. Assets of no
    // bundle (the built-in resources) stay alive.
    bool alive() const;

private:
    friend class Bundle;
    std::shared_ptr<const detail::Life> life_;
};

class OpenOperation;

class Bundle {
public:
    // Null (and logged) when the file cannot be read, decrypted or opened.
    // An empty password means the bundle is not encrypted. The bytes are
    // read at once, so the file may be replaced while the bundle is open.
    static std::unique_ptr<Bundle> Open(const std::string& path, std::string_view password = {});
    static std::unique_ptr<Bundle> OpenFromMemory(std::string data, std::string_view password = {});
    // The same work, done in the first frame after the call (before that
    // frame's routines run), or at once by OpenOperation::CompleteNow.
    static OpenOperation OpenAsync(std::string path, std::string password = {});
    static OpenOperation OpenFromMemoryAsync(std::string data, std::string password = {});

    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // The name the manifest gives.
    const std::string& name() const { return manifest_.bundle; }
    const Manifest& manifest() const { return manifest_; }

    // The main asset of that name and type, else a sub-asset (a sheet's
    // sprite by its own name). Nothing for a name the bundle does not have
    // with that type (quietly: callers word their own message), for a
    // damaged entry and after Unload (both logged).
    std::optional<Asset> LoadAsset(std::string_view name, AssetType type);
    // Every asset of the type, each followed by its sub-assets of the type,
    // in manifest order.
    std::vector<Asset> LoadAllAssets(AssetType type);
    // The named asset, then its sub-assets of the type; empty when the
    // bundle has no such asset.
    std::vector<Asset> LoadAssetWithSubAssets(std::string_view name, AssetType type);

    // See the header note. Later loads give nothing.
    void Unload(bool unloadAllLoadedObjects);
    bool unloaded() const { return archive_ == nullptr; }

private:
    struct Archive;
    Bundle();
    static std::unique_ptr<Bundle> FromBytes(std::string data, std::string_view password, const std::string& label);
    std::optional<Asset> Load(const AssetInfo& info);
    std::optional<std::string> ReadEntry(const AssetInfo& info);

    std::string label_;  // how log lines name the bundle
    std::string bytes_;  // what the archive reads from
    Archive* archive_ = nullptr;
    Manifest manifest_;
    std::shared_ptr<detail::Life> life_;
    std::vector<std::pair<const AssetInfo*, Template>> templates_;
};

// A pending open a routine can await (`co_await op;`); copies share it.
class OpenOperation : public AsyncOperation {
public:
    // The bundle once done, or null when it could not be opened or was
    // taken already.
    std::unique_ptr<Bundle> TakeBundle();
    // Opens now when still pending (a synchronous load that finds an
    // asynchronous one under way).
    void CompleteNow();

private:
    friend class Bundle;
    struct Pending;
    explicit OpenOperation(std::shared_ptr<Pending> pending);
    std::shared_ptr<Pending> pending_;
};

}  // namespace engine::bundle
