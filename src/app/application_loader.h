// ApplicationLoader: everything the game does between the loading screen
// and the home screen, as twelve step routines the loading runner advances
// once per frame, in this order: InitDataCenter, InitSDKs, the patch check,
// InitLayers, LoadPreloadAssetBundles, LoginDataCenter, InitManagers,
// InitUserlabel, LoadConfig, InitIAP, SendInfo, PostProcessData.
//
//   ApplicationLoader::StartLoading([] { OpenHome(); });
//
// Waits are bounded: a returning player's document download, the login
// and the store wait at most 2.0 s of game time each (the download and the
// login go on and are handled when they answer), the patch check 3 s; the
// configuration step waits for loads that end by themselves (asset loads).
//
// Content the game cannot run without (the version file, the "shaders"
// bundle, the word list, the configuration bundles) that is missing or
// damaged stops the start-up: the reason is logged as an error, shown on
// the loading screen (StopMessage), reported to the host as fatal (stderr;
// a headless run ends with exit status 3) and every later step ends at once
// without its work; the finish action is not run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/step_routine.h"

namespace Orvel::Loading {

class ApplicationLoader {
public:
    ApplicationLoader() = delete;

    static void StartLoading(std::function<void()> callback);
    static std::vector<engine::StepRoutine> GetLoaders();

    static engine::StepRoutine InitDataCenter();
    static engine::StepRoutine InitSDKs();
    static engine::StepRoutine InitLayers();
    static engine::StepRoutine LoadPreloadAssetBundles();
    static engine::StepRoutine LoginDataCenter();
    static engine::StepRoutine InitManagers();
    static engine::StepRoutine InitUserlabel();
    static engine::StepRoutine LoadConfig(engine::Component* runner);
    static engine::StepRoutine InitIAP();
    static engine::StepRoutine SendInfo();
    static engine::StepRoutine PostProcessData();
    static void UpdateUserSetLabelInfo();

    // The attribution's conversion report (JSON text).
    static void OnConversionDataSuccess(const std::string& conversionData);
    static void OnATTTrack(const std::string& status);

    // Set by the first run of InitSDKs.
    static bool& _sdkInitialized();

    // Stops the start-up with a reason for the player and the log.
    static void Stop(const std::string& message);
    static bool Stopped();
    // Empty unless stopped.
    static const std::string& StopMessage();
};

}  // namespace Orvel::Loading
