/*
 * Follows bundle references through the ways an asset can be held: AssetRef handles, asynchronous
 * operations, level loads and components. The Fixture packs two small bundles, one depending on
 * the other, and opens them through the manager singleton. The tests then take, release or
 * force-unload in a chosen order and compare the manager's reference count after the steps that
 * matter. Asynchronous loads and components make progress only while frames are stepped, so those
 * tests wait on the world before they look.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/bundle/pack.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/graphic.h"
#include "src/assets/asset_bundle_loaders.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/asset_bundle_utils.h"
#include "src/assets/asset_ref.h"
#include "tests/support/files.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;
using shelftest::ReadText;
using shelftest::WriteText;
using engine::GameObject;
using engine::bundle::AssetType;
using namespace Orvel::AssetBundles;

// "res/props" holds a model, a sprite sheet and a text; "res/icons" depends on it.
struct Fixture {
    shelftest::World world;
    AssetBundleManager* abm = nullptr;

    Fixture() {
        const fs::path dir = world.dataDir();
        WriteText(dir / "content/res/props/Cup.tree.json", R"({"children": [{"name": "Handle"}]})");
        // Gives three assets: the sheet itself, "coin" and "gem". Together with "star" the bundle
        // holds four sprites, which the multi-asset test counts.
        WriteText(dir / "content/res/props/sheet.sprite.json",
                  R"({"width": 32, "height": 16, "sprites": [{"name": "coin", "width": 16, "height": 16},
                                                            {"name": "gem", "width": 8, "height": 8}]})");
        WriteText(dir / "content/res/props/star.sprite.json", R"({"width": 4, "height": 4})");
        WriteText(dir / "content/res/props/Note.txt", "note");
        WriteText(dir / "content/res/icons/Badge.sprite.json", R"({"width": 8, "height": 8})");
        // Opening "res/icons" therefore also takes a reference on "res/props", and closing it
        // gives that one back.
        WriteText(dir / "content/res/icons/bundle.json", R"({"dependencies": ["res/props"]})");
        engine::bundle::PackOptions o;
        o.source = dir / "content";
        o.output = dir / "package";
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(engine::bundle::Pack(o).ok);
        abm = AssetBundleManager::Instance();
        abm->Init("publish/vc", "", (dir / "package").string());
    }
    // Gives 0 when the manager has no entry, so a test that must prove the entry is gone asks
    // FindCache itself.
    int Count(const std::string& name) const {
        auto* e = abm->FindCache(name);
        return e ? e->referenceCount() : 0;
    }
    // Works with any operation that has IsDone. It holds op by reference, so the operation has to
    // stay alive during the wait, and a timeout ends only this helper.
    template <class Op>
    void Await(const Op& op) {
        ASSERT_TRUE(world.RunUntil([&] { return op.IsDone(); }));
    }
};

TEST(AssetRef, ParseAndResolveSplitAtTheLastSlash) {
    // The two functions disagree on one row: "/c" still parses to a reference with an empty bundle
    // path, but does not resolve. In "a/" the asset name is empty and both accept it.
    struct Case {
        const char* text;
        bool ref;                  // AssetRef::Parse gives a reference
        bool resolved;             // ResolveAssetPath's result
        const char* bundle;
        const char* asset;
    } cases[] = {
        {"a/b/c", true, true, "a/b", "c"},
        {"/c", true, false, "", "c"},
        {"a/", true, true, "a", ""},
        {"abc", false, false, "", ""},
        {"  \t", false, false, "", ""},
        {"", false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto ref = AssetRef::Parse(c.text);
        ASSERT_EQ(ref != nullptr, c.ref);
        if (ref) {
            EXPECT_EQ(ref->AssetBundlePath(), c.bundle);
            EXPECT_EQ(ref->AssetName(), c.asset);
        }
        // Filled beforehand, so the failing rows prove that both outputs are cleared and not just
        // left alone.
        std::optional<std::string> bundle = "stale", asset = "stale";
        EXPECT_EQ(AssetBundleUtils::ResolveAssetPath(c.text, bundle, asset), c.resolved);
        if (c.resolved) {
            EXPECT_EQ(bundle, c.bundle);
            EXPECT_EQ(asset, c.asset);
        } else {
            EXPECT_FALSE(bundle);
            EXPECT_FALSE(asset);
        }
    }
}

TEST(AssetRef, HoldsOneBundleReferenceWhileCounted) {
    Fixture f;
    auto ref = AssetRef::Parse("res/props/Cup");
    const auto* first = ref->Load<AssetType::Template>();
    ASSERT_TRUE(first);
    // The second load returns the same asset and raises only the handle's own counter, to 2. The
    // bundle count stays at 1 until that counter is back at 0.
    EXPECT_EQ(ref->Load<AssetType::Template>(), first);
    EXPECT_EQ(f.Count("res/props"), 1);
    ref->Release();
    EXPECT_EQ(f.Count("res/props"), 1);
    ref->Release();
    EXPECT_FALSE(f.abm->FindCache("res/props")) << "the one reference went back on the second release";

    // Over-release: the count stays at zero (logged) and another holder keeps its reference.
    f.abm->LoadAssetBundle("res/props", false);
    ref->Release();
    // The release had nothing to give back. Had it reached the manager, the reference taken by the
    // other holder just above would be gone.
    EXPECT_EQ(ref->refCounter(), 0);
    EXPECT_TRUE(f.world.Logged("AssetRef released more often than loaded. Bundle:res/props, Asset:Cup"));
    EXPECT_EQ(f.Count("res/props"), 1);

    // A handle that goes while counted gives its reference back with it.
    ASSERT_TRUE(ref->Load<AssetType::Template>());
    EXPECT_EQ(f.Count("res/props"), 2);
    // The counter is still 1 here, so the destructor has to return the handle's reference and
    // leave the other holder's.
    ref.reset();
    EXPECT_EQ(f.Count("res/props"), 1);
}

TEST(AssetRef, TakesItsReferenceAgainWhenOthersKeptTheBundleOpen) {
    Fixture f;
    f.abm->LoadAssetBundle("res/props", false);  // another holder
    auto ref = AssetRef::Parse("res/props/Cup");
    ASSERT_TRUE(ref->Load<AssetType::Template>());
    // One reference for the other holder and one for the handle.
    EXPECT_EQ(f.Count("res/props"), 2);
    // The handle's counter falls to 0 and its reference goes back, but the bundle stays open for
    // the other holder and the asset stays loaded.
    ref->Release();
    EXPECT_EQ(f.Count("res/props"), 1);
    // The asset is still present: this load only counts, and takes one reference.
    ASSERT_TRUE(ref->Load<AssetType::Template>());
    EXPECT_EQ(f.Count("res/props"), 2);
    ref->Release();
    EXPECT_EQ(f.Count("res/props"), 1);
    // Returns the other holder's reference, the last one, so the entry disappears.
    f.abm->UnloadAssetBundle("res/props");
    EXPECT_FALSE(f.abm->FindCache("res/props"));
}

TEST(AssetRef, ReloadsAfterTheBundleWasUnloadedWithItsAssets) {
    Fixture f;
    auto ref = AssetRef::Parse("res/props/Note");
    ASSERT_TRUE(ref->Load<AssetType::Text>());
    f.abm->UnloadAllAssetBundles(true, true);  // the held asset dies with the bundle
    // The handle must notice that its asset is gone and open the bundle again, not return the old
    // pointer.
    const auto* again = ref->Load<AssetType::Text>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data, "note");
    EXPECT_EQ(f.Count("res/props"), 1);
    // The counter is 2 by now, one from before the unload and one from after it. This release
    // lowers it to 1, and only the next one returns the new reference.
    ref->Release();
    EXPECT_EQ(f.Count("res/props"), 1);  // the reference taken before the unload is not given back twice
    ref->Release();
    EXPECT_FALSE(f.abm->FindCache("res/props"));
}

TEST(AssetRef, AReferenceTakenOnAFailedReopenIsGivenBack) {
    Fixture f;
    auto ref = AssetRef::Parse("res/props/Note");
    ASSERT_TRUE(ref->Load<AssetType::Text>());
    // With false as the first argument loaded assets survive, whereas true in the test above
    // destroyed them. The bundle entry and its references go in both cases.
    f.abm->UnloadAllAssetBundles(false, true);  // the asset stays alive, the reference is gone
    // Overwrites the packed file, so the next attempt to open this bundle fails.
    WriteText(f.world.dataDir() + "/package/bundles/res/props.bytes", "no archive any more");
    // Brings the counter to 0, so the next load has to take a bundle reference again although the
    // asset is still in memory.
    ref->Release();
    EXPECT_TRUE(ref->Load<AssetType::Text>()) << "the held asset is still present";
    EXPECT_EQ(f.Count("res/props"), 1) << "the failed reopen left an entry with this handle's reference";
    ref->Release();
    EXPECT_FALSE(f.abm->FindCache("res/props"));
}

TEST(AssetRef, TypeErrorAndMissingAssets) {
    Fixture f;
    auto sprite = AssetRef::Parse("res/props/star");
    ASSERT_TRUE(sprite->Load<AssetType::Sprite>());
    // The handle already holds a sprite, so asking for another type fails and is logged. Such a
    // failure does not count as a load, and the counter stays at 1.
    EXPECT_FALSE(sprite->Load<AssetType::Template>());
    EXPECT_TRUE(f.world.Logged("AssetRef load type error! Bundle:res/props, Asset:star, Type:Template"));
    EXPECT_EQ(sprite->refCounter(), 1);

    // A name the bundle lacks counts a holder; its release gives the bundle back.
    auto missing = AssetRef::Parse("res/props/Nothing");
    EXPECT_FALSE(missing->Load<AssetType::Template>());
    EXPECT_FALSE(missing->Load<AssetType::Template>());
    EXPECT_EQ(missing->refCounter(), 2);
    // One reference from the sprite handle and one from this one: its two failed loads count twice
    // on the handle but only once on the bundle.
    EXPECT_EQ(f.Count("res/props"), 2);
    missing->Release();
    missing->Release();
    EXPECT_EQ(f.Count("res/props"), 1);

    // No such bundle: nothing taken, nothing given back.
    auto lost = AssetRef::Parse("/Cup");
    EXPECT_FALSE(lost->Load<AssetType::Template>());
    lost->Release();
    EXPECT_EQ(f.Count("res/props"), 1);
}

TEST(AssetLoadAsync, SingleAndMultiAssetLoads) {
    Fixture f;
    auto cup = f.abm->LoadAssetAsync<AssetType::Template>("res/props", "Cup");
    // Even a small local bundle is not ready in the same call; at least one frame has to pass.
    EXPECT_FALSE(cup.IsDone());
    f.Await(cup);
    ASSERT_TRUE(cup.asset());
    EXPECT_EQ(cup.asset()->tmpl.name(), "Cup");
    EXPECT_TRUE(cup.bundle());

    auto subs = f.abm->LoadAssetWithSubAssetsAsync<AssetType::Sprite>("res/props", "sheet");
    auto all = f.abm->LoadAllAssetsAsync<AssetType::Sprite>("res/props");
    f.Await(subs);
    f.Await(all);
    std::vector<std::string> names;
    // The named asset comes first and its parts follow in the order of the sheet.
    for (const auto& a : *subs.assets()) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"sheet", "coin", "gem"}));
    EXPECT_EQ(all.assets()->size(), 4u);
    EXPECT_EQ(all.assetName(), "");
    EXPECT_EQ(f.Count("res/props"), 3) << "each load adds one reference";

    // Asking for all assets of a type the bundle does not contain is a valid question with an
    // empty answer. It is not logged as a failure, unlike a named asset that is not found.
    auto none = f.abm->LoadAllAssetsAsync<AssetType::AudioClip>("res/props");
    f.Await(none);
    EXPECT_TRUE(none.assets()->empty());
    EXPECT_FALSE(f.world.Logged("Asset loading failed"));
}

TEST(AssetLoadAsync, EveryFailedLoadEnds) {
    Fixture f;
    auto missing = f.abm->LoadAssetAsync<AssetType::Text>("res/props", "Nothing");
    // The asset exists but has no audio clips, so this named request ends empty and is logged like
    // a missing one.
    auto wrongType = f.abm->LoadAssetWithSubAssetsAsync<AssetType::AudioClip>("res/props", "sheet");
    // No such bundle was packed. The operation must still end, with both bundle and asset null, or
    // a routine waiting on it would never continue.
    auto noBundle = f.abm->LoadAssetAsync<AssetType::Text>("res/none", "Note");
    auto noBundleMulti = f.abm->LoadAllAssetsAsync<AssetType::Text>("res/none");
    f.Await(missing);
    f.Await(wrongType);
    f.Await(noBundle);
    f.Await(noBundleMulti);
    EXPECT_FALSE(missing.asset());
    EXPECT_TRUE(f.world.Logged("Asset loading failed bundle:res/props, asset:Nothing"));
    EXPECT_TRUE(wrongType.assets()->empty());
    EXPECT_TRUE(f.world.Logged("Asset loading failed bundle:res/props, asset:sheet"));
    EXPECT_FALSE(noBundle.asset());
    EXPECT_FALSE(noBundle.bundle());
    EXPECT_TRUE(noBundleMulti.assets()->empty());

    // Unloaded between the bundle's arrival and the asset read: no asset, no crash.
    // Nor does the operation keep pointing at the freed bundle.
    auto late = f.abm->LoadAssetAsync<AssetType::Text>("res/icons", "Badge");
    auto lateAll = f.abm->LoadAllAssetsAsync<AssetType::Sprite>("res/icons");
    // One frame brings the bundle but not yet the asset, which is the gap this case needs. The
    // assertion below confirms that the timing still holds.
    f.world.Step();
    ASSERT_TRUE(late.bundle());
    f.abm->UnloadAllAssetBundles(true, true);
    f.Await(late);
    f.Await(lateAll);
    EXPECT_FALSE(late.asset());
    EXPECT_FALSE(late.bundle());
    EXPECT_TRUE(lateAll.assets()->empty());
    EXPECT_FALSE(lateAll.bundle());
}

TEST(AssetLoadAsync, SetupReusesAnOperationInsideARoutine) {
    Fixture f;
    LoadAssetOperation<AssetType::Text> op("res/props", "Note");
    struct Host : engine::Component {
        // The operation is taken by value, so the routine's own frame keeps it alive across both
        // waits. seen is a plain pointer and must outlive the routine.
        engine::Routine Run(LoadAssetOperation<AssetType::Text> op, std::vector<std::string>* seen) {
            co_await AssetBundleManager::Instance()->LoadAssetAsync(op);
            seen->push_back(op.asset() ? op.asset()->data : "<none>");
            // Has to clear the finished state and the old asset. If either stayed, the second wait
            // would end at once and record "note" again.
            op.Setup("res/props", "Nothing");
            co_await AssetBundleManager::Instance()->LoadAssetAsync(op);
            seen->push_back(op.asset() ? op.asset()->data : "<none>");
        }
    };
    std::vector<std::string> seen;
    auto* host = GameObject::Create("Host")->AddComponent<Host>();
    host->StartRoutine(host->Run(op, &seen));
    ASSERT_TRUE(f.world.RunUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"note", "<none>"}));
}

TEST(AssetBundleLoaders, InstantiatorAndSpriteLoaderGiveTheirReferenceBack) {
    Fixture f;
    GameObject* screen = GameObject::Create("Screen");
    GameObject* slot = GameObject::Create("Slot", screen);
    auto* inst = slot->AddComponent<PrefabInstantiator>();
    // The fields may be set after AddComponent, because the component starts its load in a later
    // frame and reads them then.
    inst->_bundleName = "res/props";
    inst->_assetName = "Cup";
    int finished = 0;
    inst->_onFinish.Add([&] { ++finished; });

    GameObject* icon = GameObject::Create("Icon", screen);
    auto* image = icon->AddComponent<engine::Image>();
    auto* loader = icon->AddComponent<SpriteLoader>();
    loader->_bundleName = "res/icons";
    loader->_assetName = "Badge";

    GameObject* broken = GameObject::Create("Broken", screen);
    auto* lost = broken->AddComponent<PrefabInstantiator>();
    // This bundle opens but lacks the asset, so the component takes a reference and yet does not
    // report that it finished.
    lost->_bundleName = "res/props";
    lost->_assetName = "Nothing";
    lost->_onFinish.Add([&] { ++finished; });

    ASSERT_TRUE(f.world.RunUntil([&] { return finished == 1 && image->sprite == "Badge"; }));
    // Extra frames, in which a wrong finish report from the broken instantiator would push the
    // count to 2.
    f.world.Step(3);
    EXPECT_EQ(finished, 1);
    ASSERT_TRUE(screen->Find("Cup")) << "the copy goes under the component's parent";
    EXPECT_EQ(screen->Find("Cup")->Find("Handle") != nullptr, true);
    EXPECT_EQ(f.Count("res/props"), 3);  // two instantiators and the icons' dependency

    // Each component returns its own reference as it is destroyed. When "res/icons" closes, its
    // hold on "res/props" goes too, and both entries vanish.
    engine::DestroyImmediate(screen);
    EXPECT_FALSE(f.abm->FindCache("res/props"));
    EXPECT_FALSE(f.abm->FindCache("res/icons"));

    // Destroyed before it started: it took nothing, so it gives nothing back.
    f.abm->LoadAssetBundle("res/props", false);
    GameObject* early = GameObject::Create("Early");
    early->AddComponent<PrefabInstantiator>()->_bundleName = "res/props";
    engine::DestroyImmediate(early);
    EXPECT_EQ(f.Count("res/props"), 1);
}

TEST(AssetBundleLoaders, AReferenceThatWentWithAnUnloadIsNotGivenBackAgain) {
    Fixture f;
    GameObject* slot = GameObject::Create("Slot");
    auto* inst = slot->AddComponent<PrefabInstantiator>();
    inst->_bundleName = "res/props";
    inst->_assetName = "Cup";
    int finished = 0;
    inst->_onFinish.Add([&] { ++finished; });
    ASSERT_TRUE(f.world.RunUntil([&] { return finished == 1; }));
    EXPECT_EQ(f.Count("res/props"), 1);
    // Force-unloading drops the entry whatever its count, so the component now remembers a
    // reference that no longer exists.
    f.abm->UnloadAllAssetBundles(true, true);  // the instantiator's reference went with it
    f.abm->LoadAssetBundle("res/props", false);  // another holder opens the bundle again
    // The name alone is not enough to decide here, since an entry called "res/props" exists again.
    // The component has to know that its reference belonged to the earlier one.
    engine::DestroyImmediate(slot);
    EXPECT_EQ(f.Count("res/props"), 1) << "the other holder's reference stays";
}

// Defined at namespace scope, so the scene is known by name before a test asks for it. Loading it
// creates "LevelRoot", which shows that the level arrived.
engine::SceneRegistration g_level("AssetLevel", [](engine::Scene&) { GameObject::Create("LevelRoot"); });

TEST(AssetBundleScenes, LevelsLoadAfterTheirBundle) {
    Fixture f;
    GameObject::Create("Home");
    auto op = f.abm->LoadLevelAsync("res/props", "AssetLevel", true);
    EXPECT_FALSE(op.IsDone());
    EXPECT_EQ(op.bundleName(), "res/props");
    f.Await(op);
    EXPECT_TRUE(f.world.Find("LevelRoot"));
    EXPECT_TRUE(f.world.Find("Home")) << "additive keeps the open scene";
    EXPECT_EQ(f.Count("res/props"), 1);

    // The bundle is opened within the call, so its count rises at once, while the scenes change
    // only with the next frame. Passing false replaces the open scenes, and "Home" disappears.
    f.abm->LoadLevel("res/props", "AssetLevel", false);
    EXPECT_EQ(f.Count("res/props"), 2);
    f.world.Step();
    EXPECT_FALSE(f.world.Find("Home"));
    EXPECT_TRUE(f.world.Find("LevelRoot"));

    // The bundle is fine but the level is unknown. The operation must still end, with the problem
    // in the log.
    auto lost = f.abm->LoadLevelAsync("res/props", "NoSuchLevel", false);
    f.Await(lost);
    EXPECT_TRUE(f.world.Logged("no scene named \"NoSuchLevel\""));
}

TEST(AssetBundleLoaders, AutoReleaserGivesBackEveryRecordedReference) {
    Fixture f;
    GameObject* view = GameObject::Create("View");
    // Each load adds a reference and each call records one, but the three records share a single
    // component on the view.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.abm->LoadAsset<AssetType::Text>("res/props", "Note"));
        AssetBundleAutoReleaser::AutoReleaseAssetBundle(*view, "res/props");
    }
    EXPECT_EQ(view->GetComponents<AssetBundleAutoReleaser>().size(), 1u);
    EXPECT_EQ(view->GetComponent<AssetBundleAutoReleaser>()->Recorder().Recorded("res/props"), 3);
    // A fourth reference that is not recorded, so the releaser must leave it alone.
    f.abm->LoadAssetBundle("res/props", false);
    EXPECT_EQ(f.Count("res/props"), 4);
    // Destroy takes effect during the next frame, so a step has to follow before counting. The
    // three recorded references go back, and 4 becomes 1.
    engine::Destroy(view);
    f.world.Step();
    EXPECT_EQ(f.Count("res/props"), 1);
}

}  // namespace
