/*
 * Works out how far the current state has run from an anchor, a normalised time and the game time
 * at which it held, instead of adding up frames. Whatever changes the pace, such as speed, length
 * or being disabled, first folds the elapsed time into that anchor. Update compares the present
 * position with the one it last reached and fires the clip events in between. Play moves both the
 * anchor and that event window, and bumps a counter that tells a running Update to stop.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/kernel_detail.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {

// Update stops at the first event past the present time, so it relies on this order.
void AnimationClip::AddEvent(AnimationEvent e) {
    auto at = std::upper_bound(events.begin(), events.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(at, std::move(e));
}

void Animator::AddState(std::string name, float lengthSeconds, bool loop, float frameRate) {
    for (auto& s : states_) {
        if (s.name == name) {
            // Must run before the length changes, so that time already played is measured against
            // the old length. Halfway through a 1 s state stays halfway when the length becomes 2
            // s.
            Rebase();
            s.length = lengthSeconds;
            s.loop = loop;
            s.frameRate = frameRate;
            return;
        }
    }
    AnimationClip clip;
    clip.name = std::move(name);
    clip.length = lengthSeconds;
    clip.loop = loop;
    clip.frameRate = frameRate;
    states_.push_back(std::move(clip));
    if (states_.size() == 1) {
        current_ = 0;
        anchorNorm_ = 0;
        anchorTime_ = Time::time();
        ResetEvents(true);
    }
}

// The pointer leads into states_, so registering another state may invalidate it.
AnimationClip* Animator::FindClip(std::string_view name) {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

// Call after the anchor is set, since the window starts at the position read from it. Playing a 2
// s clip from 0.5 starts the window at 1 s, and earlier events are passed over.
void Animator::ResetEvents(bool inclusive) {
    eventsFrom_ = states_.empty() ? 0.0 : RawNormalizedTime() * states_[current_].length;
    eventsInclusive_ = inclusive;
    ++playId_;
}

void Animator::Update() {
    if (states_.empty()) return;
    const State& s = states_[current_];
    double now = RawNormalizedTime();
    if (!s.loop) now = std::clamp(now, 0.0, 1.0);
    const double to = now * s.length;
    const double from = eventsFrom_;
    const bool inclusive = eventsInclusive_;
    if (s.events.empty() || s.length <= 0 || to < from || (to == from && !inclusive)) {
        // The window moves on even with nothing to fire, so an event added later does not fire for
        // time already passed. When time runs backwards it stays where it was.
        if (to >= from) {
            eventsFrom_ = to;
            eventsInclusive_ = inclusive && to == from;
        }
        return;
    }
    // Stored before any handler runs; done afterwards, it would overwrite the window set by a
    // handler's Play.
    eventsFrom_ = to;
    eventsInclusive_ = false;
    const double length = s.length;
    // Loop k holds the times k * length + event time.
    long first = s.loop ? static_cast<long>(std::floor(from / length)) : 0;
    // With a length of 2 s and a window from 3 to 5 s, loops 1 and 2 are walked. An event at 0.5 s
    // falls at 2.5, which is skipped, and at 4.5, which fires.
    long last = s.loop ? static_cast<long>(std::floor(to / length)) : 0;
    // After a huge time step the oldest loops are dropped and the latest kept.
    if (last - first > 1000) first = last - 1000;
    const uint64_t started = playId_;
    const size_t clipIndex = current_;
    for (long k = first; k <= last; ++k) {
        // Copies: a handler may add events or states.
        const std::vector<AnimationEvent> events = states_[clipIndex].events;
        for (const AnimationEvent& e : events) {
            double t = double(k) * length + e.time;
            if (t > to) break;
            // The window's start is left out unless inclusive, because an event exactly there
            // fired in the previous update.
            if (t < from || (t == from && !inclusive)) continue;
            // Handlers get a copy, so the reference they hold survives a change to states_.
            const AnimationClip clip = states_[clipIndex];
            for (size_t i = 1; i < gameObject()->componentCount(); ++i) {
                Component* c = gameObject()->component(i);
                auto* h = dynamic_cast<IAnimationEventHandler*>(c);
                if (!h || !c->isActiveAndEnabled()) continue;
                detail::Kernel::Guard(c, "OnAnimationEvent", [h, &e, &clip] { h->OnAnimationEvent(e, clip); });
            }
            // A handler that played a state ends this walk.
            if (playId_ != started || !isActiveAndEnabled()) return;
        }
    }
}

bool Animator::HasState(std::string_view name) const { return Find(name) != nullptr; }

const Animator::State* Animator::Find(std::string_view name) const {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

// Both -1, the default of Play, and 0 mean the single layer.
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
    // An index stays right when states_ grows and its elements move; a pointer would not.
    current_ = static_cast<size_t>(s - states_.data());
    anchorNorm_ = normalizedTime;
    anchorTime_ = Time::time();
    ResetEvents(true);
}

void Animator::CrossFade(std::string_view stateName, float /*transitionDuration*/, int layer, float normalizedTime) {
    Play(stateName, layer, normalizedTime);
}

void Animator::SetSpeed(float speed) {
    // Without this the new speed would also apply to time already played. After 1 s of a 4 s state
    // the anchor becomes 0.25, and only later time runs at the new speed.
    Rebase();
    speed_ = speed;
}

double Animator::RawNormalizedTime() const {
    if (states_.empty() || !running_) return anchorNorm_;
    const State& s = states_[current_];
    if (s.length <= 0) return 1;  // an empty state is over at once
    // Inside a fixed step game time may lag the last anchor: never run back.
    double elapsed = std::max(0.0, Time::time() - anchorTime_);
    // An anchor of 0.25 with 1 s elapsed at speed 2 in a 4 s state gives 0.25 + 1 * 2 / 4 = 0.75.
    return anchorNorm_ + elapsed * speed_ / s.length;
}

void Animator::Rebase() {
    anchorNorm_ = RawNormalizedTime();
    // Time spent waiting past the end is dropped, so a state that is then run backwards leaves its
    // last frame at once.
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
    // Only the time half of the anchor moves, so the period spent disabled does not count.
    anchorTime_ = Time::time();
}

void Animator::OnDisable() {
    // Must come before running_ is cleared, since RawNormalizedTime then returns the old anchor
    // and the time played would be lost.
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

// Values are not converted between kinds: a parameter set as the float 2.0 reads as 0 here.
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
