/*
 * Models playback as voices whose position is computed from a clock, not reported by the backend.
 * An AudioSource holds at most one main voice, marked by mainId_, plus its one-shots; Sync brings
 * them up to the audio clock, tells the backend of due starts and drops those that played out.
 * Code that changes existing voices must call Sync first, so that time already elapsed is counted
 * under the old settings. The clip registry, listener state and voice ids are shared by the
 * process through S().
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {
namespace {

struct AudioState {
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips;
    float listenerVolume = 1;
    bool listenerPaused = false;
    double pausedAt = 0;     // unscaled time when the listener paused
    double pausedTotal = 0;  // unscaled seconds spent with the listener paused
    uint64_t nextVoice = 1;
};

AudioState& S() {
    static auto* s = new AudioState();  // lives to process end: sources may stop late
    // A static initializer runs once, so the reset hook is registered a single time. The hook
    // assigns into the same object, so references from S() stay valid across a reset.
    static bool registered = (RegisterReset([] { *s = AudioState{}; }), true);
    (void)registered;
    return *s;
}

AudioBackend& Backend() { return Service<AudioBackend>::Get(); }

// Unscaled time with the listener's pauses taken out: what sources play by.
double AudioClock() {
    // A pause from second 4 to 7 holds the clock at 4; afterwards pausedTotal is 3, so it goes on
    // from 7 - 3 = 4 without a jump, and sources need no step of their own.
    auto& s = S();
    return (s.listenerPaused ? s.pausedAt : Time::unscaledTime()) - s.pausedTotal;
}

std::string Num(float v) {
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.8f gives 0.8 in any locale.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

const char* Bool(bool b) { return b ? "true" : "false"; }

std::string PathOf(const Component& c) { return c.gameObject() ? c.gameObject()->Path() : ""; }

}  // namespace

// ---- clips ----

std::shared_ptr<const AudioClip> AudioClip::Register(std::string name, double lengthSeconds,
                                                     std::shared_ptr<const std::string> data) {
    auto clip = std::make_shared<AudioClip>(AudioClip{name, std::max(0.0, lengthSeconds), std::move(data)});
    S().clips[std::move(name)] = clip;
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Find(std::string_view name) {
    auto& clips = S().clips;
    auto it = clips.find(std::string(name));
    return it == clips.end() ? nullptr : it->second;
}

int AudioClip::ReleaseUnused() {
    auto& clips = S().clips;
    // Names are gathered first, as erasing inside the loop would invalidate its iterator. A count
    // of 1 is the map's own pointer; a voice still playing holds another, so its clip stays.
    std::vector<std::string> unused;
    for (const auto& [name, clip] : clips)
        if (clip.use_count() == 1) unused.push_back(name);
    for (const std::string& name : unused) clips.erase(name);
    return static_cast<int>(unused.size());
}

// ---- backend ----

void DesktopAudioBackend::Add(std::string text) { events_.push_back({Time::frameCount(), std::move(text)}); }

void DesktopAudioBackend::Start(const AudioVoice& v) {
    Add("play " + v.clip + " vol=" + Num(v.volume) + " loop=" + Bool(v.loop));
}
void DesktopAudioBackend::Stop(const AudioVoice& v) { Add("stop " + v.clip); }
void DesktopAudioBackend::Pause(const AudioVoice& v) { Add("pause " + v.clip); }
void DesktopAudioBackend::Resume(const AudioVoice& v) { Add("unpause " + v.clip); }
void DesktopAudioBackend::Change(const AudioVoice& v) {
    Add("change " + v.clip + " vol=" + Num(v.volume) + " pitch=" + Num(v.pitch) + " loop=" + Bool(v.loop));
}
void DesktopAudioBackend::SetListener(float volume, bool paused) {
    Add("listener vol=" + Num(volume) + " pause=" + Bool(paused));
}

std::vector<std::string> DesktopAudioBackend::texts() const {
    std::vector<std::string> out;
    out.reserve(events_.size());
    for (auto& e : events_) out.push_back(e.text);
    return out;
}

// ---- listener ----

float AudioListener::volume() { return S().listenerVolume; }

void AudioListener::SetVolume(float volume) {
    auto& s = S();
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume == s.listenerVolume) return;
    s.listenerVolume = volume;
    Backend().SetListener(s.listenerVolume, s.listenerPaused);
}

bool AudioListener::pause() { return S().listenerPaused; }

void AudioListener::SetPause(bool paused) {
    auto& s = S();
    if (paused == s.listenerPaused) return;
    if (paused)
        s.pausedAt = Time::unscaledTime();
    else
        s.pausedTotal += Time::unscaledTime() - s.pausedAt;
    s.listenerPaused = paused;
    Backend().SetListener(s.listenerVolume, s.listenerPaused);
}

// ---- source ----

void AudioSource::Advance(Voice& v, double now) const {
    double dt = now - v.anchor;
    v.anchor = now;
    // The anchor has already moved, so paused time is skipped for good instead of being caught up
    // later.
    if (v.paused || dt <= 0) return;
    // Elapsed time pays off the delay first and only the rest plays: delay 0.5, dt 0.8 and pitch 2
    // leave no delay and add 0.6 to the position.
    double wait = std::min(v.delay, dt);
    v.delay -= wait;
    v.position += (dt - wait) * pitch_;
    double length = v.clip->length;
    if (v.loop && length > 0 && v.position >= length) v.position = std::fmod(v.position, length);
}

bool AudioSource::Ended(const Voice& v) const { return !v.loop && v.delay <= 0 && v.position >= v.clip->length; }

AudioVoice AudioSource::Describe(const Voice& v) const {
    // Muting only zeroes the volume sent out; the voice goes on in time and keeps its place.
    return {v.id, v.clip->name, mute_ ? 0.0f : volume_ * v.scale, pitch_, v.loop, v.position};
}

void AudioSource::Sync() {
    double now = AudioClock();
    for (auto& v : voices_) {
        Advance(v, now);
        // Starts come before the removal below, so a delayed voice whose delay and whole length
        // passed within one frame is still reported to the backend, with its position already
        // advanced.
        if (!v.sounding && !v.paused && v.delay <= 0) {
            v.sounding = true;
            Backend().Start(Describe(v));
        }
    }
    // A voice that played out ended by itself: the backend needs no word.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [this](const Voice& v) { return Ended(v); }),
                  voices_.end());
    bool mainLeft = std::any_of(voices_.begin(), voices_.end(), [this](const Voice& v) { return v.id == mainId_; });
    // Ids start at 1, so 0 matches no voice.
    if (!mainLeft) mainId_ = 0;
}

void AudioSource::StartVoice(std::shared_ptr<const AudioClip> clip, float scale, bool loop, double delay,
                             double position) {
    Voice v;
    v.id = S().nextVoice++;
    v.clip = std::move(clip);
    v.scale = scale;
    v.loop = loop;
    v.delay = std::max(0.0, delay);
    v.position = position;
    v.anchor = AudioClock();
    if (v.delay <= 0) {
        v.sounding = true;
        Backend().Start(Describe(v));
    }
    voices_.push_back(std::move(v));
}

bool AudioSource::CanPlay(const char* what) const {
    if (isActiveAndEnabled()) return true;
    LogWarning(std::string("AudioSource.") + what + ": \"" + PathOf(*this) + "\" is disabled or inactive");
    return false;
}

void AudioSource::PlayDelayed(double seconds) {
    if (!CanPlay("Play")) return;
    if (!clip_) {
        LogWarning("AudioSource.Play: no clip on \"" + PathOf(*this) + "\"");
        return;
    }
    // Drops a main voice that has already played out, which would otherwise get a Stop for a sound
    // that is over.
    Sync();
    auto it = std::find_if(voices_.begin(), voices_.end(), [this](const Voice& v) { return v.id == mainId_; });
    if (it != voices_.end()) {
        if (it->sounding) Backend().Stop(Describe(*it));
        voices_.erase(it);
    }
    StartVoice(clip_, 1, loop_, seconds, startPosition_);
    // StartVoice appends, so the new main voice is the last one. The start position serves one
    // play only.
    mainId_ = voices_.back().id;
    startPosition_ = 0;
}

void AudioSource::Play() { PlayDelayed(0); }

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!CanPlay("PlayOneShot")) return;
    if (!clip) {
        LogWarning("AudioSource.PlayOneShot: no clip given on \"" + PathOf(*this) + "\"");
        return;
    }
    Sync();
    StartVoice(std::move(clip), std::max(0.0f, volumeScale), false, 0, 0);
}

void AudioSource::Stop() {
    Sync();
    for (auto& v : voices_)
        if (v.sounding) Backend().Stop(Describe(v));
    voices_.clear();
    mainId_ = 0;
}

// A voice still waiting out its delay is marked paused as well, which freezes the delay; the
// backend hears nothing, as it has not been told of that voice yet.
void AudioSource::Pause() {
    Sync();
    for (auto& v : voices_) {
        if (v.paused) continue;
        v.paused = true;
        if (v.sounding) Backend().Pause(Describe(v));
    }
}

void AudioSource::UnPause() {
    // Must run while the voices are still marked paused: it moves their anchors to now. With the
    // flag cleared first, the whole pause would count as played time.
    Sync();
    for (auto& v : voices_) {
        if (!v.paused) continue;
        v.paused = false;
        if (v.sounding) Backend().Resume(Describe(v));
    }
}

bool AudioSource::isPlaying() const {
    for (const auto& v : voices_) {
        if (v.id != mainId_) continue;
        // Works on a copy, so the reading is exact between updates while the stored voice and the
        // backend are left alone.
        Voice now = v;
        Advance(now, AudioClock());
        return !now.paused && !Ended(now);
    }
    return false;
}

double AudioSource::time() const {
    for (const auto& v : voices_) {
        if (v.id != mainId_) continue;
        Voice now = v;
        Advance(now, AudioClock());
        if (Ended(now)) break;
        return now.delay > 0 ? 0.0 : now.position;
    }
    return startPosition_;
}

void AudioSource::SetTime(double seconds) {
    seconds = std::max(0.0, seconds);
    // Brings the anchor to now, so the position can simply be overwritten. A main voice that has
    // ended is gone after this, and the time goes to startPosition_ instead.
    Sync();
    for (auto& v : voices_) {
        if (v.id != mainId_) continue;
        double length = v.clip->length;
        // In a 2-second loop, 5 seconds becomes 1.
        v.position = v.loop && length > 0 ? std::fmod(seconds, length) : seconds;
        if (v.sounding) {
            AudioVoice d = Describe(v);
            d.seek = true;
            Backend().Change(d);
        }
        return;
    }
    startPosition_ = seconds;
}

void AudioSource::SetLoop(bool loop) {
    if (loop == loop_) return;
    // Wraps the elapsed loops under the old flag; otherwise a voice 5 seconds into a 2-second loop
    // would end at once when looping is turned off.
    Sync();
    loop_ = loop;
    for (auto& v : voices_) {
        if (v.id != mainId_) continue;
        v.loop = loop;
        if (v.sounding) Backend().Change(Describe(v));
    }
}

void AudioSource::SetVolume(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume == volume_) return;
    Sync();
    volume_ = volume;
    for (auto& v : voices_)
        if (v.sounding) Backend().Change(Describe(v));
}

void AudioSource::SetMute(bool mute) {
    if (mute == mute_) return;
    Sync();
    mute_ = mute;
    for (auto& v : voices_)
        if (v.sounding) Backend().Change(Describe(v));
}

void AudioSource::SetPitch(float pitch) {
    pitch = std::max(0.0f, pitch);
    if (pitch == pitch_) return;
    Sync();  // the time so far ran at the old rate
    pitch_ = pitch;
    for (auto& v : voices_)
        if (v.sounding) Backend().Change(Describe(v));
}

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::Update() { Sync(); }

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
