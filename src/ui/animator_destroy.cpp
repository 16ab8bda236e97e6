/*
 * Starts an animator state and hooks the removal of the object to a finish event on that state's
 * clip.
 */
#include "src/ui/animator_destroy.h"

#include "engine/anim/animation_event_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"

void AnimatorDestroy::Awake() {
    if (!animator) animator = GetComponent<engine::Animator>();
}

void AnimatorDestroy::Play(const std::string& name) {
    engine::Animator* anim = animator.get();
    // Registered before the state starts, so the event is already in place when the clip begins to
    // run.
    if (auto* clip = engine::AnimationEventRegistry::Target(anim, name))
        engine::AnimationEventRegistry::Register(clip, clip->totalFrames,
                                                 engine::Bind(this, &AnimatorDestroy::OnEventFinish));
    if (anim) anim->Play(name);
}

void AnimatorDestroy::OnEventFinish(const engine::AnimationEvent& /*e*/) { engine::Destroy(gameObject()); }
