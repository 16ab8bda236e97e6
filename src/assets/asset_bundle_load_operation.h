// What the bundle manager's asynchronous loads return: objects a routine
// waits on (`co_await op;` resumes once op.IsDone()), then reads.
//
//   auto op = abm->LoadAssetAsync<AssetType::Template>("ui/shop", "ShopCell");
//   co_await op;
//   if (const auto* cell = op.asset()) engine::Instantiate(cell->tmpl, parent);
//
// Copies share one operation. Each load adds one reference to its bundle,
// which the caller gives back with UnloadAssetBundle when done. An
// operation holds the bundle it delivered (an unload may still unload it,
// never free it under the operation).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/bundle.h"
#include "engine/core/routine.h"

namespace Orvel::AssetBundles {

class AssetBundleManager;

class AssetBundleLoadOperation : public engine::AsyncOperation {
public:
    virtual ~AssetBundleLoadOperation() = default;
    virtual bool IsDone() const = 0;
};

class LoadAssetBundleOperation : public AssetBundleLoadOperation {
public:
    LoadAssetBundleOperation(std::string bundleName, bool persistent);
    // A bundle is present, or the load ended without one.
    bool IsDone() const override { return s_->bundle != nullptr || s_->forceDone; }
    const std::shared_ptr<engine::bundle::Bundle>& GetAssetBundle() const { return s_->bundle; }
    const std::string& bundleName() const { return s_->bundleName; }
    bool persistent() const { return s_->persistent; }

private:
    friend class AssetBundleManager;
    struct State {
        std::string bundleName;  // as asked, before mapping
        std::shared_ptr<engine::bundle::Bundle> bundle;
        bool forceDone = false;
        bool persistent = false;
    };
    void Finish(std::shared_ptr<engine::bundle::Bundle> bundle);
    std::shared_ptr<State> s_;
};

// A scene, after the bundle it needs.
class LoadLevelOperation : public AssetBundleLoadOperation {
public:
    LoadLevelOperation(std::string bundleName, std::string levelName, bool additive);
    // The scene load has started and is done, or could not start (no such scene).
    bool IsDone() const override {
        return s_->failed || (s_->sceneLoadOperation && s_->sceneLoadOperation->isDone());
    }
    const std::string& bundleName() const { return s_->bundleName; }
    const std::string& levelName() const { return s_->levelName; }
    bool additive() const { return s_->additive; }

private:
    friend class AssetBundleManager;
    struct State {
        std::string bundleName;
        std::string levelName;
        bool additive = false;
        std::optional<engine::AsyncOperation> sceneLoadOperation;
        bool failed = false;
    };
    std::shared_ptr<State> s_;
};

// One asset of one type; LoadAssetOperation<T> names the type.
class AssetLoadOperationBase : public AssetBundleLoadOperation {
public:
    // An asset is present, or the load ended without one.
    bool IsDone() const override { return s_->asset.has_value() || s_->ended; }
    const std::string& bundleName() const { return s_->bundleName; }
    const std::string& assetName() const { return s_->assetName; }
    bool persistent() const { return s_->persistent; }
    engine::bundle::AssetType type() const { return s_->type; }
    const std::shared_ptr<engine::bundle::Bundle>& bundle() const { return s_->bundle; }
    // Null until loaded, and for a load that ended without one.
    const engine::bundle::Asset* asset() const { return s_->asset ? &*s_->asset : nullptr; }

    // Points the object at another asset, pending again.
    void Setup(std::string bundleName, std::string assetName);

protected:
    AssetLoadOperationBase(std::string bundleName, std::string assetName, bool persistent,
                           engine::bundle::AssetType type);

private:
    friend class AssetBundleManager;
    struct State {
        std::string bundleName;
        std::string assetName;
        bool persistent = false;
        engine::bundle::AssetType type = engine::bundle::AssetType::Bytes;
        std::shared_ptr<engine::bundle::Bundle> bundle;
        std::optional<engine::bundle::Asset> asset;
        bool ended = false;
    };
    void Finish(std::optional<engine::bundle::Asset> asset);
    std::shared_ptr<State> s_;
};

template <engine::bundle::AssetType T>
class LoadAssetOperation : public AssetLoadOperationBase {
public:
    LoadAssetOperation(std::string bundleName, std::string assetName, bool persistent = false)
        : AssetLoadOperationBase(std::move(bundleName), std::move(assetName), persistent, T) {}
};

// A named asset with its sub-assets, or every asset of the type (the asset
// name is then empty); LoadMultiAssetsOperation<T> names the type.
class MultiAssetsLoadOperationBase : public AssetBundleLoadOperation {
public:
    bool IsDone() const override { return s_->assets.has_value(); }
    const std::string& bundleName() const { return s_->bundleName; }
    const std::string& assetName() const { return s_->assetName; }
    bool persistent() const { return s_->persistent; }
    engine::bundle::AssetType type() const { return s_->type; }
    const std::shared_ptr<engine::bundle::Bundle>& bundle() const { return s_->bundle; }
    // Null until the load ended; empty when nothing came back.
    const std::vector<engine::bundle::Asset>* assets() const { return s_->assets ? &*s_->assets : nullptr; }

protected:
    MultiAssetsLoadOperationBase(std::string bundleName, std::string assetName, bool persistent,
                                 engine::bundle::AssetType type);

private:
    friend class AssetBundleManager;
    struct State {
        std::string bundleName;
        std::string assetName;
        bool persistent = false;
        engine::bundle::AssetType type = engine::bundle::AssetType::Bytes;
        std::shared_ptr<engine::bundle::Bundle> bundle;
        std::optional<std::vector<engine::bundle::Asset>> assets;
    };
    void Finish(std::vector<engine::bundle::Asset> assets);
    std::shared_ptr<State> s_;
};

template <engine::bundle::AssetType T>
class LoadMultiAssetsOperation : public MultiAssetsLoadOperationBase {
public:
    LoadMultiAssetsOperation(std::string bundleName, std::string assetName, bool persistent = false)
        : MultiAssetsLoadOperationBase(std::move(bundleName), std::move(assetName), persistent, T) {}
};

}  // namespace Orvel::AssetBundles
