#include "tools/makemedia/sounds.h"

#include <algorithm>
#include <cmath>

namespace sounds {
namespace {

constexpr double kPi = 3.14159265358979323846;

Part Tone(double start, double length, double hz, double level, double attack = 0.004, double decay = 1,
          Wave wave = Wave::Sine, double hzEnd = 0) {
    Part p;
    p.start = start;
    p.length = length;
    p.hz = hz;
    p.hzEnd = hzEnd;
    p.level = level;
    p.attack = attack;
    p.decay = decay;
    p.wave = wave;
    return p;
}

Part Noise(double start, double length, double centre, double level, double attack = 0.002, double decay = 1,
           double centreEnd = 0) {
    Part p = Tone(start, length, centre, level, attack, decay, Wave::Sine, centreEnd);
    p.noise = true;
    return p;
}

void Add(std::vector<Part>& to, std::vector<Part> more) { to.insert(to.end(), more.begin(), more.end()); }

// A bell-like note: the fundamental with a quieter octave and twelfth.
std::vector<Part> Chime(double start, double length, double hz, double level) {
    return {Tone(start, length, hz, level, 0.003, 1.2), Tone(start, length * 0.7, hz * 2, level * 0.35, 0.003, 1.5),
            Tone(start, length * 0.5, hz * 3, level * 0.15, 0.003, 1.8)};
}

// A struck coin: bright, with the inharmonic partial of a small metal disc.
std::vector<Part> Coin(double start, double length, double hz, double level) {
    return {Tone(start, length, hz, level, 0.001, 1.3), Tone(start, length * 0.6, hz * 2.76, level * 0.3, 0.001, 2),
            Tone(start, length * 0.4, hz * 5.4, level * 0.12, 0.001, 2.5)};
}

std::vector<Part> Chord(double start, double length, std::vector<double> hz, double level, Wave wave,
                        double attack, double decay) {
    std::vector<Part> out;
    for (double f : hz) out.push_back(Tone(start, length, f, level, attack, decay, wave));
    return out;
}

// Pitches by name, equal temperament from A4.
double N(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }
const double C4 = N(-9), F4 = N(-4), G4 = N(-2), A4 = N(0), B4 = N(2);
const double C5 = N(3), D5 = N(5), E5 = N(7), F5 = N(8), G5 = N(10), A5 = N(12), B5 = N(14);
const double C6 = N(15), D6 = N(17), E6 = N(19), G6 = N(22), B6 = N(26);

std::vector<Sound> Make() {
    std::vector<Sound> all;
    auto sound = [&all](std::string name) -> std::vector<Part>& { return all.emplace_back(Sound{std::move(name), {}}).parts; };

    // The level's loop: a plucked tune over a soft bass, C Am F G, eighths
    // at 120 beats a minute. Every note has died away by the loop's end.
    {
        auto& p = sound("game_bgm");
        const double eighth = 0.25;
        const double tune[32] = {E5, G5, C6, G5, E5, G5, D5, E5, C5, E5, A5, E5, C5, E5, B4, C5,
                                 A4, C5, F5, C5, A4, C5, D5, C5, B4, D5, G5, D5, B4, D5, F5, D5};
        for (int i = 0; i < 32; ++i) p.push_back(Tone(i * eighth, 0.24, tune[i], 0.35, 0.004, 1.4, Wave::Triangle));
        const double bass[4] = {C4 / 2, A4 / 4, F4 / 2, G4 / 2};
        for (int bar = 0; bar < 4; ++bar)
            for (int beat = 0; beat < 4; ++beat)
                p.push_back(Tone(bar * 2.0 + beat * 0.5, 0.45, bass[bar] * (beat == 2 ? 1.5 : 1), 0.45, 0.01, 0.9));
    }
    // A short tick that lands: a falling blip over a tiny click.
    {
        auto& p = sound("button");
        p.push_back(Tone(0, 0.07, 1400, 0.6, 0.002, 1.2, Wave::Sine, 900));
        p.push_back(Noise(0, 0.02, 3500, 0.25, 0.001, 1.5));
    }
    // Picking a product up: a rising pop.
    {
        auto& p = sound("selected");
        p.push_back(Tone(0, 0.12, 600, 0.6, 0.003, 1, Wave::Sine, 1100));
        p.push_back(Tone(0, 0.1, 1200, 0.2, 0.003, 1.3, Wave::Sine, 2200));
        p.push_back(Noise(0, 0.03, 2000, 0.25, 0.001, 1.5));
    }
    // A combo climbs the scale, one chime a step, with a sparkle on top.
    {
        const double steps[6] = {C5, D5, E5, G5, A5, C6};
        for (int i = 0; i < 6; ++i) {
            auto& p = sound("combo" + std::to_string(i + 1));
            Add(p, Chime(0, 0.38, steps[i], 0.5));
            p.push_back(Tone(0.04, 0.3, steps[i] * 1.5, 0.18, 0.003, 1.3));
            p.push_back(Noise(0, 0.06, 7000, 0.08, 0.001, 1.5));
        }
    }
    // The hint: a quick magic arpeggio upwards with a shimmer.
    {
        auto& p = sound("prop_hint");
        const double arp[4] = {E5, N(11), B5, E6};
        for (int i = 0; i < 4; ++i) Add(p, Chime(i * 0.06, 0.3, arp[i], 0.35));
        p.push_back(Noise(0.05, 0.4, 8000, 0.08, 0.05, 1));
    }
    // Undo: a whoosh sweeping down with a falling tone under it.
    {
        auto& p = sound("prop_back");
        p.push_back(Noise(0, 0.35, 2600, 0.7, 0.08, 0.6, 450));
        p.push_back(Tone(0.02, 0.3, 760, 0.3, 0.02, 0.8, Wave::Triangle, 360));
    }
    // Fireworks: a whistle rising, then three bangs with crackle after each.
    {
        auto& p = sound("victory_firework");
        p.push_back(Tone(0, 0.35, 900, 0.22, 0.03, 0.2, Wave::Sine, 2300));
        for (double t : {0.36, 0.56, 0.72}) {
            p.push_back(Noise(t, 0.28, 700, 0.9, 0.001, 1.6, 200));
            p.push_back(Noise(t + 0.04, 0.35, 5500, 0.3, 0.01, 1.8));
        }
    }
    // The win: a brassy pick-up of three notes into a held major chord.
    {
        auto& p = sound("victory");
        p.push_back(Tone(0, 0.15, G4, 0.45, 0.01, 0.6, Wave::Soft));
        p.push_back(Tone(0.15, 0.15, C5, 0.45, 0.01, 0.6, Wave::Soft));
        p.push_back(Tone(0.3, 0.15, E5, 0.45, 0.01, 0.6, Wave::Soft));
        Add(p, Chord(0.45, 1.0, {C5, E5, G5, C6}, 0.32, Wave::Soft, 0.02, 0.7));
        Add(p, Chime(0.45, 0.6, C6 * 2, 0.12));
        p.push_back(Noise(0.45, 0.5, 9000, 0.06, 0.02, 1.2));
    }
    // A star lands: a high bright ding.
    {
        auto& p = sound("victory_star");
        Add(p, Chime(0, 0.45, E6, 0.5));
        p.push_back(Tone(0, 0.35, B6, 0.2, 0.002, 1.4));
    }
    // Losing: three soft notes falling in a minor key, the last sagging.
    {
        auto& p = sound("fail");
        p.push_back(Tone(0, 0.28, G4, 0.5, 0.02, 0.7, Wave::Triangle));
        p.push_back(Tone(0.26, 0.28, N(-6), 0.5, 0.02, 0.7, Wave::Triangle));
        p.push_back(Tone(0.52, 0.65, C4, 0.55, 0.02, 0.8, Wave::Triangle, C4 * 0.94));
    }
    // Gold into the pig bank: the two-note coin chime.
    {
        auto& p = sound("pig_bank_gold_in");
        Add(p, Coin(0, 0.09, B5, 0.45));
        Add(p, Coin(0.08, 0.4, E6, 0.5));
    }
    // A chest opening: the lid creaks, air rushes out, a sparkle rises.
    {
        auto& p = sound("chest_open");
        p.push_back(Tone(0, 0.22, 170, 0.35, 0.01, 0.3, Wave::Soft, 260));
        p.push_back(Noise(0.12, 0.3, 700, 0.45, 0.05, 0.8, 3200));
        const double arp[4] = {G5, B5, D6, G6};
        for (int i = 0; i < 4; ++i) Add(p, Chime(0.25 + i * 0.07, 0.4, arp[i], 0.3));
    }
    return all;
}

double WaveAt(Wave w, double phase) {
    switch (w) {
        case Wave::Sine:
            return std::sin(phase);
        case Wave::Triangle:
            return 2.0 / kPi * std::asin(std::sin(phase));
        case Wave::Soft:
            return (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase) +
                    0.15 * std::sin(4 * phase)) / 1.6;
    }
    return 0;
}

double Envelope(const Part& p, double t) {
    const double attack = p.attack > 0 ? std::min(1.0, t / p.attack) : 1.0;
    const double decay = std::exp(-6.9 * p.decay * t / p.length);
    const double tail = std::min(1.0, (p.length - t) / 0.004);  // no click at the end
    return attack * decay * std::max(0.0, tail);
}

// The pitch at t: an exponential glide when hzEnd is set.
double HzAt(const Part& p, double t) {
    return p.hzEnd > 0 ? p.hz * std::pow(p.hzEnd / p.hz, t / p.length) : p.hz;
}

void Render(const Part& p, uint32_t seed, std::vector<double>& mix) {
    const size_t first = static_cast<size_t>(std::lround(p.start * kRate));
    const size_t count = static_cast<size_t>(std::lround(p.length * kRate));
    if (mix.size() < first + count) mix.resize(first + count, 0.0);
    double phase = 0;
    uint32_t state = seed * 2654435761u + 1u;
    double low = 0, band = 0;  // state-variable filter
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = HzAt(p, t);
        double v;
        if (p.noise) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double white = static_cast<double>(state) / 2147483648.0 - 1.0;
            const double f = 2.0 * std::sin(kPi * std::min(hz, kRate / 4.0) / kRate);
            const double q = 0.6;
            low += f * band;
            const double high = white - low - q * band;
            band += f * high;
            v = band;
        } else {
            phase += 2 * kPi * hz / kRate;
            v = WaveAt(p.wave, phase);
        }
        mix[first + i] += v * Envelope(p, t) * p.level;
    }
}

}  // namespace

const std::vector<Sound>& All() {
    static const std::vector<Sound> all = Make();
    return all;
}

std::vector<int16_t> Synthesise(const Sound& sound) {
    std::vector<double> mix;
    uint32_t seed = 1;
    for (const Part& p : sound.parts) Render(p, seed++, mix);
    double peak = 0;
    for (double v : mix) peak = std::max(peak, std::abs(v));
    const double gain = peak > 0 ? 0.8 * 32767.0 / peak : 0.0;
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) out[i] = static_cast<int16_t>(std::lround(mix[i] * gain));
    return out;
}

namespace {
void Put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}
}  // namespace

std::string Wav(const std::vector<int16_t>& samples) {
    std::string s = "RIFF";
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    Put32(s, 36 + dataSize);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);  // PCM
    Put16(s, 1);  // mono
    Put32(s, kRate);
    Put32(s, kRate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, dataSize);
    for (int16_t v : samples) Put16(s, static_cast<uint16_t>(v));
    return s;
}

}  // namespace sounds
