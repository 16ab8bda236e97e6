// GameLoading: the door that covers the screen on layer 4 while a level is
// built. Shown, it plays its "close" state; OpenTheDoor plays "open" and
// closes the content one second later. The level builder keeps a Ref to it
// and asks whether it still exists before opening it.
//
//   engine::Ref<GameLoading> door = SceneMgr::AddNode<GameLoading>(GameLoading::TemplatePath, 4);
//   if (door) door->OpenTheDoor();
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "src/ui/layer_manager.h"

namespace Orvel::Tessarine::GamePlay {

class GameLoading : public Orvel::UI::Layer::LayerContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/Scenes/GameLoading";
    static constexpr float CloseDelay = 1.0f;

    engine::Animator* DoorAnimator() const { return _animator.get(); }
    void SetAnimator(engine::Animator* animator) { _animator = animator; }

    // The first frame it shows.
    void Start() override;
    void OpenTheDoor();

private:
    engine::Routine CloseAfterOpen();

    engine::Ref<engine::Animator> _animator;
};

}  // namespace Orvel::Tessarine::GamePlay
