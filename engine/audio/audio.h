// Audio: clips, the sources that play them, the listener's master volume
// and pause, and the backend that would make the sound.
//
//   auto click = engine::AudioClip::Register("button", 0.25);
//   auto* src = go->AddComponent<engine::AudioSource>();
//   src->SetClip(engine::AudioClip::Find("button"));
//   src->SetVolume(0.8f);
//   src->Play();                       // or PlayDelayed(0.5), PlayOneShot(clip)
//   if (!src->isPlaying()) ...         // true until the clip has played out
//
// Timing: a source's play position runs with unscaled time × pitch (a game
// paused through the time scale still hears its sounds end), and stands
// still while the source is paused or the listener is. A clip that does not
// loop is over once its length has played; a looping one wraps. A delayed
// play counts as playing from the call; it sounds when the delay has run.
// isPlaying and time are exact whenever they are read; the backend hears of
// a delayed start on the source's next update.
//
// A source plays only while it is enabled and its object active: disabling
// stops it, and playOnAwake plays its clip each time it is enabled. One-shots
// play alongside the clip, are stopped and paused with it, and do not count
// for isPlaying.
//
// The backend is process-wide, held by its service slot
// (engine::Service<engine::AudioBackend>): the window installs one that
// sounds (engine/window); the headless one is silent and keeps a record
// of what it was asked ("play button vol=0.8 loop=false", "stop button")
// with the frame, which tests read. The harness's reset puts a fresh desktop
// backend back, empties the clip registry and resets the listener.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {

// A named sound asset. Only its length matters to the game; the window's
// backend plays its bytes (a WAV or OGG file) when it has them.
struct AudioClip {
    std::string name;
    double length = 0;  // seconds
    std::shared_ptr<const std::string> data;

    // Replaces an earlier clip of that name (sources keep the one they hold).
    static std::shared_ptr<const AudioClip> Register(std::string name, double lengthSeconds,
                                                     std::shared_ptr<const std::string> data = nullptr);
    // Null for a name never registered.
    static std::shared_ptr<const AudioClip> Find(std::string_view name);
    // Drops every clip held by the registry alone (no source holds it);
    // loading it again registers it again. The number dropped.
    static int ReleaseUnused();
};

// One sound the backend plays: a source's clip or one of its one-shots.
struct AudioVoice {
    uint64_t id = 0;
    std::string clip;
    float volume = 1;  // source volume × one-shot scale; 0 when muted
    float pitch = 1;
    bool loop = false;
    double position = 0;  // seconds into the clip
    bool seek = false;    // in Change: the position jumped (SetTime); play on from it
};

class DesktopAudioBackend;

class AudioBackend {
public:
    using DefaultService = DesktopAudioBackend;  // the headless one is the real default
    static constexpr bool kQuietDefault = true;
    virtual ~AudioBackend() = default;

    // A voice that does not loop ends by itself after its clip; Stop is
    // only for cutting one short.
    virtual void Start(const AudioVoice& voice) = 0;
    virtual void Stop(const AudioVoice& voice) = 0;
    virtual void Pause(const AudioVoice& voice) = 0;
    virtual void Resume(const AudioVoice& voice) = 0;
    // Volume or pitch of a sounding voice changed.
    virtual void Change(const AudioVoice& voice) = 0;
    virtual void SetListener(float volume, bool paused) = 0;
};

class DesktopAudioBackend final : public AudioBackend {
public:
    struct Event {
        uint64_t frame;
        std::string text;
    };

    // "play <clip> vol=<v> loop=<b>", "stop <clip>", "pause <clip>",
    // "unpause <clip>", "change <clip> vol=<v> pitch=<p>",
    // "listener vol=<v> pause=<b>".
    void Start(const AudioVoice& voice) override;
    void Stop(const AudioVoice& voice) override;
    void Pause(const AudioVoice& voice) override;
    void Resume(const AudioVoice& voice) override;
    void Change(const AudioVoice& voice) override;
    void SetListener(float volume, bool paused) override;

    const std::vector<Event>& events() const { return events_; }
    std::vector<std::string> texts() const;
    void Clear() { events_.clear(); }

private:
    void Add(std::string text);
    std::vector<Event> events_;
};

// The ears of the scene: one master volume and one pause for every source.
class AudioListener {
public:
    static float volume();
    // Clamped to 0..1.
    static void SetVolume(float volume);
    static bool pause();
    static void SetPause(bool paused);
};

class AudioSource final : public Component {
public:
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
    // Takes effect at the next Play; what plays goes on.
    void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float volume() const { return volume_; }
    // Clamped to 0..1.
    void SetVolume(float volume);
    float pitch() const { return pitch_; }
    // The playback rate; negative values count as 0 (no reverse playback).
    void SetPitch(float pitch);
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool on) { playOnAwake_ = on; }

    // Plays the clip from the start (or from the time set while stopped),
    // cutting off what it played before. Without a clip, or on a source
    // that is disabled or inactive, it is logged and nothing plays.
    void Play();
    void PlayDelayed(double seconds);
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();

    bool isPlaying() const;
    // Seconds into the clip: 0 while a delayed play waits; while stopped, where
    // the next Play starts.
    double time() const;
    void SetTime(double seconds);

protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    struct Voice {
        uint64_t id = 0;
        std::shared_ptr<const AudioClip> clip;
        float scale = 1;
        bool loop = false;
        bool sounding = false;  // the backend was told to start it
        bool paused = false;
        double delay = 0;       // seconds left before it sounds
        double position = 0;    // seconds into the clip at `anchor`
        double anchor = 0;      // audio clock when delay and position held
    };

    void StartVoice(std::shared_ptr<const AudioClip> clip, float scale, bool loop, double delay, double position);
    bool CanPlay(const char* what) const;
    // Brings every voice up to now: delayed voices that are due start, ended
    // ones are dropped.
    void Sync();
    void Advance(Voice& v, double now) const;
    bool Ended(const Voice& v) const;
    AudioVoice Describe(const Voice& v) const;

    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1;
    float pitch_ = 1;
    bool mute_ = false;
    bool playOnAwake_ = true;
    double startPosition_ = 0;
    std::vector<Voice> voices_;  // the clip's voice, if any, is the one with mainId_
    uint64_t mainId_ = 0;
};

}  // namespace engine
