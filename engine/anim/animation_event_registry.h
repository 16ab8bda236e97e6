// Code callbacks on frames of an animator's clips, added at run time.
//
//   auto* clip = engine::AnimationEventRegistry::Target(animator, "open");
//   if (clip) engine::AnimationEventRegistry::Register(clip, clip->totalFrames,
//                                                      engine::Bind(this, &Door::Opened));
//
// Target finds the clip by exact name and keeps one record per animator and
// clip (its frame count is frame rate x length, rounded down); it puts an
// AnimationEventRelay on the animator's object. Register adds a callback at
// a frame (once per callback) and, once per frame, an event on the clip at
// frame / frame rate. When such an event fires the relay calls every
// callback of that animator, clip and frame with the fired event. A
// missing animator or clip is logged and gives no record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/delegate.h"
#include "engine/core/object.h"

namespace engine {

class AnimationEventRegistry {
public:
    using Callback = Delegate<void(const AnimationEvent&)>;
    struct ClipRecord {
        Ref<Animator> animator;
        std::string clip;
        float frameRate = 30;
        int totalFrames = 0;
        struct Frame {
            int frame = 0;
            std::vector<Callback> callbacks;
        };
        std::vector<Frame> frames;
    };
    static constexpr const char* kRelayFunction = "AnimationEventRelay";

    static ClipRecord* Target(Animator* animator, std::string_view clipName);
    static void Register(ClipRecord* record, int frame, Callback callback);
    // The relay's side: the callbacks of the clip's frame at the event's time.
    static void Relay(Animator* animator, const AnimationEvent& e, const AnimationClip& clip);
};

class AnimationEventRelay final : public Component, public IAnimationEventHandler {
public:
    void OnAnimationEvent(const AnimationEvent& e, const AnimationClip& clip) override;
};

}  // namespace engine
