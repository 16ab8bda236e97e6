// Audio: background music and short effects by text key.
//
// AudioMgr is the one the whole game calls. It sits on a scene object the
// scene provides, owns one music source and a fixed cyclic pool of effect
// sources, and looks keys up in its clip table. The two switches come from
// the player's settings at Init; until then nothing sounds.
//
//   AudioMgr::I()->Init();                    // start-up, and after the player data is replaced
//   AudioMgr::I()->PlayMusic("game_bgm");
//   AudioMgr::I()->PlaySound("button");       // skipped within the key's interval
//   AudioMgr::I()->SetMusicOn(false, true);   // pauses the music
//
// Clips are named assets, looked up through engine::AudioClip::Find each time
// a key plays, so clips registered after the table was made are heard.
//
// Orvel::AudioSystem is a small channel library: an AudioManager that maps
// event names to clip paths and numbered channels, a music channel that fades
// the current track out and the next one in, a growing effect channel, and
// TouchAudioPlayer, which plays an event when its UI element is pressed.
//
//   auto* am = Orvel::AudioSystem::AudioManager::Instance();
//   am->RegisterChannel<Orvel::AudioSystem::AudioChannelBGM>(0);
//   am->RegisterEvent({"bgm_home", 0, "Audio/bgm_home"});
//   am->ClipLoader = [](const std::string& path) { return engine::AudioClip::Find(path); };
//   am->Play("bgm_home");
//
// Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ordered_map.h"
#include "engine/log/log.h"
#include "engine/ui/event_data.h"
#include "src/core/singleton.h"
#include "src/core/util_dictionary.h"

// Where the audio switches come from: the player's settings record
// (bMusic, bSound). The records install their own source once they exist;
// until then plain in-memory values with the record's defaults stand in.
class MemoryAudioSettings;

class AudioSettingsSource {
public:
    using DefaultService = MemoryAudioSettings;
    virtual ~AudioSettingsSource() = default;
    virtual bool MusicOn() const = 0;
    virtual bool SoundOn() const = 0;

    static const AudioSettingsSource& Current();
    // Null puts the in-memory default back.
    static void SetCurrent(std::unique_ptr<AudioSettingsSource> source);
};

class MemoryAudioSettings final : public AudioSettingsSource {
public:
    bool bMusic = true;
    bool bSound = true;

    bool MusicOn() const override { return bMusic; }
    bool SoundOn() const override { return bSound; }
};

// One sound key: its clip, volume and the least spacing between two plays.
struct AudioInfo {
    std::string clip;    // the clip asset's name
    float interval = 0;  // seconds; 0 means no spacing
    float volume = 1;

    AudioInfo() = default;
    AudioInfo(std::string clipName, float intervalSeconds, float vol)
        : clip(std::move(clipName)), interval(intervalSeconds), volume(vol) {}
    // A copy gets a flag of its own; a move carries the flag, so a pending
    // release still reaches the entry wherever the table moves it.
    AudioInfo(const AudioInfo& other);
    AudioInfo& operator=(const AudioInfo& other);
    AudioInfo(AudioInfo&&) = default;
    AudioInfo& operator=(AudioInfo&&) = default;

    bool isReady() const { return !_bReady || *_bReady; }
    // Blocks the key for `interval` seconds of game time.
    void Waiting();

private:
    std::shared_ptr<bool> _bReady = std::make_shared<bool>(true);
};

class AudioMgr : public engine::Component {
public:
    AudioMgr();

    static AudioMgr* I() { return instance().get(); }

    // Set before the component is created (a template builder); read once.
    int nAudioPoolCount = 5;
    // Sound key -> clip. Holds the game's keys from the start.
    AudioInfoDictionary<AudioInfo> audioInfos;

    bool IsMusicOn() const { return _isMusicOn; }
    bool IsSoundOn() const { return _isSoundOn; }
    const std::string& sKeyMusic() const { return _sKeyMusic; }
    int nCurPlayingIndex() const { return _nCurPlayingIndex; }
    const std::vector<engine::Ref<engine::AudioSource>>& asSounds() const { return _asSounds; }
    const engine::OrderedMap<std::string, engine::Ref<engine::AudioSource>>& asLoops() const { return _asLoops; }
    engine::AudioSource* asMusic() const { return _asMusic.get(); }

    // Switches from the settings record; starts or stops nothing.
    void Init();
    // True only when the music source was paused or resumed.
    bool SetMusicOn(bool b_open, bool playMusic);
    void SetSoundOn(bool b_open);

    void PlayMusic(const std::string& skey);
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    void StopMusicVolume();
    void ResumeMusicVolume();

    void PlaySound(const std::string& skey);
    // Loops on a source of its own, under sAlias or else the key.
    void PlaySoundLoop(const std::string& skey, const std::optional<std::string>& sAlias = std::nullopt);
    void StopSoundLoop(const std::string& sAlias);
    // Pool and loop sources; the music goes on.
    void StopSoundAll();
    engine::AudioSource* GetLoopAudioSource(const std::string& key);

    void Play(engine::AudioSource* audioSource, std::shared_ptr<const engine::AudioClip> clip, float volume, bool loop,
              float delay);

protected:
    void Awake() override;

private:
    static engine::Ref<AudioMgr>& instance();
    // Null, and logged, for a clip that is not loaded.
    static std::shared_ptr<const engine::AudioClip> FindClip(const AudioInfo& info);

    bool _isMusicOn = false;
    bool _isSoundOn = false;
    std::string _sKeyMusic;
    int _nCurPlayingIndex = -1;
    std::vector<engine::Ref<engine::AudioSource>> _asSounds;
    engine::OrderedMap<std::string, engine::Ref<engine::AudioSource>> _asLoops;
    engine::Ref<engine::AudioSource> _asMusic;
};

namespace Orvel::AudioSystem {

class AudioManager;

struct AudioEvent {
    std::string EventName;
    int ChannelID = 0;
    std::string ClipPath;  // also the clip cache's key
};

using ClipLoadHandler = std::function<std::shared_ptr<const engine::AudioClip>(const std::string& path)>;

// A channel lives on the manager's own object; volume and mute apply to
// every source it owns.
class AudioChannel : public engine::Component {
public:
    float Volume() const { return _volume; }
    void SetVolume(float volume);
    bool Mute() const { return _mute; }
    void SetMute(bool mute);

    virtual void Stop() {}
    virtual void Play(std::shared_ptr<const engine::AudioClip> clip) = 0;

protected:
    virtual void ApplyVolume() = 0;
    virtual void ApplyMute() = 0;
    void Awake() override;

    static bool SourceFinishedChecker(const engine::AudioSource& source) { return !source.isPlaying(); }
    static bool SourcePlayingChecker(const engine::AudioSource& source) { return source.isPlaying(); }

    engine::Ref<AudioManager> _manager;
    float _volume = 1;
    bool _mute = false;
};

// Music: the current track fades out, then the next one fades in.
class AudioChannelBGM : public AudioChannel {
public:
    static constexpr float FadeDuration = 0.8f;  // seconds, each way
    enum class FadeState { None = 0, Out = 1, In = 2 };

    void Stop() override;
    void Play(std::shared_ptr<const engine::AudioClip> clip) override;

protected:
    void ApplyVolume() override;
    void ApplyMute() override;
    void Awake() override;
    void Update() override;

private:
    void StopCurrent();

    std::array<engine::Ref<engine::AudioSource>, 2> _sources;
    FadeState _curFadeState = FadeState::None;
    float _fadeTimer = 0;
    float _fadeRatio = 1;
    int _currentIndex = 0;
};

// Effects: each play takes an idle source, adding one when all are busy.
class AudioChannelCommon : public AudioChannel {
public:
    void Stop() override;
    void Play(std::shared_ptr<const engine::AudioClip> clip) override;

protected:
    void ApplyVolume() override;
    void ApplyMute() override;
    void Awake() override;

private:
    engine::AudioSource* FreeSource();

    std::vector<engine::Ref<engine::AudioSource>> _sources;
    // Sources that only follow the channel's volume and mute.
    std::vector<engine::Ref<engine::AudioSource>> _externalSources;
    std::function<void(engine::AudioSource&)> _volumeApplier;
    std::function<void(engine::AudioSource&)> _muteApplier;
};

class AudioManager : public Orvel::Singleton::MonoSingleton<AudioManager> {
public:
    // Set by the library's user; empty by default.
    ClipLoadHandler ClipLoader;

    // Adds a T to the manager's object. An id is registered once; a repeat
    // is logged and adds nothing.
    template <class T>
    void RegisterChannel(int id) {
        static_assert(std::is_base_of_v<AudioChannel, T>);
        if (_channels.find(id) != _channels.end()) {
            engine::LogError("AudioManager.RegisterChannel: channel " + std::to_string(id) + " is already registered");
            return;
        }
        T* channel = gameObject()->AddComponent<T>();
        _channels.insert({id, engine::Ref<AudioChannel>(channel)});
    }
    // Replaces an earlier event of that name.
    void RegisterEvent(const AudioEvent& audioEvent);
    // The first clip cached under a path stays.
    void CacheAudioClip(const std::string& clipPath, std::shared_ptr<const engine::AudioClip> clip);
    void ClearAudioClipCache() { _clipCache.clear(); }
    void Play(const std::string& eventName);
    AudioChannel* GetChannel(int id) const;

private:
    engine::OrderedMap<int, engine::Ref<AudioChannel>> _channels;
    engine::OrderedMap<std::string, AudioEvent> _events;
    engine::OrderedMap<std::string, std::shared_ptr<const engine::AudioClip>> _clipCache;
};

// Plays an event when its UI element is pressed (or clicked).
class TouchAudioPlayer : public engine::Component,
                         public engine::IPointerDownHandler,
                         public engine::IPointerClickHandler {
public:
    std::string _eventName;
    bool _triggerOnTouchDown = false;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
};

}  // namespace Orvel::AudioSystem
