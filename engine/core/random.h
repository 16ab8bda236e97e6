// The shared engine random generator and the process-wide shuffle
// generator. Each draws from its own service slot of RandomSource (keyed by
// Random and ShuffleRandom; a freshly seeded xorshift by default), so tests
// can pin or script them:
//
//   engine::Service<engine::RandomSource, engine::Random>::Install(std::make_shared<engine::XorShiftSource>(7));
//
// Game code keeps its own seeded generators; these are for effects and
// casual choices.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual uint32_t NextU32() = 0;
    virtual void Seed(uint32_t seed) = 0;
};

// xorshift128, seeded through splitmix so nearby seeds differ.
class XorShiftSource final : public RandomSource {
public:
    // Seeded from the system's entropy.
    XorShiftSource();
    explicit XorShiftSource(uint32_t seed) { Seed(seed); }
    uint32_t NextU32() override;
    void Seed(uint32_t seed) override;

private:
    uint32_t s_[4];
};

class Random {
public:
    using DefaultService = XorShiftSource;  // the real generator, not a stand-in
    static constexpr bool kQuietDefault = true;

    // Both ends included.
    static float Range(float min, float max);
    // Top excluded; returns min when max <= min.
    static int Range(int min, int max);
    // In [0, 1], both ends included.
    static float Value();
    static void InitState(uint32_t seed);
};

class ShuffleRandom {
public:
    using DefaultService = XorShiftSource;
    static constexpr bool kQuietDefault = true;

    // In [0, maxExclusive); 0 when maxExclusive <= 0.
    static int Next(int maxExclusive);
    // In [min, maxExclusive).
    static int Next(int min, int maxExclusive);
    // In [0, 1).
    static double NextDouble();

    template <class T>
    static void Shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) {
            size_t j = static_cast<size_t>(Next(static_cast<int>(i)));
            std::swap(v[i - 1], v[j]);
        }
    }
};

}  // namespace engine
