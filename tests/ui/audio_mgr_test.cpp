/*
 * Checks two sound players, AudioMgr with its key table and source pool and the event and channel
 * library of AudioManager, by the commands they give to a recording backend. Each rig installs a
 * fresh backend before it obtains its manager, and the tests compare the recorded texts, such as
 * "play button vol=1 loop=false". Taking the texts also clears them, so an expectation covers just
 * what happened since the last take. Time passes only when a test steps the world, which makes
 * intervals, fades and clip ends exact. Step lengths such as 1/64 and 0.25 are exact in binary, so
 * their sums hit the limits precisely.
 */
#include "src/ui/audio_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/ui/event_data.h"
#include "tests/support/world.h"

namespace {

using Texts = std::vector<std::string>;

// A world with an AudioMgr whose game keys all have clips, and a fresh
// recording backend.
struct Rig {
    shelftest::World world;
    // Not owned: the backend belongs to the service registry once installed, so this pointer is
    // good only while that backend stays installed.
    engine::DesktopAudioBackend* record = nullptr;
    AudioMgr* mgr = nullptr;

    explicit Rig(bool musicOn = true, bool soundOn = true, bool init = true) {
        auto backend = std::make_unique<engine::DesktopAudioBackend>();
        record = backend.get();
        engine::Service<engine::AudioBackend>::Install(std::move(backend));
        auto settings = std::make_unique<MemoryAudioSettings>();
        settings->bMusic = musicOn;
        settings->bSound = soundOn;
        // Has to be in place before Init, which takes both switches from the current settings.
        AudioSettingsSource::SetCurrent(std::move(settings));
        mgr = engine::GameObject::Create("Audio")->AddComponent<AudioMgr>();
        // Gives every clip named in the table a length of two seconds. Entries added later by a
        // test have no clip of their own registered here, which the test of the missing clip
        // relies on.
        for (auto it = mgr->audioInfos.begin(); it != mgr->audioInfos.end(); ++it)
            engine::AudioClip::Register(it->second.clip, 2.0);
        // Without Init the manager ignores requests to play, which the creation test needs to see.
        if (init) mgr->Init();
    }
    // Looks the entry up anew on each call, since changes to the table may move entries; a
    // reference should not be kept across an insert or erase. An unknown key throws.
    AudioInfo& Info(const std::string& key) { return mgr->audioInfos.at(key); }
    Texts Take() {
        Texts t = record->texts();
        record->Clear();
        return t;
    }
};

TEST(AudioMgr, CreationBuildsMusicAndPoolSourcesAndSwitchesWaitForInit) {
    Rig rig(true, true, false);
    EXPECT_EQ(AudioMgr::I(), rig.mgr);
    engine::GameObject* root = rig.mgr->gameObject();
    // One music source and five pool sources.
    ASSERT_EQ(root->childCount(), 6u);
    EXPECT_EQ(root->child(0)->name(), "music");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(root->child(i + 1)->name(), "sound_" + std::to_string(i));
        // Child 0 is the music, so pool source i sits at child i + 1.
        EXPECT_EQ(rig.mgr->asSounds()[i].get(), root->child(i + 1)->GetComponent<engine::AudioSource>());
    }
    // Both requests come before Init and are dropped: nothing is recorded, and the music key is
    // not remembered for later either.
    rig.mgr->PlayMusic("game_bgm");
    rig.mgr->PlaySound("button");
    EXPECT_TRUE(rig.Take().empty());
    EXPECT_EQ(rig.mgr->sKeyMusic(), "");
}

TEST(AudioMgr, InitTakesBothSwitchesFromTheSettings) {
    struct Case {
        bool music, sound;
        Texts heard;
    };
    const Case cases[] = {
        {true, true, {"play game_bgm vol=1 loop=true", "play button vol=1 loop=false"}},
        {false, true, {"play button vol=1 loop=false"}},
        {true, false, {"play game_bgm vol=1 loop=true"}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("music ") + (c.music ? "on" : "off") + ", sound " + (c.sound ? "on" : "off"));
        // A new rig for each case, as the switches are read from the settings at Init.
        Rig rig(c.music, c.sound);
        EXPECT_EQ(rig.mgr->IsMusicOn(), c.music);
        EXPECT_EQ(rig.mgr->IsSoundOn(), c.sound);
        rig.mgr->PlayMusic("game_bgm");
        rig.mgr->PlaySound("button");
        EXPECT_EQ(rig.Take(), c.heard);
    }
}

TEST(AudioMgr, SoundsTakeThePoolInTurnAndTheSixthCutsTheOldest) {
    Rig rig;
    rig.Info("combo1").volume = 0.5f;
    // Five sounds fill sources 0 to 4, none of which had anything to stop. The halved volume of
    // combo1 shows that the level comes from the key's table entry.
    for (const char* key : {"button", "selected", "combo1", "combo2", "combo3"}) rig.mgr->PlaySound(key);
    EXPECT_EQ(rig.Take(),
              (Texts{"play button vol=1 loop=false", "play selected vol=1 loop=false", "play combo1 vol=0.5 loop=false",
                     "play combo2 vol=1 loop=false", "play combo3 vol=1 loop=false"}));
    // After source 4 the turn wraps to source 0, which still plays button; that is stopped before
    // combo4 takes its place.
    rig.mgr->PlaySound("combo4");
    EXPECT_EQ(rig.Take(), (Texts{"stop button", "play combo4 vol=1 loop=false"}));
    EXPECT_EQ(rig.mgr->nCurPlayingIndex(), 0);
    EXPECT_EQ(rig.mgr->asSounds()[0]->clip()->name, "combo4");
}

TEST(AudioMgr, SwitchedOffOrUnknownSoundsLeaveThePoolAlone) {
    Rig rig;
    rig.mgr->PlaySound("button");
    // Neither an unknown key nor a switched-off sound advances the turn: the index stays at 0,
    // where button left it, and the next sound to play takes source 1.
    rig.mgr->PlaySound("nope");
    rig.mgr->SetSoundOn(false);
    rig.mgr->PlaySound("selected");
    rig.mgr->PlaySoundLoop("selected", "loop");
    EXPECT_EQ(rig.mgr->nCurPlayingIndex(), 0);
    EXPECT_TRUE(rig.mgr->asLoops().empty());
    EXPECT_EQ(rig.Take(), Texts{"play button vol=1 loop=false"});

    // Switching off leaves what already plays.
    EXPECT_TRUE(rig.mgr->asSounds()[0]->isPlaying());
    rig.mgr->SetSoundOn(true);
    rig.mgr->PlaySound("selected");
    EXPECT_EQ(rig.mgr->nCurPlayingIndex(), 1);
}

TEST(AudioMgr, AKeyWithinItsIntervalIsSkippedYetTurnsThePool) {
    Rig rig;
    // The interval starts when the key plays, and a blocked request does not start it again: the
    // attempt after 31/64 s is refused, yet the key is ready at 32/64 s.
    rig.Info("selected").interval = 0.5f;
    for (int i = 0; i < 4; ++i) rig.mgr->PlaySound("button");  // sources 0..3
    rig.mgr->PlaySound("selected");                            // source 4
    rig.Take();

    rig.mgr->PlaySound("selected");  // blocked: source 0 is still cut
    EXPECT_EQ(rig.Take(), Texts{"stop button"});
    EXPECT_EQ(rig.mgr->nCurPlayingIndex(), 0);
    EXPECT_FALSE(rig.mgr->asSounds()[0]->isPlaying());

    // 31 steps of 1/64 s make about 0.484 s, just short of the interval. The blocked request still
    // moves on to source 1 and cuts the button there.
    rig.world.Step(31, 1.0 / 64);
    rig.mgr->PlaySound("selected");
    EXPECT_EQ(rig.Take(), Texts{"stop button"});
    rig.world.Step(1, 1.0 / 64);  // half a second since it played
    EXPECT_TRUE(rig.Info("selected").isReady());
    // The turn is now at source 2, so its button is stopped before selected plays.
    rig.mgr->PlaySound("selected");
    EXPECT_EQ(rig.Take(), (Texts{"stop button", "play selected vol=1 loop=false"}));
    EXPECT_FALSE(rig.Info("selected").isReady());

    // Keys without an interval are never blocked.
    rig.mgr->PlaySound("button");
    // The two buttons take sources 3 and 4. Source 4 still holds selected from the start of the
    // test, as its two-second clip has not ended, hence "stop selected".
    rig.mgr->PlaySound("button");
    EXPECT_EQ(rig.Take(),
              (Texts{"stop button", "play button vol=1 loop=false", "stop selected", "play button vol=1 loop=false"}));
}

TEST(AudioMgr, TheIntervalFollowsTheTableEntryWhenTheTableChanges) {
    Rig rig;
    rig.Info("selected").interval = 0.25f;
    rig.mgr->PlaySound("selected");
    // Inserting keys and removing one ahead moves the entry in the table.
    for (int i = 0; i < 40; ++i) rig.mgr->audioInfos.insert({"extra" + std::to_string(i), AudioInfo("button", 0, 1)});
    rig.mgr->audioInfos.erase("game_bgm");
    // The entry is still waiting after the moves, so its state went along with it.
    EXPECT_FALSE(rig.Info("selected").isReady());
    // 16 steps of 1/64 s are exactly the 0.25 s interval. The timer has to find the entry where it
    // is now, not where it was when the sound played.
    rig.world.Step(16, 1.0 / 64);
    EXPECT_TRUE(rig.Info("selected").isReady());

    // A copy has a flag of its own.
    AudioInfo copy = rig.Info("selected");
    copy.Waiting();
    EXPECT_FALSE(copy.isReady());
    EXPECT_TRUE(rig.Info("selected").isReady());
}

TEST(AudioMgr, MusicKeyRules) {
    {
        SCOPED_TRACE("asked for while off: no key, so switching on resumes nothing");
        Rig rig(false, true);
        rig.mgr->PlayMusic("game_bgm");
        EXPECT_EQ(rig.mgr->sKeyMusic(), "");
        // The switch does turn on, but the result is false because there is no key to resume.
        EXPECT_FALSE(rig.mgr->SetMusicOn(true, true));
        EXPECT_TRUE(rig.mgr->IsMusicOn());
        EXPECT_TRUE(rig.Take().empty());
    }
    {
        SCOPED_TRACE("the current key is not restarted; after StopMusic it plays again");
        Rig rig;
        rig.mgr->PlayMusic("game_bgm");
        rig.world.Step(4, 0.25);
        rig.mgr->PlayMusic("game_bgm");
        // Four steps of 0.25 s, all counted: a restart by the second PlayMusic would have put the
        // time back to 0. The clip lasts two seconds, so it has not looped either.
        EXPECT_DOUBLE_EQ(rig.mgr->asMusic()->time(), 1.0);
        rig.mgr->StopMusic();
        EXPECT_EQ(rig.mgr->sKeyMusic(), "");
        rig.mgr->PlayMusic("game_bgm");
        EXPECT_EQ(rig.Take(),
                  (Texts{"play game_bgm vol=1 loop=true", "stop game_bgm", "play game_bgm vol=1 loop=true"}));
    }
    {
        SCOPED_TRACE("a key missing from the table becomes current and plays nothing");
        Rig rig;
        rig.mgr->PlayMusic("nope");
        // The key is stored although it has no entry, so a current key does not prove that music
        // is playing.
        EXPECT_EQ(rig.mgr->sKeyMusic(), "nope");
        EXPECT_TRUE(rig.Take().empty());
    }
}

TEST(AudioMgr, SetMusicOnPausesAndResumesOnlyWhenAskedAndChanged) {
    struct Step {
        bool b_open, playMusic;
        bool result;
        Texts heard;
    };
    // The steps run in this order on one manager, and each depends on the state left by the one
    // before. The result is true only when the music was really paused or resumed: the fourth step
    // turns the switch on but leaves the track paused, so the fifth has nothing to pause, and the
    // last one continues the track with "unpause" instead of a new "play".
    const Step steps[] = {
        {true, true, false, {}},  // already on
        {false, true, true, {"pause game_bgm"}},
        {false, true, false, {}},  // already off
        {true, false, false, {}},  // switch only: stays paused
        {false, false, false, {}},
        {true, true, true, {"unpause game_bgm"}},
    };
    Rig rig;
    rig.mgr->PlayMusic("game_bgm");
    rig.Take();
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string("SetMusicOn(") + (s.b_open ? "true" : "false") + ", " +
                     (s.playMusic ? "true" : "false") + ")");
        EXPECT_EQ(rig.mgr->SetMusicOn(s.b_open, s.playMusic), s.result);
        EXPECT_EQ(rig.mgr->IsMusicOn(), s.b_open);
        EXPECT_EQ(rig.Take(), s.heard);
    }
    EXPECT_TRUE(rig.mgr->asMusic()->isPlaying());
    EXPECT_EQ(rig.mgr->sKeyMusic(), "game_bgm");
}

TEST(AudioMgr, MusicVolumeDropsToSilenceAndComesBackAtTheKeysVolume) {
    Rig rig;
    rig.Info("game_bgm").volume = 0.5f;
    rig.mgr->PlayMusic("game_bgm");
    // Silencing keeps the track running, unlike a pause, so it goes on in the background.
    rig.mgr->StopMusicVolume();
    EXPECT_EQ(rig.mgr->asMusic()->volume(), 0.0f);
    EXPECT_TRUE(rig.mgr->asMusic()->isPlaying());
    rig.mgr->ResumeMusicVolume();
    // The level is read from the key's table entry, 0.5 here.
    EXPECT_EQ(rig.mgr->asMusic()->volume(), 0.5f);
    rig.mgr->StopMusic();
    rig.mgr->ResumeMusicVolume();
    // With no current key there is no entry to read, and the source goes to full volume.
    EXPECT_EQ(rig.mgr->asMusic()->volume(), 1.0f);
}

TEST(AudioMgr, AClipThatIsNotLoadedIsLoggedAndNothingPlays) {
    Rig rig;
    // Inserted after the rig registered its clips, so the table knows the key but no clip exists
    // under that name.
    rig.mgr->audioInfos.insert({"ghost", AudioInfo("ghost_clip", 0, 1)});
    rig.mgr->PlaySound("ghost");
    EXPECT_TRUE(rig.world.Logged("AudioMgr: audio clip \"ghost_clip\" is not loaded"));
    EXPECT_TRUE(rig.Take().empty());
    rig.mgr->PlaySound("button");
    EXPECT_EQ(rig.Take(), Texts{"play button vol=1 loop=false"});
}

TEST(AudioMgr, LoopSourcesLiveUnderTheirAliasUntilStopped) {
    Rig rig;
    rig.mgr->PlayMusic("game_bgm");
    rig.mgr->PlaySound("button");
    rig.mgr->PlaySoundLoop("selected", "hum");
    // Without an alias the key itself names the source and its child object.
    rig.mgr->PlaySoundLoop("combo1");
    engine::GameObject* hum = rig.mgr->gameObject()->Find("hum");
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(rig.mgr->GetLoopAudioSource("hum"), hum->GetComponent<engine::AudioSource>());
    ASSERT_NE(rig.mgr->gameObject()->Find("combo1"), nullptr);
    rig.Take();

    rig.mgr->StopSoundAll();
    // The pool is stopped first and then the loops. The loop sources stay in the map, and the
    // music is not touched.
    EXPECT_EQ(rig.Take(), (Texts{"stop button", "stop selected", "stop combo1"}));
    EXPECT_EQ(rig.mgr->asLoops().size(), 2u);
    EXPECT_TRUE(rig.mgr->asMusic()->isPlaying());

    // The alias still exists, so its source is reused and the map does not grow; the StopSoundLoop
    // that follows removes the entry as well.
    rig.mgr->PlaySoundLoop("selected", "hum");  // the same source again
    rig.mgr->StopSoundLoop("hum");
    rig.mgr->StopSoundLoop("nope");
    EXPECT_EQ(rig.Take(), (Texts{"play selected vol=1 loop=true", "stop selected"}));
    EXPECT_EQ(rig.mgr->asLoops().size(), 1u);
    // The child is looked for after a frame, to let its removal take effect.
    rig.world.Step();
    EXPECT_EQ(rig.mgr->gameObject()->Find("hum"), nullptr);
}

// ---- the channel library ----

namespace AS = Orvel::AudioSystem;

struct ChannelRig {
    shelftest::World world;
    engine::DesktopAudioBackend* record = nullptr;
    AS::AudioManager* am = nullptr;
    std::vector<std::string> loaded;  // paths the loader was asked for

    ChannelRig() {
        auto backend = std::make_unique<engine::DesktopAudioBackend>();
        record = backend.get();
        engine::Service<engine::AudioBackend>::Install(std::move(backend));
        am = AS::AudioManager::Instance();
    }
    // Kept apart from the constructor so that a test can play before a loader is set. The lambda
    // captures this rig, so the rig has to stay in place while the manager can still call it.
    void UseLoader() {
        am->ClipLoader = [this](const std::string& path) {
            // Noted before the lookup, so failed loads count too; a clip served from the cache
            // leaves no entry.
            loaded.push_back(path);
            return engine::AudioClip::Find(path);
        };
    }
    Texts Take() {
        Texts t = record->texts();
        record->Clear();
        return t;
    }
};

TEST(AudioSystem, PlayLoadsAndCachesClipsAndSkipsWhatIsMissing) {
    ChannelRig rig;
    engine::AudioClip::Register("sfx/pop", 1.0);
    rig.am->RegisterEvent({"pop", 1, "sfx/pop"});
    rig.am->RegisterEvent({"lost", 1, "sfx/lost"});

    // Nothing is loaded or cached by this call, which is why the later one still reaches the
    // loader.
    rig.am->Play("pop");  // no loader yet
    rig.UseLoader();
    rig.am->Play("never_registered");
    rig.am->Play("lost");  // the loader finds nothing: not cached
    rig.am->Play("lost");
    rig.am->Play("pop");  // no channel 1: loaded and cached all the same
    // The unregistered event never got as far as the loader, and lost was asked for twice because
    // a failed load is not remembered.
    EXPECT_EQ(rig.loaded, (Texts{"sfx/lost", "sfx/lost", "sfx/pop"}));
    EXPECT_TRUE(rig.Take().empty());

    rig.am->RegisterChannel<AS::AudioChannelCommon>(1);
    rig.am->Play("pop");
    // Still three loads: the clip cached while channel 1 was missing is used now.
    EXPECT_EQ(rig.loaded.size(), 3u);
    EXPECT_EQ(rig.Take(), Texts{"play sfx/pop vol=1 loop=false"});

    // The first clip cached under a path stays; clearing lets the loader in again.
    rig.am->CacheAudioClip("sfx/pop", engine::AudioClip::Register("other", 1.0));
    rig.am->Play("pop");
    rig.am->ClearAudioClipCache();
    rig.am->Play("pop");
    // One load more, made by the play after the clearing. Both plays give sfx/pop, so the other
    // clip never replaced the cached one.
    EXPECT_EQ(rig.loaded.size(), 4u);
    EXPECT_EQ(rig.Take(), (Texts{"play sfx/pop vol=1 loop=false", "play sfx/pop vol=1 loop=false"}));

    // A replaced event plays its new clip.
    engine::AudioClip::Register("sfx/pop2", 1.0);
    rig.am->RegisterEvent({"pop", 1, "sfx/pop2"});
    rig.am->Play("pop");
    EXPECT_EQ(rig.Take(), Texts{"play sfx/pop2 vol=1 loop=false"});
}

TEST(AudioSystem, AChannelIdIsRegisteredOnce) {
    ChannelRig rig;
    rig.am->RegisterChannel<AS::AudioChannelCommon>(3);
    AS::AudioChannel* first = rig.am->GetChannel(3);
    // A different channel type under the same id is refused as well. The component count below
    // shows that no unused second channel was left on the object.
    rig.am->RegisterChannel<AS::AudioChannelBGM>(3);
    EXPECT_TRUE(rig.world.Logged("channel 3 is already registered"));
    EXPECT_EQ(rig.am->GetChannel(3), first);
    EXPECT_EQ(rig.am->gameObject()->GetComponents<AS::AudioChannel>().size(), 1u);
    EXPECT_EQ(rig.am->GetChannel(4), nullptr);
}

TEST(AudioSystem, MusicChannelFadesTheCurrentTrackOutThenTheNextIn) {
    ChannelRig rig;
    rig.am->RegisterChannel<AS::AudioChannelBGM>(0);
    AS::AudioChannel* bgm = rig.am->GetChannel(0);
    // Cached by hand, so this test needs no loader. The 60 seconds keep the clips from ending or
    // looping during the fades.
    rig.am->CacheAudioClip("bgm/a", engine::AudioClip::Register("bgm/a", 60));
    rig.am->CacheAudioClip("bgm/b", engine::AudioClip::Register("bgm/b", 60));
    rig.am->RegisterEvent({"a", 0, "bgm/a"});
    rig.am->RegisterEvent({"b", 0, "bgm/b"});
    // One frame of a quarter second and what it made the backend do.
    auto frame = [&rig] {
        rig.world.Step(1, 0.25);
        return rig.Take();
    };

    // From silence the new track still waits out the fade-out, then starts
    // silent and rises.
    rig.am->Play("a");
    EXPECT_TRUE(frame().empty());
    EXPECT_TRUE(frame().empty());
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(frame(), Texts{"play bgm/a vol=0 loop=true"});
    // A fade moves 0.3125 of full level per quarter second, so it lasts 0.8 s: 0.3125, 0.625,
    // 0.9375, and the fourth frame would give 1.25 and is held at 1.
    EXPECT_EQ(frame(), Texts{"change bgm/a vol=0.3125 pitch=1 loop=true"});
    EXPECT_EQ(frame(), Texts{"change bgm/a vol=0.625 pitch=1 loop=true"});
    EXPECT_EQ(frame(), Texts{"change bgm/a vol=0.9375 pitch=1 loop=true"});
    EXPECT_EQ(frame(), Texts{"change bgm/a vol=1 pitch=1 loop=true"});
    EXPECT_TRUE(frame().empty());

    // The channel volume scales the fade.
    bgm->SetVolume(0.5f);
    EXPECT_EQ(rig.Take(), Texts{"change bgm/a vol=0.5 pitch=1 loop=true"});
    rig.am->Play("b");
    // The fade level falls to 0.6875 and is multiplied by the channel volume: 0.6875 * 0.5 =
    // 0.34375. The next frames follow as 0.375 * 0.5 and 0.0625 * 0.5.
    EXPECT_EQ(frame(), Texts{"change bgm/a vol=0.34375 pitch=1 loop=true"});
    EXPECT_EQ(frame(), Texts{"change bgm/a vol=0.1875 pitch=1 loop=true"});
    EXPECT_EQ(frame(), Texts{"change bgm/a vol=0.03125 pitch=1 loop=true"});
    // The fourth frame reaches zero, and within it the old track stops and the new one starts
    // silent.
    EXPECT_EQ(frame(), (Texts{"change bgm/a vol=0 pitch=1 loop=true", "stop bgm/a", "play bgm/b vol=0 loop=true"}));
    EXPECT_EQ(frame(), Texts{"change bgm/b vol=0.15625 pitch=1 loop=true"});

    // Stop mid-fade: the current track stops, back to full channel volume,
    // and nothing follows.
    rig.am->Play("a");
    bgm->Stop();
    EXPECT_EQ(rig.Take(), Texts{"stop bgm/b"});
    // Two seconds are longer than the whole fade-out, so a track still pending would have started
    // by now.
    rig.world.Step(8, 0.25);
    EXPECT_TRUE(rig.Take().empty());

    // Mute reaches both sources.
    bgm->SetMute(true);
    for (auto* s : rig.am->gameObject()->GetComponents<engine::AudioSource>()) EXPECT_TRUE(s->mute());
}

TEST(AudioSystem, EffectChannelGrowsWhenEverySourceIsBusy) {
    ChannelRig rig;
    rig.am->RegisterChannel<AS::AudioChannelCommon>(1);
    AS::AudioChannel* fx = rig.am->GetChannel(1);
    fx->SetVolume(0.5f);
    fx->SetMute(true);
    auto clip = engine::AudioClip::Register("pop", 0.5);
    // Fetched anew each time, as the channel adds sources while the test runs.
    auto sources = [&rig] { return rig.am->gameObject()->GetComponents<engine::AudioSource>(); };

    fx->Play(clip);
    // The first source is still busy, so a second one is added. It takes on the volume and mute
    // set before it existed.
    fx->Play(clip);
    ASSERT_EQ(sources().size(), 2u);
    for (auto* s : sources()) {
        EXPECT_EQ(s->volume(), 0.5f);
        EXPECT_TRUE(s->mute());
        EXPECT_FALSE(s->playOnAwake());
    }
    // 33/64 s is about 0.516 s, just past the half-second clip, so both sources are free and the
    // next play adds none.
    rig.world.Step(33, 1.0 / 64);  // both played out
    fx->Play(clip);
    EXPECT_EQ(sources().size(), 2u);

    fx->SetMute(false);
    fx->Play(clip);
    // Stopping also takes the clip off each source, while the sources themselves remain.
    fx->Stop();
    for (auto* s : sources()) {
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(s->clip(), nullptr);
        EXPECT_FALSE(s->mute());
    }
}

TEST(AudioSystem, TouchPlayerPlaysOnPressOrOnClickAsSet) {
    struct Case {
        bool onTouchDown;
        int afterDown, afterClick;  // plays heard so far
    };
    // The counts are running totals, since the record is not cleared between press and click. On
    // press gives 1 and stays at 1, so the click adds no second sound; on click gives 0 and then
    // 1.
    const Case cases[] = {{true, 1, 1}, {false, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onTouchDown ? "on press" : "on click");
        ChannelRig rig;
        rig.am->RegisterChannel<AS::AudioChannelCommon>(1);
        rig.am->CacheAudioClip("ui/tap", engine::AudioClip::Register("ui/tap", 0.5));
        rig.am->RegisterEvent({"tap", 1, "ui/tap"});
        auto* player = engine::GameObject::Create("Button")->AddComponent<AS::TouchAudioPlayer>();
        player->_eventName = "tap";
        player->_triggerOnTouchDown = c.onTouchDown;
        engine::PointerEventData e;
        player->OnPointerDown(e);
        EXPECT_EQ(rig.record->texts().size(), static_cast<size_t>(c.afterDown));
        player->OnPointerClick(e);
        EXPECT_EQ(rig.record->texts().size(), static_cast<size_t>(c.afterClick));
    }
}

}  // namespace
