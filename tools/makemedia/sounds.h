// The game's sound effects, made at pack time: each named sound is a recipe
// of shaped parts (tones with an attack and a decay, gliding or not, alone
// or stacked into chords, and filtered noise bursts for pops and whooshes),
// mixed into 16-bit mono PCM and written as WAV. Same recipe, same bytes:
// the noise comes from a fixed-seed generator per part, nothing reads the
// clock.
//
//   for (const sounds::Sound& s : sounds::All())
//       Write(dir / (s.name + ".wav"), sounds::Wav(sounds::Synthesise(s)));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sounds {

constexpr int kRate = 22050;

enum class Wave { Sine, Triangle, Soft };  // Soft: a few odd harmonics, brassy

// One sounding part. Its envelope rises linearly over attack seconds, then
// falls exponentially (to about 1/1000 at the end of length, faster with a
// larger decay), and always ends at zero.
struct Part {
    bool noise = false;
    double start = 0, length = 0.1;  // seconds
    double hz = 440, hzEnd = 0;      // tone pitch (glides to hzEnd when > 0); noise: band centre
    double attack = 0.005;
    double decay = 1;                // 1: reaches ~0 at the end; 0: holds, fading only at the end
    double level = 0.5;
    Wave wave = Wave::Sine;
};

struct Sound {
    std::string name;
    std::vector<Part> parts;
};

// Every sound the game plays, by the key it plays it under.
const std::vector<Sound>& All();

// The mixed samples, peak-normalised to 0.8 of full scale.
std::vector<int16_t> Synthesise(const Sound& sound);

// A RIFF/WAVE file of 16-bit mono PCM at kRate.
std::string Wav(const std::vector<int16_t>& samples);

}  // namespace sounds
