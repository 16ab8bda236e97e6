/*
 * Ties references on asset bundles to the lifetime of components and game objects. A loader
 * component starts its load, leases the reference that load took and drops the lease when
 * destroyed. For loads made elsewhere, a recorder counts references by bundle name, and the auto
 * releaser hands them back when its object goes. Start leans on the routine running up to its
 * first wait inside StartRoutine, since the lease needs a cache entry to attach to.
 */
#include "src/assets/asset_bundle_loaders.h"

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "src/assets/asset_bundle_manager.h"

namespace Orvel::AssetBundles {

using engine::bundle::AssetType;

namespace {

// At shutdown the manager may be gone already; nothing is held then.
void GiveBack(const std::string& bundleName, int refCount) {
    if (auto* manager = AssetBundleManager::Existing(); manager && !manager->IsDestroying())
        manager->UnloadAssetBundle(bundleName, refCount);
}

}  // namespace

void BundleAssetLoader::Start() {
    StartRoutine(Run());
    // The load took its reference before it first waited.
    _lease = AssetBundleManager::Instance()->Lease(_bundleName);
}

// A load never started took no reference, nor one of a bundle it could not find.
void BundleAssetLoader::OnDestroy() { _lease.Reset(); }

engine::Routine PrefabInstantiator::Run() {
    auto op = AssetBundleManager::Instance()->LoadAssetAsync<AssetType::Template>(_bundleName, _assetName);
    co_await op;
    const engine::bundle::Asset* asset = op.asset();
    if (!asset) co_return;
    engine::Transform* parent = _root ? _root.get() : transform().parent();
    engine::Instantiate(asset->tmpl, parent ? parent->gameObject() : nullptr);
    _onFinish.Invoke();
}

engine::Routine SpriteLoader::Run() {
    auto op = AssetBundleManager::Instance()->LoadAssetAsync<AssetType::Sprite>(_bundleName, _assetName);
    co_await op;
    const engine::bundle::Asset* asset = op.asset();
    if (!asset) co_return;
    // An object without an Image is left as it is, but its bundle reference is still held until
    // OnDestroy.
    if (auto* image = GetComponent<engine::Image>()) image->sprite = asset->name;
}

void AssetBundleRecorder::RecordAssetBundle(const std::string& assetBundleName) {
    auto it = _loadedAssetBundles.find(assetBundleName);
    if (it == _loadedAssetBundles.end())
        _loadedAssetBundles.emplace(assetBundleName, 1);
    else
        it.value() += 1;
}

int AssetBundleRecorder::Recorded(const std::string& assetBundleName) const {
    auto it = _loadedAssetBundles.find(assetBundleName);
    return it == _loadedAssetBundles.end() ? 0 : it->second;
}

void AssetBundleRecorder::UnloadAll() {
    // The map is moved out first, so a name recorded while references are being given back lands
    // in the emptied map and does not disturb this walk.
    auto recorded = std::move(_loadedAssetBundles);
    _loadedAssetBundles.clear();
    for (const auto& kv : recorded) {
        if (kv.second > 0) GiveBack(kv.first, kv.second);
    }
}

void AssetBundleAutoReleaser::AutoReleaseAssetBundle(engine::GameObject& gameObject,
                                                     const std::string& assetBundleName) {
    auto* releaser = gameObject.GetComponent<AssetBundleAutoReleaser>();
    if (!releaser) releaser = gameObject.AddComponent<AssetBundleAutoReleaser>();
    // Two calls for "ui/tips" make a count of 2, which UnloadAll returns in a single call.
    releaser->Recorder().RecordAssetBundle(assetBundleName);
}

void AssetBundleAutoReleaser::OnDestroy() { _assetBundleRecorder.UnloadAll(); }

}  // namespace Orvel::AssetBundles
