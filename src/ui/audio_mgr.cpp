/*
 * Plays the game's audio in two separate ways. AudioMgr looks keys up in a table and plays them on
 * one music source, a rotating pool for short sounds and one source per named loop, guarded by the
 * music and sound switches that Init reads. The Orvel::AudioSystem part maps event names to a clip
 * and a channel: AudioManager finds or loads the clip and passes it to the channel, which either
 * fades between two music sources or takes a free source from a growing pool. Events must be
 * registered before they can be played.
 */
#include "src/ui/audio_mgr.h"

#include <algorithm>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"

namespace {

// The keys the game plays. Each clip is named after its key; the bundles
// register clips under those names.
AudioInfoDictionary<AudioInfo> GameAudioInfos() {
    static const char* const kKeys[] = {
        "game_bgm", "button",       "selected", "combo1",           "combo2",     "combo3",
        "combo4",   "combo5",       "combo6",   "prop_hint",        "prop_back",  "victory_firework",
        "victory",  "victory_star", "fail",     "pig_bank_gold_in", "chest_open",
    };
    AudioInfoDictionary<AudioInfo> infos;
    // Each key gets interval 0 and volume 1, so with this table Waiting returns at once and a
    // sound may repeat without a pause.
    for (const char* key : kKeys) infos.insert({key, AudioInfo(key, 0, 1)});
    return infos;
}

}  // namespace

// ---- settings ----

const AudioSettingsSource& AudioSettingsSource::Current() { return engine::Service<AudioSettingsSource>::Get(); }

void AudioSettingsSource::SetCurrent(std::unique_ptr<AudioSettingsSource> source) {
    engine::Service<AudioSettingsSource>::Install(std::move(source));
}

// ---- AudioInfo ----

AudioInfo::AudioInfo(const AudioInfo& other)
    : clip(other.clip),
      interval(other.interval),
      volume(other.volume),
      _bReady(std::make_shared<bool>(other.isReady())) {}

// The ready flag is copied by value into a new object, so playing one entry does not block its
// copy. The old flag is released here, and a timer still running for it finds nothing to set.
AudioInfo& AudioInfo::operator=(const AudioInfo& other) {
    if (this == &other) return *this;
    clip = other.clip;
    interval = other.interval;
    volume = other.volume;
    _bReady = std::make_shared<bool>(other.isReady());
    return *this;
}

void AudioInfo::Waiting() {
    // Interval 0 means no limit: the flag stays ready and no timer is started.
    if (interval == 0) return;
    if (!_bReady) _bReady = std::make_shared<bool>(true);
    *_bReady = false;
    // A timer tween, like every delayed call of the game: it runs in game
    // time. The flag may be gone by then (table replaced): nothing to do.
    std::weak_ptr<bool> ready = _bReady;
    engine::Tween::To<float>([] { return 0.0f; }, [](float) {}, 0.0f, interval).OnComplete([ready] {
        if (auto flag = ready.lock()) *flag = true;
    });
}

// ---- AudioMgr ----

engine::Ref<AudioMgr>& AudioMgr::instance() {
    static engine::ResetSlot<engine::Ref<AudioMgr>> slot;
    return *slot;
}

AudioMgr::AudioMgr() : audioInfos(GameAudioInfos()) {}

void AudioMgr::Awake() {
    instance() = this;
    _asMusic = engine::GameObject::Create("music", gameObject())->AddComponent<engine::AudioSource>();
    // A count below 1 is only logged. The loop then creates nothing, PlaySound returns on the
    // empty pool, and music and loops still work.
    if (nAudioPoolCount < 1)
        engine::LogError("AudioMgr: nAudioPoolCount must be at least 1, not " + std::to_string(nAudioPoolCount));
    for (int i = 0; i < nAudioPoolCount; ++i) {
        auto* go = engine::GameObject::Create("sound_" + std::to_string(i), gameObject());
        _asSounds.emplace_back(go->AddComponent<engine::AudioSource>());
    }
}

std::shared_ptr<const engine::AudioClip> AudioMgr::FindClip(const AudioInfo& info) {
    auto clip = engine::AudioClip::Find(info.clip);
    if (!clip) engine::LogWarning("AudioMgr: audio clip \"" + info.clip + "\" is not loaded");
    return clip;
}

// Takes over the stored switches without starting or stopping anything. SetMusicOn compares
// against these values, so it should run after this.
void AudioMgr::Init() {
    const AudioSettingsSource& settings = AudioSettingsSource::Current();
    _isMusicOn = settings.MusicOn();
    _isSoundOn = settings.SoundOn();
}

// The result is true only when the music was told to pause or resume. With playMusic false, or
// with no remembered track, the new switch is stored all the same and the result is false.
bool AudioMgr::SetMusicOn(bool b_open, bool playMusic) {
    if (b_open == _isMusicOn) return false;
    _isMusicOn = b_open;
    if (!playMusic) return false;
    if (b_open) {
        if (_sKeyMusic.empty()) return false;  // nothing to resume; PlayMusic starts one
        ResumeMusic();
        return true;
    }
    PauseMusic();
    return true;
}

// Switching off blocks new sounds only; those already playing, loops included, run on until they
// end or are stopped.
void AudioMgr::SetSoundOn(bool b_open) { _isSoundOn = b_open; }

void AudioMgr::PlayMusic(const std::string& skey) {
    // Asking for the current track again does not restart it, so a page may call this each time it
    // opens.
    if (skey == _sKeyMusic) return;
    // A request made while music is off is not remembered; the caller has to repeat it after
    // switching music on.
    if (!_isMusicOn) return;
    _sKeyMusic = skey;
    auto it = audioInfos.find(_sKeyMusic);
    if (it == audioInfos.end()) return;
    Play(_asMusic.get(), FindClip(it->second), it->second.volume, true, 0);
}

void AudioMgr::StopMusic() {
    // Forgetting the key lets PlayMusic start the same track again; otherwise its equality check
    // would return early.
    _sKeyMusic.clear();
    if (auto* music = _asMusic.get(); music && music->isPlaying()) music->Stop();
}

void AudioMgr::PauseMusic() {
    if (auto* music = _asMusic.get()) music->Pause();
}

void AudioMgr::ResumeMusic() {
    if (auto* music = _asMusic.get()) music->UnPause();
}

// Unlike a pause, the track keeps running silently, so it has moved on when ResumeMusicVolume
// brings it back.
void AudioMgr::StopMusicVolume() {
    if (auto* music = _asMusic.get()) music->SetVolume(0);
}

void AudioMgr::ResumeMusicVolume() {
    auto* music = _asMusic.get();
    if (!music) return;
    auto it = audioInfos.find(_sKeyMusic);
    // Restores the track's own volume from the table; an unknown key gets full volume.
    music->SetVolume(it != audioInfos.end() ? it->second.volume : 1.0f);
}

void AudioMgr::PlaySound(const std::string& skey) {
    if (!_isSoundOn) return;
    auto it = audioInfos.find(skey);
    if (it == audioInfos.end() || _asSounds.empty()) return;
    // The pool turns even for a blocked key: the oldest sound is cut either way.
    ++_nCurPlayingIndex;
    // With a pool of 3 the index runs 0, 1, 2 and back to 0, so the fourth sound takes the source
    // of the first.
    if (_nCurPlayingIndex >= static_cast<int>(_asSounds.size())) _nCurPlayingIndex = 0;
    engine::AudioSource* source = _asSounds[_nCurPlayingIndex].get();
    if (source && source->isPlaying()) source->Stop();
    AudioInfo& info = it.value();
    if (!info.isReady()) return;
    Play(source, FindClip(info), info.volume, false, 0);
    // The wait begins even when the clip was missing, because Play does not report whether
    // anything started.
    info.Waiting();
}

void AudioMgr::PlaySoundLoop(const std::string& skey, const std::optional<std::string>& sAlias) {
    if (!_isSoundOn) return;
    auto it = audioInfos.find(skey);
    if (it == audioInfos.end()) return;
    // The alias, or the key without one, names the loop. Two aliases let one clip loop twice at
    // once, while a repeated name reuses its source. StopSoundLoop needs that same name.
    engine::AudioSource* source = GetLoopAudioSource(sAlias ? *sAlias : skey);
    Play(source, FindClip(it->second), it->second.volume, true, 0);
}

void AudioMgr::StopSoundLoop(const std::string& sAlias) {
    auto it = _asLoops.find(sAlias);
    if (it == _asLoops.end()) return;
    if (auto* source = it->second.get()) {
        if (source->isPlaying()) source->Stop();
        // Each loop has its own child object, which goes with it; the entry is erased even when
        // the source is already gone.
        engine::Destroy(source->gameObject());
    }
    _asLoops.erase(it);
}

void AudioMgr::StopSoundAll() {
    for (auto& ref : _asSounds)
        if (auto* s = ref.get(); s && s->isPlaying()) s->Stop();
    // Loops fall silent but keep their objects and entries, so PlaySoundLoop can reuse them.
    // StopSoundLoop is what removes them.
    for (auto& entry : _asLoops)
        if (auto* s = entry.second.get(); s && s->isPlaying()) s->Stop();
}

engine::AudioSource* AudioMgr::GetLoopAudioSource(const std::string& key) {
    auto it = _asLoops.find(key);
    if (it != _asLoops.end()) return it->second.get();
    auto* source = engine::GameObject::Create(key, gameObject())->AddComponent<engine::AudioSource>();
    _asLoops.insert({key, engine::Ref<engine::AudioSource>(source)});
    return source;
}

void AudioMgr::Play(engine::AudioSource* audioSource, std::shared_ptr<const engine::AudioClip> clip, float volume,
                    bool loop, float delay) {
    // A missing clip was logged where it was looked up.
    if (!audioSource || !clip) return;
    // Sources are reused, so loop, position and volume are all set again; otherwise the values of
    // the previous sound would carry over.
    audioSource->SetClip(std::move(clip));
    audioSource->SetLoop(loop);
    audioSource->SetTime(0);
    audioSource->SetVolume(volume);
    if (delay > 0)
        audioSource->PlayDelayed(delay);
    else
        audioSource->Play();
}

namespace Orvel::AudioSystem {

// ---- AudioChannel ----

void AudioChannel::SetVolume(float volume) {
    // Stored first, because ApplyVolume reads the member.
    _volume = volume;
    ApplyVolume();
}

void AudioChannel::SetMute(bool mute) {
    _mute = mute;
    ApplyMute();
}

void AudioChannel::Awake() { _manager = GetComponent<AudioManager>(); }

// ---- AudioChannelBGM ----

void AudioChannelBGM::Awake() {
    AudioChannel::Awake();
    // Two looping sources: one carries the current track while the other holds the next one until
    // the swap.
    for (auto& ref : _sources) {
        auto* source = gameObject()->AddComponent<engine::AudioSource>();
        source->SetLoop(true);
        ref = source;
    }
}

void AudioChannelBGM::Play(std::shared_ptr<const engine::AudioClip> clip) {
    // The clip waits on the idle source until the fade-out ends. The fade-out runs its full length
    // even when nothing is playing, so the first track also starts FadeDuration later.
    if (auto* next = _sources[(_currentIndex + 1) % 2].get()) next->SetClip(std::move(clip));
    _curFadeState = FadeState::Out;
    _fadeTimer = 0;
}

void AudioChannelBGM::Update() {
    if (_curFadeState == FadeState::None) return;
    _fadeTimer += static_cast<float>(engine::Time::deltaTime());
    float t = _fadeTimer / FadeDuration;
    switch (_curFadeState) {
        case FadeState::Out:
            // Falls from 1 to 0 over FadeDuration. Halfway through, a channel volume of 0.8 gives
            // 0.8 * 0.5 = 0.4. The clamp catches the last frame, which usually overshoots.
            _fadeRatio = std::clamp(1 - t, 0.0f, 1.0f);
            ApplyVolume();
            if (_fadeTimer >= FadeDuration) {
                _fadeTimer = 0;
                // Must come before the index changes, since it stops and empties whichever source
                // is current.
                StopCurrent();
                _currentIndex = (_currentIndex + 1) % 2;
                // The ratio is 0 now: the next track must start silent, not
                // at whatever volume its source was left with.
                ApplyVolume();
                if (auto* source = _sources[_currentIndex].get()) source->Play();
                _curFadeState = FadeState::In;
            }
            break;
        case FadeState::In:
            _fadeRatio = std::clamp(t, 0.0f, 1.0f);
            ApplyVolume();
            if (_fadeTimer >= FadeDuration) {
                _curFadeState = FadeState::None;
                _fadeTimer = 0;
            }
            break;
        case FadeState::None:
            break;
    }
}

void AudioChannelBGM::ApplyVolume() {
    if (auto* source = _sources[_currentIndex].get()) source->SetVolume(_volume * _fadeRatio);
}

void AudioChannelBGM::ApplyMute() {
    // Mute goes to both sources, so the next track is already muted when it takes over; volume
    // goes to the current one only.
    for (auto& ref : _sources)
        if (auto* source = ref.get()) source->SetMute(_mute);
}

void AudioChannelBGM::StopCurrent() {
    auto* source = _sources[_currentIndex].get();
    if (!source) return;
    source->Stop();
    // A clip is released with its last holder; nothing else to unload.
    source->SetClip(nullptr);
}

void AudioChannelBGM::Stop() {
    StopCurrent();
    // Ends a running fade as well, so Update cannot start the waiting track. The ratio returns to
    // 1 for later volume changes.
    _curFadeState = FadeState::None;
    _fadeRatio = 1;
    ApplyVolume();
}

// ---- AudioChannelCommon ----

void AudioChannelCommon::Awake() {
    AudioChannel::Awake();
    _sources.reserve(4);
    _externalSources.reserve(2);
    // Both functions read the members when they are called, so they apply the latest volume and
    // mute state.
    _volumeApplier = [this](engine::AudioSource& source) { source.SetVolume(_volume); };
    _muteApplier = [this](engine::AudioSource& source) { source.SetMute(_mute); };
}

engine::AudioSource* AudioChannelCommon::FreeSource() {
    for (auto& ref : _sources)
        if (auto* source = ref.get(); source && SourceFinishedChecker(*source)) return source;
    auto* source = gameObject()->AddComponent<engine::AudioSource>();
    // ApplyVolume and ApplyMute reach only sources that exist when they run, so a new one must
    // take over the current settings here.
    _volumeApplier(*source);
    _muteApplier(*source);
    source->SetPlayOnAwake(false);
    _sources.emplace_back(source);
    return source;
}

void AudioChannelCommon::Play(std::shared_ptr<const engine::AudioClip> clip) {
    engine::AudioSource* source = FreeSource();
    source->SetClip(std::move(clip));
    source->Play();
}

void AudioChannelCommon::Stop() {
    // Emptied sources stay in the pool for reuse. External sources are not stopped; they only
    // follow the channel's volume and mute.
    for (auto& ref : _sources) {
        if (auto* source = ref.get()) {
            source->Stop();
            source->SetClip(nullptr);
        }
    }
}

void AudioChannelCommon::ApplyVolume() {
    for (auto& ref : _sources)
        if (auto* source = ref.get()) _volumeApplier(*source);
    for (auto& ref : _externalSources)
        if (auto* source = ref.get()) _volumeApplier(*source);
}

void AudioChannelCommon::ApplyMute() {
    for (auto& ref : _sources)
        if (auto* source = ref.get()) _muteApplier(*source);
    for (auto& ref : _externalSources)
        if (auto* source = ref.get()) _muteApplier(*source);
}

// ---- AudioManager ----

void AudioManager::RegisterEvent(const AudioEvent& audioEvent) {
    // Registering a name again replaces the earlier event.
    _events.insert_or_assign(audioEvent.EventName, audioEvent);
}

void AudioManager::CacheAudioClip(const std::string& clipPath, std::shared_ptr<const engine::AudioClip> clip) {
    // The first clip stored for a path stays; a second insert for the same path changes nothing.
    _clipCache.insert({clipPath, std::move(clip)});
}

void AudioManager::Play(const std::string& eventName) {
    auto ev = _events.find(eventName);
    if (ev == _events.end()) return;
    const AudioEvent audioEvent = ev->second;  // a loader may register events
    std::shared_ptr<const engine::AudioClip> clip;
    if (auto cached = _clipCache.find(audioEvent.ClipPath); cached != _clipCache.end()) {
        clip = cached->second;
    } else {
        if (!ClipLoader) return;
        clip = ClipLoader(audioEvent.ClipPath);
        // A failed load is not cached, so the next Play of this event tries the loader again.
        if (!clip) return;
        CacheAudioClip(audioEvent.ClipPath, clip);
    }
    // An unknown channel plays nothing, but the clip is cached by then.
    if (AudioChannel* channel = GetChannel(audioEvent.ChannelID)) channel->Play(std::move(clip));
}

AudioChannel* AudioManager::GetChannel(int id) const {
    auto it = _channels.find(id);
    return it == _channels.end() ? nullptr : it->second.get();
}

// ---- TouchAudioPlayer ----

void TouchAudioPlayer::OnPointerDown(engine::PointerEventData&) {
    // The flag picks one of the two handlers, so a full tap plays the event once: on press when
    // set, on click otherwise.
    if (_triggerOnTouchDown) AudioManager::Instance()->Play(_eventName);
}

void TouchAudioPlayer::OnPointerClick(engine::PointerEventData&) {
    if (!_triggerOnTouchDown) AudioManager::Instance()->Play(_eventName);
}

}  // namespace Orvel::AudioSystem
