// SceneMain: the home screen's content on layer 0 ("Prefabs/Scenes/MainScene",
// opened by SceneMgr::LoadMainScene). For now it shows the level the player
// is on ("Level N", passed levels + 1) and a play button that enters it
// (energy checked), under the energy widget. It asks for server notices
// when the server clock is set, and each time it shows it queues a waiting
// notice and opens the first entry of the pop-up queue.
//
//   SceneMgr::LoadMainScene([] { ... });   // a plain layer content: the callback runs at once
//   SceneMain::ins                         // the open instance, null when none
#pragma once

#include "engine/ui/text.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"

class UpdateEnergy;

class SceneMain : public Orvel::UI::Layer::LayerContent {
public:
    static engine::Ref<SceneMain>& ins();

    engine::Ref<engine::Text> textLevel;
    engine::Ref<MButton> btnPlay;
    engine::Ref<UpdateEnergy> energy;

    void Refresh();
    void ClickPlay(MButton* button);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void OnServerTimeSynced();
};
