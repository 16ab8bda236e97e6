#include "engine/window/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_mixer.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "tests/support/world.h"

namespace engine::window {
namespace {

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
}

// Two seconds of 16-bit mono silence at 22050 Hz.
std::shared_ptr<const std::string> Wav() {
    const uint32_t n = 22050 * 2 * 2;
    std::string fmt = Le(1, 2) + Le(1, 2) + Le(22050, 4) + Le(44100, 4) + Le(2, 2) + Le(16, 2);
    std::string body = "WAVEfmt " + Le(16, 4) + fmt + "data" + Le(n, 4) + std::string(n, '\0');
    return std::make_shared<const std::string>("RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body);
}

TEST(SdlAudio, SourcesPlayPauseAndStopOnMixerChannels) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed
    shelftest::World world;
    std::string error;
    auto backend = SdlAudioBackend::Open(error);
    ASSERT_TRUE(backend) << error;
    Service<AudioBackend>::Install(std::move(backend));
    AudioClip::Register("hum", 2.0, Wav());
    auto* src = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    src->SetPlayOnAwake(false);
    src->SetClip(AudioClip::Find("hum"));

    src->Play();
    EXPECT_EQ(Mix_Playing(-1), 1);
    src->Pause();
    EXPECT_EQ(Mix_Paused(-1), 1);
    // The listener's pause and resume leave a voice paused on its own alone.
    AudioListener::SetPause(true);
    AudioListener::SetPause(false);
    EXPECT_EQ(Mix_Paused(-1), 1);
    src->UnPause();
    EXPECT_EQ(Mix_Paused(-1), 0);
    AudioListener::SetVolume(0.5f);
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME / 2);
    src->Stop();
    EXPECT_EQ(Mix_Playing(-1), 0);

    // A clip without sound bytes plays silently in the engine's terms.
    AudioClip::Register("quiet", 1.0);
    src->SetClip(AudioClip::Find("quiet"));
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(Mix_Playing(-1), 0);
    Service<AudioBackend>::Install(nullptr);
}

TEST(SdlAudio, ResampleCutsAtTheStartAndScalesTheLengthByThePitch) {
    std::vector<int16_t> ramp(200);  // stereo: left i, right -i
    for (int i = 0; i < 100; ++i) {
        ramp[static_cast<size_t>(2 * i)] = static_cast<int16_t>(i * 10);
        ramp[static_cast<size_t>(2 * i + 1)] = static_cast<int16_t>(-i * 10);
    }
    struct Case {
        double start, pitch;
        bool wrap;
        size_t frames;
        std::vector<int16_t> head;  // the first frames' left samples
    };
    const Case cases[] = {
        {0, 1, false, 100, {0, 10, 20}},
        {40, 1, false, 60, {400, 410}},          // the offset into the buffer
        {40, 2, false, 30, {400, 420, 440}},     // twice as fast: half as long
        {40, 0.5, false, 120, {400, 405, 410}},  // half as fast: in-between samples
        {90, 1, true, 100, {900, 910}},          // a loop goes on from the start
        {150, 1, true, 100, {500}},              // a loop's start wraps into it
        {100, 1, false, 0, {}},                  // past the end: nothing
        {0, 0, false, 0, {}},                    // pitch 0: nothing
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> out = detail::Resample(ramp.data(), 100, 2, c.start, c.pitch, c.wrap);
        ASSERT_EQ(out.size(), c.frames * 2) << c.start << " " << c.pitch;
        for (size_t i = 0; i < c.head.size(); ++i) {
            EXPECT_EQ(out[2 * i], c.head[i]) << c.start << " " << c.pitch << " frame " << i;
            EXPECT_EQ(out[2 * i + 1], -c.head[i]);
        }
    }
    // The wrapped loop blends from its last frame back to its first.
    const std::vector<int16_t> loop = detail::Resample(ramp.data(), 100, 2, 99, 0.5, true);
    EXPECT_EQ(loop[0], 990);
    EXPECT_EQ(loop[2], 495);
}

TEST(SdlAudio, AVoicePlaysFromItsPositionAtItsPitch) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    shelftest::World world;
    std::string error;
    auto backend = SdlAudioBackend::Open(error);
    ASSERT_TRUE(backend) << error;
    Service<AudioBackend>::Install(std::move(backend));
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_TRUE(Mix_QuerySpec(&rate, &format, &channels));
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
    AudioClip::Register("hum", 2.0, Wav());
    auto* src = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    src->SetPlayOnAwake(false);
    src->SetClip(AudioClip::Find("hum"));
    auto playing = [] {
        for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
            if (Mix_Playing(ch)) return Mix_GetChunk(ch);
        return static_cast<Mix_Chunk*>(nullptr);
    };

    src->Play();
    ASSERT_TRUE(playing());
    const size_t whole = playing()->alen / frameBytes;
    EXPECT_NEAR(static_cast<double>(whole), 2.0 * rate, 2);
    src->Stop();

    // Set while stopped: the next play starts half a second in, at pitch 2.
    src->SetTime(0.5);
    src->SetPitch(2);
    src->Play();
    ASSERT_TRUE(playing());
    EXPECT_NEAR(static_cast<double>(playing()->alen / frameBytes), (whole - 0.5 * rate) / 2, 1);
    // A seek while it plays restarts it from there; a pitch change likewise.
    src->SetTime(1.5);
    EXPECT_NEAR(static_cast<double>(playing()->alen / frameBytes), (whole - 1.5 * rate) / 2, 1);
    src->SetPitch(1);
    EXPECT_NEAR(static_cast<double>(playing()->alen / frameBytes), whole - 1.5 * rate, 1);
    EXPECT_EQ(Mix_Playing(-1), 1);
    // Pitch 0 holds it silent; raising it plays on.
    src->SetPitch(0);
    EXPECT_EQ(Mix_Playing(-1), 0);
    src->SetPitch(1);
    EXPECT_EQ(Mix_Playing(-1), 1);
    src->Stop();
    EXPECT_EQ(Mix_Playing(-1), 0);
    Service<AudioBackend>::Install(nullptr);
}

// Open with SDL_AUDIODRIVER as given (nullopt: unset), and what it wrote to
// stderr meanwhile.
struct Opened {
    bool open = false;
    std::string error, stderrText;
};
Opened OpenWith(std::optional<std::string> driver) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    if (driver)
        setenv("SDL_AUDIODRIVER", driver->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    const std::string path = testing::TempDir() + "/sdl_audio_stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* sink = std::fopen(path.c_str(), "w");
    dup2(fileno(sink), 2);
    Opened o;
    auto backend = SdlAudioBackend::Open(o.error);
    o.open = backend != nullptr;
    backend.reset();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(sink);
    std::ifstream in(path);
    o.stderrText.assign(std::istreambuf_iterator<char>(in), {});
    if (kept)
        setenv("SDL_AUDIODRIVER", kept->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    return o;
}

TEST(SdlAudio, WithoutANamedDriverSoundOpensQuietlyAndANamedOneIsKept) {
    shelftest::World world;
    // On a machine without sound this is the dummy driver.
    Opened plain = OpenWith(std::nullopt);
    EXPECT_TRUE(plain.open) << plain.error;
    EXPECT_EQ(plain.stderrText, "");
    // A driver asked for by name is not replaced behind the player's back.
    Opened named = OpenWith("no-such-driver");
    EXPECT_FALSE(named.open);
    EXPECT_FALSE(named.error.empty());
}

}  // namespace
}  // namespace engine::window
