/*
 * Runs bundle updates end to end against a loopback server or a scripted client, and checks which
 * events fire, what lands in the patch folder and which version is in force afterwards. PatchTest
 * packs version 1 as the installed package and version 2 as the remote set, and its handlers
 * append a copy of what they receive to one shared list that the tests count and filter. A test
 * registers the server's answers first, then starts a check, then steps frames until an end event
 * arrives. The tests on the scripted client step fixed-length frames themselves, so a timeout can
 * be measured in frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "engine/bundle/pack.h"
#include "engine/core/application.h"
#include "engine/device/device.h"
#include "engine/host/host.h"
#include "engine/net/fake_http.h"
#include "src/app/asset_bundle_update_processor.h"
#include "src/app/loading_manager.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/version_config.h"
#include "src/core/event_system.h"
#include "tests/support/loopback_server.h"
#include "tests/support/files.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;
using shelftest::ReadText;
using shelftest::WriteText;
using engine::bundle::AssetType;
using Orvel::AssetBundles::AssetBundleManager;
using Orvel::AssetBundles::LoadAssetBundleOperation;
using Orvel::AssetBundles::UpdateInfo;
using Orvel::AssetBundles::UpdateInfoHandler;
using Orvel::AssetBundles::UpdateNeeded;
using Orvel::AssetBundles::VersionConfig;
using Orvel::Loading::AssetBundleUpdateProcessor;
using Orvel::Loading::LoadingManager;

// Goes to both Pack and Init, so the manager opens the bundles with the password they were packed
// with.
constexpr const char* kPassword = "Sixteen-Letters1";
// Must match what the processor builds from storageServerRoot, which ends in "/patch/": it adds
// the platform and the app version itself.
constexpr const char* kRoot = "/patch/android/1.0.0/";

// 3 gives "b3" and 7 gives "ui/b7", so both flat and nested bundle names pass through every step
// of the update.
std::string ChangedName(int i) { return i < 5 ? "b" + std::to_string(i) : "ui/b" + std::to_string(i); }

// "same" is identical in every version, "old" exists only locally and
// "fresh" only remotely; the ten others (five of them below "ui/") change
// with the tag.
engine::bundle::PackResult PackVersion(const fs::path& dir, const std::string& tag, int versionNum, bool withOld,
                                       bool withFresh = false) {
    WriteText(dir / "content/same/A.txt", "same");
    if (withOld) WriteText(dir / "content/old/A.txt", "old");
    if (withFresh) WriteText(dir / "content/fresh/A.txt", "fresh");
    // Each text holds the bundle's name and the tag, such as "ui/b7 v2", so reading the asset back
    // tells which version of which file was opened.
    for (int i = 0; i < 10; ++i) WriteText(dir / "content" / ChangedName(i) / "A.txt", ChangedName(i) + " " + tag);
    engine::bundle::PackOptions o;
    o.source = dir / "content";
    o.output = dir / "package";
    o.password = kPassword;
    o.versionNum = versionNum;
    return engine::bundle::Pack(o);
}

// Worked out at each call instead of once, because both parts come from the application and device
// that are current at that moment.
fs::path PatchFolder() {
    return fs::path(engine::Application::persistentDataPath()) / engine::Device::Current().AppVersion();
}

// Paths come back relative to dir. A folder that does not exist gives an empty list, because the
// error_code overload reports the failure instead of throwing.
std::vector<std::string> FilesBelow(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) out.push_back(fs::relative(it->path(), dir).string());
    // Directory iteration has no defined order, so the list is sorted to make comparisons stable.
    std::sort(out.begin(), out.end());
    return out;
}

// One received event. The record is held by value, since UpdateInfo objects are pooled and may be
// set again for another event once the handler has returned.
struct Seen {
    std::string event;
    UpdateInfo info;
};

// A storage server on loopback with version 2 of the bundle set, and a
// manager holding version 1.
class PatchTest : public ::testing::Test {
protected:
    shelftest::LoopbackServer server;  // before the World: the client goes first
    shelftest::World world;
    // Initialised from world, so it has to stay declared after it.
    fs::path dir = world.dataDir();
    AssetBundleManager* abm = nullptr;
    engine::bundle::PackResult remote;
    // The text ServeAll hands out as the remote version file. A test that changes it must do so
    // before serving, because the handler keeps its own copy.
    std::string remoteVc;
    std::vector<Seen> seen;
    // While true, the "Needed" handler gives permission at once. Set it to false before the check
    // to hold the downloads back.
    bool autoStart = true;
    // Requests being answered right now, and below it the highest value that was reached. The
    // server's threads write both while the test thread reads, hence the atomics.
    std::atomic<int> inHandler{0};
    std::atomic<int> maxInHandler{0};

    void SetUp() override {
        engine::host::SetSettings({{"storageServerRoot", server.BaseUrl() + "/patch/"}});
        // Only version 1 contains "old", which lets a test check that merging keeps a bundle the
        // remote file does not name. A failed ASSERT in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE(PackVersion(dir / "v1", "v1", 1, true).ok);
        remote = PackVersion(dir / "v2", "v2", 2, false);
        ASSERT_TRUE(remote.ok);
        remoteVc = ReadText(dir / "v2/package/publish/vc.json");
        InitManager();
    }
    // The settings do not belong to the fixture, so they are emptied here; otherwise a later test
    // could still see this server's address.
    void TearDown() override { engine::host::SetSettings(nlohmann::json::object()); }

    // Kept apart from SetUp because the repair test calls it a second time, after Dispose, to play
    // a restart with the same package.
    void InitManager() {
        abm = AssetBundleManager::Instance();
        abm->Init("publish/vc", kPassword, (dir / "v1/package").string());
        // This event carries a bare byte total and no record, so one is made up with just
        // totalSize filled in.
        abm->OnUpdateNeeded += UpdateNeeded([this](uint32_t total) {
            Seen s{"Needed", {}};
            s.info.totalSize = total;
            seen.push_back(s);
            // Permission is given inside the event, after the push above, so "Needed" stands
            // before any "Start" in seen.
            if (autoStart) abm->StartUpdating();
        });
        abm->OnOneUpdateStart += Record("Start");
        abm->OnOneUpdating += Record("Updating");
        abm->OnOneUpdated += Record("Updated");
        abm->OnAllUpdated += Record("All");
        abm->OnUpdateFailed += Record("Failed");
        abm->OnOneVerifying += Record("Verifying");
        abm->OnOneVerified += Record("Verified");
    }
    // The handler keeps the name as a pointer, so pass a string literal or something else that
    // outlives the manager's events.
    UpdateInfoHandler Record(const char* name) {
        return UpdateInfoHandler([this, name](UpdateInfo* info) { seen.push_back({name, *info}); });
    }
    int Count(const std::string& event) const {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.event == event; }));
    }
    // Returns copies in order of arrival, so the result stays valid while later events are
    // appended to seen. Taking [0] needs at least one match.
    std::vector<Seen> Of(const std::string& event) const {
        std::vector<Seen> out;
        for (const auto& s : seen)
            if (s.event == event) out.push_back(s);
        return out;
    }

    std::string Url(const std::string& path) const { return server.BaseUrl() + kRoot + path; }
    // The body is captured by value because the handler runs later, on a server thread. Serving
    // the same path again replaces the earlier answer, which some tests use between two checks.
    void ServeText(const std::string& path, std::string body, int status = 200) {
        server.Handle("GET", std::string(kRoot) + path, [body, status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/octet-stream");
        });
    }
    // The name must be in the current remote pack, as the search result is dereferenced directly.
    // Tests that repack assign remote first, so this looks in the new set.
    const engine::bundle::PackedBundle& Remote(const std::string& name) const {
        return *std::find_if(remote.bundles.begin(), remote.bundles.end(),
                             [&](const engine::bundle::PackedBundle& b) { return b.name == name; });
    }
    // Puts the digest in front of the last path segment: "b0" becomes "<md5>_b0.bytes" and "ui/b7"
    // becomes "ui/<md5>_b7.bytes". The same name serves for the URL below "publish/" and for the
    // file below "bundles/" in the patch folder.
    static std::string StoredName(const engine::bundle::PackedBundle& b) {
        const auto slash = b.name.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : b.name.substr(0, slash + 1);
        return folder + b.md5 + "_" + b.name.substr(slash == std::string::npos ? 0 : slash + 1) + ".bytes";
    }
    // Each bundle beside the version file, named by its digest. body
    // replaces one bundle's bytes; the others answer after delayMs.
    void ServeBundles(int delayMs = 20, const std::string& odd = "", const std::string& oddBody = "", int oddStatus = 200) {
        for (const auto& b : remote.bundles) {
            const bool isOdd = b.name == odd;
            // Read at registration, so the answers no longer depend on the packed files once this
            // returns.
            const std::string body = isOdd ? oddBody : ReadText(b.file);
            // The odd bundle answers without delay, so its failure can arrive while downloads
            // started beside it are still waiting.
            const int wait = isOdd ? 0 : delayMs;
            const int status = isOdd ? oddStatus : 200;
            server.Handle("GET", std::string(kRoot) + "publish/" + StoredName(b),
                          [this, body, wait, status](const httplib::Request&, httplib::Response& res) {
                              const int now = ++inHandler;
                              int prev = maxInHandler.load();
                              // Raises the maximum without a lock. When the exchange fails, prev
                              // is reloaded: with now at 4 and prev at 2, another thread storing 5
                              // first makes prev 5, and the loop ends because 4 is not above it.
                              while (now > prev && !maxInHandler.compare_exchange_weak(prev, now)) {
                              }
                              // Keeps the request inside the counted stretch long enough for
                              // parallel requests to overlap.
                              std::this_thread::sleep_for(std::chrono::milliseconds(wait));
                              --inHandler;
                              res.status = status;
                              res.set_content(body, "application/octet-stream");
                          });
        }
    }
    // version.txt is read by the processor alone. A test that calls CheckUpdate directly goes
    // straight to the version file and can leave it out.
    void ServeAll(const std::string& versionTxt) {
        ServeText("version.txt", versionTxt);
        ServeText("publish/vc.bytes", remoteVc);
        ServeBundles();
    }
    // Turns true at the first end event. After a network failure other downloads may still be
    // running, so a test about those has to wait further.
    bool Ended() const { return Count("All") + Count("Failed") > 0; }
    // Call seen.clear() before a second run, or the end event of the first one satisfies the wait
    // at once. A failed ASSERT leaves this helper only, not the test that called it.
    void RunCheck() {
        // The URL is passed without an extension; the manager requests "publish/vc.bytes".
        abm->CheckUpdate(Url("publish/vc"));
        ASSERT_TRUE(world.RunUntil([this] { return Ended(); }, 30.0));
    }
    // Runs frames for a stretch of wall time, so late answers could land.
    void Linger(double seconds) { world.RunUntil([] { return false; }, seconds); }
    std::string Text(const std::string& bundle) {
        auto a = abm->LoadAsset<AssetType::Text>(bundle, "A");
        return a ? a->data : "<none>";
    }
    // Adds up the sizes the packer reported, the same figures the version file gives for the event
    // totals.
    uint32_t SizeOf(const std::vector<std::string>& names) const {
        uint32_t total = 0;
        for (const auto& n : names) total += Remote(n).size;
        return total;
    }
    // Names from the given index upward, in index order: Changed(5) is "ui/b5" to "ui/b9".
    std::vector<std::string> Changed(int from = 0) const {
        std::vector<std::string> out;
        for (int i = from; i < 10; ++i) out.push_back(ChangedName(i));
        return out;
    }
    // Reads the merged version file an update writes into the patch folder, not the one in the
    // package. Empty when no update has saved anything.
    std::optional<VersionConfig> Saved() const {
        const fs::path p = PatchFolder() / "publish/vc.bytes";
        if (!fs::exists(p)) return std::nullopt;
        return VersionConfig::ParseJson(ReadText(p));
    }
};

TEST_F(PatchTest, NewerVersionDownloadsChangedBundlesSixAtATimeAndOpensTheNewFiles) {
    // The trailing line break belongs to the test: the number has to be read in spite of it.
    ServeAll("2\n");
    ASSERT_EQ(Text("b0"), "b0 v1");
    // Closes the version 1 file again. Left open, the later read of "b0" could be answered from
    // the old bundle instead of the new download.
    abm->UnloadAssetBundle("b0");

    Orvel::EventSystem::EventSubscriber subs;
    std::vector<float> progress;
    subs.Subscribe<Orvel::Loading::LoadingProgressUpdated>(
        [&](Orvel::Loading::LoadingProgressUpdated* e) { progress.push_back(e->Progress()); });
    bool finished = false;
    // Goes through the loading manager as the application would: the first step reads version.txt
    // and, finding 2 above the local 1, pushes the update as further work. finished is set only
    // after both.
    LoadingManager::Instance()->CreateLoadingProcess(AssetBundleUpdateProcessor::Create()->LoadVersionInfo(),
                                                     [&] { finished = true; });
    ASSERT_TRUE(world.RunUntil([&] { return finished; }, 30.0));

    // "same" has an unchanged digest and "old" is not in the remote file, so neither counts toward
    // the total.
    const uint32_t total = SizeOf(Changed());
    ASSERT_EQ(Count("Needed"), 1);
    EXPECT_EQ(Of("Needed")[0].info.totalSize, total);
    EXPECT_EQ(Count("Start"), 10);
    EXPECT_EQ(Count("Updated"), 10);
    EXPECT_EQ(Count("All"), 1);
    EXPECT_EQ(Count("Failed"), 0);
    EXPECT_EQ(Count("Updating"), 0);

    // Six start at once; each completed one starts the next.
    int running = 0, most = 0;
    for (const auto& s : seen) {
        // Replays the order of events. Six starts bring running to 6, an "Updated" lowers it to 5
        // and the next start restores 6; if a start were reported before the completion that made
        // room for it, most would reach 7.
        if (s.event == "Start") most = std::max(most, ++running);
        if (s.event == "Updated") --running;
    }
    EXPECT_EQ(most, 6);
    // The server sees only what overlaps inside its handler, which depends on timing, so its side
    // is checked with bounds and not with an exact 6.
    EXPECT_LE(maxInHandler.load(), 6);
    EXPECT_GE(maxInHandler.load(), 1);

    std::vector<int> before;
    uint32_t lastDone = 0;
    for (const auto& s : Of("Updated")) {
        const uint32_t size = Remote(s.info.bundleName).size;
        EXPECT_EQ(s.info.bundleSizeUpdated, size);
        EXPECT_EQ(s.info.bundleSize, size);
        EXPECT_EQ(s.info.totalSize, total);
        EXPECT_EQ(s.info.numBundle, 10);
        // The byte total already includes the bundle being reported, so it grows with each record
        // and ends at the full total.
        EXPECT_GT(s.info.totalSizeUpdated, lastDone);
        lastDone = s.info.totalSizeUpdated;
        before.push_back(s.info.numBundleUpdated);
    }
    // The bundle count, unlike the byte total, excludes the one being reported: the first record
    // says 0 of 10 and the last says 9.
    EXPECT_EQ(before, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(lastDone, total);
    const UpdateInfo all = Of("All")[0].info;
    // The closing record belongs to no single bundle. Its sizes are 1 of 1, so a per-bundle
    // fraction comes out as complete and not as zero divided by zero.
    EXPECT_EQ(all.bundleName, "");
    EXPECT_EQ(all.bundleSizeUpdated, 1u);
    EXPECT_EQ(all.bundleSize, 1u);
    EXPECT_EQ(all.totalSizeUpdated, total);
    EXPECT_EQ(all.totalSize, total);
    EXPECT_EQ(all.numBundleUpdated, 10);
    EXPECT_EQ(all.numBundle, 10);

    // The merged file is saved and in force; a local-only bundle stays.
    EXPECT_EQ(abm->VersionNumber(), 2);
    auto saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->VersionNum, 2);
    auto dict = saved->CreateDictionary();
    EXPECT_TRUE(dict.count("old"));
    EXPECT_EQ(dict.at("ui/b7").MD5, Remote("ui/b7").md5);
    EXPECT_EQ(Text("b0"), "b0 v2");
    EXPECT_EQ(Text("ui/b7"), "ui/b7 v2");
    EXPECT_EQ(Text("old"), "old");
    EXPECT_EQ(Text("same"), "same");
    for (const auto& f : FilesBelow(PatchFolder())) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;

    // Bundle requests name the file beside the version file, dot segments resolved.
    bool sawNested = false;
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.target.find(".."), std::string::npos) << r.target;
        if (r.target == std::string(kRoot) + "publish/" + StoredName(Remote("ui/b7"))) sawNested = true;
    }
    EXPECT_TRUE(sawNested);
    // version.txt, the version file and ten bundles. A retry, or a needless fetch of "same", would
    // raise the number.
    EXPECT_EQ(server.requestCount(), 12u);
    for (float p : progress) {
        EXPECT_FALSE(std::isnan(p));
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
}

TEST_F(PatchTest, DownloadsWaitForPermission) {
    // Has to be set before the check, because the handler reads it when the event arrives.
    autoStart = false;
    ServeAll("2");
    abm->CheckUpdate(Url("publish/vc"));
    ASSERT_TRUE(world.RunUntil([this] { return Count("Needed") == 1; }));
    // Gives a download that ignores the missing permission twenty frames in which to show itself.
    world.Step(20);
    EXPECT_EQ(Count("Start"), 0);
    abm->StartUpdating();
    ASSERT_TRUE(world.RunUntil([this] { return Ended(); }, 30.0));
    EXPECT_EQ(Count("All"), 1);
    EXPECT_EQ(Count("Start"), 10);
}

TEST_F(PatchTest, ReRunSkipsBundlesAlreadyDownloaded) {
    // The remote file also names a bundle new to this installation, and an
    // earlier, unfinished update left its file and the first five changed ones.
    remote = PackVersion(dir / "v3", "v2", 2, false, true);
    ASSERT_TRUE(remote.ok);
    remoteVc = ReadText(dir / "v3/package/publish/vc.json");
    std::vector<std::string> left = {"fresh"};
    for (int i = 0; i < 5; ++i) left.push_back(ChangedName(i));
    for (const auto& name : left) {
        const auto& b = Remote(name);
        // Stored under the digest name with the right content, exactly as a finished download
        // would be, so the check can recognise it.
        WriteText(PatchFolder() / "bundles" / StoredName(b), ReadText(b.file));
    }
    ServeAll("2");
    RunCheck();
    std::vector<std::string> started;
    for (const auto& s : Of("Start")) started.push_back(s.info.bundleName);
    // Eleven bundles differ from the installed set and six of them are on disk already, which
    // leaves "ui/b5" to "ui/b9".
    EXPECT_EQ(started, Changed(5));
    ASSERT_EQ(Count("Needed"), 1);
    EXPECT_EQ(Of("Needed")[0].info.totalSize, SizeOf(Changed(5)));
    EXPECT_EQ(Count("All"), 1);
    EXPECT_EQ(Text("b0"), "b0 v2");
    EXPECT_EQ(Text("ui/b9"), "ui/b9 v2");
    EXPECT_EQ(Text("fresh"), "fresh");
    auto saved = Saved();
    ASSERT_TRUE(saved);
    // A bundle skipped because its file was present must still enter the merged version file, or
    // it could not be found after the update.
    EXPECT_EQ(saved->CreateDictionary().at("fresh").MD5, Remote("fresh").md5);
}

TEST_F(PatchTest, DigestMismatchStopsOnlyTheDownloadsAndLeavesNoFile) {
    ServeText("publish/vc.bytes", remoteVc);
    // The answer has status 200, so only the digest can reject it. "b2" is among the first six
    // started and answers at once, while the other five are held for 400 ms and are still running
    // when the mismatch is found.
    ServeBundles(400, "b2", "not the bundle that was published");
    // An asset load waiting on the manager when the update fails must still end.
    std::optional<LoadAssetBundleOperation> load;
    // Starts the load from inside the failure event, at the moment the manager is stopping its
    // downloads. The optional is needed because no operation exists before then.
    abm->OnUpdateFailed += UpdateInfoHandler([&](UpdateInfo*) { load = abm->LoadAssetBundleAsync("same", false); });
    RunCheck();
    ASSERT_TRUE(load);
    ASSERT_TRUE(world.RunUntil([&] { return load->IsDone(); }, 3.0));
    EXPECT_NE(load->GetAssetBundle(), nullptr);
    Linger(0.8);  // past the stopped downloads' answers

    // The failure frees a place, yet no seventh download may take it.
    EXPECT_EQ(Count("Start"), 6);
    ASSERT_EQ(Count("Failed"), 1);
    EXPECT_EQ(Count("Updated"), 0);
    EXPECT_EQ(Count("All"), 0);
    const UpdateInfo failed = Of("Failed")[0].info;
    const uint32_t size = Remote("b2").size;
    EXPECT_EQ(failed.bundleName, "b2");
    // The failed record counts the whole bundle as received, in the bundle size and in the total,
    // although its file is dropped. The number of finished bundles stays at 0.
    EXPECT_EQ(failed.bundleSizeUpdated, size);
    EXPECT_EQ(failed.bundleSize, size);
    EXPECT_EQ(failed.totalSizeUpdated, size);
    EXPECT_EQ(failed.totalSize, SizeOf(Changed()));
    EXPECT_EQ(failed.numBundleUpdated, 0);
    EXPECT_EQ(failed.numBundle, 10);
    // Nothing downloaded stays: no temporary file, no bundle, no version file.
    EXPECT_EQ(FilesBelow(PatchFolder()), std::vector<std::string>{});
    EXPECT_EQ(abm->VersionNumber(), 1);
    EXPECT_EQ(Text("b2"), "b2 v1");
    EXPECT_TRUE(world.Logged("Downloaded bundle does not match its digest: b2"));
}

TEST_F(PatchTest, NetworkFailureOfOneDownloadFailsTheUpdateWithItsRecord) {
    ServeText("publish/vc.bytes", remoteVc);
    // The remaining bundles answer normally. A network failure, unlike a digest mismatch, does not
    // stop them.
    ServeBundles(20, "ui/b6", "gone", 404);
    RunCheck();
    // RunCheck returned at the first "Failed", so the other nine downloads need a wait of their
    // own.
    ASSERT_TRUE(world.RunUntil([this] { return Count("Updated") == 9; }, 10.0));
    Linger(0.3);
    ASSERT_GE(Count("Failed"), 1);
    const UpdateInfo failed = Of("Failed")[0].info;
    const uint32_t size = Remote("ui/b6").size;
    // The running totals are not compared here, because they depend on how many other bundles were
    // done when this one failed.
    EXPECT_EQ(failed.bundleName, "ui/b6");
    EXPECT_EQ(failed.bundleSizeUpdated, size);
    EXPECT_EQ(failed.bundleSize, size);
    EXPECT_EQ(failed.numBundle, 10);
    // The others finish and keep their files, but the update never completes.
    EXPECT_EQ(Count("Updated"), 9);
    EXPECT_EQ(Count("All"), 0);
    // With no merged file saved, the next check compares against version 1 again and can reuse the
    // nine files by their digests.
    EXPECT_FALSE(Saved());
    EXPECT_EQ(abm->VersionNumber(), 1);
    EXPECT_FALSE(fs::exists(PatchFolder() / "bundles" / StoredName(Remote("ui/b6"))));
    EXPECT_TRUE(fs::exists(PatchFolder() / "bundles" / StoredName(Remote("b0"))));
}

TEST_F(PatchTest, RemoteFileWithTheLocalEntriesCompletesAtOnce) {
    auto local = VersionConfig::ParseJson(ReadText(dir / "v1/package/publish/vc.json"));
    ASSERT_TRUE(local);

    // Not higher: success, nothing saved.
    ServeText("publish/vc.bytes", local->ToJson());
    RunCheck();
    EXPECT_EQ(Count("All"), 1);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(abm->VersionNumber(), 1);

    // Higher with the same entries: saved at once, nothing downloaded.
    seen.clear();
    // Changes the number alone, from 1 to 5; names and digests stay equal, so there is nothing to
    // fetch.
    local->VersionNum = 5;
    ServeText("publish/vc.bytes", local->ToJson());
    RunCheck();
    EXPECT_EQ(Count("All"), 1);
    EXPECT_EQ(Count("Needed"), 0);
    EXPECT_EQ(Count("Start"), 0);
    EXPECT_EQ(Of("All")[0].info.numBundle, 0);
    auto saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->VersionNum, 5);
    EXPECT_EQ(saved->Bundles.size(), local->Bundles.size());
    EXPECT_EQ(abm->VersionNumber(), 5);
    // One version file for each check and no bundle at all.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(PatchTest, EmptyFilesDownloadWithoutAskingAndProgressStaysANumber) {
    auto cfg = VersionConfig::ParseJson(remoteVc);
    ASSERT_TRUE(cfg);
    // Only the sizes are cleared. The digests stay valid, so the downloads are still accepted, but
    // the byte total becomes 0 and a plain fraction of it would be 0/0, which is NaN.
    for (auto& b : cfg->Bundles) b.Size = 0;
    remoteVc = cfg->ToJson();
    ServeAll("2");
    Orvel::EventSystem::EventSubscriber subs;
    std::vector<float> progress;
    subs.Subscribe<Orvel::Loading::LoadingProgressUpdated>(
        [&](Orvel::Loading::LoadingProgressUpdated* e) { progress.push_back(e->Progress()); });
    bool finished = false;
    LoadingManager::Instance()->CreateLoadingProcess(AssetBundleUpdateProcessor::Create()->LoadVersionInfo(),
                                                     [&] { finished = true; });
    ASSERT_TRUE(world.RunUntil([&] { return finished; }, 30.0));
    // A total of zero bytes needs no permission, so the downloads begin without the event.
    EXPECT_EQ(Count("Needed"), 0);
    EXPECT_EQ(Count("Start"), 10);
    EXPECT_EQ(Count("All"), 1);
    EXPECT_EQ(Text("b3"), "b3 v2");
    // Keeps the loop below from passing merely because no progress was reported.
    ASSERT_FALSE(progress.empty());
    for (float p : progress) EXPECT_FALSE(std::isnan(p));
}

TEST_F(PatchTest, RepairFetchesADamagedDownloadAgain) {
    ServeAll("2");
    RunCheck();
    ASSERT_EQ(Count("All"), 1);
    const fs::path damaged = PatchFolder() / "bundles" / StoredName(Remote("b0"));
    WriteText(damaged, "damaged");
    // Replaces the good answer for "b0", so the repair finds the damage but cannot fetch a new
    // copy yet.
    ServeBundles(0, "b0", "offline", 503);

    seen.clear();
    // Verification runs inside this call: the events are read right after it, with no frame
    // stepped. Only the repair download needs frames.
    abm->CheckHotfixBundles(Url("publish/vc"));
    const auto verifying = Of("Verifying");
    // Eleven bundles: "same" and the ten changed ones. The local-only "old" is not in the remote
    // set and is not counted.
    ASSERT_EQ(verifying.size(), remote.bundles.size());
    EXPECT_EQ(Count("Verified"), static_cast<int>(remote.bundles.size()));
    // This count includes the bundle being verified, so the last record reads 11 of 11, unlike the
    // download records, which count only those finished before.
    EXPECT_EQ(verifying.back().info.numBundleUpdated, static_cast<int>(remote.bundles.size()));
    EXPECT_EQ(verifying.back().info.numBundle, static_cast<int>(remote.bundles.size()));
    // The damaged file is removed at once and does not wait for its replacement.
    EXPECT_FALSE(fs::exists(damaged));
    ASSERT_TRUE(world.RunUntil([this] { return Ended(); }, 30.0));
    EXPECT_EQ(Count("Failed"), 1);  // the repair download failed this time

    // The flag survives a restart, and the file it is in is still read.
    auto saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->NeedFixBundles);
    // Dispose and a new Init stand for a restart. The package still says version 1, so the 2
    // expected below can come only from the saved file.
    abm->Dispose();
    world.Step();
    seen.clear();
    InitManager();
    EXPECT_EQ(abm->VersionNumber(), 2);
    EXPECT_FALSE(world.Logged("Version file rejected"));

    ServeBundles();
    // The remote number is 2, equal to the local one, which would normally end the check with
    // nothing fetched. The saved flag makes it compare the bundles again, and only "b0" lacks its
    // file.
    RunCheck();
    std::vector<std::string> started;
    for (const auto& s : Of("Start")) started.push_back(s.info.bundleName);
    EXPECT_EQ(started, std::vector<std::string>{"b0"});
    EXPECT_EQ(Count("All"), 1);
    EXPECT_EQ(Text("b0"), "b0 v2");
}

// The remote version file through a scripted client, for exact timing.
TEST(PatchRemoteFile, MissingRefusedOrLateFailsTheUpdate) {
    struct Case {
        const char* what;
        engine::FakeHttp::Answer answer;
        // The answer comes far too late for the loop below, so the failure has to come from the
        // manager's own time limit.
        bool late;
    };
    // A well-formed digest of 32 characters, so the path in the bundle's name is the only thing
    // left to refuse. The 9 is above the local 1, so an accepted file would count as newer.
    const std::string md5(32, 'a');
    const Case cases[] = {
        {"missing", engine::FakeHttp::Reply(404, "no"), false},
        {"not json", engine::FakeHttp::Reply(200, "{"), false},
        {"unsafe name", engine::FakeHttp::Reply(200, R"({"VersionNum":9,"Bundles":[{"Name":"../../x","MD5":")" + md5 + R"("}]})"), false},
        {"network", engine::FakeHttp::Fail(engine::HttpEndState::NetworkError), false},
        {"late", engine::FakeHttp::Reply(200, R"({"VersionNum":9})").After(100000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new World for each case, so a saved file or a subscriber from one case cannot affect
        // the next.
        shelftest::World world;
        ASSERT_TRUE(PackVersion(world.dataDir(), "v1", 1, false).ok);
        auto* abm = AssetBundleManager::Instance();
        abm->Init("publish/vc", kPassword, (fs::path(world.dataDir()) / "package").string());
        auto& http = engine::FakeHttp::Install();
        const std::string url = "https://storage.example/patch/android/1.0.0/publish/vc";
        http.On(engine::HttpMethod::Get, url + ".bytes", c.answer);
        int failed = 0, all = 0;
        abm->OnUpdateFailed += UpdateInfoHandler([&](UpdateInfo*) { ++failed; });
        abm->OnAllUpdated += UpdateInfoHandler([&](UpdateInfo*) { ++all; });
        abm->CheckUpdate(url);
        int frames = 0;
        // The cap of 1000 frames, about 15.6 seconds of game time, turns a check that never ends
        // into a failed expectation instead of a hang.
        while (failed + all == 0 && frames < 1000) {
            world.Step(1, 1.0 / 64);
            ++frames;
        }
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(all, 0);
        if (c.late) {
            // Five seconds at 64 frames each make 320, less one frame of tolerance for where the
            // count begins. 1/64 is exact in binary, so the steps add up without rounding.
            EXPECT_GE(frames, 5 * 64 - 1);
        }
        world.Step(3);
        EXPECT_EQ(http.inFlight(), 0);  // a late request is aborted
        // A single request shows that a failed version file is not asked for again.
        EXPECT_EQ(http.requests().size(), 1u);
        EXPECT_EQ(abm->VersionNumber(), 1);
        EXPECT_FALSE(fs::exists(PatchFolder() / "publish/vc.bytes"));
    }
}

TEST(PatchStep, VersionTxtAnswers) {
    struct Case {
        const char* what;
        engine::FakeHttp::Answer answer;
        // True only for a successful answer holding a number above the packaged 1. " 2 \r\n"
        // passes once the blanks are ignored, " 0\n" is lower, and the "7" sent with status 404
        // does not count.
        bool update;
    };
    const Case cases[] = {
        {"missing", engine::FakeHttp::Reply(404, "7"), false},
        {"garbage", engine::FakeHttp::Reply(200, "seven"), false},
        {"equal", engine::FakeHttp::Reply(200, "1"), false},
        {"older", engine::FakeHttp::Reply(200, " 0\n"), false},
        {"network", engine::FakeHttp::Fail(engine::HttpEndState::ConnectTimeout), false},
        {"late", engine::FakeHttp::Reply(200, "7").After(100000), false},
        {"newer", engine::FakeHttp::Reply(200, " 2 \r\n"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shelftest::World world;
        engine::host::SetSettings({{"storageServerRoot", "https://storage.example/patch/"}});
        ASSERT_TRUE(PackVersion(world.dataDir(), "v1", 1, false).ok);
        AssetBundleManager::Instance()->Init("publish/vc", kPassword, (fs::path(world.dataDir()) / "package").string());
        auto& http = engine::FakeHttp::Install();
        const std::string root = "https://storage.example/patch/android/1.0.0/";
        http.On(engine::HttpMethod::Get, root + "version.txt", c.answer);

        // Driven by hand instead of through the loading manager, so that each yielded progress
        // value can be recorded.
        engine::StepRoutine step = AssetBundleUpdateProcessor::Create()->LoadVersionInfo();
        std::vector<float> yields;
        // Advances the routine first and the world second, so the request it has just made can
        // move on before it is asked again.
        while (step.MoveNext() && yields.size() < 1000) {
            yields.push_back(step.Current());
            world.Step(1, 1.0 / 64);
        }
        ASSERT_FALSE(yields.empty());
        // Holds for the failing cases too: an unusable version.txt completes the step and does not
        // block the loading.
        EXPECT_EQ(yields.back(), 1.0f);
        ASSERT_GE(http.requests().size(), 1u);
        EXPECT_EQ(http.requests()[0].url, root + "version.txt");
        EXPECT_EQ(http.requests()[0].timeout, 3.0);
        if (std::string(c.what) == "late") {
            // The request's limit of 3 seconds is 192 frames, less one for where the count begins.
            EXPECT_GE(yields.size(), 3u * 64 - 1);
        }
        // The update runs outside this routine, so its first request needs a few more frames to
        // appear.
        world.Step(3);
        // The pushed update asks for the remote version file; nothing else does.
        const bool asked = http.requests().size() > 1 && http.requests()[1].url == root + "publish/vc.bytes";
        EXPECT_EQ(asked, c.update);
        if (!c.update) {
            EXPECT_EQ(http.requests().size(), 1u);
            EXPECT_EQ(http.inFlight(), 0);
        }
        engine::host::SetSettings(nlohmann::json::object());
    }
}

TEST(PatchStep, NoNetworkEndsAtOnceWithoutARequest) {
    shelftest::World world;
    auto device = std::make_unique<engine::FakeDevice>();
    device->reachability = engine::NetworkReachability::NotReachable;
    // Must be in place before the routine first runs, as the outcome depends on the device that is
    // current then.
    engine::Device::SetCurrent(std::move(device));
    auto& http = engine::FakeHttp::Install();
    engine::StepRoutine step = AssetBundleUpdateProcessor::Create()->LoadVersionInfo();
    // Ends on the first advance without yielding, so a loading process is not held up for even one
    // frame.
    EXPECT_FALSE(step.MoveNext());
    world.Step(2);
    EXPECT_TRUE(http.requests().empty());
}

TEST(UpdateInfoPool, RecordsAreReusedAndSetTogether) {
    shelftest::World world;
    // Six different numbers, so two swapped arguments would show up in the wrong field.
    UpdateInfo* a = UpdateInfo::GetInfo()->SetInfo("ui/x", 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(a->bundleName, "ui/x");
    EXPECT_EQ(a->bundleSizeUpdated, 1u);
    EXPECT_EQ(a->bundleSize, 2u);
    EXPECT_EQ(a->totalSizeUpdated, 3u);
    EXPECT_EQ(a->totalSize, 4u);
    EXPECT_EQ(a->numBundleUpdated, 5);
    EXPECT_EQ(a->numBundle, 6);
    UpdateInfo* b = UpdateInfo::GetInfo();
    EXPECT_NE(a, b);
    // The order matters: "a" goes back last and must therefore be the next one handed out.
    b->Recycle();
    a->Recycle();
    EXPECT_EQ(UpdateInfo::PooledCount(), 2u);
    EXPECT_EQ(UpdateInfo::GetInfo(), a);  // last in, first out
    // The well-known MD5 of "abc", in lowercase hexadecimal. File names contain these digests, so
    // a change of letter case would change the names as well.
    EXPECT_EQ(Orvel::AssetBundles::BundleInfo::EncryptMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
