/*
 * Keeps named clips and skins, advances one playing clip by the frame's delta time and turns its
 * keys into a pose on request. Update moves the clock time_ and raises onComplete; pose() only
 * reads that clock, so calling it has no effect on playback. SetAnimation and ClearTracks both
 * bump playId_, which is how Update notices that a completion handler changed what plays. Clips
 * and skins must be added before they are set.
 */
#include "engine/anim/skeleton_animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {
namespace {

std::string PathOf(const Component& c) { return c.gameObject() ? c.gameObject()->Path() : ""; }

}  // namespace

void SkeletonAnimation::AddClip(std::string name, float durationSeconds) {
    for (auto& c : clips_)
        if (c.name == name) {
            c.duration = durationSeconds;
            // duration_ is the running copy that Update and pose() read, so a change to the
            // playing clip must reach it too.
            if (current_ == c.name) duration_ = durationSeconds;
            return;
        }
    clips_.push_back({std::move(name), durationSeconds, {}});
}

const SkeletonAnimation::Clip* SkeletonAnimation::Find(std::string_view name) const {
    for (auto& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

bool SkeletonAnimation::HasClip(std::string_view name) const { return Find(name) != nullptr; }

void SkeletonAnimation::AddSkin(std::string name) {
    if (!HasSkin(name)) skins_.push_back(std::move(name));
}

void SkeletonAnimation::AddSkin(std::string name, Attachments pictures) {
    AddSkin(name);
    for (auto& p : pictures_)
        if (p.first == name) {
            p.second = std::move(pictures);
            return;
        }
    pictures_.emplace_back(std::move(name), std::move(pictures));
}

bool SkeletonAnimation::SetKeys(std::string_view clip, std::vector<Key> keys) {
    for (auto& c : clips_)
        if (c.name == clip) {
            // Stable, so keys with equal times keep the order given: pose() passes both at once
            // and goes on from the later one, which makes an instant jump.
            std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
            c.keys = std::move(keys);
            return true;
        }
    LogError("SkeletonAnimation.SetKeys: no clip \"" + std::string(clip) + "\" on \"" + PathOf(*this) + "\"");
    return false;
}

// An empty attachment takes the first entry of the skin's list; a skin without pictures, or a name
// not in its list, gives an empty sprite.
std::string SkeletonAnimation::SpriteOf(const std::string& attachment) const {
    for (const auto& [skin, list] : pictures_) {
        if (skin != attachmentSkin_) continue;
        for (const auto& [name, sprite] : list)
            if (attachment.empty() ? true : name == attachment) return sprite;
    }
    return {};
}

SkeletonAnimation::Pose SkeletonAnimation::pose() const {
    Pose p;
    std::string attachment = setupAttachment;
    const Clip* clip = current_.empty() ? nullptr : Find(current_);
    if (clip && !clip->keys.empty()) {
        double t = time_;
        // time_ itself keeps growing in a loop, since Update counts loop ends from it; at 5
        // seconds of a 2-second loop the pose is taken at 1.
        if (loop_ && duration_ > 0) t = std::fmod(t, double(duration_));
        const auto& keys = clip->keys;
        size_t next = 0;
        while (next < keys.size() && keys[next].time <= t) ++next;
        // next counts the keys at or before t, so a is the last one passed and b the one ahead.
        // With keys at 0 and 2 seconds and t at 0.5, next is 1, f is 0.25, and a scale going from
        // 1 to 3 comes out as 1.5. Past the last key both are that key and f stays 0.
        const Key& a = keys[next == 0 ? 0 : next - 1];
        const Key& b = keys[next < keys.size() ? next : keys.size() - 1];
        float f = 0;
        if (&a != &b && b.time > a.time) f = static_cast<float>((t - a.time) / (b.time - a.time));
        if (next == 0) f = 0;  // before the first key: held
        p.scale = a.scale + (b.scale - a.scale) * f;
        p.rotation = a.rotation + (b.rotation - a.rotation) * f;
        p.offset = a.offset + (b.offset - a.offset) * f;
        p.alpha = a.alpha + (b.alpha - a.alpha) * f;
        for (size_t i = 0; i < next; ++i)
            if (!keys[i].attachment.empty()) attachment = keys[i].attachment;
    }
    p.sprite = SpriteOf(attachment);
    return p;
}

bool SkeletonAnimation::HasSkin(std::string_view name) const {
    return std::find(skins_.begin(), skins_.end(), name) != skins_.end();
}

bool SkeletonAnimation::SetSkin(std::string_view name) {
    if (!HasSkin(name)) {
        LogError("SkeletonAnimation.SetSkin: no skin \"" + std::string(name) + "\" on \"" + PathOf(*this) + "\"");
        return false;
    }
    if (skin_.empty()) attachmentSkin_ = name;
    skin_ = name;
    return true;
}

void SkeletonAnimation::SetSlotsToSetupPose() {
    attachmentSkin_ = skin_;
    ++setupPoses_;
}

bool SkeletonAnimation::SetAnimation(int track, std::string_view clip, bool loop) {
    if (track != 0) {
        LogError("SkeletonAnimation.SetAnimation: only track 0 exists, not " + std::to_string(track) + " on \"" +
                 PathOf(*this) + "\"");
        return false;
    }
    const Clip* c = Find(clip);
    if (!c) {
        LogError("SkeletonAnimation.SetAnimation: no clip \"" + std::string(clip) + "\" on \"" + PathOf(*this) + "\"");
        return false;
    }
    current_ = c->name;
    duration_ = c->duration;
    loop_ = loop;
    time_ = 0;
    completions_ = 0;
    // Bumped even when the same clip restarts, which its name alone would not show to Update.
    ++playId_;
    return true;
}

void SkeletonAnimation::ClearTracks() {
    current_.clear();
    time_ = 0;
    completions_ = 0;
    ++playId_;
}

bool SkeletonAnimation::isComplete() const { return !current_.empty() && !loop_ && completions_ > 0; }

void SkeletonAnimation::Update() {
    if (current_.empty()) return;
    if (!loop_ && completions_ > 0) return;  // holds its last frame
    time_ += Time::deltaTime();
    // How many ends the clip has reached by now.
    long due;
    // A clip without length ends once per update, which also keeps the division below away from
    // zero. A 0.5-second loop at 1.6 seconds gives 3; with 1 end already raised, the handler runs
    // twice.
    if (duration_ <= 0) due = completions_ + 1;
    else if (!loop_) due = time_ >= duration_ ? 1 : 0;
    else due = static_cast<long>(std::floor(time_ / duration_));
    // Loop ends over the cap are not lost: completions_ grows only by those raised, so later
    // updates raise the rest.
    due = std::min(due, completions_ + 1000);
    // A handler may start another clip: stop raising for this one then.
    const std::string clip = current_;
    const uint64_t started = playId_;
    while (completions_ < due) {
        ++completions_;
        onComplete.Invoke(clip);
        if (playId_ != started) return;
    }
    if (!loop_ && completions_ > 0) time_ = duration_;
}

}  // namespace engine
