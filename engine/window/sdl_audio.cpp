/*
 * Plays the engine's voices on SDL2_mixer channels. Start, and a Change that restarts, go through
 * Play, which takes the decoded sound from a cache by clip name, resamples a copy when position or
 * pitch ask for it, and notes the voice on the channel the mixer gave it. Stop, Pause, Resume and
 * Change then look the channel up by voice id. The paused and held lists keep state by id, not by
 * channel, so it survives a restart.
 */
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
        // ALSA names devices like pcmC0D0p for playback and pcmC0D0c for capture, so the last
        // letter decides.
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

bool Has(const std::vector<uint64_t>& list, uint64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void Drop(std::vector<uint64_t>& list, uint64_t id) { list.erase(std::remove(list.begin(), list.end(), id), list.end()); }

}  // namespace

namespace detail {

std::vector<int16_t> Resample(const int16_t* pcm, size_t frames, int channels, double startFrame, double pitch,
                              bool wrap) {
    std::vector<int16_t> out;
    if (pitch <= 0 || frames == 0 || channels <= 0) return out;
    const double total = static_cast<double>(frames);
    // A looping voice's position may run past the clip; 10 in a clip of 4 frames becomes 2.
    if (wrap) startFrame = std::fmod(std::max(0.0, startFrame), total);
    if (!wrap && startFrame >= total) return out;
    startFrame = std::max(0.0, startFrame);
    // A loop gets at least one frame even at a pitch above the clip's length; otherwise Play would
    // take the empty result for a voice past its end.
    const size_t count = wrap ? static_cast<size_t>(std::max(1.0, std::round(total / pitch)))
                              : static_cast<size_t>(std::ceil((total - startFrame) / pitch));
    const size_t ch = static_cast<size_t>(channels);
    out.resize(count * ch);
    for (size_t i = 0; i < count; ++i) {
        double at = startFrame + static_cast<double>(i) * pitch;
        if (wrap) at = std::fmod(at, total);
        const size_t a = std::min(static_cast<size_t>(at), frames - 1);
        // The next frame to blend towards: the loop's start after its end.
        const size_t b = a + 1 < frames ? a + 1 : (wrap ? 0 : a);
        const double f = at - static_cast<double>(a);
        for (size_t c = 0; c < ch; ++c) {
            const double v = pcm[a * ch + c] * (1.0 - f) + pcm[b * ch + c] * f;
            out[i * ch + c] = static_cast<int16_t>(std::lround(v));
        }
    }
    return out;
}

}  // namespace detail

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string& error) {
    // A driver named in SDL_AUDIODRIVER is used or fails. Otherwise a
    // machine without sound plays to the dummy driver, quietly.
    const char* named = SDL_getenv("SDL_AUDIODRIVER");
    const bool chosen = named && *named;
    bool open = false;
    if (chosen || SoundOutputPresent()) open = OpenMixer(nullptr, error);
    // Reached also when a real driver was tried but failed; error then keeps that reason although
    // a backend is returned.
    if (!open && !chosen) open = OpenMixer("dummy", error);
    if (!open) return nullptr;
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    b->channels_.resize(static_cast<size_t>(Mix_AllocateChannels(32)));
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    Mix_HaltChannel(-1);
    for (size_t ch = 0; ch < channels_.size(); ++ch) ForgetCopy(ch);
    for (auto& c : chunks_)
        if (c.second.chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(c.second.chunk));
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Decodes a clip on first use and keeps the result by name. The weak_ptr tells whether the name
// still means the same clip: a replaced one is decoded anew. A failed decode is stored as null
// too, so its warning appears once per clip, not at every play.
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

// A channel keeps its voice id after the sound ends, hence the Mix_Playing test. Paused channels
// count as playing, so Resume can find them.
int SdlAudioBackend::ChannelOf(uint64_t voice) const {
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].voice == voice && Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
    return -1;
}

void SdlAudioBackend::ForgetCopy(size_t ch) {
    Channel& c = channels_[ch];
    if (c.copy) Mix_FreeChunk(static_cast<Mix_Chunk*>(c.copy));  // the samples are ours, not the chunk's
    c.copy = nullptr;
    c.samples.clear();
    c.samples.shrink_to_fit();
}

// Accepts the -1 of ChannelOf as nothing to do. The mixer must stop first, since it reads the
// samples ForgetCopy frees.
void SdlAudioBackend::Halt(int ch) {
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    ForgetCopy(static_cast<size_t>(ch));
    channels_[static_cast<size_t>(ch)].voice = 0;
}

void SdlAudioBackend::Play(const AudioVoice& v) {
    auto* chunk = static_cast<Mix_Chunk*>(Chunk(v.clip));
    if (!chunk) return;
    if (v.pitch <= 0) {
        if (!Has(held_, v.id)) held_.push_back(v.id);
        return;
    }
    Drop(held_, v.id);
    Mix_Chunk* play = chunk;
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    const bool plain = v.position <= 0 && v.pitch == 1.0f;
    if (!plain && Mix_QuerySpec(&rate, &format, &channels) && format == AUDIO_S16SYS && channels > 0) {
        // alen counts bytes: with stereo 16-bit samples 19200 bytes are 4800 frames. The position
        // is in seconds, so 0.5 at 48000 Hz starts at frame 24000.
        const size_t frames = chunk->alen / (sizeof(int16_t) * static_cast<size_t>(channels));
        samples = detail::Resample(reinterpret_cast<const int16_t*>(chunk->abuf), frames, channels, v.position * rate,
                                   v.pitch, v.loop);
        if (samples.empty()) return;  // started past its end
        play = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples.data()),
                                 static_cast<Uint32>(samples.size() * sizeof(int16_t)));
        if (!play) return;
    }
    int ch = Mix_PlayChannel(-1, play, v.loop ? -1 : 0);
    if (ch < 0) {  // every channel busy: this voice stays silent
        if (play != chunk) Mix_FreeChunk(play);
        return;
    }
    if (static_cast<size_t>(ch) >= channels_.size()) channels_.resize(static_cast<size_t>(ch) + 1);
    ForgetCopy(static_cast<size_t>(ch));  // what the channel played before has ended
    Channel& c = channels_[static_cast<size_t>(ch)];
    c.voice = v.id;
    c.pitch = v.pitch;
    if (play != chunk) {
        c.copy = play;
        c.samples = std::move(samples);  // moving keeps the buffer the chunk points at
    }
    Mix_Volume(ch, Volume(v.volume));
    // A channel starts unpaused, so a voice restarted by Change while paused must be paused again
    // here.
    if (listenerPaused_ || Has(paused_, v.id)) Mix_Pause(ch);
}

void SdlAudioBackend::Start(const AudioVoice& v) { Play(v); }

void SdlAudioBackend::Stop(const AudioVoice& v) {
    Drop(paused_, v.id);
    Drop(held_, v.id);
    Halt(ChannelOf(v.id));
}

// The id is noted even without a channel, so a held voice that rises later starts paused.
void SdlAudioBackend::Pause(const AudioVoice& v) {
    if (!Has(paused_, v.id)) paused_.push_back(v.id);
    if (int ch = ChannelOf(v.id); ch >= 0) Mix_Pause(ch);
}

// While the listener is paused only the list entry goes; SetListener resumes the channel later.
void SdlAudioBackend::Resume(const AudioVoice& v) {
    Drop(paused_, v.id);
    if (int ch = ChannelOf(v.id); ch >= 0 && !listenerPaused_) Mix_Resume(ch);
}

void SdlAudioBackend::Change(const AudioVoice& v) {
    const int ch = ChannelOf(v.id);
    if (ch < 0) {
        if (Has(held_, v.id) && v.pitch > 0) Play(v);  // a held voice rises again
        return;
    }
    // Resampled sound has its pitch baked in, so a new pitch needs a new copy. With pitch 0 the
    // Halt frees the channel and Play only marks the voice held.
    if (v.seek || v.pitch != channels_[static_cast<size_t>(ch)].pitch) {
        Halt(ch);
        Play(v);
        return;
    }
    Mix_Volume(ch, Volume(v.volume));
}

void SdlAudioBackend::SetListener(float volume, bool paused) {
    Mix_MasterVolume(Volume(volume));
    // Only a switch of the pause state touches the channels; a repeated call sets just the volume.
    if (paused == listenerPaused_) return;
    listenerPaused_ = paused;
    if (paused) {
        Mix_Pause(-1);
        return;
    }
    // Voices paused on their own stay paused.
    for (size_t ch = 0; ch < channels_.size(); ++ch)
        if (!Has(paused_, channels_[ch].voice)) Mix_Resume(static_cast<int>(ch));
}

}  // namespace engine::window
