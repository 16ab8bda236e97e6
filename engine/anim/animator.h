// Animator: which animation state an object is in and how far through it.
// There are no poses here; views ask the state ("is the door open yet?")
// and tests read it. States are registered by name with their length in
// seconds and whether they loop; the first one registered is the state the
// animator starts in.
//
//   auto* anim = door->AddComponent<engine::Animator>();
//   anim->AddState("close", 0.5f);
//   anim->AddState("open", 0.5f);
//   anim->Play("open");
//   if (anim->GetCurrentAnimatorStateInfo(0).IsName("open")) ...
//
// Time: normalised time runs with scaled game time × speed ÷ length while
// the animator is enabled and its object active; it stands still
// otherwise. A looping state counts on past 1 (the whole part is the number
// of loops played); any other state stops at 1, its last frame. There is
// one layer, 0. Parameters are stored as set; with no transitions here,
// nothing consumes a trigger.
//
// Clips and events: each state plays the clip of its name (length, loop,
// frame rate). Events added to a clip at run time fire when the current
// state's time passes their time: in the animator's update after that
// point (each loop again for a looping state; an event at the clip's end
// fires when a state played once reaches it; Play from the start includes
// time 0). A fired event goes to every enabled component on the animator's
// object that implements IAnimationEventHandler, each under the kernel's
// catch. At most a thousand loops are caught up in one frame.
//
//   engine::AnimationEvent e;
//   e.time = 1.0f;
//   e.functionName = "Done";
//   anim->FindClip("open")->AddEvent(e);
//   struct Relay : engine::Component, engine::IAnimationEventHandler {
//       void OnAnimationEvent(const engine::AnimationEvent& e, const engine::AnimationClip& clip) override;
//   };
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct AnimationEvent {
    float time = 0;  // seconds into the clip
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds
    bool loop = false;
    float frameRate = 30;
    // In time order; events of equal time keep the order added.
    std::vector<AnimationEvent> events;

    void AddEvent(AnimationEvent e);
};

class IAnimationEventHandler {
public:
    virtual ~IAnimationEventHandler() = default;
    virtual void OnAnimationEvent(const AnimationEvent& e, const AnimationClip& clip) = 0;
};

struct AnimatorStateInfo {
    std::string name;  // empty before any state is registered
    float normalizedTime = 0;
    float length = 0;
    bool loop = false;

    bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

class Animator final : public Component {
public:
    // Registers a state, or replaces the length, loop flag and frame rate
    // of one (its events stay).
    void AddState(std::string name, float lengthSeconds, bool loop = false, float frameRate = 30);
    bool HasState(std::string_view name) const;
    // The clip of that name, or null.
    AnimationClip* FindClip(std::string_view name);
    const std::vector<AnimationClip>& clips() const { return states_; }

    // Starts stateName at normalizedTime, restarting it if it is current.
    // An unknown state or layer is logged and the current state goes on.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    // No poses to blend: the target becomes current at once.
    void CrossFade(std::string_view stateName, float transitionDuration, int layer = -1, float normalizedTime = 0);

    float speed() const { return speed_; }
    void SetSpeed(float speed);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

    // Parameters are created on first set; a set of another kind replaces
    // the value. A missing name, or one of another kind, reads as false / 0.
    void SetTrigger(const std::string& name) { params_[name] = Trigger{}; }
    void SetBool(const std::string& name, bool value) { params_[name] = value; }
    void SetInteger(const std::string& name, int value) { params_[name] = value; }
    void SetFloat(const std::string& name, float value) { params_[name] = value; }
    // A trigger reads as true once set.
    bool GetBool(const std::string& name) const;
    int GetInteger(const std::string& name) const;
    float GetFloat(const std::string& name) const;

protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    using State = AnimationClip;
    struct Trigger {};

    const State* Find(std::string_view name) const;
    // Restarts the event window at the current time (inclusive: Play from 0).
    void ResetEvents(bool inclusive);
    bool CheckLayer(int layer, const char* what) const;
    // Normalised time of the current state now, before clamping.
    double RawNormalizedTime() const;
    // Folds the time run so far into the anchor.
    void Rebase();

    std::vector<State> states_;
    size_t current_ = 0;  // index into states_, valid when states_ is not empty
    double anchorNorm_ = 0;
    double anchorTime_ = 0;  // game time at which anchorNorm_ held
    bool running_ = false;   // between OnEnable and OnDisable
    float speed_ = 1;
    double eventsFrom_ = 0;        // clip seconds (unwrapped) the events fired up to
    bool eventsInclusive_ = true;  // an event exactly at eventsFrom_ is still due
    uint64_t playId_ = 0;          // counts Play calls, so a handler's Play ends the walk
    std::unordered_map<std::string, std::variant<Trigger, bool, int, float>> params_;
};

}  // namespace engine
