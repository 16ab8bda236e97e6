#include "engine/window/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_mixer.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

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
