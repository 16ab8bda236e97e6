// SkeletonAnimation: a skeletal animation's clips, skins and track 0, drawn
// without bones: as one picture of its skin, which each clip moves. Game
// code plays clips by name, once or looped, listens for each clip's
// completion and switches skins; tests read which clip runs, how far, and
// the pose. Time runs with scaled game time while the object is active and
// the component enabled.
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
//
// Pictures: a skin names a sprite for each of its attachments ("closed",
// "open"); the set-up pose shows setupAttachment (the skin's first when
// empty). A clip's keys move the picture: at each key's time a scale, a
// turn (degrees, anticlockwise), an offset (in the object's units) and an
// alpha, eased linearly from key to key (held before the first and after
// the last); a key naming an attachment swaps the picture from its time
// on. Pose() is the picture and move at the track's time, in the loop for
// a looped clip; without a clip, the set-up pose. The draw list draws it
// over the object's rect (engine/render).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {

class SkeletonAnimation final : public Component {
public:
    struct Key {
        float time = 0;  // seconds into the clip
        glm::vec2 scale{1.0f};
        float rotation = 0;
        glm::vec2 offset{0.0f};
        float alpha = 1;
        std::string attachment;  // empty: no swap
    };
    struct Clip {
        std::string name;
        float duration = 0;  // seconds
        std::vector<Key> keys;  // in time order
    };
    struct Pose {
        std::string sprite;  // empty: nothing to draw
        glm::vec2 scale{1.0f};
        float rotation = 0;
        glm::vec2 offset{0.0f};
        float alpha = 1;
    };
    using Attachments = std::vector<std::pair<std::string, std::string>>;  // attachment, sprite

    // Adds a clip, or changes the duration of one (its keys stay).
    void AddClip(std::string name, float durationSeconds);
    // The clip's keys, sorted by time; false, logged, for an unknown clip.
    bool SetKeys(std::string_view clip, std::vector<Key> keys);
    bool HasClip(std::string_view name) const;
    const std::vector<Clip>& clips() const { return clips_; }
    void AddSkin(std::string name);
    // Adds the skin or replaces its pictures.
    void AddSkin(std::string name, Attachments pictures);
    bool HasSkin(std::string_view name) const;
    std::string setupAttachment;

    Pose pose() const;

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
    std::string SpriteOf(const std::string& attachment) const;

    std::vector<Clip> clips_;
    std::vector<std::string> skins_;
    std::vector<std::pair<std::string, Attachments>> pictures_;  // by skin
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
