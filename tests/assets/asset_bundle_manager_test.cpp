/*
 * Packs small text bundles into a temporary folder and drives the bundle manager against the real
 * files, checking which copy is loaded, how references are counted and what happens when a load
 * fails or is interrupted. The fixture packs first and then initialises the manager, which reads
 * the version file; tests that need other content, a patch or an edited version file construct it
 * without that step, change the files and call Init themselves. Reference counts read from the
 * manager's cache are the main evidence. Asynchronous loads are started, disturbed and then run to
 * their end by stepping the world. The last test checks the version file's parser and writer
 * alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/bundle/pack.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/version_config.h"
#include "tests/support/files.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;
using shelftest::ReadText;
using shelftest::WriteText;
using engine::bundle::AssetType;
using Orvel::AssetBundles::AssetBundleManager;
using Orvel::AssetBundles::LoadAssetBundleOperation;
using Orvel::AssetBundles::VersionConfig;

// Pack and Init must be given the same password; both use this one unless a test passes another.
constexpr const char* kPassword = "Sixteen-Letters1";

// shaders <- ui <- level (dependencies), secret is encrypted.
engine::bundle::PackResult PackFixture(const fs::path& dir, const std::string& tag, int versionNum) {
    // The tag goes into every asset's text, so a loaded string tells which pack it came from:
    // "title v2" can only be from the second. Everything under content is packed, including
    // folders a test wrote there beforehand.
    WriteText(dir / "content/shaders/Main.txt", "shader " + tag);
    WriteText(dir / "content/ui/Title.txt", "title " + tag);
    WriteText(dir / "content/ui/bundle.json", R"({"dependencies": ["shaders"]})");
    WriteText(dir / "content/level/Map.txt", "map " + tag);
    WriteText(dir / "content/level/bundle.json", R"({"dependencies": ["ui"]})");
    WriteText(dir / "content/secret/Key.txt", "secret " + tag);
    WriteText(dir / "content/secret/bundle.json", R"({"encrypted": true})");
    engine::bundle::PackOptions o;
    o.source = dir / "content";
    o.output = dir / "package";
    o.password = kPassword;
    o.versionNum = versionNum;
    return engine::bundle::Pack(o);
}

// The world is declared first because dir and package are initialised from its data folder, in
// declaration order.
struct Fixture {
    shelftest::World world;
    fs::path dir = world.dataDir();
    fs::path package = dir / "package";
    AssetBundleManager* abm = nullptr;

    // The package is always packed as version 1. Pass false when files must change before the
    // manager reads them.
    explicit Fixture(bool init = true) {
        EXPECT_TRUE(PackFixture(dir, "v1", 1).ok);
        if (init) Init();
    }
    // Tests call this again after Dispose, so the instance is fetched anew each time and abm is
    // not left on the earlier one.
    void Init(const std::string& password = kPassword) {
        abm = AssetBundleManager::Instance();
        abm->Init("publish/vc", password, package.string());
    }
    // Patches are kept per application version, under the persistent data folder.
    fs::path PatchFolder() const {
        return fs::path(engine::Application::persistentDataPath()) / engine::Device::Current().AppVersion();
    }
    // Gives -1 when the bundle has no cache entry, which keeps "not there" apart from a count of
    // 0.
    int Count(const std::string& name) const {
        auto* e = abm->FindCache(name);
        return e ? e->referenceCount() : -1;
    }
    // Loading an asset also takes a reference on its bundle, so a successful call here raises the
    // count that later checks and unloads must allow for.
    std::string Text(const std::string& bundle, const std::string& asset) {
        auto a = abm->LoadAsset<AssetType::Text>(bundle, asset);
        return a ? a->data : "<none>";
    }
};

TEST(AssetBundleManager, ReferenceCountsAndUnloadWithDependencies) {
    Fixture f;
    EXPECT_EQ(f.abm->VersionNumber(), 1);
    ASSERT_NE(f.abm->GetAssetBundleDependency("level"), nullptr);
    // Only direct dependencies are listed: shaders is reached through ui and does not appear here.
    EXPECT_EQ(*f.abm->GetAssetBundleDependency("level"), std::vector<std::string>{"ui"});
    EXPECT_EQ(f.abm->GetAssetBundleDependency("nope"), nullptr);
    EXPECT_EQ(f.abm->GetAssetBundleSize("nope"), 0u);
    EXPECT_GT(f.abm->GetAssetBundleSize("ui"), 0u);
    f.abm->UnloadAssetBundle("nope");  // never loaded: nothing happens

    // Two loads of level give it a count of 2, while ui and shaders get 1 each, taken when level
    // was first opened.
    ASSERT_NE(f.abm->LoadAssetBundle("level", false), nullptr);
    ASSERT_NE(f.abm->LoadAssetBundle("level", false), nullptr);
    EXPECT_EQ(f.Count("level"), 2);
    EXPECT_EQ(f.Count("ui"), 1);  // only the first load counts on dependencies
    EXPECT_EQ(f.Count("shaders"), 1);
    auto map = f.abm->LoadAsset<AssetType::Text>("level", "Map");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->data, "map v1");
    EXPECT_EQ(f.Count("level"), 3);

    // The asset load made the count 3, so giving back two leaves 1 and the bundle stays open with
    // its asset alive.
    f.abm->UnloadAssetBundle("level", 2);
    EXPECT_EQ(f.Count("level"), 1);
    EXPECT_TRUE(map->alive());
    // The last reference goes, 1 to 0. Level is unloaded and gives back its one reference on ui,
    // which in turn gives back the one on shaders, so all three entries disappear.
    f.abm->UnloadAssetBundle("level");
    EXPECT_FALSE(map->alive());  // unloaded with its assets
    EXPECT_EQ(f.abm->FindCache("level"), nullptr);
    EXPECT_EQ(f.abm->FindCache("ui"), nullptr);
    EXPECT_EQ(f.abm->FindCache("shaders"), nullptr);

    EXPECT_FALSE(f.abm->LoadAsset<AssetType::Text>("ui", "Missing"));
    EXPECT_TRUE(f.world.Logged("Asset loading failed bundle:ui, asset:Missing"));
    // An unknown bundle name yields null and a log message, and the single and the load-all forms
    // word that message differently.
    EXPECT_EQ(f.abm->LoadAssetBundle("nope", false), nullptr);
    EXPECT_TRUE(f.world.Logged("Asset bundle loading error! Bundle info not found for name:nope"));
    EXPECT_FALSE(f.abm->LoadAllAssets("nope", false, AssetType::Text));
    EXPECT_TRUE(f.world.Logged("Asset bundle not exist with name nope"));
}

TEST(AssetBundleManager, PersistentPinIgnoresUnloads) {
    Fixture f;
    ASSERT_NE(f.abm->LoadAssetBundle("ui", false), nullptr);
    // The second argument pins the bundle. The pin also counts as a load, hence 2.
    ASSERT_NE(f.abm->LoadAssetBundle("ui", true), nullptr);
    EXPECT_EQ(f.Count("ui"), 2);
    // Four unloads would more than use up a count of 2; on a pinned bundle they do not even lower
    // it.
    for (int i = 0; i < 4; ++i) f.abm->UnloadAssetBundle("ui");
    ASSERT_NE(f.abm->FindCache("ui"), nullptr);
    EXPECT_NE(f.abm->FindCache("ui")->AssetBundle, nullptr);
    EXPECT_EQ(f.Count("ui"), 2);
    EXPECT_EQ(f.Text("ui", "Title"), "title v1");

    // The second argument decides about pinned bundles: false leaves them loaded, true removes
    // them as well.
    f.abm->UnloadAllAssetBundles(true, false);
    EXPECT_NE(f.abm->FindCache("ui"), nullptr);
    f.abm->UnloadAllAssetBundles(true, true);
    EXPECT_EQ(f.abm->FindCache("ui"), nullptr);
}

TEST(AssetBundleManager, PatchedCopyPreferredAndOlderUpdateDiscarded) {
    Fixture f(false);
    // Packed in a folder of its own, so the version 1 package stays in place as the built-in copy.
    auto v2 = PackFixture(f.dir / "v2", "v2", 2);
    ASSERT_TRUE(v2.ok);
    const fs::path patch = f.PatchFolder();
    // As the patch step leaves it: the bundles it did not fetch keep the
    // digests of the package's copies.
    auto merged = VersionConfig::ParseJson(ReadText(f.dir / "v2/package/publish/vc.json"));
    const auto builtIn = VersionConfig::ParseJson(ReadText(f.package / "publish/vc.json"));
    ASSERT_TRUE(merged && builtIn);
    // Starting from the version 2 list, the entries for shaders and level are put back to the
    // built-in ones. Only ui and secret keep the new digests, matching the two files written to
    // the patch folder below.
    for (auto& b : merged->Bundles)
        for (const auto& old : builtIn->Bundles)
            if (b.Name == old.Name && b.Name != "ui" && b.Name != "secret") b = old;
    WriteText(patch / "publish/vc.bytes", merged->ToJson());
    // A patched file carries its digest in its name, as md5_name.bytes, while the package's copy
    // is plain name.bytes.
    for (const auto& b : v2.bundles)
        if (b.name == "ui" || b.name == "secret")
            WriteText(patch / "bundles" / (b.md5 + "_" + b.name + ".bytes"), ReadText(b.file));
    f.Init();
    // The patch's version 2 is above the built-in 1, so its list is used. Each bundle then comes
    // from the patch folder if its file is there, else from the package.
    EXPECT_EQ(f.abm->VersionNumber(), 2);
    EXPECT_EQ(f.Text("ui", "Title"), "title v2");
    EXPECT_EQ(f.Text("shaders", "Main"), "shader v1");  // no patch: package copy
    EXPECT_EQ(f.Text("secret", "Key"), "secret v2");    // patched encrypted copy loads synchronously

    // An update older than the built-in file is dropped with its folder.
    auto older = VersionConfig::ParseJson(ReadText(patch / "publish/vc.bytes"));
    ASSERT_TRUE(older);
    // Version 0 is below the built-in 1, which makes the update stale.
    older->VersionNum = 0;
    WriteText(patch / "publish/vc.bytes", older->ToJson());
    f.abm->Dispose();
    f.world.Step();
    f.Init();
    EXPECT_EQ(f.abm->VersionNumber(), 1);
    // Dropping the update removes its publish folder too, and ui comes from the package again
    // although a patched copy had been preferred before.
    EXPECT_FALSE(fs::exists(patch / "publish"));
    EXPECT_EQ(f.Text("ui", "Title"), "title v1");

    // A newer update naming a path outside the patch folder is refused as a whole.
    older->VersionNum = 5;
    // One bad name out of several entries is enough: version 5 would otherwise win over 1, yet the
    // built-in list stays in use.
    older->Bundles[0].Name = "../../outside";
    WriteText(patch / "publish/vc.bytes", older->ToJson());
    f.abm->Dispose();
    f.world.Step();
    f.Init();
    EXPECT_EQ(f.abm->VersionNumber(), 1);
    EXPECT_TRUE(f.world.Logged("Version file rejected: unsafe bundle name \"../../outside\""));
}

TEST(AssetBundleManager, EncryptedBundleNeedsTheRightPassword) {
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        Fixture f(false);
        // The wrong password is as long as the right one, so the two cases differ in content and
        // not in length.
        f.Init(right ? kPassword : "WrongPassword123");
        // The synchronous form refuses an encrypted bundle in the package whatever the password,
        // and leaves no entry behind, so the asynchronous loads below start from nothing.
        EXPECT_EQ(f.abm->LoadAssetBundle("secret", false), nullptr);
        EXPECT_TRUE(f.world.Logged("In package asset bundle cannot be loaded synchronously. Bundle name: secret"));
        EXPECT_EQ(f.abm->FindCache("secret"), nullptr);

        f.world.ClearLogs();
        LoadAssetBundleOperation op = f.abm->LoadAssetBundleAsync("secret", false);
        // Started while the first is still pending, so it has to join that load; each of the two
        // still takes its own reference, which makes the count 2.
        LoadAssetBundleOperation second = f.abm->LoadAssetBundleAsync("secret", false);
        ASSERT_TRUE(f.world.RunUntil([&] { return op.IsDone() && second.IsDone(); }));
        if (right) {
            ASSERT_NE(op.GetAssetBundle(), nullptr);
            EXPECT_EQ(second.GetAssetBundle(), op.GetAssetBundle()) << "two loads at once open it once";
            EXPECT_EQ(f.Count("secret"), 2);
            EXPECT_EQ(f.Text("secret", "Key"), "secret v1");
        } else {
            // With the wrong password both operations must still finish, with a null bundle and
            // something in the log, instead of waiting forever.
            EXPECT_EQ(op.GetAssetBundle(), nullptr);
            EXPECT_EQ(second.GetAssetBundle(), nullptr);
            EXPECT_FALSE(f.world.logs().empty());
        }
    }
}

TEST(AssetBundleManager, CorruptBundleGivesNoBundleAndWaitersEnd) {
    Fixture f;
    // Written after Init, so the manager already holds the version file that describes the good
    // archive.
    WriteText(f.package / "bundles/ui.bytes", "this is no zip archive");
    EXPECT_EQ(f.abm->LoadAssetBundle("ui", false), nullptr);
    EXPECT_FALSE(f.world.logs().empty());
    EXPECT_EQ(f.abm->LoadAssetBundle("ui", false), nullptr);
    // A load that returns null has still taken a reference, so it must be released like a
    // successful one.
    EXPECT_EQ(f.Count("ui"), 2);  // the failed entry stays and counts
    // Giving back both references removes the failed entry, so the asynchronous loads below open
    // the file again instead of finding the old failure.
    f.abm->UnloadAssetBundle("ui", 2);

    // Two asynchronous loads: the second waits on the first's failed entry.
    LoadAssetBundleOperation a = f.abm->LoadAssetBundleAsync("ui", false);
    LoadAssetBundleOperation b = f.abm->LoadAssetBundleAsync("ui", false);
    // The limit of 2.0 makes a waiter that never ends fail the test here.
    ASSERT_TRUE(f.world.RunUntil([&] { return a.IsDone() && b.IsDone(); }, 2.0));
    EXPECT_EQ(a.GetAssetBundle(), nullptr);
    EXPECT_EQ(b.GetAssetBundle(), nullptr);
}

// What the installed report heard.
class HeardFaults final : public Orvel::AssetBundles::IBundleFaultReport {
public:
    // Name and message are joined into one string, so a single comparison covers both.
    void BundleFailed(const std::string& bundleName, const std::string& message) override {
        heard.push_back(bundleName + ": " + message);
    }
    std::vector<std::string> heard;
};

TEST(AssetBundleManager, ABundleThatIsMissingOrNotTheVersionFilesIsRefusedAndReportedOnce) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& bundles)> damage;
        const char* why;
    };
    // Each case damages the ui bundle in the package's bundle folder in its own way. The first two
    // must be reported as damaged and the third as missing.
    const Case cases[] = {
        // A whole, valid archive, but not the one the version file lists.
        {"replaced", [](const fs::path& b) { fs::copy_file(b / "shaders.bytes", b / "ui.bytes", fs::copy_options::overwrite_existing); },
         "is damaged"},
        {"cut short", [](const fs::path& b) { fs::resize_file(b / "ui.bytes", fs::file_size(b / "ui.bytes") / 2); },
         "is damaged"},
        {"missing", [](const fs::path& b) { fs::remove(b / "ui.bytes"); }, "is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto report = std::make_shared<HeardFaults>();
        engine::Service<Orvel::AssetBundles::IBundleFaultReport>::Install(report);
        // The damage is done after Init and after the report is installed, so the fault is met at
        // load time and the report is there to hear it.
        c.damage(f.package / "bundles");
        EXPECT_EQ(f.abm->LoadAssetBundle("ui", false), nullptr);
        // The same bundle is asked for a second time, now asynchronously. It fails again, but the
        // report must have heard of it only once.
        LoadAssetBundleOperation op = f.abm->LoadAssetBundleAsync("ui", false);
        ASSERT_TRUE(f.world.RunUntil([&] { return op.IsDone(); }, 2.0));
        EXPECT_EQ(op.GetAssetBundle(), nullptr);
        ASSERT_EQ(report->heard.size(), 1u) << "told once";
        // rfind with position 0 tests for a prefix: the message must start with these words and
        // may go on with details.
        EXPECT_EQ(report->heard[0].rfind(std::string("ui: the bundle \"ui\" ") + c.why, 0), 0u) << report->heard[0];
        ASSERT_EQ(f.abm->BundleFaults().size(), 1u);
        EXPECT_TRUE(f.world.Logged("Asset bundle failed! the bundle \"ui\" " + std::string(c.why)));
        EXPECT_EQ(f.Text("shaders", "Main"), "shader v1") << "the others are untouched";
    }
}

TEST(AssetBundleManager, UnloadingEverythingWhileAnOpenRunsLeavesNoBundleBehind) {
    Fixture f;
    LoadAssetBundleOperation op = f.abm->LoadAssetBundleAsync("shaders", false);
    // Unloads everything, pinned bundles included, before the pending load has had a frame to
    // finish.
    f.abm->UnloadAllAssetBundles(true, true);
    ASSERT_TRUE(f.world.RunUntil([&] { return op.IsDone(); }));
    f.world.Step(2);  // the routine's frame, and with it the dropped entry, is gone
    // The operation still ends, but with no bundle, since its entry was dropped under it.
    EXPECT_EQ(op.GetAssetBundle(), nullptr);
    EXPECT_EQ(f.abm->FindCache("shaders"), nullptr);
    // The interrupted load must not block the name: a new one opens the bundle normally.
    EXPECT_EQ(f.Text("shaders", "Main"), "shader v1");
}

// A 2 x 1 PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x06\x00\x00"
    "\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\xf8\x0f\x81\x00\x0f\xf9\x03\xfd\xd8\x39\x71"
    "\x41\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

TEST(AssetBundleManager, UnloadUnusedAssetsFreesTheSpritesNothingReferences) {
    Fixture f(false);
    // The constructor has already packed once without icons, so the folder is added and the
    // package built again before Init.
    for (const char* name : {"coin", "gem", "star"}) WriteText(f.dir / "content/icons" / (std::string(name) + ".png"), kPng);
    ASSERT_TRUE(PackFixture(f.dir, "v1", 1).ok);
    f.Init();
    // The returned handles are not kept, so from here on only the uses set up below can keep a
    // sprite.
    for (const char* name : {"coin", "gem", "star"}) ASSERT_TRUE(f.abm->LoadAsset<AssetType::Sprite>("icons", name));
    // The image refers to its sprite by name and holds no pointer; the sweep must count that as a
    // use too.
    engine::GameObject::Create("Coin")->AddComponent<engine::Image>()->sprite = "coin";
    // Holding the shared pointer is the second kind of use. Nothing refers to gem in either way,
    // so it is the one freed.
    std::shared_ptr<const engine::Sprite> star = engine::Sprite::Find("star");

    f.abm->UnloadUnusedAssets();
    EXPECT_TRUE(engine::Sprite::Find("coin")) << "an image names it";
    EXPECT_TRUE(engine::Sprite::Find("star")) << "held";
    EXPECT_FALSE(engine::Sprite::Find("gem"));
    ASSERT_TRUE(f.abm->LoadAsset<AssetType::Sprite>("icons", "gem"));
    EXPECT_TRUE(engine::Sprite::Find("gem")) << "loading it again brings it back";

    // Unloading every bundle ends with the same sweep.
    star.reset();
    // With star released, only coin is still named by an image. It must survive even though all
    // the bundles go, while star and gem are freed.
    f.abm->UnloadAllAssetBundles(false, true);
    EXPECT_TRUE(engine::Sprite::Find("coin"));
    EXPECT_FALSE(engine::Sprite::Find("star"));
    EXPECT_FALSE(engine::Sprite::Find("gem"));
}

TEST(AssetBundleManager, ABundleHandedOutOutlivesItsUnload) {
    Fixture f;
    LoadAssetBundleOperation op = f.abm->LoadAssetBundleAsync("ui", false);
    ASSERT_TRUE(f.world.RunUntil([&] { return op.IsDone(); }));
    // Both loads must give the same bundle object, now held by the operation and by this pointer.
    const std::shared_ptr<engine::bundle::Bundle> held = f.abm->LoadAssetBundle("ui", false);
    ASSERT_EQ(held, op.GetAssetBundle());
    f.abm->UnloadAllAssetBundles(true, true);
    // Unloaded with its assets, not freed: a use-after-free under ASan before.
    ASSERT_TRUE(op.GetAssetBundle());
    // The holders keep a valid object that reports itself unloaded: its name can still be read,
    // but it gives out no more assets.
    EXPECT_TRUE(op.GetAssetBundle()->unloaded());
    EXPECT_EQ(held->name(), "ui");
    EXPECT_FALSE(held->LoadAsset("Title", AssetType::Text));
    EXPECT_EQ(f.Text("ui", "Title"), "title v1") << "a later load opens it afresh";
}

TEST(AssetBundleManager, AsyncLoadsDependenciesAndDropsABundleReleasedWhileOpening) {
    Fixture f;
    LoadAssetBundleOperation op = f.abm->LoadAssetBundleAsync("level", false);
    // A load never completes inside the call that starts it here, which leaves room for the
    // synchronous load to overtake it.
    EXPECT_FALSE(op.IsDone());
    // A synchronous load of a pending name completes it at once.
    EXPECT_NE(f.abm->LoadAssetBundle("level", false), nullptr);
    ASSERT_TRUE(f.world.RunUntil([&] { return op.IsDone(); }));
    EXPECT_NE(op.GetAssetBundle(), nullptr);
    // One reference from the asynchronous load and one from the synchronous one. The dependencies
    // were taken once, although two calls met on the same opening.
    EXPECT_EQ(f.Count("level"), 2);
    EXPECT_EQ(f.Count("ui"), 1);
    EXPECT_EQ(f.Count("shaders"), 1);

    LoadAssetBundleOperation ui = f.abm->LoadAssetBundleAsync("shaders", false);
    ASSERT_TRUE(f.world.RunUntil([&] { return ui.IsDone(); }));
    // Loading shaders directly adds its own reference to the one held through ui: 1 + 1 = 2.
    EXPECT_EQ(f.Count("shaders"), 2);

    // Every reference given back while the open runs: unloaded when it ends.
    f.abm->UnloadAssetBundle("level", 2);
    LoadAssetBundleOperation late = f.abm->LoadAssetBundleAsync("level", false);
    f.abm->UnloadAssetBundle("level");
    ASSERT_TRUE(f.world.RunUntil([&] { return late.IsDone(); }));
    // The caller gave its reference back before the end, so it gets no bundle, and no entry may
    // remain.
    EXPECT_EQ(late.GetAssetBundle(), nullptr);
    EXPECT_EQ(f.abm->FindCache("level"), nullptr);
}

TEST(AssetBundleManager, ReleaseWhileLoadingGivesBackOnlyTheDependenciesTaken) {
    // "pair" needs ui (which needs shaders) and then shaders. Released while
    // its load still waits on ui, it has taken nothing of its second one.
    for (const bool otherHolder : {false, true}) {
        SCOPED_TRACE(otherHolder);
        Fixture f(false);
        // The new folder is packed together with the fixture's own, so the package has to be built
        // again before Init.
        WriteText(f.dir / "content/pair/P.txt", "p");
        WriteText(f.dir / "content/pair/bundle.json", R"({"dependencies": ["ui", "shaders"]})");
        ASSERT_TRUE(PackFixture(f.dir, "v1", 1).ok);
        f.Init();
        std::optional<engine::bundle::Asset> main;
        // In the second round another holder has one reference on shaders, which the interrupted
        // load must not use up.
        if (otherHolder) main = f.abm->LoadAsset<AssetType::Text>("shaders", "Main");

        LoadAssetBundleOperation op = f.abm->LoadAssetBundleAsync("pair", false);
        // The only reference to pair is released straight after the start, while the load is still
        // busy with its first dependency.
        f.abm->UnloadAssetBundle("pair");
        ASSERT_TRUE(f.world.RunUntil([&] { return op.IsDone(); }));
        f.world.Step(2);
        EXPECT_EQ(op.GetAssetBundle(), nullptr);
        EXPECT_EQ(f.abm->FindCache("pair"), nullptr);
        EXPECT_EQ(f.abm->FindCache("ui"), nullptr);
        if (otherHolder) {
            EXPECT_TRUE(main->alive()) << "the other holder's bundle stays open";
            // Shaders was taken for ui and given back with it: 1 + 1 - 1 = 1. Giving back pair's
            // own reference as well, which was never taken, would make it 0 and kill the other
            // holder's asset.
            EXPECT_EQ(f.Count("shaders"), 1);
        } else {
            EXPECT_EQ(f.abm->FindCache("shaders"), nullptr) << "no reference left behind";
        }
    }
}

TEST(AssetBundleManager, LoadStoppedWithItsCallerStillEndsForOtherWaiters) {
    // The routine form runs on the caller's object; that object goes mid-load.
    struct Caller : engine::Component {
        // The routine belongs to the component that started it, so destroying the component's
        // object stops it at the co_await.
        engine::Routine Run(LoadAssetBundleOperation op) {
            co_await AssetBundleManager::Instance()->LoadAssetBundleAsync(op);
        }
    };
    Fixture f;
    auto* caller = engine::GameObject::Create("Caller")->AddComponent<Caller>();
    // Built from a name only; the load itself begins when the routine runs. The operation is
    // copied into the routine, yet mine must still read as done after that routine is gone.
    LoadAssetBundleOperation mine("level", false);
    caller->StartRoutine(caller->Run(mine));
    // Joins the load the caller's routine has begun, so it depends on that load being finished by
    // someone else once the caller is destroyed.
    LoadAssetBundleOperation other = f.abm->LoadAssetBundleAsync("level", false);
    engine::DestroyImmediate(caller->gameObject());

    ASSERT_TRUE(f.world.RunUntil([&] { return other.IsDone(); }, 2.0)) << "the waiter must not hang";
    EXPECT_NE(other.GetAssetBundle(), nullptr);
    EXPECT_TRUE(mine.IsDone());
    // The stopped caller's reference still counts next to the waiter's, which makes 2. Reading the
    // text below adds a third, hence the unload of 3.
    EXPECT_EQ(f.Count("level"), 2);
    EXPECT_EQ(f.Text("level", "Map"), "map v1");
    f.abm->UnloadAssetBundle("level", 3);
    EXPECT_EQ(f.abm->FindCache("level"), nullptr);
    EXPECT_EQ(f.abm->FindCache("ui"), nullptr) << "the dependency taken before the stop is given back";
    EXPECT_EQ(f.abm->FindCache("shaders"), nullptr);

    // The manager itself going ends its loads too.
    LoadAssetBundleOperation cut = f.abm->LoadAssetBundleAsync("level", false);
    // Destroying the manager must finish the pending load at once: the operation is checked
    // without another frame, and it has no bundle.
    engine::DestroyImmediate(f.abm->gameObject());
    EXPECT_TRUE(cut.IsDone());
    EXPECT_EQ(cut.GetAssetBundle(), nullptr);
}

TEST(AssetBundleManager, DependencyCycleFailsTheLoad) {
    Fixture f(false);
    // The loop is put into the version file after packing and before Init, which is when the
    // manager reads it: level needs ui, ui needs shaders, and shaders now needs level.
    auto cfg = VersionConfig::ParseJson(ReadText(f.package / "publish/vc.json"));
    ASSERT_TRUE(cfg);
    for (auto& b : cfg->Bundles)
        if (b.Name == "shaders") b.Dependency = {"level"};
    WriteText(f.package / "publish/vc.json", cfg->ToJson());
    f.Init();
    EXPECT_EQ(f.abm->LoadAssetBundle("level", false), nullptr);
    // The message spells out the path from the requested bundle back to itself, so the entry to
    // correct can be read from the log.
    EXPECT_TRUE(f.world.Logged("Asset bundle dependency cycle! name:level cycle:level -> ui -> shaders -> level"));
    // A refused load must leave nothing of the chain behind, not even the dependencies it went
    // through.
    EXPECT_EQ(f.abm->FindCache("ui"), nullptr);
    // Entering the same loop at another bundle, and by the asynchronous form, must also end
    // without a bundle instead of waiting on itself.
    LoadAssetBundleOperation op = f.abm->LoadAssetBundleAsync("ui", false);
    ASSERT_TRUE(f.world.RunUntil([&] { return op.IsDone(); }));
    EXPECT_EQ(op.GetAssetBundle(), nullptr);
    EXPECT_TRUE(f.world.Logged("Asset bundle dependency cycle! name:ui"));
    EXPECT_EQ(f.abm->LoadAssetBundle("secret", false), nullptr);  // unrelated, encrypted: only the sync rule
    EXPECT_EQ(f.Text("level", "Map"), "<none>");
}

TEST(AssetBundleManager, LocalizedNamesMapOnlyBaseNames) {
    Fixture f(false);
    // The same asset exists in a base bundle and in its localized twin with different text, so the
    // loaded string shows which of them was opened.
    WriteText(f.dir / "content/lang.en/Hello.txt", "hello");
    WriteText(f.dir / "content/lang/Hello.txt", "base");
    engine::bundle::PackOptions o;
    o.source = f.dir / "content";
    o.output = f.package;
    o.password = kPassword;
    ASSERT_TRUE(engine::bundle::Pack(o).ok);
    f.Init();
    EXPECT_EQ(f.abm->GetBundleName("lang"), "lang");  // no extension chosen yet
    AssetBundleManager::LocalizeExtension = "en";
    // The extension is added only when such a bundle exists: "lang" has "lang.en", while "ui" has
    // no "ui.en" and keeps its name. A name that is already localized is not extended a second
    // time.
    EXPECT_EQ(f.abm->GetBundleName("lang"), "lang.en");
    EXPECT_EQ(f.abm->GetBundleName("lang.en"), "lang.en");
    EXPECT_EQ(f.abm->GetBundleName("ui"), "ui");
    EXPECT_EQ(f.Text("lang", "Hello"), "hello");
    // The cache entry stands under the mapped name, although the asset was asked for through
    // "lang".
    EXPECT_EQ(f.Count("lang.en"), 1);
    // The extension is static and outlives the fixture; left set, it would change the bundle names
    // in tests that run later.
    AssetBundleManager::LocalizeExtension.reset();
}

TEST(VersionConfig, RefusesUnsafeNamesAndDigestsAndKeepsKeyOrder) {
    // A well-formed digest: 32 lowercase hexadecimal characters.
    const std::string md5(32, 'a');
    // Builds a version file with a single bundle from four values, so most cases below spoil
    // exactly one of them and leave the rest valid.
    auto file = [&](const std::string& name, const std::string& digest, const std::string& dep,
                    const std::string& folder) {
        return R"({"Bundles":[{"Name":")" + name + R"(","MD5":")" + digest + R"(","Dependency":[")" + dep +
               R"("]}],"BundleRelativePath":")" + folder + R"(","VersionNum":3})";
    };
    // The valid form comes first, so the refusals below are due to the spoiled value and not to
    // the template. A slash and a dot inside a bundle name are allowed.
    EXPECT_TRUE(VersionConfig::ParseJson(file("ui/icons.en", md5, "shaders", "bundles")));
    struct Case {
        const char* what;
        std::string json;
    };
    // The digest cases fail for different reasons: "abc" is too short, while 30 letters plus "/."
    // make the full 32 characters and are refused for what they contain, as are 32 capital
    // letters. The four backslashes become two in the JSON text and one in the parsed name.
    const Case cases[] = {
        {"parent", file("../evil", md5, "a", "b")},
        {"inner parent", file("ui/../../x", md5, "a", "b")},
        {"absolute", file("/etc/x", md5, "a", "b")},
        {"backslash", file("ui\\\\x", md5, "a", "b")},
        {"drive", file("C:x", md5, "a", "b")},
        {"empty segment", file("ui//x", md5, "a", "b")},
        {"dependency", file("ui", md5, "../x", "b")},
        {"folder", file("ui", md5, "a", "../b")},
        {"short digest", file("ui", "abc", "a", "b")},
        {"digest path", file("ui", std::string(30, 'a') + "/.", "a", "b")},
        {"upper digest", file("ui", std::string(32, 'A'), "a", "b")},
        {"duplicate", R"({"Bundles":[{"Name":"a","MD5":")" + md5 + R"("},{"Name":"a","MD5":")" + md5 + R"("}]})"},
        {"wrong kind", R"({"VersionNum":"3"})"},
        {"not json", "{"},
    };
    for (const auto& c : cases) EXPECT_FALSE(VersionConfig::ParseJson(c.json)) << c.what;

    // The keys come in a different order from the one written back, and the folder and the
    // dependencies are left out. The CRC is the largest unsigned 32-bit number, which a signed
    // 32-bit field could not hold.
    auto cfg = VersionConfig::ParseJson(R"({"Bundles":[{"Size":7,"Name":"b","MD5":")" + md5 +
                                        R"(","CRC":4294967295,"Encrypted":true}],"NeedFixBundles":true,"VersionNum":-2})");
    ASSERT_TRUE(cfg);
    // The writer uses a fixed key order whatever the input had, and fills what was absent with an
    // empty string and an empty list. The large CRC and the negative version number must come back
    // unchanged.
    EXPECT_EQ(cfg->ToJson(), R"({"VersionNum":-2,"BundleRelativePath":"","NeedFixBundles":true,"Bundles":[{"CRC":4294967295,"Dependency":[],"Encrypted":true,"MD5":")" +
                                 md5 + R"(","Name":"b","Size":7}]})");
}

}  // namespace
