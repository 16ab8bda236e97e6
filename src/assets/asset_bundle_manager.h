// Owner of every loaded asset bundle. It learns the bundle set from the
// version file, loads a bundle after the bundles it depends on (preferring
// a patched copy over the package copy, checking the file against the
// version file's digest, decrypting encrypted ones), keeps
// each in a reference-counted or pinned cache entry, and unloads it with
// its assets when the count falls to zero.
//
//   auto* abm = AssetBundleManager::Instance();
//   abm->Init("publish/vc", password, packageFolder);       // once, at start-up
//   auto text = abm->LoadAsset<engine::bundle::AssetType::Text>("config", "Item");
//   abm->UnloadAssetBundle("config");                          // gives the reference back
//   auto op = abm->LoadAssetBundleAsync("ui/icons", false);   // in a routine: co_await op;
//
// Main thread only. Asynchronous loads run as routines on the manager's
// object, so destroying the manager stops them.
//
// A bundle is shared: the cache entry, the operations that delivered it and
// whoever took it from them hold it by shared_ptr, so an unload (which
// unloads it with its assets) never frees one still held. Handles hold
// their counted reference as a BundleLease, which gives it back when it goes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/bundle/bundle.h"
#include "engine/core/ordered_map.h"
#include "engine/core/routine.h"
#include "src/assets/asset_bundle_load_operation.h"
#include "src/assets/asset_ref.h"
#include "src/assets/asset_bundle_update.h"
#include "src/assets/bundle_lease.h"
#include "src/assets/version_config.h"
#include "src/core/singleton.h"

namespace Orvel::AssetBundles {

// Told once per run of each bundle of the version file the package cannot
// give: its file missing, its bytes not matching the version file's digest,
// or no archive. src/app installs the report that tells the player; the
// default leaves it to the manager's error line.
class IBundleFaultReport {
public:
    virtual ~IBundleFaultReport() = default;
    virtual void BundleFailed(const std::string& bundleName, const std::string& message) {
        (void)bundleName;
        (void)message;
    }
};

class AssetBundleManager : public Orvel::Singleton::MonoSingleton<AssetBundleManager> {
public:
    static constexpr const char* Suffix = ".bytes";
    static std::optional<std::string> LocalizeExtension;

    class AssetBundleCache {
    public:
        AssetBundleCache(std::string name, std::shared_ptr<engine::bundle::Bundle> bundle, bool persistent);
        std::string Name;
        std::shared_ptr<engine::bundle::Bundle> AssetBundle;
        bool Persistent = false;
        std::optional<engine::bundle::OpenOperation> Request;
        // An asynchronous open is under way; waiters stop waiting when it ends.
        bool Opening = false;
        // The dependencies this entry took one reference of, in order: an
        // asynchronous load adds them as it goes, and removing the entry
        // gives back these, not what the version file lists by then.
        std::vector<std::string> Dependencies;

        bool InUse() const { return _referenceCount > 0 || Persistent; }
        int referenceCount() const { return _referenceCount; }
        void Retain();
        void Release(int refCount);

    private:
        int _referenceCount = 0;
    };

    // packageFolder: the host's read-only package data folder.
    void Init(std::string localVersionFilePath, std::string password, std::string packageFolder);
    int VersionNumber() const { return _versionNumber; }

    bool AssetBundleExists(const std::string& bundleName) const;
    const std::vector<std::string>* GetAssetBundleDependency(const std::string& bundleName) const;
    uint32_t GetAssetBundleSize(const std::string& bundleName) const;

    std::shared_ptr<engine::bundle::Bundle> LoadAssetBundle(const std::string& bundleName, bool persistent);
    LoadAssetBundleOperation LoadAssetBundleAsync(const std::string& bundleName, bool persistent);
    engine::Routine LoadAssetBundleAsync(LoadAssetBundleOperation operation);

    // Loads the bundle (one reference), then the scene: beside the open
    // ones when additive, else replacing them.
    void LoadLevel(const std::string& bundleName, const std::string& levelName, bool additive);
    LoadLevelOperation LoadLevelAsync(const std::string& bundleName, const std::string& levelName, bool additive);

    // The engine's asset types stand for the asset classes. The typed form
    // warns about a missing asset; the run-time form logs it as an error.
    template <engine::bundle::AssetType T>
    std::optional<engine::bundle::Asset> LoadAsset(const std::string& bundleName, const std::string& assetName) {
        return LoadAssetLogged(bundleName, assetName, T, false);
    }
    std::optional<engine::bundle::Asset> LoadAsset(const std::string& bundleName, const std::string& assetName,
                                                   engine::bundle::AssetType type) {
        return LoadAssetLogged(bundleName, assetName, type, true);
    }
    std::optional<std::vector<engine::bundle::Asset>> LoadAllAssets(const std::string& bundleName, bool persistent,
                                                                    engine::bundle::AssetType type);
    std::optional<std::vector<engine::bundle::Asset>> LoadAssetWithSubAssets(const std::string& bundleName,
                                                                             const std::string& assetName,
                                                                             engine::bundle::AssetType type);

    // Asynchronous asset loads, started on the manager; each ends, with or
    // without its assets. The routine forms are for callers already inside
    // a routine.
    template <engine::bundle::AssetType T>
    LoadAssetOperation<T> LoadAssetAsync(const std::string& bundleName, const std::string& assetName) {
        LoadAssetOperation<T> operation(bundleName, assetName, false);
        StartRoutine(RunAssetLoad(operation));
        return operation;
    }
    template <engine::bundle::AssetType T>
    engine::Routine LoadAssetAsync(LoadAssetOperation<T> operation) {
        return RunAssetLoad(operation);
    }
    template <engine::bundle::AssetType T>
    LoadMultiAssetsOperation<T> LoadAssetWithSubAssetsAsync(const std::string& bundleName,
                                                           const std::string& assetName) {
        LoadMultiAssetsOperation<T> operation(bundleName, assetName, false);
        StartRoutine(RunMultiAssetLoad(operation, true));
        return operation;
    }
    template <engine::bundle::AssetType T>
    engine::Routine LoadAssetWithSubAssetsAsync(LoadMultiAssetsOperation<T> operation) {
        return RunMultiAssetLoad(operation, true);
    }
    template <engine::bundle::AssetType T>
    LoadMultiAssetsOperation<T> LoadAllAssetsAsync(const std::string& bundleName) {
        LoadMultiAssetsOperation<T> operation(bundleName, std::string(), false);
        StartRoutine(RunMultiAssetLoad(operation, false));
        return operation;
    }
    template <engine::bundle::AssetType T>
    engine::Routine LoadAllAssetsAsync(LoadMultiAssetsOperation<T> operation) {
        return RunMultiAssetLoad(operation, false);
    }

    std::string Decrypt(const std::string& data) const;

    // Reports every bundle of the version file that has no file (neither a
    // patched copy nor the package's); the count of them. Their digests are
    // checked when they are opened.
    int ReportMissingBundles();
    // The bundles found missing or damaged this run, each with the message
    // it was reported with, in the order found.
    const engine::OrderedMap<std::string, std::string>& BundleFaults() const { return _bundleFaults; }

    void UnloadAssetBundle(const std::string& bundleName, int refCount = 1);
    // Ends with UnloadUnusedAssets.
    void UnloadAllAssetBundles(bool unloadAllLoadedObjects, bool includePersistent);
    // Frees every loaded asset nothing references any more: the sprites and
    // clips that bundles registered (engine::Resources::UnloadUnusedAssets).
    // The engine frees them at once, so nothing is left to wait for.
    void UnloadUnusedAssets();

    // Wraps the reference the caller has just taken of the bundle (by a
    // load) into a lease; empty when the bundle has no cache entry.
    BundleLease Lease(const std::string& bundleName);
    // The lease's reference still counts: it was taken in the bundle's
    // present cache entry.
    bool Counts(const BundleLease& lease) const;

    // Name mapping for localized variants.
    std::string GetBundleName(const std::string& name) const;
    const AssetBundleCache* FindCache(const std::string& bundleName) const;
    const std::string& packageFolder() const { return _packageFolder; }
    std::string PatchFolder() const;

protected:
    friend class ::AssetRef;
    using MonoSingleton::Init;
    void OnDestroy() override;

private:
    std::optional<engine::bundle::Asset> LoadAssetLogged(const std::string& bundleName, const std::string& assetName,
                                                         engine::bundle::AssetType type, bool asError);
    std::optional<VersionConfig> LoadLocalVersionFile();
    void ApplyVersionConfig(VersionConfig config);
    std::string DownloadedPath(const BundleInfo& info) const;
    // The bundle file's bytes as stored, when they match the version file's
    // digest; none, with the fault logged and reported, when the file is
    // missing, unreadable or different.
    std::optional<std::string> ReadCheckedBundle(const BundleInfo& info, const std::string& path);
    // Logs the fault as an error and tells the installed report, once per bundle.
    void BundleFault(const std::string& name, const std::string& message);
    std::string PackagePath(const BundleInfo& info) const;
    // The names from name round to name again, or none.
    std::optional<std::string> FindDependencyCycle(const std::string& name) const;
    std::shared_ptr<AssetBundleCache> CacheAssetBundle(const std::string& name,
                                                       std::unique_ptr<engine::bundle::Bundle> bundle,
                                                       bool persistent);
    std::shared_ptr<AssetBundleCache> Cached(const std::string& name) const;
    // UnloadAssetBundle of a name already mapped.
    void Unload(const std::string& name, int refCount);
    static void GiveBack(const BundleLease::Held& held);
    std::shared_ptr<engine::bundle::Bundle> OpenForAssetRead(const std::string& bundleName,
                                                             const std::shared_ptr<AssetBundleCache>& entry,
                                                             const std::shared_ptr<engine::bundle::Bundle>& bundle) const;
    engine::Routine RunLevelLoad(LoadLevelOperation operation);
    engine::Routine RunAssetLoad(AssetLoadOperationBase operation);
    engine::Routine RunMultiAssetLoad(MultiAssetsLoadOperationBase operation, bool withSubAssets);
    engine::Routine WaitForEntry(LoadAssetBundleOperation operation, std::shared_ptr<AssetBundleCache> entry);
    // The entry takes the bundle of its ended open, or drops it when no one
    // holds the entry any more; the operation ends either way.
    void EndOpen(AssetBundleCache& entry, engine::bundle::OpenOperation& open, LoadAssetBundleOperation& operation);
    // Ends an asynchronous open whose routine is stopped before it could.
    struct OpenGuard {
        AssetBundleManager* manager;
        std::string name;
        std::shared_ptr<AssetBundleCache> entry;
        engine::bundle::OpenOperation open;
        LoadAssetBundleOperation operation;
        bool ended = false;
        ~OpenGuard();
    };

    std::set<std::string> _localizedBundleSet;
    VersionConfig _localVersionConfig;
    std::string _localVersionFileRelativePath;
    engine::OrderedMap<std::string, BundleInfo> _bundleInfoDict;
    std::string _password;
    int _versionNumber = 0;
    engine::OrderedMap<std::string, std::shared_ptr<AssetBundleCache>> _assetBundleCache;
    std::string _packageFolder;
    engine::OrderedMap<std::string, std::string> _bundleFaults;

    // Updating: the patch download pipeline.
public:
    static constexpr int MaxDownloader = 6;
    float RemoteVersionLoadTimeOut = 5.0f;

    // Subscribe with +=, unsubscribe with -=. OnOneUpdating is never raised.
    engine::Event<uint32_t> OnUpdateNeeded;
    engine::Event<UpdateInfo*> OnOneUpdateStart;
    engine::Event<UpdateInfo*> OnOneUpdating;
    engine::Event<UpdateInfo*> OnOneUpdated;
    engine::Event<UpdateInfo*> OnAllUpdated;
    engine::Event<UpdateInfo*> OnUpdateFailed;
    engine::Event<UpdateInfo*> OnOneVerifying;
    engine::Event<UpdateInfo*> OnOneVerified;

    // remoteVersionFileUrl without the suffix. Ends in one OnAllUpdated or
    // a first OnUpdateFailed.
    void CheckUpdate(const std::string& remoteVersionFileUrl);
    // Lets the downloads start after OnUpdateNeeded.
    void StartUpdating() { _updatingPermitted = true; }
    // Verifies the local bundles against the last remote version file and,
    // when one is damaged, runs the update again to repair it.
    void CheckHotfixBundles(const std::string& remoteVersionFileUrl);

private:
    // One running download: its routine and its request.
    struct Downloader {
        engine::RoutineHandle routine;
        engine::HttpHandle request;
    };

    void LoadRemoteVersionFile(const std::string& url);
    engine::Routine RemoteVersionFileRoutine(std::string url);
    bool NeedsUpdate() const;
    void MakeUpdateList();
    int CountToUpdate() const { return static_cast<int>(_updateList.size()); }
    void UpdateFile();
    engine::Routine DownloadBundle(int index);
    // Stops every download but the one at keep; asset loads go on.
    void StopDownloads(int keep);
    void CompleteUpdate();
    void FinishUpdate(bool succeed);
    bool VerifyLocalBundles();
    bool VerifyDownloadedFile(const std::string& filePath, const std::string& md5) const;
    bool CheckByteMd5(const std::string& bytes, const std::string& md5) const;
    void SaveVersionConfig(const VersionConfig& config);
    void UpdateLocalVersionConfig(const BundleInfo& downloaded);
    // The downloaded-bundle path of info below the given bundle folder.
    std::string DownloadedPathIn(const BundleInfo& info, const std::string& bundleRelativePath) const;
    std::string BundleUrl(const BundleInfo& info) const;
    // Raises ev with the record, then recycles it.
    void Raise(const engine::Event<UpdateInfo*>& ev, UpdateInfo* info);

    VersionConfig _remoteVersionConfig;
    std::string _remoteVersionFileURL;
    std::vector<BundleInfo> _updateList;
    bool _updatingPermitted = false;
    int _updatingIndex = 0;
    uint32_t _totalSizeUpdated = 0;
    uint32_t _totalSize = 0;
    int _numBundlesUpdated = 0;
    bool _updateFinished = false;
    bool _updateFailed = false;
    std::vector<Downloader> _downloaders;  // by update-list index
};

}  // namespace Orvel::AssetBundles
