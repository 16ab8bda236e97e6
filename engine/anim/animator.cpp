#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {

void Animator::AddState(std::string name, float lengthSeconds, bool loop) {
    for (auto& s : states_) {
        if (s.name == name) {
            Rebase();
            s.length = lengthSeconds;
            s.loop = loop;
            return;
        }
    }
    states_.push_back({std::move(name), lengthSeconds, loop});
    if (states_.size() == 1) {
        current_ = 0;
        anchorNorm_ = 0;
        anchorTime_ = Time::time();
    }
}

bool Animator::HasState(std::string_view name) const { return Find(name) != nullptr; }

const Animator::State* Animator::Find(std::string_view name) const {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animator::CheckLayer(int layer, const char* what) const {
    if (layer == -1 || layer == 0) return true;
    LogWarning(std::string("Animator.") + what + ": no layer " + std::to_string(layer) + " on \"" +
               (gameObject() ? gameObject()->Path() : "") + "\"");
    return false;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!CheckLayer(layer, "Play")) return;
    const State* s = Find(stateName);
    if (!s) {
        LogWarning("Animator.Play: no state \"" + std::string(stateName) + "\" on \"" +
                   (gameObject() ? gameObject()->Path() : "") + "\"");
        return;
    }
    current_ = static_cast<size_t>(s - states_.data());
    anchorNorm_ = normalizedTime;
    anchorTime_ = Time::time();
}

void Animator::CrossFade(std::string_view stateName, float /*transitionDuration*/, int layer, float normalizedTime) {
    Play(stateName, layer, normalizedTime);
}

void Animator::SetSpeed(float speed) {
    Rebase();
    speed_ = speed;
}

double Animator::RawNormalizedTime() const {
    if (states_.empty() || !running_) return anchorNorm_;
    const State& s = states_[current_];
    if (s.length <= 0) return 1;  // an empty state is over at once
    // Inside a fixed step game time may lag the last anchor: never run back.
    double elapsed = std::max(0.0, Time::time() - anchorTime_);
    return anchorNorm_ + elapsed * speed_ / s.length;
}

void Animator::Rebase() {
    anchorNorm_ = RawNormalizedTime();
    if (!states_.empty() && !states_[current_].loop) anchorNorm_ = std::clamp(anchorNorm_, 0.0, 1.0);
    anchorTime_ = Time::time();
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (states_.empty() || !CheckLayer(layer, "GetCurrentAnimatorStateInfo")) return info;
    const State& s = states_[current_];
    double t = RawNormalizedTime();
    if (!s.loop) t = std::clamp(t, 0.0, 1.0);
    info.name = s.name;
    info.normalizedTime = static_cast<float>(t);
    info.length = s.length;
    info.loop = s.loop;
    return info;
}

void Animator::OnEnable() {
    running_ = true;
    anchorTime_ = Time::time();
}

void Animator::OnDisable() {
    Rebase();
    running_ = false;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = params_.find(name);
    if (it == params_.end()) return false;
    if (std::holds_alternative<Trigger>(it->second)) return true;
    const bool* b = std::get_if<bool>(&it->second);
    return b && *b;
}

int Animator::GetInteger(const std::string& name) const {
    auto it = params_.find(name);
    const int* v = it == params_.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : 0;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = params_.find(name);
    const float* v = it == params_.end() ? nullptr : std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

}  // namespace engine
