// Date conversions every persisted timestamp uses: whole seconds (or days)
// from 1970-01-01 00:00 of the same clock, the texts "yyyyMMddHHmmss" and
// "yyyyMMdd", splitting second counts, countdown texts, and the stopwatch
// record of the game-time triggers.
//
// A date-time is a calendar reading plus what it is: local, UTC or
// unmarked. Seconds are counted on the reading itself, so a local date-time
// gives local seconds and a UTC one UTC seconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/time/civil.h"

namespace Orvel::Time {

enum class DateTimeKind { Unspecified, Utc, Local };

struct DateTime {
    using Kind = DateTimeKind;
    engine::CivilTime time;
    Kind kind = Kind::Unspecified;

    // The weekday follows from the date and is left out.
    friend bool operator==(const DateTime& a, const DateTime& b) {
        const engine::CivilTime& x = a.time;
        const engine::CivilTime& y = b.time;
        return a.kind == b.kind && x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour &&
               x.minute == y.minute && x.second == y.second && x.millisecond == y.millisecond;
    }
};

class TimeUtils {
public:
    static constexpr const char* TimeFormatFull = "yyyyMMddHHmmss";
    static constexpr const char* TimeFormatDate = "yyyyMMdd";
    static constexpr int SecondsPerMinute = 60;
    static constexpr int SecondsPerHour = 3600;
    static constexpr int SecondsPerDay = 86400;
    static const DateTime ZeroUTC;
    static const DateTime ZeroLocal;

    static int64_t TotalSeconds(const DateTime& dt);
    static int64_t TotalDays(const DateTime& dt);

    // Exact parse with the invariant culture. On a text that does not parse:
    // the error "时间配置错误" and the device's local time now.
    static DateTime GetDateTimeByString(std::string_view text, std::string_view format, bool isLocal);
    // The same without the fallback: false when the text does not parse.
    static bool TryGetDateTimeByString(std::string_view text, std::string_view format, bool isLocal, DateTime& out);

    static std::string ToStringDate(const DateTime& dt);
    static std::string ToStringFull(const DateTime& dt);

    static void SecondsToDetailTime(int64_t total, int& days, int& hours, int& minutes, int& seconds);
    static void SecondsToDetailTime(int64_t total, int64_t& hours, int& minutes, int& seconds);

    // One day or more: dayFormat with {0} = days and {1} = hours of the day;
    // otherwise "HH:mm:ss" of the rest.
    static std::string GetTimeStringBySeconds(float remaining, const std::string& dayFormat);
    template <class LanguageEntry>
    static std::string GetTimeStringBySeconds(float remaining, const LanguageEntry& entry) {
        return GetTimeStringBySeconds(remaining, entry.value);
    }

    static DateTime GetDateTimeBySeconds(int64_t seconds);
    static DateTime LocalNow();
    static DateTime UtcNow();
};

// Per-key wall-clock stopwatch: only the time between samples taken while
// running accumulates.
struct TimeTriggerOne {
    std::string key;
    int nTime = 0;
    DateTime dateTime;
    bool bEnd = false;

    void Init();
    void Update(const DateTime& now);
};

}  // namespace Orvel::Time
