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
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;  // empty before any state is registered
    float normalizedTime = 0;
    float length = 0;
    bool loop = false;

    bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

class Animator final : public Component {
public:
    // Registers a state, or replaces the length and loop flag of one.
    void AddState(std::string name, float lengthSeconds, bool loop = false);
    bool HasState(std::string_view name) const;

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
    void OnDisable() override;

private:
    struct State {
        std::string name;
        float length;
        bool loop;
    };
    struct Trigger {};

    const State* Find(std::string_view name) const;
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
    std::unordered_map<std::string, std::variant<Trigger, bool, int, float>> params_;
};

}  // namespace engine
