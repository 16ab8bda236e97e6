#include "engine/window/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/log/log.h"

namespace engine::window {
namespace {

int Volume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Whether SDL's own drivers have anything to find: a sound server, or a
// playback device of a sound card. Without either, probing them only makes
// ALSA print its errors.
bool SoundOutputPresent() {
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        if (Exists(std::string(run) + "/pulse/native") || Exists(std::string(run) + "/pipewire-0")) return true;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
    }
    return false;
}

// Opens the mixer on driver (null: SDL's own choice).
bool OpenMixer(const char* driver, std::string& error) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    const bool up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!up) {
        error = SDL_GetError();
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(48000, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string& error) {
    // A driver named in SDL_AUDIODRIVER is used or fails. Otherwise a
    // machine without sound plays to the dummy driver, quietly.
    const char* named = SDL_getenv("SDL_AUDIODRIVER");
    const bool chosen = named && *named;
    bool open = false;
    if (chosen || SoundOutputPresent()) open = OpenMixer(nullptr, error);
    if (!open && !chosen) open = OpenMixer("dummy", error);
    if (!open) return nullptr;
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    b->owner_.assign(static_cast<size_t>(Mix_AllocateChannels(32)), 0);
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    Mix_HaltChannel(-1);
    for (auto& c : chunks_)
        if (c.second.chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(c.second.chunk));
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void* SdlAudioBackend::Chunk(const std::string& name) {
    std::shared_ptr<const AudioClip> clip = AudioClip::Find(name);
    if (!clip || !clip->data || clip->data->empty()) return nullptr;
    auto it = chunks_.find(name);
    if (it != chunks_.end()) {
        if (it->second.clip.lock() == clip) return it->second.chunk;
        if (it->second.chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(it->second.chunk));
        chunks_.erase(it);
    }
    SDL_RWops* rw = SDL_RWFromConstMem(clip->data->data(), static_cast<int>(clip->data->size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) LogWarning("Audio clip \"" + name + "\" cannot be decoded: " + Mix_GetError());
    chunks_[name] = {clip, chunk};
    return chunk;
}

int SdlAudioBackend::ChannelOf(uint64_t voice) const {
    for (size_t i = 0; i < owner_.size(); ++i)
        if (owner_[i] == voice && Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
    return -1;
}

void SdlAudioBackend::Start(const AudioVoice& v) {
    auto* chunk = static_cast<Mix_Chunk*>(Chunk(v.clip));
    if (!chunk) return;
    int ch = Mix_PlayChannel(-1, chunk, v.loop ? -1 : 0);
    if (ch < 0) return;  // every channel busy: this voice stays silent
    if (static_cast<size_t>(ch) >= owner_.size()) owner_.resize(static_cast<size_t>(ch) + 1, 0);
    owner_[static_cast<size_t>(ch)] = v.id;
    Mix_Volume(ch, Volume(v.volume));
    if (listenerPaused_) Mix_Pause(ch);
}

void SdlAudioBackend::Stop(const AudioVoice& v) {
    paused_.erase(std::remove(paused_.begin(), paused_.end(), v.id), paused_.end());
    if (int ch = ChannelOf(v.id); ch >= 0) Mix_HaltChannel(ch);
}

void SdlAudioBackend::Pause(const AudioVoice& v) {
    if (std::find(paused_.begin(), paused_.end(), v.id) == paused_.end()) paused_.push_back(v.id);
    if (int ch = ChannelOf(v.id); ch >= 0) Mix_Pause(ch);
}

void SdlAudioBackend::Resume(const AudioVoice& v) {
    paused_.erase(std::remove(paused_.begin(), paused_.end(), v.id), paused_.end());
    if (int ch = ChannelOf(v.id); ch >= 0 && !listenerPaused_) Mix_Resume(ch);
}

void SdlAudioBackend::Change(const AudioVoice& v) {
    if (int ch = ChannelOf(v.id); ch >= 0) Mix_Volume(ch, Volume(v.volume));
}

void SdlAudioBackend::SetListener(float volume, bool paused) {
    Mix_MasterVolume(Volume(volume));
    if (paused == listenerPaused_) return;
    listenerPaused_ = paused;
    if (paused) {
        Mix_Pause(-1);
        return;
    }
    // Voices paused on their own stay paused.
    for (size_t ch = 0; ch < owner_.size(); ++ch)
        if (std::find(paused_.begin(), paused_.end(), owner_[ch]) == paused_.end()) Mix_Resume(static_cast<int>(ch));
}

}  // namespace engine::window
