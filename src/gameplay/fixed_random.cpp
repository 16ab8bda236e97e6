/*
 * Yields a repeatable number sequence from a seed: each draw advances one 32-bit state, and the
 * Range forms fold it into an interval by remainder.
 */
#include "src/gameplay/fixed_random.h"

FixedRandom::FixedRandom(int32_t seed) : _currentState(seed < 0 ? seed + M : seed) {}

void FixedRandom::Next() {
    const int32_t s = _currentState;
    // Schrage's way of taking A * s modulo M: splitting s by Q keeps the products small, and M is
    // added back below 1.
    int32_t next = A * (s % Q) - R * (s / Q);
    if (next < 1) next += M;
    _currentState = next;
}

int64_t FixedRandom::RandomInt() {
    Next();
    return _currentState;
}

int32_t FixedRandom::Range(int32_t min, int32_t max) {
    const int64_t span = static_cast<int64_t>(max) - min;
    // An empty range returns min without advancing the sequence.
    if (span < 1) return min;
    Next();
    // max is excluded: for 5 to 8, state 10 gives 5 + 10 % 3 = 6.
    return static_cast<int32_t>(min + _currentState % span);
}

int64_t FixedRandom::Range(int64_t min, int64_t max) {
    if (max <= min) return min;
    // Unsigned: the span of any two 64-bit values fits, without overflow.
    const uint64_t span = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
    Next();
    return static_cast<int64_t>(static_cast<uint64_t>(min) + static_cast<uint64_t>(_currentState) % span);
}

// Maps a given state without touching the generator's own.
int64_t FixedRandom::ConvertState(int32_t state, int64_t min, int64_t max) {
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
    // The remainder keeps the state's sign, as the 32-bit form does.
    const int64_t rest = state < 0 ? -static_cast<int64_t>(static_cast<uint64_t>(-static_cast<int64_t>(state)) % span)
                                   : static_cast<int64_t>(static_cast<uint64_t>(state) % span);
    return static_cast<int64_t>(static_cast<uint64_t>(min) + static_cast<uint64_t>(rest));
}
