// SkeletonAnimation: a skeletal animation's clips, skins and track 0,
// without bones or pictures. Game code plays clips by name, once or looped,
// listens for each clip's completion and switches skins; tests read which
// clip runs and how far. Time runs with scaled game time while the object
// is active and the component enabled.
//
//   auto* spine = chest->AddComponent<engine::SkeletonAnimation>();
//   spine->AddClip("open", 0.8f);
//   spine->AddSkin("gold");
//   spine->onComplete.Add([](const std::string& clip) { ... });
//   spine->SetSkin("gold");
//   spine->SetSlotsToSetupPose();
//   spine->SetAnimation(0, "open", false);
//
// Completion: raised with the clip's name each time the clip reaches its
// end: once for a clip played once (which then holds its last frame), at
// the end of every loop for a looped one. Several loop ends in one long
// frame raise it once each, at most a thousand times a frame.
//
// Skins: skin() is the skin set last. Slots show a skin's attachments
// (attachmentSkin()) from the first SetSkin when no skin was set before, and
// otherwise only after SetSlotsToSetupPose, which puts every slot back to
// its set-up pose with the current skin's attachments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {

class SkeletonAnimation final : public Component {
public:
    struct Clip {
        std::string name;
        float duration = 0;  // seconds
    };

    // Adds a clip, or changes the duration of one.
    void AddClip(std::string name, float durationSeconds);
    bool HasClip(std::string_view name) const;
    const std::vector<Clip>& clips() const { return clips_; }
    void AddSkin(std::string name);
    bool HasSkin(std::string_view name) const;

    // False, logged, for a skin it does not have; the skin stays.
    bool SetSkin(std::string_view name);
    const std::string& skin() const { return skin_; }
    const std::string& attachmentSkin() const { return attachmentSkin_; }
    void SetSlotsToSetupPose();
    // Times SetSlotsToSetupPose ran, for tests.
    int setupPoseCount() const { return setupPoses_; }

    // Starts the clip on the track from its beginning, replacing what it
    // played. Only track 0 exists; another track or an unknown clip is
    // logged and changes nothing. Returns whether the clip started.
    bool SetAnimation(int track, std::string_view clip, bool loop);
    // Empties track 0: nothing plays.
    void ClearTracks();

    // The clip on track 0, or empty.
    const std::string& currentClip() const { return current_; }
    bool loop() const { return loop_; }
    // Seconds since the clip started (past the duration while looping).
    float trackTime() const { return static_cast<float>(time_); }
    // A clip played once that reached its end.
    bool isComplete() const;

    Event<const std::string&> onComplete;

protected:
    void Update() override;

private:
    const Clip* Find(std::string_view name) const;

    std::vector<Clip> clips_;
    std::vector<std::string> skins_;
    std::string skin_, attachmentSkin_;
    int setupPoses_ = 0;
    std::string current_;
    float duration_ = 0;
    bool loop_ = false;
    double time_ = 0;
    long completions_ = 0;  // completions raised for the current clip
    uint64_t playId_ = 0;   // counts SetAnimation and ClearTracks calls
};

}  // namespace engine
