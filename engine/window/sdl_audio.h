// The audio backend of the window: SDL2_mixer plays each voice on a mixer
// channel from its clip's bytes (WAV or OGG, decoded once per clip). Volume,
// pause, stop and the listener's master volume and pause are applied as the
// engine's audio layer asks; a voice's start position and pitch are not (the
// mixer plays chunks from their start at their rate). A clip without bytes
// stays silent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"

namespace engine::window {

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

    struct Loaded {
        std::weak_ptr<const AudioClip> clip;
        void* chunk = nullptr;
    };
    std::unordered_map<std::string, Loaded> chunks_;
    std::vector<uint64_t> owner_;     // voice on each channel
    std::vector<uint64_t> paused_;    // voices paused on their own
    bool listenerPaused_ = false;
};

}  // namespace engine::window
