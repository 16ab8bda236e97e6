// The audio backend of the window: SDL2_mixer plays each voice on a mixer
// channel from its clip's bytes (WAV or OGG, decoded once per clip). Volume,
// pause, stop and the listener's master volume and pause are applied as the
// engine's audio layer asks. A voice that starts past the clip's start or
// at another pitch plays a copy of the decoded sound cut at its position and
// resampled by its pitch (a looping one rotated, so each loop is the whole
// clip); a change of pitch or a seek restarts it so from where it is. Pitch
// 0 holds it silent. A clip without bytes stays silent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"

namespace engine::window {

namespace detail {
// Interleaved 16-bit frames from startFrame on, played at pitch (linear
// interpolation): ceil((frames - startFrame) / pitch) frames; with wrap, one
// whole loop of round(frames / pitch) frames going on past the end from the
// start. Empty for pitch <= 0 or a start past the end without wrap.
std::vector<int16_t> Resample(const int16_t* pcm, size_t frames, int channels, double startFrame, double pitch,
                              bool wrap);
}  // namespace detail

class SdlAudioBackend final : public AudioBackend {
public:
    // Null (with a reason) when no audio device opens. Without
    // SDL_AUDIODRIVER, a machine with no sound output gets the dummy driver.
    static std::unique_ptr<SdlAudioBackend> Open(std::string& error);
    ~SdlAudioBackend() override;

    void Start(const AudioVoice& voice) override;
    void Stop(const AudioVoice& voice) override;
    void Pause(const AudioVoice& voice) override;
    void Resume(const AudioVoice& voice) override;
    void Change(const AudioVoice& voice) override;
    void SetListener(float volume, bool paused) override;

private:
    SdlAudioBackend() = default;
    int ChannelOf(uint64_t voice) const;
    void* Chunk(const std::string& clip);  // Mix_Chunk
    // Plays the voice from its position at its pitch on a free channel.
    void Play(const AudioVoice& voice);
    // Halts the channel and frees the copy it played, if any.
    void Halt(int channel);
    void ForgetCopy(size_t channel);

    struct Loaded {
        std::weak_ptr<const AudioClip> clip;
        void* chunk = nullptr;
    };
    std::unordered_map<std::string, Loaded> chunks_;
    // What each channel plays: its voice, the pitch, and the cut and
    // resampled copy (with its samples) when it is not the clip's chunk.
    struct Channel {
        uint64_t voice = 0;
        float pitch = 1;
        void* copy = nullptr;  // Mix_Chunk
        std::vector<int16_t> samples;
    };
    std::vector<Channel> channels_;
    std::vector<uint64_t> paused_;    // voices paused on their own
    std::vector<uint64_t> held_;      // voices at pitch 0: no channel until it rises
    bool listenerPaused_ = false;
};

}  // namespace engine::window
