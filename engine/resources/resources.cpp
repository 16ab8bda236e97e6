/*
 * Turns plain relative paths into assets, taking templates registered in the process before files
 * under a root folder. A path is checked, matched against classified file names in its folder, and
 * each chosen file is read whole, parsed and converted to an Asset, with media registered on the
 * way. Loaded assets are not cached here, so each load reads its files again. The only state kept
 * here is the root override. Unloading goes the other way: it gathers the texture names the open
 * scenes use and lets sprites outside that set go.
 */
#include "engine/resources/resources.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/audio/audio.h"
#include "engine/bundle/asset_file.h"
#include "engine/bundle/pack.h"
#include "engine/core/application.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/scene3d/material.h"
#include "engine/scene3d/mesh.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace engine {

namespace {

namespace fs = std::filesystem;
using bundle::Asset;
using bundle::AssetType;

// Empty means no override, and root() then falls back to the package.
std::string& RootOverride() {
    static std::string folder;
    return folder;
}

// The visible regular files directly in dir, by file name.
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error_code overloads a missing folder gives an empty list instead of an exception,
    // and a failure midway keeps the files found so far.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Separate from ec, so an entry whose type cannot be read is skipped without ending the
        // walk.
        std::error_code kind;
        if (it->path().filename().string()[0] != '.' && it->is_regular_file(kind)) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting fixes which file Load picks and the order LoadAll
    // returns.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> ReadWhole(const fs::path& file) {
    ReadFailure why = ReadFailure::Unreadable;
    std::optional<std::string> data = ReadWholeFile(file, bundle::kMaxEntrySize, &why);
    if (!data)
        LogError("Resources: " + file.string() + (why == ReadFailure::TooLarge ? " is over the size cap" : " cannot be read"));
    return data;
}

// Copies the metadata only; ReadAssets fills in data or tmpl.
Asset Described(const bundle::AssetInfo& info) {
    Asset a;
    a.name = info.name;
    a.type = info.type;
    a.width = info.width;
    a.height = info.height;
    a.x = info.x;
    a.y = info.y;
    a.border = info.border;
    a.length = info.length;
    return a;
}

// The file's asset followed by its sub-assets; false (logged) when the file
// cannot be read or breaks its kind's rule.
bool ReadAssets(const fs::path& file, std::vector<Asset>& out) {
    // Each failing return comes before the first push_back, so a bad file leaves out untouched and
    // LoadAll can ignore the result.
    std::optional<std::string> data = ReadWhole(file);
    if (!data) return false;
    bundle::AssetFile f;
    std::string error;
    if (!bundle::ReadAssetFile(file, *data, f, error)) {
        LogError("Resources: " + error);
        return false;
    }
    Asset a = Described(f.info);
    if (a.type == AssetType::Text || a.type == AssetType::Bytes) {
        a.data = std::move(*data);
    } else if (f.withData) {
        a.data = std::move(*data);
        bundle::RegisterMedia(a);
    } else if (f.tree) {
        a.tmpl = NodeTreeTemplate(f.tree);
    } else if (a.type == AssetType::Template) {
        a.tmpl = Template::Find(f.templatePath);
        if (!a.tmpl) {
            LogError("Resources: " + file.string() + " names the template \"" + f.templatePath +
                     "\", which is not registered");
            return false;
        }
    }
    // Copied before a is moved into out, because every sub-asset gets the whole sheet's bytes as
    // its own data.
    const std::string sheet = f.withData ? a.data : std::string();
    out.push_back(std::move(a));
    for (const bundle::AssetInfo& sub : f.info.subAssets) {
        out.push_back(Described(sub));
        if (f.withData) {
            out.back().data = sheet;
            bundle::RegisterMedia(out.back());
        }
    }
    return true;
}

// Must run before the path is joined to the root: with std::filesystem, joining an absolute path
// would replace the root altogether.
bool Checked(std::string_view path) {
    if (IsPlainRelativePath(path)) return true;
    LogError("Resources: refused the path \"" + std::string(path) + "\" (plain relative segments only)");
    return false;
}

// The files of path's folder that path names, by file name.
std::vector<fs::path> NamedFiles(const fs::path& root, std::string_view path) {
    // For "icons/sword" the folder is root/icons and the name "sword"; without a slash the root
    // itself is searched.
    const size_t slash = path.rfind('/');
    const fs::path dir = slash == std::string_view::npos ? root : root / std::string(path.substr(0, slash));
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::vector<fs::path> files = FilesIn(dir);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [name](const fs::path& f) {
                                   return bundle::ClassifyAssetFile(f.filename().string()).name != name;
                               }),
                files.end());
    return files;
}

std::optional<Asset> Registered(std::string_view path) {
    Template t = Template::Find(path);
    if (!t) return std::nullopt;
    Asset a;
    // Read before t is moved from below.
    a.name = t.name();
    a.type = AssetType::Template;
    a.tmpl = std::move(t);
    return a;
}

}  // namespace

// An empty result means there is no folder to read, and both loaders then stop after registered
// templates.
std::string Resources::root() {
    if (!RootOverride().empty()) return RootOverride();
    const std::string& package = Application::packagePath();
    return package.empty() ? std::string() : (fs::path(package) / std::string(bundle::kResourceFolder)).string();
}

void Resources::SetRoot(std::string folder) {
    // The static's initialiser runs once, so repeated calls register a single reset handler.
    static bool registered = (RegisterReset([] { RootOverride().clear(); }), true);
    (void)registered;
    RootOverride() = std::move(folder);
}

std::optional<Asset> Resources::Load(std::string_view path, AssetType type) {
    if (!Checked(path)) return std::nullopt;
    if (type == AssetType::Template)
        if (std::optional<Asset> a = Registered(path)) return a;
    const std::string folder = root();
    if (folder.empty()) return std::nullopt;
    for (const fs::path& file : NamedFiles(folder, path)) {
        // The kind comes from the file name alone, so files of other types are passed over unread.
        if (bundle::ClassifyAssetFile(file.filename().string()).type != type) continue;
        std::vector<Asset> assets;
        // The first file of the right type decides: if it fails, later matches are not tried.
        if (!ReadAssets(file, assets)) return std::nullopt;
        // ReadAssets puts the file's own asset first; its sub-assets are dropped here.
        return std::move(assets.front());
    }
    return std::nullopt;
}

// For "icons" the order is the registered template, files named icons with their sub-assets, then
// the files directly inside icons/, without descending further.
std::vector<Asset> Resources::LoadAll(std::string_view path) {
    std::vector<Asset> out;
    if (!Checked(path)) return out;
    if (std::optional<Asset> a = Registered(path)) out.push_back(std::move(*a));
    const std::string folder = root();
    if (folder.empty()) return out;
    for (const fs::path& file : NamedFiles(folder, path)) ReadAssets(file, out);
    std::error_code ec;
    const fs::path dir = fs::path(folder) / std::string(path);
    if (fs::is_directory(dir, ec))
        for (const fs::path& file : FilesIn(dir)) ReadAssets(file, out);
    return out;
}

// Only textures reached from graphics and renderers in open scenes count as named; a name held
// elsewhere does not enter the set. Audio clips are released without consulting it, and the result
// sums both calls.
int Resources::UnloadUnusedAssets() {
    std::set<std::string> named;
    for (size_t i = 0; i < OpenSceneCount(); ++i) {
        Scene& scene = OpenScene(i);
        for (size_t r = 0; r < scene.rootCount(); ++r) {
            GameObject* root = scene.root(r);
            for (const Graphic* g : root->GetComponentsInChildren<Graphic>(true)) {
                if (!g->mainTexture().empty()) named.insert(g->mainTexture());
                for (const auto& t : g->material()->textures()) named.insert(t.second);
            }
            for (const Renderer* mr : root->GetComponentsInChildren<Renderer>(true))
                for (const std::shared_ptr<Material>& m : mr->sharedMaterials())
                    if (m)
                        for (const auto& t : m->textures()) named.insert(t.second);
        }
    }
    return Sprite::ReleaseUnused([&named](const std::string& name) { return named.count(name) > 0; }) +
           AudioClip::ReleaseUnused();
}

}  // namespace engine
