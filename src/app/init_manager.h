// The start of the game: the logo scene, the start-up object of "MainScene"
// and the loading screen.
//
// The host loads the first scene "Logo": LogoIntro fades the logo in and
// out (0.3 s wait, 1.2 s in, 0.2 s wait, 0.4 s out) and loads "MainScene",
// which holds the root canvas with the layer manager and InitManager. When
// created, InitManager sets the process switches, initialises the bundles
// from the package folder, the configuration source and error log, the log
// file, the tween capacity and the screen loader; when started it opens the
// loading screen (SceneLoading on "Prefabs/Scenes/LoadingScene") on layer 4.
// The loading screen runs the start-up steps, shows their progress as
// "{0:##0.00}%" and, at the end, opens home (_jumpScene). A stopped
// start-up shows its reason in the progress text instead.
#pragma once

#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/app/loading_manager.h"
#include "src/core/event_system.h"
#include "src/ui/layer_manager.h"

// The game's name as the logo and the loading screen show it.
inline constexpr const char* kGameName = "Happy Shelves";

class LogoIntro : public engine::Component {
public:
    engine::Ref<engine::Graphic> _logo;
    engine::Ref<engine::Graphic> _name;  // fades with the logo

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine Play();
};

class InitManager : public engine::Component {
public:
    static constexpr const char* kLoadScene = "LoadingScene";
    std::string sLoadScene = kLoadScene;

    // Re-reads the global constants for "Json/cf_const" or "Json2/cf_const".
    static void UpdateVersionData(std::string file);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

class SceneLoading : public Orvel::UI::Layer::LayerContent {
public:
    engine::Ref<engine::Image> imgProgress;
    engine::Ref<engine::Text> textProgress;

    void OnLoadingProgressUpdated(Orvel::Loading::LoadingProgressUpdated* evt);
    void _jumpScene();

    // "{0:##0.00}%" of progress x 100.
    static std::string ProgressText(float progress);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void ShowStopped();
    Orvel::EventSystem::EventSubscriber _subscriber;
};
