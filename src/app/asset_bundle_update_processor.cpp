#include "src/app/asset_bundle_update_processor.h"

#include "engine/device/device.h"
#include "engine/net/polled_request.h"
#include "engine/settings/settings.h"
#include "engine/text/number.h"
#include "engine/time/time.h"
#include "src/app/loading_manager.h"
#include "src/assets/asset_bundle_manager.h"

namespace Orvel::Loading {

using AssetBundles::AssetBundleManager;
using AssetBundles::UpdateInfo;

namespace {

constexpr double kVersionTimeOut = 3.0;

float RequestProgress(const engine::HttpHandle& handle) {
    const engine::HttpProgress p = handle.Progress();
    if (p.downloadTotal <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(p.downloaded) / static_cast<double>(p.downloadTotal));
}

}  // namespace

std::shared_ptr<AssetBundleUpdateProcessor> AssetBundleUpdateProcessor::Create() {
    return std::shared_ptr<AssetBundleUpdateProcessor>(new AssetBundleUpdateProcessor());
}

std::string AssetBundleUpdateProcessor::GetUpdateServerRoot() {
    return engine::settings::String("storageServerRoot", "") + "android/" + engine::Device::Current().AppVersion() +
           "/";
}

engine::StepRoutine AssetBundleUpdateProcessor::LoadVersionInfo() { return VersionInfoSteps(shared_from_this()); }

engine::StepRoutine AssetBundleUpdateProcessor::CheckUpdate() { return CheckUpdateSteps(shared_from_this()); }

engine::StepRoutine AssetBundleUpdateProcessor::VersionInfoSteps(std::shared_ptr<AssetBundleUpdateProcessor> self) {
    if (engine::Device::Current().Reachability() == engine::NetworkReachability::NotReachable) co_return;

    engine::HttpRequest request;
    request.url = GetUpdateServerRoot() + "version.txt";
    request.timeout = kVersionTimeOut;
    engine::PolledRequest pending(std::move(request));
    double timer = 0;
    while (!pending.done()) {
        timer += engine::Time::deltaTime();
        if (timer >= kVersionTimeOut) break;
        co_yield RequestProgress(pending.handle());
    }
    if (!pending.done()) {
        // Late: nothing may land once the step has moved on.
        pending.Abort();
    } else if (pending.response().ok()) {
        int32_t version = 0;
        if (engine::text::TryParseInt(pending.response().body, version) &&
            version > AssetBundleManager::Instance()->VersionNumber())
            LoadingManager::Instance()->CreateLoadingProcess(self->CheckUpdate());
    }
    co_yield 1.0f;
}

engine::StepRoutine AssetBundleUpdateProcessor::CheckUpdateSteps(std::shared_ptr<AssetBundleUpdateProcessor> self) {
    co_yield 0.0f;
    self->_updateFinished = false;
    self->Subscribe();
    AssetBundleManager::Instance()->CheckUpdate(GetUpdateServerRoot() + "publish/vc");
    while (!self->_updateFinished) co_yield self->_updateProgress;
    self->Unsubscribe();
    co_yield 1.0f;
}

void AssetBundleUpdateProcessor::Subscribe() {
    std::weak_ptr<AssetBundleUpdateProcessor> weak = weak_from_this();
    _neededHandler = AssetBundles::UpdateNeeded([weak](uint32_t totalSize) {
        if (auto p = weak.lock()) p->OnUpdateNeeded(totalSize);
    });
    _oneUpdatedHandler = AssetBundles::UpdateInfoHandler([weak](UpdateInfo* info) {
        if (auto p = weak.lock()) p->OnOneUpdated(info);
    });
    _finishedHandler = AssetBundles::UpdateInfoHandler([weak](UpdateInfo* info) {
        if (auto p = weak.lock()) p->UpdateFinished(info);
    });
    _failedHandler = AssetBundles::UpdateInfoHandler([weak](UpdateInfo* info) {
        if (auto p = weak.lock()) p->UpdateFailed(info);
    });
    auto* abm = AssetBundleManager::Instance();
    abm->OnAllUpdated += _finishedHandler;
    abm->OnUpdateFailed += _failedHandler;
    abm->OnUpdateNeeded += _neededHandler;
    abm->OnOneUpdated += _oneUpdatedHandler;
}

void AssetBundleUpdateProcessor::Unsubscribe() {
    auto* abm = AssetBundleManager::Instance();
    abm->OnAllUpdated -= _finishedHandler;
    abm->OnUpdateFailed -= _failedHandler;
    abm->OnUpdateNeeded -= _neededHandler;
    abm->OnOneUpdated -= _oneUpdatedHandler;
}

void AssetBundleUpdateProcessor::OnUpdateNeeded(uint32_t /*totalSize*/) {
    AssetBundleManager::Instance()->StartUpdating();
    _updateProgress = 0;
}

void AssetBundleUpdateProcessor::OnOneUpdated(UpdateInfo* info) {
    // An update of empty files only has nothing left to wait for by size.
    _updateProgress = info->totalSize == 0
                          ? 1.0f
                          : static_cast<float>(static_cast<double>(info->totalSizeUpdated) /
                                               static_cast<double>(info->totalSize));
}

void AssetBundleUpdateProcessor::UpdateFinished(UpdateInfo* /*info*/) { _updateFinished = true; }

void AssetBundleUpdateProcessor::UpdateFailed(UpdateInfo* /*info*/) { _updateFinished = true; }

}  // namespace Orvel::Loading
