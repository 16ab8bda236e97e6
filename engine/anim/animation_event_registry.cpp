/*
 * Lets code attach callbacks to frames of an animator's clips. Target finds or creates the record
 * for an animator and clip, and Register stores callbacks in it and puts a marker event on the
 * clip. When the animator fires that event, the relay component passes it to Relay, which turns
 * the event's time back into a frame number and calls what is stored there. All of them share one
 * list of records, so a record must come from Target before Register can fill it.
 */
#include "engine/anim/animation_event_registry.h"

#include <cmath>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/log/log.h"

namespace engine {
namespace {

// Records are held by unique_ptr so that the pointers Target hands out stay good while the vector
// grows or closes gaps.
std::vector<std::unique_ptr<AnimationEventRegistry::ClipRecord>>& Records() {
    static ResetSlot<std::vector<std::unique_ptr<AnimationEventRegistry::ClipRecord>>> slot;
    return *slot;
}

// Also drops records of dead animators on the way, which ends the life of their pointers. Walking
// backwards makes erasing harmless: erasing index 2 of 4 only shifts entry 3, which was already
// looked at.
AnimationEventRegistry::ClipRecord* FindRecord(const Animator* animator, std::string_view clip) {
    auto& all = Records();
    for (size_t i = all.size(); i-- > 0;) {
        auto& r = all[i];
        if (!r->animator) {
            all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (r->animator.get() == animator && r->clip == clip) return r.get();
    }
    return nullptr;
}

}  // namespace

AnimationEventRegistry::ClipRecord* AnimationEventRegistry::Target(Animator* animator, std::string_view clipName) {
    if (!animator) {
        LogError("AnimationEventRegistry: no animator for clip " + std::string(clipName));
        return nullptr;
    }
    if (animator->clips().empty()) {
        LogError("AnimationEventRegistry: animator of " + animator->name() + " has no clips");
        return nullptr;
    }
    const AnimationClip* clip = nullptr;
    for (auto& c : animator->clips())
        if (c.name == clipName) {
            clip = &c;
            break;
        }
    if (!clip) {
        LogError("AnimationEventRegistry: animator of " + animator->name() + " has no clip " + std::string(clipName));
        return nullptr;
    }
    ClipRecord* record = FindRecord(animator, clipName);
    if (!record) {
        auto r = std::make_unique<ClipRecord>();
        r->animator = animator;
        r->clip = std::string(clipName);
        record = r.get();
        Records().push_back(std::move(r));
    }
    // Refreshed on every call, since AddState may have changed the clip. A clip of 0.55 s at 30
    // frames per second gives 16.5, so 16 frames.
    record->frameRate = clip->frameRate;
    record->totalFrames = static_cast<int>(std::floor(clip->frameRate * clip->length));
    // A second relay on the object would run every callback twice.
    if (!animator->GetComponent<AnimationEventRelay>()) animator->gameObject()->AddComponent<AnimationEventRelay>();
    return record;
}

// Accepts a null record, so the result of a failed Target can be passed straight in.
void AnimationEventRegistry::Register(ClipRecord* record, int frame, Callback callback) {
    if (!record || !callback || !record->animator) return;
    ClipRecord::Frame* slot = nullptr;
    for (auto& f : record->frames)
        if (f.frame == frame) slot = &f;
    if (!slot) {
        record->frames.push_back({frame, {}});
        slot = &record->frames.back();
        // Only a new frame adds an event; later callbacks share it, or each would run once per
        // event. Frame 3 at 30 frames per second sits at 0.1 s.
        if (AnimationClip* clip = record->animator->FindClip(record->clip)) {
            AnimationEvent e;
            e.time = static_cast<float>(frame) / clip->frameRate;
            e.functionName = kRelayFunction;
            clip->AddEvent(e);
        }
    }
    for (auto& c : slot->callbacks)
        if (c == callback) return;
    slot->callbacks.push_back(std::move(callback));
}

void AnimationEventRegistry::Relay(Animator* animator, const AnimationEvent& e, const AnimationClip& clip) {
    if (e.functionName != kRelayFunction) return;
    ClipRecord* record = FindRecord(animator, clip.name);
    if (!record) return;
    // A frame's time in float lands a hair above it (3 / 30 * 30 = 3.0000001).
    int frame = static_cast<int>(std::ceil(clip.frameRate * e.time - 1e-3f));
    // Works on a copy, because a callback may register more and so move the vectors being read.
    std::vector<Callback> calls;
    for (auto& f : record->frames)
        if (f.frame == frame) calls = f.callbacks;
    for (auto& c : calls) c(e);
}

void AnimationEventRelay::OnAnimationEvent(const AnimationEvent& e, const AnimationClip& clip) {
    AnimationEventRegistry::Relay(GetComponent<Animator>(), e, clip);
}

}  // namespace engine
