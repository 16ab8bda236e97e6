/*
 * Checks playback by comparing two views of it: what the source says about itself (playing,
 * position) and the text records of the calls that reached the backend. The fixture installs a
 * desktop backend as the audio service, keeps a pointer to it for reading the records, and gives
 * one source a half-second clip. Tests call the source or the listener, step the world in fixed
 * frames and compare both. Clips that end by themselves leave no record, so the exact lists also
 * show which calls must stay silent.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/time/time.h"
#include "tests/support/world.h"

namespace engine {
namespace {

using Texts = std::vector<std::string>;

// An exact binary fraction, which lets the tests compare positions with no accumulated rounding
// and name the very frame in which a clip ends.
constexpr double kFrame = 1.0 / 64.0;

class AudioTest : public ::testing::Test {
protected:
    shelftest::World world;
    // Not owned: the service takes the backend in SetUp, and this pointer is good only as long as
    // it stays installed.
    DesktopAudioBackend* record = nullptr;
    std::shared_ptr<const AudioClip> hit = AudioClip::Register("hit", 0.5);
    GameObject* go = GameObject::Create("Speaker");
    AudioSource* src = go->AddComponent<AudioSource>();

    void SetUp() override {
        auto backend = std::make_unique<DesktopAudioBackend>();
        record = backend.get();
        // Installed before a test plays anything, so the records start empty. The raw pointer is
        // taken first because the move leaves the local one null.
        Service<AudioBackend>::Install(std::move(backend));
        // Giving the source a clip does not start it, even with play-on-awake on by default; that
        // setting acts when the source is enabled.
        src->SetClip(hit);
    }
    void Run(double seconds) { world.Step(static_cast<int>(seconds / kFrame), kFrame); }
};

TEST_F(AudioTest, IsPlayingEndsWhenTheClipHasPlayedOutInUnscaledTime) {
    struct Case {
        float pitch;
        double timeScale;
        double lastPlaying;  // seconds after Play still playing
    };
    // The last playing moment is one frame short of 0.5 / pitch: 0.5 - 1/64 = 0.484375 at pitch 1,
    // 0.25 - 1/64 = 0.234375 at pitch 2 and 1 - 1/64 = 0.984375 at pitch 0.5. The time scale has
    // no part in it, so a scale of 0 still lets the clip end.
    const Case cases[] = {{1, 1, 0.484375}, {1, 0, 0.484375}, {2, 1, 0.234375}, {0.5f, 0.25, 0.984375}};
    for (const auto& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + " time scale " + std::to_string(c.timeScale));
        Time::SetTimeScale(c.timeScale);
        src->SetPitch(c.pitch);
        src->Play();
        Run(c.lastPlaying);
        EXPECT_TRUE(src->isPlaying());
        // The position is in clip seconds, so real time is multiplied by pitch.
        EXPECT_DOUBLE_EQ(src->time(), c.lastPlaying * c.pitch);
        Run(kFrame);
        EXPECT_FALSE(src->isPlaying());
        EXPECT_EQ(src->time(), 0);
    }
    // Playing out needs no stop; a pitch set while stopped tells the backend nothing.
    EXPECT_EQ(record->texts(), Texts(4, "play hit vol=1 loop=false"));

    // A pitch change counts from then on, not for the part already played.
    Time::SetTimeScale(1);
    src->SetPitch(1);
    src->Play();
    Run(0.25);
    // The 0.25 s already played must not be recounted at the new pitch. From here 0.0625 s counts
    // double: 0.25 + 0.125 = 0.375.
    src->SetPitch(2);
    EXPECT_DOUBLE_EQ(src->time(), 0.25);
    Run(0.0625);
    EXPECT_DOUBLE_EQ(src->time(), 0.375);
}

TEST_F(AudioTest, PlayDelayedPlaysOnceTheDelayHasRun) {
    Run(0.25);  // frame 16
    // The delay of 16 frames begins at frame 16, so the backend hears of the clip at frame 32.
    // Until then the source already counts as playing, with its position held at 0.
    src->PlayDelayed(0.25);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(src->time(), 0);
    Run(0.25 - kFrame);
    EXPECT_TRUE(record->events().empty());
    Run(kFrame);
    ASSERT_EQ(record->texts(), (Texts{"play hit vol=1 loop=false"}));
    EXPECT_EQ(record->events()[0].frame, 32u);
    Run(0.25);
    EXPECT_DOUBLE_EQ(src->time(), 0.25);
    Run(0.25);
    EXPECT_FALSE(src->isPlaying());

    // Stopped while waiting: it never sounds.
    src->PlayDelayed(1);
    Run(0.5);
    src->Stop();
    Run(1);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(record->events().size(), 1u);
}

TEST_F(AudioTest, LoopKeepsPlayingUntilStopped) {
    src->SetLoop(true);
    src->Play();
    // Two and a half passes of the 0.5 s clip; the position wraps, leaving 0.25.
    Run(1.25);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_DOUBLE_EQ(src->time(), 0.25);
    // Half a pass remains, so the source plays for another 0.25 s and then ends without a stop
    // record. The change itself is recorded because the clip is sounding; turning the loop on
    // again while stopped is not.
    src->SetLoop(false);  // plays out the current pass
    Run(0.25 - kFrame);
    EXPECT_TRUE(src->isPlaying());
    Run(kFrame);
    EXPECT_FALSE(src->isPlaying());

    src->SetLoop(true);
    src->Play();
    Run(2);
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(record->texts(), (Texts{"play hit vol=1 loop=true", "change hit vol=1 pitch=1 loop=false",
                                      "play hit vol=1 loop=true", "stop hit"}));
}

TEST_F(AudioTest, VolumeMuteAndListenerReachTheRecord) {
    auto coin = AudioClip::Register("coin", 0.25);
    src->SetVolume(0.5f);
    src->Play();
    src->SetMute(true);
    // A one-shot's volume is its own scale times the source's, and muting makes the product 0.
    // Unmuted it becomes 0.5 * 0.5 = 0.25, and once the source volume is clamped to 1 it is 0.5.
    src->PlayOneShot(coin, 0.5f);
    src->SetMute(false);
    src->SetVolume(3);  // clamped
    // Reported as a listener record of its own: the play that follows still says vol=1, not 0.25.
    AudioListener::SetVolume(0.25f);
    src->Play();  // cuts off the clip, not the one-shot
    EXPECT_EQ(record->texts(), (Texts{"play hit vol=0.5 loop=false", "change hit vol=0 pitch=1 loop=false",
                                      "play coin vol=0 loop=false", "change hit vol=0.5 pitch=1 loop=false",
                                      "change coin vol=0.25 pitch=1 loop=false",
                                      "change hit vol=1 pitch=1 loop=false", "change coin vol=0.5 pitch=1 loop=false",
                                      "listener vol=0.25 pause=false", "stop hit", "play hit vol=1 loop=false"}));
    EXPECT_FLOAT_EQ(src->volume(), 1);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
}

TEST_F(AudioTest, PausesHoldThePosition) {
    src->Play();
    Run(0.125);
    // A paused source reports that it is not playing but keeps its position, so the second spent
    // here does not count.
    src->Pause();
    EXPECT_FALSE(src->isPlaying());
    Run(1);
    EXPECT_DOUBLE_EQ(src->time(), 0.125);
    src->UnPause();
    Run(0.125);
    EXPECT_DOUBLE_EQ(src->time(), 0.25);

    // The listener's pause freezes the position without changing the source's own state. After it
    // is lifted, two runs of 0.125 s take the clip from 0.25 to its end at 0.5.
    AudioListener::SetPause(true);
    Run(1);
    EXPECT_TRUE(src->isPlaying());  // the source itself is not paused
    EXPECT_DOUBLE_EQ(src->time(), 0.25);
    AudioListener::SetPause(false);
    EXPECT_DOUBLE_EQ(src->time(), 0.25);
    Run(0.125);
    EXPECT_DOUBLE_EQ(src->time(), 0.375);
    Run(0.125);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(record->texts(), (Texts{"play hit vol=1 loop=false", "pause hit", "unpause hit",
                                      "listener vol=1 pause=true", "listener vol=1 pause=false"}));
}

TEST_F(AudioTest, OneShotsPlayAlongsideAndStopWithTheSource) {
    auto coin = AudioClip::Register("coin", 0.25);
    src->PlayOneShot(coin);
    EXPECT_FALSE(src->isPlaying());  // one-shots do not count
    src->Play();
    src->PlayOneShot(coin, 0.5f);
    // No time has passed, so both coins are still sounding. Stop ends them together with the main
    // clip, in the order they were started.
    src->Stop();
    EXPECT_EQ(record->texts(), (Texts{"play coin vol=1 loop=false", "play hit vol=1 loop=false",
                                      "play coin vol=0.5 loop=false", "stop coin", "stop hit", "stop coin"}));
}

TEST_F(AudioTest, SourcesPlayOnlyWhileEnabledAndPlayOnAwakeOnEnable) {
    src->Play();
    src->SetEnabled(false);
    // The refused call is logged but never reaches the backend. The single play between the two
    // stops below comes from enabling the source.
    src->Play();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_TRUE(world.Logged("AudioSource.Play: \"Speaker\" is disabled or inactive"));
    src->SetEnabled(true);  // playOnAwake, on by default
    EXPECT_TRUE(src->isPlaying());
    src->SetPlayOnAwake(false);
    // Deactivating the object stops the source as disabling does. With play-on-awake now off,
    // activating it again starts nothing.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_FALSE(src->isPlaying());

    src->SetClip(nullptr);
    src->Play();
    EXPECT_TRUE(world.Logged("AudioSource.Play: no clip on \"Speaker\""));

    // Built from a template: the clip is set before the source wakes up.
    Template tmpl("Jingle", [](GameObject& root) {
        root.AddComponent<AudioSource>()->SetClip(AudioClip::Find("hit"));
    });
    GameObject* jingle = Instantiate(tmpl, nullptr);
    EXPECT_TRUE(jingle->GetComponent<AudioSource>()->isPlaying());

    EXPECT_EQ(record->texts(), (Texts{"play hit vol=1 loop=false", "stop hit", "play hit vol=1 loop=false",
                                      "stop hit", "play hit vol=1 loop=false"}));
}

TEST(AudioClip, RegistryByNameIsEmptiedByTheReset) {
    {
        // Scoped so that this world is gone before the next one is made. The clip name and the
        // listener volume are shared beyond a single object and must not carry over.
        shelftest::World world;
        auto first = AudioClip::Register("bgm", 30);
        EXPECT_EQ(AudioClip::Find("bgm"), first);
        // Registering a name again replaces the entry that Find returns, but the earlier clip is a
        // separate shared object and keeps its length of 30.
        auto second = AudioClip::Register("bgm", 12);
        EXPECT_EQ(AudioClip::Find("bgm"), second);
        EXPECT_EQ(first->length, 30);  // whoever holds the first keeps it
        EXPECT_EQ(AudioClip::Find("none"), nullptr);
        AudioListener::SetVolume(0.5f);
    }
    shelftest::World world;
    EXPECT_EQ(AudioClip::Find("bgm"), nullptr);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
    // A fresh world provides the desktop backend with no install. The pointer form of dynamic_cast
    // yields null on another type instead of throwing.
    EXPECT_NE(dynamic_cast<DesktopAudioBackend*>(&Service<AudioBackend>::Get()), nullptr);
}

}  // namespace
}  // namespace engine
