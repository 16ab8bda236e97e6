// The start-up patch step: asks the storage server for its resource
// version and, when it is newer than the bundles in force, pushes the
// bundle update onto the loading runner and shows its progress. Success
// and failure both end the step; the game goes on with the bundles in
// force at that moment.
//
//   auto processor = AssetBundleUpdateProcessor::Create();
//   steps.push_back(processor->LoadVersionInfo());   // the routine keeps it alive
//
// The patch root is the setting "storageServerRoot" (a root URL ending in
// '/'), then "android/", the application version and '/'.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/step_routine.h"
#include "src/assets/asset_bundle_update.h"

namespace Orvel::Loading {

class AssetBundleUpdateProcessor : public std::enable_shared_from_this<AssetBundleUpdateProcessor> {
public:
    static std::shared_ptr<AssetBundleUpdateProcessor> Create();

    // The start-up step: yields the version request's progress, then 1.
    engine::StepRoutine LoadVersionInfo();

    void OnUpdateNeeded(uint32_t totalSize);
    void OnOneUpdated(AssetBundles::UpdateInfo* info);
    void UpdateFinished(AssetBundles::UpdateInfo* info);
    void UpdateFailed(AssetBundles::UpdateInfo* info);

    float updateProgress() const { return _updateProgress; }
    bool updateFinished() const { return _updateFinished; }

private:
    AssetBundleUpdateProcessor() = default;

    static std::string GetUpdateServerRoot();
    // The update process pushed by the step.
    engine::StepRoutine CheckUpdate();
    // The routines own the processor, so it lives as long as either runs.
    static engine::StepRoutine VersionInfoSteps(std::shared_ptr<AssetBundleUpdateProcessor> self);
    static engine::StepRoutine CheckUpdateSteps(std::shared_ptr<AssetBundleUpdateProcessor> self);
    void Subscribe();
    void Unsubscribe();

    float _updateProgress = 0;
    bool _updateFinished = false;
    // Kept to unsubscribe the same entries; they do nothing once the processor is gone.
    AssetBundles::UpdateNeeded _neededHandler;
    AssetBundles::UpdateInfoHandler _oneUpdatedHandler;
    AssetBundles::UpdateInfoHandler _finishedHandler;
    AssetBundles::UpdateInfoHandler _failedHandler;
};

}  // namespace Orvel::Loading
