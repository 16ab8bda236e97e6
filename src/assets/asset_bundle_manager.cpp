/*
 * Loads asset bundles by name, keeps them in a reference-counted cache and frees them when their
 * count runs out. A name is first resolved to its localized form, then looked up in the version
 * file's dictionary, and its file is read from the patch folder or else the package folder,
 * checked against its digest, decrypted if need be and opened. Synchronous and asynchronous loads
 * share the cache, so either may finish an open the other began. Init must run before loads, as it
 * fills the dictionary. A load leaves its reference with the caller, who returns it by name or
 * through a lease.
 */
#include "src/assets/asset_bundle_manager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_set>

#include "engine/core/application.h"
#include "engine/core/files.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/crypto/xxtea.h"
#include "engine/device/device.h"
#include "engine/log/log.h"
#include "engine/resources/resources.h"
#include "src/assets/asset_files.h"

namespace Orvel::AssetBundles {

namespace fs = std::filesystem;
using engine::bundle::Bundle;


// Read at every name resolution, so a change affects later loads and unloads by name at once,
// while leases keep the name they were taken under.
std::optional<std::string> AssetBundleManager::LocalizeExtension;

// The state sits behind a shared pointer, so the copy handed to a routine and the one returned to
// the caller see the same result.
LoadAssetBundleOperation::LoadAssetBundleOperation(std::string bundleName, bool persistent)
    : s_(std::make_shared<State>()) {
    s_->bundleName = std::move(bundleName);
    s_->persistent = persistent;
}

// The result is stored before Complete, so whoever wakes from the wait finds it in place. A null
// bundle means the load failed, and forceDone marks that case.
void LoadAssetBundleOperation::Finish(std::shared_ptr<Bundle> bundle) {
    if (!bundle) s_->forceDone = true;
    s_->bundle = std::move(bundle);
    Complete();
}

LoadLevelOperation::LoadLevelOperation(std::string bundleName, std::string levelName, bool additive)
    : s_(std::make_shared<State>()) {
    s_->bundleName = std::move(bundleName);
    s_->levelName = std::move(levelName);
    s_->additive = additive;
}

AssetLoadOperationBase::AssetLoadOperationBase(std::string bundleName, std::string assetName, bool persistent,
                                               engine::bundle::AssetType type)
    : s_(std::make_shared<State>()) {
    s_->bundleName = std::move(bundleName);
    s_->assetName = std::move(assetName);
    s_->persistent = persistent;
    s_->type = type;
}

// Reuses the operation for another asset with the same type and persistence. A new state is made
// rather than the old one overwritten, so copies made earlier, including one in a running routine,
// keep writing to the old state and cannot mix their result into this load.
void AssetLoadOperationBase::Setup(std::string bundleName, std::string assetName) {
    auto fresh = std::make_shared<State>();
    fresh->bundleName = std::move(bundleName);
    fresh->assetName = std::move(assetName);
    fresh->persistent = s_->persistent;
    fresh->type = s_->type;
    s_ = std::move(fresh);
    Restart();
}

// The ended flag is set even without an asset, so a failed load can be told from one still
// running.
void AssetLoadOperationBase::Finish(std::optional<engine::bundle::Asset> asset) {
    s_->asset = std::move(asset);
    s_->ended = true;
    Complete();
}

MultiAssetsLoadOperationBase::MultiAssetsLoadOperationBase(std::string bundleName, std::string assetName,
                                                           bool persistent, engine::bundle::AssetType type)
    : s_(std::make_shared<State>()) {
    s_->bundleName = std::move(bundleName);
    s_->assetName = std::move(assetName);
    s_->persistent = persistent;
    s_->type = type;
}

void MultiAssetsLoadOperationBase::Finish(std::vector<engine::bundle::Asset> assets) {
    s_->assets = std::move(assets);
    Complete();
}

// A new entry starts at 1, which is the reference of the load that creates it; that load must not
// call Retain as well. Persistent entries are not counted and start at 0.
AssetBundleManager::AssetBundleCache::AssetBundleCache(std::string name, std::shared_ptr<Bundle> bundle,
                                                       bool persistent)
    : Name(std::move(name)), AssetBundle(std::move(bundle)), Persistent(persistent), _referenceCount(persistent ? 0 : 1) {}

void AssetBundleManager::AssetBundleCache::Retain() {
    if (!Persistent) ++_referenceCount;
}

// Takes back several references at once: a count of 3 released by 2 leaves 1 and the bundle stays,
// while a release by 5 gives -2 and frees it, as anything at or below zero does. The entry itself
// stays in the cache until Unload erases it.
void AssetBundleManager::AssetBundleCache::Release(int refCount) {
    if (Persistent) return;
    _referenceCount -= refCount;
    if (_referenceCount <= 0 && AssetBundle) {
        AssetBundle->Unload(true);
        AssetBundle.reset();
    }
}

// ---- version file ----

std::string AssetBundleManager::PatchFolder() const {
    return files::Join(engine::Application::persistentDataPath(), engine::Device::Current().AppVersion());
}

// The paths must be stored before LoadLocalVersionFile, which builds its file names from them.
// With no usable version file an empty config is applied, and every bundle lookup then misses.
void AssetBundleManager::Init(std::string localVersionFilePath, std::string password, std::string packageFolder) {
    _password = std::move(password);
    _packageFolder = std::move(packageFolder);
    _localVersionFileRelativePath = std::move(localVersionFilePath);
    auto config = LoadLocalVersionFile();
    ApplyVersionConfig(config ? std::move(*config) : VersionConfig{});
}

// Picks between the patched version file and the one shipped in the package. A copy that is absent
// or cannot be read leaves its side unset, and the other side wins; with neither, the result is
// empty.
std::optional<VersionConfig> AssetBundleManager::LoadLocalVersionFile() {
    const std::string updatedPath = files::Join(PatchFolder(), _localVersionFileRelativePath) + Suffix;
    std::optional<VersionConfig> updated;
    if (files::Exists(updatedPath)) {
        if (auto bytes = engine::ReadWholeFile(updatedPath)) updated = VersionConfig::ParseJson(*bytes);
    }
    // The built-in copy is the packer's output in the package folder.
    std::optional<VersionConfig> builtIn;
    if (auto bytes = engine::ReadWholeFile(files::Join(_packageFolder, _localVersionFileRelativePath) + ".json"))
        builtIn = VersionConfig::ParseJson(*bytes);

    std::optional<VersionConfig> chosen;
    // Only a strictly older patch loses: patch 7 against package 9 picks the package, while 9
    // against 9 keeps the patch.
    if (updated && builtIn && updated->VersionNum < builtIn->VersionNum) {
        chosen = std::move(builtIn);
        std::error_code ec;
        // The folder of the outdated version file goes with everything in it, so its old contents
        // are not picked up beside the newer package. The error code keeps a failed removal from
        // throwing.
        fs::remove_all(fs::path(updatedPath).parent_path(), ec);
    } else {
        chosen = updated ? std::move(updated) : std::move(builtIn);
    }
    if (chosen) {
        std::error_code ec;
        // Done after the removal above, which could otherwise take this folder away again.
        fs::create_directories(files::Join(PatchFolder(), chosen->BundleRelativePath), ec);
    }
    return chosen;
}

// Replaces the dictionary and the set of localized base names together. Pointers handed out by
// GetAssetBundleDependency do not outlive this call.
void AssetBundleManager::ApplyVersionConfig(VersionConfig config) {
    _localVersionConfig = std::move(config);
    _bundleInfoDict = _localVersionConfig.CreateDictionary();
    _versionNumber = _localVersionConfig.VersionNum;
    _localizedBundleSet.clear();
    for (const auto& kv : _bundleInfoDict) {
        const auto dot = kv.first.find('.');
        // The part before the first dot is the base name: an entry "ui/login.en" puts "ui/login"
        // in the set, which lets GetBundleName add an extension to it.
        if (dot != std::string::npos) _localizedBundleSet.insert(kv.first.substr(0, dot));
    }
}

std::string AssetBundleManager::GetBundleName(const std::string& name) const {
    // With no extension chosen the base name is used as it stands.
    if (name.find('.') != std::string::npos || !_localizedBundleSet.count(name) || !LocalizeExtension) return name;
    // With the extension "en", "ui/login" becomes "ui/login.en". The result holds a dot, so
    // resolving it again changes nothing, and callers may pass names already resolved. Whether
    // that variant is in the dictionary is not checked here.
    return name + "." + *LocalizeExtension;
}

bool AssetBundleManager::AssetBundleExists(const std::string& bundleName) const {
    return _bundleInfoDict.count(GetBundleName(bundleName)) > 0;
}

const std::vector<std::string>* AssetBundleManager::GetAssetBundleDependency(const std::string& bundleName) const {
    auto it = _bundleInfoDict.find(GetBundleName(bundleName));
    // Null means an unknown bundle; a known bundle without dependencies gives an empty list. The
    // pointer leads into the dictionary itself.
    return it == _bundleInfoDict.end() ? nullptr : &it->second.Dependency;
}

uint32_t AssetBundleManager::GetAssetBundleSize(const std::string& bundleName) const {
    auto it = _bundleInfoDict.find(GetBundleName(bundleName));
    return it == _bundleInfoDict.end() ? 0 : it->second.Size;
}

std::string AssetBundleManager::DownloadedPath(const BundleInfo& info) const {
    return DownloadedPathIn(info, _localVersionConfig.BundleRelativePath);
}

std::string AssetBundleManager::PackagePath(const BundleInfo& info) const {
    return files::Join(files::Join(_packageFolder, _localVersionConfig.BundleRelativePath), info.Name) + Suffix;
}

// Returns the loop as text, or nothing. With a needing b, b needing c and c needing b, the path is
// a, b, c when b turns up again, and the result is "b -> c -> b", without the a that merely leads
// there.
std::optional<std::string> AssetBundleManager::FindDependencyCycle(const std::string& name) const {
    // Depth-first walk; a name met again on the current path closes a cycle.
    std::vector<std::string> path;
    // Names whose dependencies were walked to the end. A dependency shared by many bundles is
    // walked once instead of once for each way to reach it.
    std::unordered_set<std::string> done;
    std::optional<std::string> found;
    std::function<void(const std::string&)> visit = [&](const std::string& n) {
        if (found || done.count(n)) return;
        for (size_t i = 0; i < path.size(); ++i) {
            if (path[i] != n) continue;
            std::string text;
            for (size_t k = i; k < path.size(); ++k) text += path[k] + " -> ";
            found = text + n;
            return;
        }
        auto it = _bundleInfoDict.find(n);
        // An unknown name ends this branch without counting as a cycle; the loads report it
        // themselves.
        if (it == _bundleInfoDict.end()) return;
        path.push_back(n);
        // Dependencies are resolved just as the loads resolve them, so the walk follows the
        // localized variants that would really be loaded.
        for (const auto& d : it->second.Dependency) visit(GetBundleName(d));
        path.pop_back();
        done.insert(n);
    };
    visit(name);
    return found;
}

std::string AssetBundleManager::Decrypt(const std::string& data) const {
    if (data.empty()) return data;
    auto plain = engine::crypto::XxteaDecrypt(data, _password);
    // A failed decryption gives an empty string, so the caller learns of it from the open that
    // follows and not from here.
    return plain ? std::move(*plain) : std::string();
}

// Reads a bundle file and compares its digest with the version file's. The digest covers the bytes
// as stored, so callers must decrypt afterwards, not before. Each way to fail goes through
// BundleFault and returns nothing.
std::optional<std::string> AssetBundleManager::ReadCheckedBundle(const BundleInfo& info, const std::string& path) {
    if (!files::Exists(path)) {
        BundleFault(info.Name, "the bundle \"" + info.Name + "\" is missing (no file " + path + ")");
        return std::nullopt;
    }
    std::optional<std::string> bytes = engine::ReadWholeFile(path);
    if (!bytes) {
        BundleFault(info.Name, "the bundle \"" + info.Name + "\" cannot be read (" + path + ")");
        return std::nullopt;
    }
    // An empty digest marks a bundle found damaged that a patch is to replace.
    if (info.MD5.empty() || BundleInfo::EncryptMD5(*bytes) != info.MD5) {
        BundleFault(info.Name, "the bundle \"" + info.Name + "\" is damaged (" + path +
                                   " does not match the version file's digest)");
        return std::nullopt;
    }
    return bytes;
}

// Looks only for the presence of each file in either folder and does not check digests. The count
// includes bundles whose fault was reported earlier, although BundleFault stays silent about
// those.
int AssetBundleManager::ReportMissingBundles() {
    int missing = 0;
    for (const auto& kv : _bundleInfoDict) {
        const BundleInfo& info = kv.second;
        if (files::Exists(DownloadedPath(info)) || files::Exists(PackagePath(info))) continue;
        BundleFault(info.Name, "the bundle \"" + info.Name + "\" is missing (no file " + PackagePath(info) + ")");
        ++missing;
    }
    return missing;
}

void AssetBundleManager::BundleFault(const std::string& name, const std::string& message) {
    // One report for each bundle: the first message stands, and a later fault of the same bundle,
    // even of another kind, is dropped.
    if (_bundleFaults.count(name)) return;
    engine::LogError("Asset bundle failed! " + message);
    // Recorded before the service is told, so a handler that sets off another load of this bundle
    // does not cause a second report.
    _bundleFaults.emplace(name, message);
    engine::Service<IBundleFaultReport>::Get().BundleFailed(name, message);
}

// ---- cache ----

std::shared_ptr<AssetBundleManager::AssetBundleCache> AssetBundleManager::Cached(const std::string& name) const {
    // Expects a name already resolved by GetBundleName, since the cache is keyed by that form.
    auto it = _assetBundleCache.find(name);
    return it == _assetBundleCache.end() ? nullptr : it->second;
}

// The raw pointer is good only while the entry stays cached; hold no such pointer across an unload
// or a wait.
const AssetBundleManager::AssetBundleCache* AssetBundleManager::FindCache(const std::string& bundleName) const {
    return Cached(GetBundleName(bundleName)).get();
}

std::shared_ptr<AssetBundleManager::AssetBundleCache> AssetBundleManager::CacheAssetBundle(
    const std::string& name, std::unique_ptr<Bundle> bundle, bool persistent) {
    // An entry already there keeps its count; this only fills in a bundle it lacks. If it has one,
    // the bundle passed in is dropped on return.
    if (auto entry = Cached(name)) {
        if (!entry->AssetBundle && bundle) {
            entry->AssetBundle = std::move(bundle);
        } else {
            engine::LogError("Cache asset bundle duplicated! name:" + name);
        }
        return entry;
    }
    auto entry = std::make_shared<AssetBundleCache>(name, std::move(bundle), persistent);
    _assetBundleCache.emplace(name, entry);
    return entry;
}

// ---- synchronous loads ----

std::shared_ptr<Bundle> AssetBundleManager::LoadAssetBundle(const std::string& bundleName, bool persistent) {
    const std::string name = GetBundleName(bundleName);
    // Finding an entry takes a reference even if the result is null, as for an entry whose open
    // failed, so the caller has one to give back in that case too.
    if (auto entry = Cached(name)) {
        entry->Retain();
        if (persistent) entry->Persistent = true;
        if (entry->AssetBundle) return entry->AssetBundle;
        // An asynchronous load is still opening this bundle. Its open is finished on the spot and
        // the bundle taken from it; when that routine reaches EndOpen it finds nothing left to
        // take and reports the bundle stored here.
        if (entry->Request) {
            entry->Request->CompleteNow();
            entry->AssetBundle = entry->Request->TakeBundle();
        }
        return entry->AssetBundle;
    }
    auto it = _bundleInfoDict.find(name);
    // An unknown name creates no entry and takes no reference.
    if (it == _bundleInfoDict.end()) {
        engine::LogWarning("Asset bundle loading error! Bundle info not found for name:" + name);
        return nullptr;
    }
    // Must come before the dependency loop: this bundle is cached only after its dependencies, so
    // a cycle would recurse without end.
    if (auto cycle = FindDependencyCycle(name)) {
        engine::LogError("Asset bundle dependency cycle! name:" + name + " cycle:" + *cycle);
        return nullptr;
    }
    const BundleInfo info = it->second;  // the dictionary may be rebuilt while loading
    // Lists the dependencies that this entry will give back when it is unloaded. One missing from
    // the dictionary gets no cache entry, so with "shared" known and "extra" unknown only "shared"
    // is listed.
    std::vector<std::string> held;
    for (const auto& dep : info.Dependency) {
        LoadAssetBundle(dep, persistent);
        if (Cached(GetBundleName(dep))) held.push_back(dep);
    }

    const std::string downloaded = DownloadedPath(info);
    const bool patched = files::Exists(downloaded);
    if (!patched && info.Encrypted) {
        engine::LogError("In package asset bundle cannot be loaded synchronously. Bundle name: " + name);
        return nullptr;
    }
    std::unique_ptr<Bundle> bundle;
    // The patched file is preferred to the packaged one. If reading or opening fails, the bundle
    // stays null but an entry is still cached below, so later loads return null without reading
    // the file again, and an unload can still give back the dependencies.
    if (std::optional<std::string> bytes = ReadCheckedBundle(info, patched ? downloaded : PackagePath(info))) {
        bundle = Bundle::OpenFromMemory(info.Encrypted ? Decrypt(*bytes) : std::move(*bytes));
        if (!bundle) BundleFault(name, "the bundle \"" + name + "\" is damaged (it cannot be opened)");
    }
    auto entry = CacheAssetBundle(name, std::move(bundle), persistent);
    entry->Dependencies = std::move(held);
    return entry->AssetBundle;
}

std::optional<engine::bundle::Asset> AssetBundleManager::LoadAssetLogged(const std::string& bundleName,
                                                                         const std::string& assetName,
                                                                         engine::bundle::AssetType type,
                                                                         bool asError) {
    // The reference taken here stays with the caller, also when the bundle turns out not to hold
    // the asset.
    const std::shared_ptr<Bundle> bundle = LoadAssetBundle(bundleName, false);
    if (!bundle) return std::nullopt;
    auto asset = bundle->LoadAsset(assetName, type);
    if (!asset) {
        const std::string text = "Asset loading failed bundle:" + bundleName + ", asset:" + assetName;
        if (asError)
            engine::LogError(text);
        else
            engine::LogWarning(text);
    }
    return asset;
}

std::optional<std::vector<engine::bundle::Asset>> AssetBundleManager::LoadAllAssets(const std::string& bundleName,
                                                                                    bool persistent,
                                                                                    engine::bundle::AssetType type) {
    const std::shared_ptr<Bundle> bundle = LoadAssetBundle(bundleName, persistent);
    // No value means the bundle did not load, which differs from an empty list out of a bundle
    // that did.
    if (!bundle) {
        engine::LogError("Asset bundle not exist with name " + bundleName);
        return std::nullopt;
    }
    return bundle->LoadAllAssets(type);
}

std::optional<std::vector<engine::bundle::Asset>> AssetBundleManager::LoadAssetWithSubAssets(
    const std::string& bundleName, const std::string& assetName, engine::bundle::AssetType type) {
    const std::shared_ptr<Bundle> bundle = LoadAssetBundle(bundleName, false);
    if (!bundle) {
        engine::LogError("Asset bundle not exist with name " + bundleName);
        return std::nullopt;
    }
    return bundle->LoadAssetWithSubAssets(assetName, type);
}

// ---- asynchronous loads ----

LoadAssetBundleOperation AssetBundleManager::LoadAssetBundleAsync(const std::string& bundleName, bool persistent) {
    // The operation may already be finished when it is returned, for example for an unknown name,
    // because the routine fails before its first wait.
    LoadAssetBundleOperation op(bundleName, persistent);
    StartRoutine(LoadAssetBundleAsync(op));
    return op;
}

// Looks at the entry once a frame until its bundle arrives or its open ends. Holding the entry by
// shared pointer keeps it valid even if it is erased from the cache during the wait.
engine::Routine AssetBundleManager::WaitForEntry(LoadAssetBundleOperation operation,
                                                 std::shared_ptr<AssetBundleCache> entry) {
    // An entry whose open ended without a bundle ends the wait too.
    while (!entry->AssetBundle && entry->Opening) co_await engine::NextFrame{};
    operation.Finish(entry->AssetBundle);
}

engine::Routine AssetBundleManager::LoadAssetBundleAsync(LoadAssetBundleOperation operation) {
    const std::string name = GetBundleName(operation.bundleName());
    if (auto cached = Cached(name)) {
        if (operation.persistent()) cached->Persistent = true;
        // The reference is taken before the wait, so another holder giving its own back meanwhile
        // does not drop the entry.
        cached->Retain();
        co_await WaitForEntry(operation, cached);
        co_return;
    }
    auto it = _bundleInfoDict.find(name);
    if (it == _bundleInfoDict.end()) {
        engine::LogError("Asset bundle loading asynchronous error! Bundle info not found by name: " + name);
        operation.Finish(nullptr);
        co_return;
    }
    // Dependencies that retain each other would keep both counts above zero, and neither bundle
    // could be unloaded again.
    if (auto cycle = FindDependencyCycle(name)) {
        engine::LogError("Asset bundle dependency cycle! name:" + name + " cycle:" + *cycle);
        operation.Finish(nullptr);
        co_return;
    }
    const BundleInfo info = it->second;
    const std::string downloaded = DownloadedPath(info);
    const bool patched = files::Exists(downloaded);
    // The desktop package folder is a plain folder, so it is read directly;
    // the archive opens on the next frame.
    std::optional<std::string> bytes = ReadCheckedBundle(info, patched ? downloaded : PackagePath(info));
    // Unlike the synchronous path, a failed read leaves no entry and takes no reference, so a
    // later load reads the file again.
    if (!bytes) {
        operation.Finish(nullptr);
        co_return;
    }
    std::optional<engine::bundle::OpenOperation> open =
        Bundle::OpenFromMemoryAsync(info.Encrypted ? Decrypt(*bytes) : std::move(*bytes));
    // The routine now waits over several frames, and its locals live as long as it does; this lets
    // go of the file contents early.
    bytes.reset();
    // The entry is cached without a bundle before the first wait. Other loads of the same name
    // then find it and join this open, through Request when synchronous and through Opening when
    // they wait, instead of opening the file twice.
    auto entry = CacheAssetBundle(name, nullptr, operation.persistent());
    entry->Request = *open;
    entry->Opening = true;
    // From here on, each way out of the routine must pass through EndOpen, or loads waiting on
    // Opening would not end. The guard covers the case where the routine is destroyed while it
    // waits.
    OpenGuard guard{this, name, entry, *open, operation};

    for (const auto& dep : info.Dependency) {
        // Every reference given back meanwhile: the unload returned the
        // dependencies taken so far, so take no more.
        if (Cached(name) != entry) break;
        // A dependency already cached just gets another reference. It is not waited for here, even
        // if its own open is still under way.
        if (auto d = Cached(GetBundleName(dep))) {
            d->Retain();
            entry->Dependencies.push_back(dep);
            continue;
        }
        // The nested load takes its reference before it first waits.
        if (_bundleInfoDict.count(GetBundleName(dep))) entry->Dependencies.push_back(dep);
        LoadAssetBundleOperation depOp(dep, operation.persistent());
        // Dependencies not yet cached load one after another; the open of this bundle was
        // requested before the loop.
        co_await LoadAssetBundleAsync(depOp);
    }

    co_await engine::AsyncOperation(*open);
    // Set before EndOpen so that the guard's destructor does not end the open a second time.
    guard.ended = true;
    EndOpen(*entry, *open, operation);
}

// Does nothing after a normal end. Otherwise it finishes the open at once if the entry is still
// cached and in use, then lets EndOpen settle the entry and the operation.
AssetBundleManager::OpenGuard::~OpenGuard() {
    if (ended) return;
    // Stopped before its open ended (the caller's object went): end it now
    // for whoever still holds the entry, so their waits end too.
    if (manager->Cached(name) == entry && entry->InUse()) open.CompleteNow();
    manager->EndOpen(*entry, open, operation);
}

// Settles an open in one of three ways: with nothing to take, the operation gets whatever the
// entry holds; with an entry still cached and in use, the bundle goes into it; otherwise the
// bundle is unloaded and the operation ends empty.
void AssetBundleManager::EndOpen(AssetBundleCache& entry, engine::bundle::OpenOperation& open,
                                 LoadAssetBundleOperation& operation) {
    std::unique_ptr<Bundle> bundle = open.TakeBundle();
    // No wait lies between this and storing the bundle below, so WaitForEntry cannot wake in
    // between and mistake the open for a failed one.
    entry.Opening = false;
    entry.Request.reset();
    // An open stopped before it ran (its entry dropped) found no fault.
    if (!bundle && !entry.AssetBundle && open.isDone())
        BundleFault(entry.Name, "the bundle \"" + entry.Name + "\" is damaged (it cannot be opened)");
    if (!bundle) {
        // A synchronous load may have completed and taken it already.
        operation.Finish(entry.AssetBundle);
        return;
    }
    // An entry dropped from the cache meanwhile (every bundle unloaded)
    // would free the bundle with the last routine holding it.
    if (entry.InUse() && Cached(entry.Name).get() == &entry) {
        entry.AssetBundle = std::move(bundle);
        operation.Finish(entry.AssetBundle);
    } else {
        // The operation ends without a bundle here, although the open itself succeeded, because
        // the references to it were returned while it ran.
        bundle->Unload(true);
        operation.Finish(nullptr);
    }
}

// Returns the bundle only if the cache still has the very entry and bundle the read began with,
// and null otherwise. Both asset routines call it after their frame's wait, right before they
// read.
std::shared_ptr<Bundle> AssetBundleManager::OpenForAssetRead(const std::string& bundleName,
                                                             const std::shared_ptr<AssetBundleCache>& entry,
                                                             const std::shared_ptr<Bundle>& bundle) const {
    // The bundle may have been unloaded while the read waited for its frame.
    // The entry is held, so a bundle opened again since cannot pass for it.
    return entry && Cached(GetBundleName(bundleName)) == entry && entry->AssetBundle == bundle ? bundle : nullptr;
}

// Loads the bundle, waits a frame, then reads the asset. The bundle reference is not returned here
// even if the asset is missing; it belongs to whoever asked for the load.
engine::Routine AssetBundleManager::RunAssetLoad(AssetLoadOperationBase operation) {
    LoadAssetBundleOperation bundleOp(operation.bundleName(), operation.persistent());
    co_await LoadAssetBundleAsync(bundleOp);
    const std::shared_ptr<Bundle> bundle = bundleOp.GetAssetBundle();
    // Set ahead of the asset, so holders of the operation can reach the bundle during the frame in
    // between.
    operation.s_->bundle = bundle;
    if (!bundle) {
        operation.Finish(std::nullopt);
        co_return;
    }
    // Taken before the wait, as the mark to compare with afterwards; looked up later, it could be
    // a newer entry of the same name.
    const std::shared_ptr<AssetBundleCache> entry = Cached(GetBundleName(operation.bundleName()));
    // Asset reads end on a later frame, as the engine reports them.
    co_await engine::NextFrame{};
    std::optional<engine::bundle::Asset> asset;
    const std::shared_ptr<Bundle> open = OpenForAssetRead(operation.bundleName(), entry, bundle);
    operation.s_->bundle = open;  // none once the bundle was unloaded meanwhile
    if (open) asset = open->LoadAsset(operation.assetName(), operation.type());
    if (!asset)
        engine::LogError("Asset loading failed bundle:" + operation.bundleName() + ", asset:" + operation.assetName());
    operation.Finish(std::move(asset));
}

// Serves two requests: one named asset with its sub-assets, or all assets of a type, for which the
// asset name matters only in messages.
engine::Routine AssetBundleManager::RunMultiAssetLoad(MultiAssetsLoadOperationBase operation, bool withSubAssets) {
    LoadAssetBundleOperation bundleOp(operation.bundleName(), operation.persistent());
    co_await LoadAssetBundleAsync(bundleOp);
    const std::shared_ptr<Bundle> bundle = bundleOp.GetAssetBundle();
    operation.s_->bundle = bundle;
    if (!bundle) {
        operation.Finish({});
        co_return;
    }
    const std::shared_ptr<AssetBundleCache> entry = Cached(GetBundleName(operation.bundleName()));
    co_await engine::NextFrame{};
    std::vector<engine::bundle::Asset> assets;
    const std::shared_ptr<Bundle> open = OpenForAssetRead(operation.bundleName(), entry, bundle);
    operation.s_->bundle = open;
    if (open) {
        assets = withSubAssets ? open->LoadAssetWithSubAssets(operation.assetName(), operation.type())
                               : open->LoadAllAssets(operation.type());
    }
    // An empty result is an error only when a named asset was asked for; a bundle may simply hold
    // nothing of the wanted type.
    if (withSubAssets && assets.empty())
        engine::LogError("Asset loading failed bundle:" + operation.bundleName() + ", asset:" + operation.assetName());
    operation.Finish(std::move(assets));
}

// ---- scenes ----

void AssetBundleManager::LoadLevel(const std::string& bundleName, const std::string& levelName, bool additive) {
    // This leaves one reference on the bundle for the loaded scene, which the caller returns by
    // name when the scene is done with.
    LoadAssetBundle(bundleName, false);
    engine::LoadScene(levelName, additive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single);
}

LoadLevelOperation AssetBundleManager::LoadLevelAsync(const std::string& bundleName, const std::string& levelName,
                                                      bool additive) {
    // The name is resolved now, so the operation reports the name the cache uses, and a language
    // change before the routine gets further does not switch bundles.
    LoadLevelOperation operation(GetBundleName(bundleName), levelName, additive);
    StartRoutine(RunLevelLoad(operation));
    return operation;
}

// The scene is requested by name once the bundle load ends, whatever its result; a scene that
// cannot be started marks the operation as failed.
engine::Routine AssetBundleManager::RunLevelLoad(LoadLevelOperation operation) {
    LoadAssetBundleOperation bundleOp(operation.bundleName(), false);
    co_await LoadAssetBundleAsync(bundleOp);
    auto scene = engine::LoadSceneAsync(
        operation.levelName(), operation.additive() ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single);
    if (!scene) {
        // No such scene: the wait ends rather than hanging.
        operation.s_->failed = true;
        operation.Complete();
        co_return;
    }
    // Stored before the wait, so holders of the operation can reach the running scene load.
    operation.s_->sceneLoadOperation = *scene;
    co_await *scene;
    operation.Complete();
}

// ---- unloading ----

void AssetBundleManager::UnloadAssetBundle(const std::string& bundleName, int refCount) {
    Unload(GetBundleName(bundleName), refCount);
}

// Takes the name as the cache keys it. Leases come straight here with their stored name, so a
// language change since the load cannot send their reference to another variant.
void AssetBundleManager::Unload(const std::string& name, int refCount) {
    // This copy keeps the entry alive past the erase below, where its dependencies are still
    // needed.
    auto entry = Cached(name);
    if (!entry) return;
    entry->Release(refCount);
    // An entry still counted or persistent stays cached, and its dependencies stay with it.
    if (entry->referenceCount() > 0 || entry->Persistent) return;
    _assetBundleCache.erase(name);
    // Dependencies were taken once for the entry, not once for each load, and go back the same
    // way: if a is held twice and needs b, releasing a by 2 gives b back once. The entry is
    // already erased, so the recursion does not meet it again.
    const std::vector<std::string> deps = std::move(entry->Dependencies);
    entry->Dependencies.clear();
    for (const auto& dep : deps) UnloadAssetBundle(dep);
}

// ---- leases ----

// The entry the reference was taken in; the name as the cache keys it.
struct BundleLease::Held {
    std::string name;
    // Weak, so a lease does not keep a dropped entry alive and can tell that it is gone.
    std::weak_ptr<const AssetBundleManager::AssetBundleCache> entry;
};

// Takes over a reference that a load has already taken and adds none itself, so call it once for
// each load and after it; an extra lease would give back someone else's reference. A bundle not in
// the cache yields an empty lease.
BundleLease AssetBundleManager::Lease(const std::string& bundleName) {
    BundleLease lease;
    const std::shared_ptr<AssetBundleCache> entry = Cached(GetBundleName(bundleName));
    if (!entry) return lease;
    // Copies of the lease share this object, and the deleter gives the reference back when the
    // last copy goes.
    lease._held = std::shared_ptr<const BundleLease::Held>(new BundleLease::Held{entry->Name, entry},
                                                           [](const BundleLease::Held* held) {
                                                               const std::unique_ptr<const BundleLease::Held> own(held);
                                                               GiveBack(*held);
                                                           });
    return lease;
}

// True while the reference still stands. A bundle unloaded and loaded again under the same name
// has a new entry, so an old lease no longer counts.
bool AssetBundleManager::Counts(const BundleLease& lease) const {
    if (!lease._held) return false;
    const std::shared_ptr<const AssetBundleCache> entry = lease._held->entry.lock();
    // Without the test of entry, a dropped entry and a name no longer cached would both be null
    // and compare equal.
    return entry && Cached(lease._held->name) == entry;
}

void AssetBundleManager::GiveBack(const BundleLease::Held& held) {
    // An entry gone (everything unloaded, or the manager with it) took the
    // reference along; at shutdown the manager may be gone already.
    if (held.entry.expired()) return;
    AssetBundleManager* manager = Existing();
    if (!manager || manager->IsDestroying()) return;
    // If the name now belongs to a newer entry, nothing is released, since the reference was not
    // taken there.
    if (manager->Cached(held.name) == held.entry.lock()) manager->Unload(held.name, 1);
}

// Drops entries whatever their counts, sparing persistent ones unless told otherwise. Leases on
// dropped entries stop counting and give nothing back later.
void AssetBundleManager::UnloadAllAssetBundles(bool unloadAllLoadedObjects, bool includePersistent) {
    std::vector<std::string> names;
    for (const auto& kv : _assetBundleCache) {
        const auto& entry = kv.second;
        if (entry->Persistent && !includePersistent) continue;
        // An entry still opening has no bundle yet; once it is erased below, EndOpen finds it gone
        // from the cache and unloads the bundle itself.
        if (entry->AssetBundle) {
            entry->AssetBundle->Unload(unloadAllLoadedObjects);
            entry->AssetBundle.reset();
        }
        // Names are collected first because erasing inside the loop would upset the walk over the
        // cache.
        names.push_back(kv.first);
    }
    for (const auto& n : names) _assetBundleCache.erase(n);
    UnloadUnusedAssets();
}

void AssetBundleManager::UnloadUnusedAssets() { engine::Resources::UnloadUnusedAssets(); }

void AssetBundleManager::OnDestroy() {
    MonoSingleton::OnDestroy();
    // Counts, persistence and dependencies no longer matter here: each open bundle is unloaded
    // directly, and clearing the cache then drops the entries.
    for (const auto& kv : _assetBundleCache) {
        if (kv.second->AssetBundle) kv.second->AssetBundle->Unload(true);
    }
    _assetBundleCache.clear();
}

}  // namespace Orvel::AssetBundles
