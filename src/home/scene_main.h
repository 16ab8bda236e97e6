// The home screen: one content on layer 0 ("Prefabs/Scenes/MainScene",
// opened by SceneMgr::LoadMainScene when loading ends and kept for the
// run). SceneMain is the scene itself with the background that follows
// BackgroundController and the fly-to targets; SceneMainTop the currencies
// bar, SceneMainBottom the tab bar whose pages slide in and out of the
// content area between the two (scene_main_bottom.h, scene_main_top.h).
// The home tab's page is SceneMainContent (scene_main_content.h).
//
//   SceneMain::ins()             // the live scene, null when none
//   SceneMain::ins()->goldIcon   // where granted gold flies to
//
// Main thread only.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "src/core/event_system.h"
#include "src/ui/layer_manager.h"

class SceneMain : public Orvel::UI::Layer::LayerContent {
public:
    static constexpr const char* Path = "Prefabs/Scenes/MainScene";
    static engine::Ref<SceneMain>& ins();

    engine::Ref<engine::Transform> goldIcon;
    engine::Ref<engine::Transform> energyIcon;
    engine::Ref<engine::Image> _background;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnServerTimeSynced();
    void ShowBackground();
    // Leftovers of an earlier home go; the gift check after this frame,
    // the treasure chain's entry after the next one.
    engine::Routine PopupCheck();

    Orvel::EventSystem::EventSubscriber _subscriber;
};
