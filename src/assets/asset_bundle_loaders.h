// Components that screen templates carry to load from bundles on their own:
// PrefabInstantiator makes one copy of a bundle template, SpriteLoader puts
// a bundle sprite on its image; both give their bundle reference back when
// destroyed. AssetBundleAutoReleaser gives back the references recorded on
// an object when that object goes.
//
//   auto text = abm->LoadAsset<AssetType::Text>("ui/tips", "Tip1");     // one reference taken
//   AssetBundleAutoReleaser::AutoReleaseAssetBundle(view, "ui/tips");    // returned with view
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ordered_map.h"
#include "engine/core/transform.h"
#include "src/assets/bundle_lease.h"

namespace Orvel::AssetBundles {

// Loads one asset of `_bundleName` when started and gives that bundle's
// reference back when destroyed (the reference its load took, held as a lease).
class BundleAssetLoader : public engine::Component {
public:
    std::string _bundleName;
    std::string _assetName;

protected:
    void Start() override;
    void OnDestroy() override;
    virtual engine::Routine Run() = 0;

private:
    BundleLease _lease;
};

class PrefabInstantiator : public BundleAssetLoader {
public:
    engine::Ref<engine::Transform> _root;  // the component's parent when unset
    engine::Event<> _onFinish;

protected:
    engine::Routine Run() override;
};

// On an object with an engine::Image.
class SpriteLoader : public BundleAssetLoader {
protected:
    engine::Routine Run() override;
};

class AssetBundleRecorder {
public:
    AssetBundleRecorder() { _loadedAssetBundles.reserve(16); }
    void RecordAssetBundle(const std::string& assetBundleName);
    // Gives back every recorded reference, then forgets them.
    void UnloadAll();
    int Recorded(const std::string& assetBundleName) const;

private:
    engine::OrderedMap<std::string, int> _loadedAssetBundles;
};

class AssetBundleAutoReleaser : public engine::Component {
public:
    // Records one reference of the bundle on the object's releaser, adding
    // the component when the object has none.
    static void AutoReleaseAssetBundle(engine::GameObject& gameObject, const std::string& assetBundleName);
    AssetBundleRecorder& Recorder() { return _assetBundleRecorder; }

protected:
    void OnDestroy() override;

private:
    AssetBundleRecorder _assetBundleRecorder;
};

}  // namespace Orvel::AssetBundles
