// AnimatorDestroy: plays a state of its animator and removes its object
// when that clip reaches its last frame (one-off effects and banners).
// AnimHelper only marks an object.
//
//   effect->GetComponent<AnimatorDestroy>()->Play("show");
//
// A name the animator has no clip for still starts that state, and then
// nothing removes the object.
#pragma once

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

class AnimatorDestroy : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;

    void Play(const std::string& name);
    void OnEventFinish(const engine::AnimationEvent& e);

protected:
    void Awake() override;
};

class AnimHelper : public engine::Component {};
