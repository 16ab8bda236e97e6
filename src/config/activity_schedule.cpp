#include "src/config/activity_schedule.h"

#include <algorithm>
#include <cmath>

#include "engine/time/clock.h"
#include "src/core/logger.h"

namespace ActivitySchedule {

namespace {

// A 64-bit count taken into 32 bits the way a checked-free conversion
// would: the low 32 bits, as two's complement.
int32_t To32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

Orvel::Time::DateTime ParseStart(const std::string& text) {
    return Orvel::Time::TimeUtils::GetDateTimeByString(text, Orvel::Time::TimeUtils::TimeFormatFull, true);
}

Result Evaluate(const Inputs& in, int maxPassedLevel, User user) {
    return EvaluateAt(in, maxPassedLevel, user, Orvel::Time::TimeUtils::LocalNow());
}

Result EvaluateAt(const Inputs& in, int maxPassedLevel, User user, const Orvel::Time::DateTime& localNow) {
    Result r;
    if (!in.switchOn) return r;
    if (maxPassedLevel < in.unlockLevel) return r;
    // Both readings taken as they stand on the wall clock.
    const int64_t diffMs = engine::Clock::FromUtc(localNow.time) - engine::Clock::FromUtc(in.start.time);
    if (diffMs < 0) return r;
    r.started = true;
    const int32_t period = To32(static_cast<int64_t>(in.run) + in.cool);
    if (period <= 0) {
        Logs::Common()->Warning("Activity schedule with a period of {0} s (run {1}, cool-down {2}) stays closed",
                                period, in.run, in.cool);
        r.started = false;
        return r;
    }
    // Nearest whole second, halves to the even second.
    const int32_t elapsed = To32(static_cast<int64_t>(std::nearbyint(static_cast<double>(diffMs) / 1000.0)));
    if (elapsed < 0) {
        r.started = false;
        return r;
    }
    if (user == User::StarLeague)
        r.issue = static_cast<int32_t>(std::floor(static_cast<float>(elapsed) / static_cast<float>(period)));
    else
        r.issue = elapsed / period;
    r.secondsInto = elapsed % period;
    r.running = user == User::StarLeague ? r.secondsInto <= in.run : r.secondsInto < in.run;
    if (r.running) {
        // The gold block and the treasure chain take the time left from the
        // phase of the unrounded elapsed time, rounded only then.
        const int32_t phase =
            user == User::StarLeague
                ? r.secondsInto
                : static_cast<int32_t>(std::nearbyint(std::fmod(static_cast<double>(diffMs) / 1000.0, period)));
        r.remaining = static_cast<float>(std::max(in.run - phase, 0));
    }
    return r;
}

bool StartsNewIssue(const Result& r, int32_t storedIssue, User user) {
    if (!r.running) return false;
    return user == User::TreasureChain ? r.issue > storedIssue : r.issue != storedIssue;
}

}  // namespace ActivitySchedule
