// The patch download of the bundle manager: remote version file, update
// list, up to MaxDownloader parallel downloads checked by their digests,
// and the merge into the local version file.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "engine/core/files.h"
#include "engine/core/kernel.h"
#include "engine/crypto/hash.h"
#include "engine/log/log.h"
#include "engine/net/polled_request.h"
#include "engine/time/time.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/asset_files.h"

namespace Orvel::AssetBundles {

namespace fs = std::filesystem;

namespace {

// owned keeps the records alive, while cache only borrows pointers to those not in use. The two
// must be replaced together, or cache would be left pointing at freed records.
struct UpdateInfoPool {
    std::vector<std::unique_ptr<UpdateInfo>> owned;  // every record made
    std::vector<UpdateInfo*> cache;                  // the free ones, a stack
};

UpdateInfoPool& Pool() {
    static UpdateInfoPool pool;
    // The static initializer registers the reset once, on the first call. The reset frees every
    // record, including one still handed out, so no UpdateInfo pointer may be kept across it.
    static bool registered = (engine::RegisterReset([] { pool = UpdateInfoPool{}; }), true);
    (void)registered;
    return pool;
}

// For a response that is not ok. The numeric status is given only for HttpError; the other end
// states are described by their name.
std::string DescribeFailure(const engine::HttpResponse& r) {
    if (r.state == engine::HttpEndState::HttpError) return "status " + std::to_string(r.status);
    return engine::HttpEndStateName(r.state);
}

}  // namespace

// ---- UpdateInfo ----

UpdateInfo* UpdateInfo::GetInfo() {
    // A reused record still carries the values of its last use. Callers therefore chain SetInfo,
    // which overwrites every field, before the record reaches a handler.
    auto& pool = Pool();
    if (pool.cache.empty()) {
        pool.owned.push_back(std::make_unique<UpdateInfo>());
        return pool.owned.back().get();
    }
    UpdateInfo* info = pool.cache.back();
    pool.cache.pop_back();
    return info;
}

UpdateInfo* UpdateInfo::SetInfo(std::string name, uint32_t sizeUpdated, uint32_t size, uint32_t totalUpdated,
                                uint32_t total, int numUpdated, int num) {
    bundleName = std::move(name);
    bundleSizeUpdated = sizeUpdated;
    bundleSize = size;
    totalSizeUpdated = totalUpdated;
    totalSize = total;
    numBundleUpdated = numUpdated;
    numBundle = num;
    return this;
}

// To be called once for each GetInfo. A second call would put the same pointer on the stack twice,
// and two later callers would write into one record.
void UpdateInfo::Recycle() { Pool().cache.push_back(this); }

size_t UpdateInfo::PooledCount() { return Pool().cache.size(); }

// ---- URLs ----


// ---- AssetBundleManager: updating ----

void AssetBundleManager::CheckUpdate(const std::string& remoteVersionFileUrl) {
    LoadRemoteVersionFile(remoteVersionFileUrl);
}

void AssetBundleManager::LoadRemoteVersionFile(const std::string& url) {
    // The suffixed address is kept because BundleUrl later resolves each bundle against it. The
    // routine gets its own copy, which stays valid if another check replaces this field while it
    // waits.
    _remoteVersionFileURL = url + Suffix;
    StartRoutine(RemoteVersionFileRoutine(_remoteVersionFileURL));
}

bool AssetBundleManager::NeedsUpdate() const {
    // An equal or lower remote number means no update, unless the repair flag is set. With both
    // files at 12, only NeedFixBundles makes this true.
    return _localVersionConfig.VersionNum < _remoteVersionConfig.VersionNum || _localVersionConfig.NeedFixBundles;
}

engine::Routine AssetBundleManager::RemoteVersionFileRoutine(std::string url) {
    engine::HttpRequest request;
    request.url = url;
    request.timeout = 0;  // the wait below is the limit
    engine::PolledRequest pending(std::move(request));

    double timer = 0;
    // The time limit is counted in frame time, so the request is looked at once per frame and the
    // main thread is never blocked.
    while (timer < RemoteVersionLoadTimeOut && !pending.done()) {
        co_await engine::NextFrame{};
        timer += engine::Time::deltaTime();
    }
    // The loop can end for either reason, so completion is tested again: a reply that arrives on
    // the very frame the limit is passed is still used.
    if (!pending.done()) {
        engine::LogWarning("Remote version file timed out: " + engine::UrlForLog(url));
        pending.Abort();
        FinishUpdate(false);
        co_return;
    }
    if (!pending.response().ok()) {
        engine::LogWarning("Remote version file failed (" + DescribeFailure(pending.response()) +
                           "): " + engine::UrlForLog(url));
        FinishUpdate(false);
        co_return;
    }
    // Its names, folder and digests become file paths: a refused file ends the update.
    std::optional<VersionConfig> remote = VersionConfig::ParseJson(pending.response().body);
    if (!remote) {
        engine::LogError("Remote version file refused: " + engine::UrlForLog(url));
        FinishUpdate(false);
        co_return;
    }
    _remoteVersionConfig = std::move(*remote);
    if (!NeedsUpdate()) {
        FinishUpdate(true);
        co_return;
    }

    // All of this is reset before the list is built and the event raised. MakeUpdateList adds to
    // _totalSize, and a handler may call StartUpdating inside OnUpdateNeeded; clearing the
    // permission after that would leave the wait below without an end.
    _updateFailed = false;
    _updatingPermitted = false;
    _updatingIndex = 0;
    _totalSizeUpdated = 0;
    _totalSize = 0;
    _numBundlesUpdated = 0;
    MakeUpdateList();

    // With no bytes to fetch nobody is asked. Otherwise the routine stays here, without a time
    // limit, until StartUpdating is called.
    if (_totalSize != 0) {
        OnUpdateNeeded.Invoke(_totalSize);
        engine::WaitUntil permitted{[this] { return _updatingPermitted; }};
        co_await std::move(permitted);
    }
    // At least one call is made even for an empty list, because UpdateFile is also what completes
    // the update: with 0 entries it finds 0 of 0 done and merges at once. 3 entries give 3 starts,
    // 10 give 6.
    const int starts = std::max(1, std::min(CountToUpdate(), MaxDownloader));
    for (int i = 0; i < starts; ++i) UpdateFile();
}

// Lists the remote bundles that must be fetched. An entry with the local digest is skipped without
// needing a patched file; one with another digest, or unknown locally, is skipped only if the file
// named by its new digest is already there. Skipped entries still reach the local version file
// through CompleteUpdate.
void AssetBundleManager::MakeUpdateList() {
    _updateList.clear();
    _updateList.reserve(16);
    for (const BundleInfo& remote : _remoteVersionConfig.Bundles) {
        // Its new file may have come with an earlier, unfinished update,
        // whether the bundle changed or is new in the remote file.
        const bool downloaded = files::Exists(DownloadedPathIn(remote, _remoteVersionConfig.BundleRelativePath));
        bool named = false;
        bool changed = false;
        for (const BundleInfo& local : _localVersionConfig.Bundles) {
            if (local.Name != remote.Name) continue;
            named = true;
            if (local.MD5 == remote.MD5 || downloaded) continue;  // present
            changed = true;
            break;
        }
        if (named ? !changed : downloaded) continue;
        _updateList.push_back(remote);
        _totalSize += remote.Size;
    }
    // Sized once the list is final, since a download uses the same index for its list entry and
    // its slot here.
    _downloaders.assign(_updateList.size(), Downloader{});
}

// Starts the next download, or completes the update when none is left and all have succeeded. Each
// successful download calls it again, which keeps the number of parallel downloads level. With 8
// entries and 6 starts, the first two to finish start indexes 6 and 7, the next five find nothing
// to do, and the last sees 8 of 8 and completes.
void AssetBundleManager::UpdateFile() {
    if (_updatingIndex < CountToUpdate()) {
        // The index is taken before the routine starts, so a further UpdateFile call made
        // meanwhile gets the next entry and not this one again.
        const int index = _updatingIndex++;
        engine::RoutineHandle handle = StartRoutine(DownloadBundle(index));
        _downloaders[static_cast<size_t>(index)].routine = handle;
        return;
    }
    if (_numBundlesUpdated == CountToUpdate()) CompleteUpdate();
}

engine::Routine AssetBundleManager::DownloadBundle(int index) {
    // Copied because the routine is suspended during the download, and a new update may rebuild
    // _updateList in that time.
    const BundleInfo info = _updateList[static_cast<size_t>(index)];
    const int count = CountToUpdate();
    Raise(OnOneUpdateStart,
          UpdateInfo::GetInfo()->SetInfo(info.Name, 0, info.Size, _totalSizeUpdated, _totalSize, _numBundlesUpdated,
                                         count));

    const std::string target = DownloadedPathIn(info, _remoteVersionConfig.BundleRelativePath);
    // The bytes go to a temporary name first. MakeUpdateList takes the mere existence of the
    // target as proof of a finished download, so the target may appear only after its digest was
    // checked.
    const std::string temp = target + ".tmp";
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);

    engine::HttpRequest request;
    request.url = BundleUrl(info);
    request.downloadPath = temp;
    request.timeout = 60;
    engine::PolledRequest pending(std::move(request));
    // Kept so that StopDownloads can abort the transfer from outside this routine.
    _downloaders[static_cast<size_t>(index)].request = pending.handle();

    while (!pending.done()) co_await engine::WaitForFixedUpdate{};

    // A failed transfer does not stop the others, and the files they finish are found by a later
    // update. This one is never counted in _numBundlesUpdated, so UpdateFile cannot reach
    // CompleteUpdate in this run.
    if (!pending.response().ok()) {
        engine::LogWarning("Bundle download failed (" + DescribeFailure(pending.response()) + "): " + info.Name);
        _updateFailed = true;
        Raise(OnUpdateFailed, UpdateInfo::GetInfo()->SetInfo(info.Name, info.Size, info.Size,
                                                             _totalSizeUpdated + info.Size, _totalSize,
                                                             _numBundlesUpdated, count));
        co_return;
    }
    _totalSizeUpdated += info.Size;
    const uint32_t doneBytes = _totalSizeUpdated;
    const int doneCount = _numBundlesUpdated;

    if (!VerifyDownloadedFile(temp, info.MD5)) {
        fs::remove(temp, ec);
        engine::LogError("Downloaded bundle does not match its digest: " + info.Name);
        _updateFailed = true;
        Raise(OnUpdateFailed,
              UpdateInfo::GetInfo()->SetInfo(info.Name, info.Size, info.Size, doneBytes, _totalSize, doneCount, count));
        // Only the other downloads: asset loads waiting on the manager go on.
        StopDownloads(index);
        co_return;
    }
    fs::remove(target, ec);
    // The rename overwrites ec, so the test below concerns the move alone; a target that did not
    // exist before is no failure.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        engine::LogError("Downloaded bundle could not be moved into place: " + info.Name);
        _updateFailed = true;
        Raise(OnUpdateFailed,
              UpdateInfo::GetInfo()->SetInfo(info.Name, info.Size, info.Size, doneBytes, _totalSize, doneCount, count));
        co_return;
    }
    // Counted before UpdateFile compares the count with the list size, or the last download would
    // never complete the update. OnOneUpdated is raised ahead of that call so that it precedes
    // OnAllUpdated.
    ++_numBundlesUpdated;
    Raise(OnOneUpdated,
          UpdateInfo::GetInfo()->SetInfo(info.Name, info.Size, info.Size, doneBytes, _totalSize, doneCount, count));
    UpdateFile();
}

// keep is the index of the calling download, which must not stop its own running routine. The
// stopped routines never get to their UpdateFile call, so no further entry is started either.
void AssetBundleManager::StopDownloads(int keep) {
    for (size_t i = 0; i < _downloaders.size(); ++i) {
        if (static_cast<int>(i) == keep) continue;
        // The stopped frame aborts its request, which deletes its temporary file.
        if (_downloaders[i].routine.Running()) StopRoutine(_downloaders[i].routine);
        _downloaders[i].request.Abort();
    }
}

// Merges by name into a copy of the local config. Local bundles the remote file does not list are
// kept: local A, B and remote B, C give A, B with the remote values, and C.
void AssetBundleManager::CompleteUpdate() {
    VersionConfig merged = _localVersionConfig;
    merged.VersionNum = _remoteVersionConfig.VersionNum;
    for (const BundleInfo& remote : _remoteVersionConfig.Bundles) {
        auto it = std::find_if(merged.Bundles.begin(), merged.Bundles.end(),
                               [&remote](const BundleInfo& b) { return b.Name == remote.Name; });
        if (it == merged.Bundles.end()) {
            merged.Bundles.push_back(remote);
            continue;
        }
        it->Dependency = remote.Dependency;
        it->Encrypted = remote.Encrypted;
        it->Size = remote.Size;
        it->CRC = remote.CRC;
        it->MD5 = remote.MD5;
    }
    // Saved first, because the next line moves the contents out of merged.
    SaveVersionConfig(merged);
    ApplyVersionConfig(std::move(merged));
    FinishUpdate(true);
}

// Ends a run that has no single bundle to blame: the version file failed, nothing was needed, or
// the merge is done. A failed download raises OnUpdateFailed itself, with its bundle's name.
void AssetBundleManager::FinishUpdate(bool succeed) {
    UpdateInfo* info =
        UpdateInfo::GetInfo()->SetInfo("", 1, 1, _totalSizeUpdated, _totalSize, _numBundlesUpdated, CountToUpdate());
    if (succeed) {
        _updateFinished = true;
        Raise(OnAllUpdated, info);
    } else {
        _updateFailed = true;
        Raise(OnUpdateFailed, info);
    }
}

void AssetBundleManager::Raise(const engine::Event<UpdateInfo*>& ev, UpdateInfo* info) {
    // The destructor returns the record even if a handler throws. It is still out of the pool
    // while handlers run, so an event raised from inside one gets a different record. The caller
    // must not touch info afterwards.
    struct Back {
        UpdateInfo* info;
        ~Back() { info->Recycle(); }
    } back{info};
    ev.Invoke(info);
}

// ---- repair ----

void AssetBundleManager::CheckHotfixBundles(const std::string& remoteVersionFileUrl) {
    // Compares with the remote config held in memory. Before one has been loaded its bundle list
    // is empty, so the check passes and no repair starts.
    if (VerifyLocalBundles()) return;
    _localVersionConfig.NeedFixBundles = true;
    SaveVersionConfig(_localVersionConfig);
    LoadRemoteVersionFile(remoteVersionFileUrl);
}

// Checks the file that would be used for each remote entry, the patched copy before the package's.
// A bundle with no file in either place does not count as damaged here.
bool AssetBundleManager::VerifyLocalBundles() {
    bool result = true;
    const int count = static_cast<int>(_remoteVersionConfig.Bundles.size());
    int i = 0;
    // A copy: a listener may start another check that replaces the remote file.
    const std::vector<BundleInfo> entries = _remoteVersionConfig.Bundles;
    for (const BundleInfo& entry : entries) {
        ++i;
        Raise(OnOneVerifying, UpdateInfo::GetInfo()->SetInfo(entry.Name, 0, 0, 0, 0, i, count));
        const std::string downloaded = DownloadedPath(entry);
        const bool isDownloaded = files::Exists(downloaded);
        const std::string path = isDownloaded ? downloaded : PackagePath(entry);
        if (files::Exists(path) && !VerifyDownloadedFile(path, entry.MD5)) {
            for (BundleInfo& local : _localVersionConfig.Bundles) {
                if (local.Name != entry.Name) continue;
                // MakeUpdateList skips an entry whose local digest equals the remote one. Clearing
                // it makes the two differ, so the damaged bundle is listed for download.
                local.MD5.clear();
                break;
            }
            // Else the update would count the damaged copy as already downloaded.
            if (isDownloaded) {
                std::error_code ec;
                fs::remove(downloaded, ec);
            }
            result = false;
        }
        Raise(OnOneVerified, UpdateInfo::GetInfo()->SetInfo(entry.Name, 0, 0, 0, 0, i, count));
    }
    return result;
}

bool AssetBundleManager::VerifyDownloadedFile(const std::string& filePath, const std::string& md5) const {
    std::optional<std::string> sum = engine::crypto::Md5HexOfFile(filePath);
    // A file that cannot be read gives no sum and counts as a mismatch. The comparison is exact,
    // so the version file must write digests in the same letter case as the hash function.
    return sum && *sum == md5;
}

bool AssetBundleManager::CheckByteMd5(const std::string& bytes, const std::string& md5) const {
    return BundleInfo::EncryptMD5(bytes) == md5;
}

// ---- the local version file ----

void AssetBundleManager::SaveVersionConfig(const VersionConfig& config) {
    const std::string path = files::Join(PatchFolder(), _localVersionFileRelativePath) + Suffix;
    // A failed write is only logged; the callers carry on with the config they hold in memory.
    if (!engine::WriteFileReplacing(path, config.ToJson())) engine::LogError("Version file could not be written: " + path);
}

void AssetBundleManager::UpdateLocalVersionConfig(const BundleInfo& downloaded) {
    auto it = std::find_if(_localVersionConfig.Bundles.begin(), _localVersionConfig.Bundles.end(),
                           [&downloaded](const BundleInfo& b) { return b.Name == downloaded.Name; });
    if (it == _localVersionConfig.Bundles.end()) {
        _localVersionConfig.Bundles.push_back(downloaded);
    } else {
        it->Size = downloaded.Size;
        it->MD5 = downloaded.MD5;
        it->Encrypted = downloaded.Encrypted;
    }
    SaveVersionConfig(_localVersionConfig);
}

// The digest is part of the file name, so a new version never overwrites the old one: ui/icons
// with digest ab12 becomes ui/ab12_icons.bytes below the bundle folder.
std::string AssetBundleManager::DownloadedPathIn(const BundleInfo& info, const std::string& bundleRelativePath) const {
    const auto [dir, last] = files::SplitName(info.Name);
    return files::Join(files::Join(files::Join(PatchFolder(), bundleRelativePath), dir), info.MD5 + "_" + last) + Suffix;
}

std::string AssetBundleManager::BundleUrl(const BundleInfo& info) const {
    const auto [dir, last] = files::SplitName(info.Name);
    // Each segment is percent-encoded: a name is no place for '?', '#' or '%'.
    std::string name;
    size_t start = 0;
    // For a/b the passes cover 0 to 1 and 2 to 3, then start is 4 and the loop ends. The empty
    // test keeps a bundle without a folder from gaining a leading slash.
    while (start <= dir.size() && !dir.empty()) {
        const size_t end = std::min(dir.find('/', start), dir.size());
        name += engine::UrlEncode(std::string_view(dir).substr(start, end - start)) + "/";
        start = end + 1;
    }
    name += engine::UrlEncode(info.MD5 + "_" + last);
    // The /../ step drops the version file's own name, so bundles are fetched from beside it:
    // base/vc.bytes/../ui/ab12_icons.bytes becomes base/ui/ab12_icons.bytes.
    return engine::RemoveDotSegments(_remoteVersionFileURL + "/../" + name + Suffix);
}

}  // namespace Orvel::AssetBundles
