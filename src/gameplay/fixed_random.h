// The seeded generator of level selection: Park and Miller's minimal
// standard generator with multiplier 48271, stepped with Schrage's method so
// that no intermediate value leaves 32-bit signed range. A level seeded with
// its number draws the same on every device and every retry.
//
//   FixedRandom random(levelNumber);
//   int index = random.Range(0, candidateCount);   // one step
#pragma once

#include <cstdint>

class FixedRandom {
public:
    static constexpr int32_t A = 48271;
    static constexpr int32_t M = 2147483647;  // 2^31 - 1
    static constexpr int32_t Q = M / A;       // 44488
    static constexpr int32_t R = M % A;       // 3399

    // A negative seed starts at seed + M.
    explicit FixedRandom(int32_t seed);

    // Steps the state and answers the new state.
    int64_t RandomInt();
    // min when max - min < 1 (no step); else one step and
    // min + state mod (max - min): max is never answered.
    int32_t Range(int32_t min, int32_t max);
    int64_t Range(int64_t min, int64_t max);
    int64_t RandomInt(int64_t min, int64_t max) { return Range(min, max); }
    // The mapping of Range for a given state, without stepping anything.
    static int64_t ConvertState(int32_t state, int64_t min, int64_t max);

    int32_t CurrentState() const { return _currentState; }

private:
    void Next();

    int32_t _currentState;
};

namespace Orvel::Tessarine::GamePlay {
using ::FixedRandom;
}
