#include "engine/core/random.h"

#include <random>

#include "engine/core/service.h"

namespace engine {
namespace {

uint32_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

uint32_t FreshSeed() {
    std::random_device rd;
    return rd();
}

RandomSource& EngineSource() { return Service<RandomSource, Random>::Get(); }
RandomSource& ShuffleSource() { return Service<RandomSource, ShuffleRandom>::Get(); }

// Unbiased draw in [0, n) for n > 0 (rejection sampling).
uint32_t Below(RandomSource& src, uint32_t n) {
    uint32_t limit = UINT32_MAX - UINT32_MAX % n;
    uint32_t r;
    do {
        r = src.NextU32();
    } while (r >= limit);
    return r % n;
}

}  // namespace

XorShiftSource::XorShiftSource() { Seed(FreshSeed()); }

void XorShiftSource::Seed(uint32_t seed) {
    uint64_t x = seed;
    for (auto& s : s_) s = SplitMix(x);
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t XorShiftSource::NextU32() {
    uint32_t t = s_[3];
    uint32_t s = s_[0];
    s_[3] = s_[2];
    s_[2] = s_[1];
    s_[1] = s;
    t ^= t << 11;
    t ^= t >> 8;
    s_[0] = t ^ s ^ (s >> 19);
    return s_[0];
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(Below(EngineSource(), span)));
}

float Random::Value() {
    // 24 bits so every value is exact in a float and 1.0 is reachable.
    uint32_t r = EngineSource().NextU32() >> 8;
    return static_cast<float>(r) / static_cast<float>((1u << 24) - 1);
}

void Random::InitState(uint32_t seed) { EngineSource().Seed(seed); }

int ShuffleRandom::Next(int maxExclusive) {
    if (maxExclusive <= 0) return 0;
    return static_cast<int>(Below(ShuffleSource(), static_cast<uint32_t>(maxExclusive)));
}

int ShuffleRandom::Next(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>(Below(ShuffleSource(), span)));
}

double ShuffleRandom::NextDouble() {
    uint64_t hi = ShuffleSource().NextU32() >> 5, lo = ShuffleSource().NextU32() >> 6;
    return static_cast<double>((hi << 26) | lo) / 9007199254740992.0;  // 2^53
}

}  // namespace engine
