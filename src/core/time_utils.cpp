/*
 * Converts between calendar readings, counts of seconds and fixed-format text, and does the
 * arithmetic of the stopwatches. Seconds are counted on the reading itself: the kind travels along
 * as a label, and none of the conversions shifts a time zone. TryGetDateTimeByString is the strict
 * parser behind GetDateTimeByString, and TimeTriggerOne adds up the differences between successive
 * readings.
 */
#include "src/core/time_utils.h"

#include <cmath>

#include "engine/log/log.h"
#include "engine/text/format.h"
#include "engine/time/clock.h"

namespace Orvel::Time {
namespace {

// Seconds of a calendar reading counted from 1970-01-01 00:00 of the same clock.
int64_t ReadingSeconds(const engine::CivilTime& t) {
    engine::CivilTime whole = t;
    // Dropped before the division, which truncates towards zero: half a second before 1970 gives
    // -1 this way, where -500 / 1000 would give 0.
    whole.millisecond = 0;
    return engine::Clock::FromUtc(whole) / 1000;
}

// Takes exactly count ASCII digits, with no sign or spaces. On failure pos and out keep their
// values.
bool ReadDigits(std::string_view text, size_t& pos, int count, int& out) {
    if (pos + static_cast<size_t>(count) > text.size()) return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        char c = text[pos + static_cast<size_t>(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += static_cast<size_t>(count);
    out = v;
    return true;
}

// m must be 1 to 12, as it indexes the table. 2000 and 2024 are leap years, 1900 is not.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

}  // namespace

const DateTime TimeUtils::ZeroUTC{engine::CivilTime{1970, 1, 1, 0, 0, 0, 0, 4}, DateTimeKind::Utc};
const DateTime TimeUtils::ZeroLocal{engine::CivilTime{1970, 1, 1, 0, 0, 0, 0, 4}, DateTimeKind::Local};

int64_t TimeUtils::TotalSeconds(const DateTime& dt) {
    // Both zeros have the same reading: the kind changes nothing here.
    return ReadingSeconds(dt.time) - ReadingSeconds(dt.kind == DateTimeKind::Local ? ZeroLocal.time : ZeroUTC.time);
}

int64_t TimeUtils::TotalDays(const DateTime& dt) { return TotalSeconds(dt) / SecondsPerDay; }

bool TimeUtils::TryGetDateTimeByString(std::string_view text, std::string_view format, bool isLocal, DateTime& out) {
    // Fields the format does not name keep these values, so a date-only format yields midnight.
    engine::CivilTime t{1, 1, 1, 0, 0, 0, 0, 1};
    size_t pos = 0;
    for (size_t i = 0; i < format.size();) {
        char f = format[i];
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == f) ++run;
        // Stays null for a character that is not a field letter; the text must then repeat that
        // character exactly.
        int* field = nullptr;
        switch (f) {
            case 'y': field = &t.year; break;
            case 'M': field = &t.month; break;
            case 'd': field = &t.day; break;
            case 'H': field = &t.hour; break;
            case 'm': field = &t.minute; break;
            case 's': field = &t.second; break;
            case 'f': field = &t.millisecond; break;
            default: break;
        }
        if (field) {
            int width = static_cast<int>(run);
            if (f == 'y' && run != 4) return false;  // only the fixed-width forms are used
            if (f != 'y' && f != 'f' && run != 2) return false;
            if (!ReadDigits(text, pos, width, *field)) return false;
            // Scales the fraction to milliseconds whatever its width: "5" becomes 500 and
            // "1234567" becomes 123.
            if (f == 'f') {
                for (size_t k = run; k < 3; ++k) *field *= 10;
                for (size_t k = 3; k < run; ++k) *field /= 10;
            }
        } else {
            for (size_t k = 0; k < run; ++k) {
                if (pos >= text.size() || text[pos] != f) return false;
                ++pos;
            }
        }
        i += run;
    }
    if (pos != text.size()) return false;
    // The month is tested before DaysInMonth uses it as an index. The time fields need only upper
    // limits, since ReadDigits yields no negative number.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59 || t.year < 1)
        return false;
    // Day of the week from the reading.
    engine::CivilTime norm = engine::Clock::ToUtc(engine::Clock::FromUtc(t));
    t.dayOfWeek = norm.dayOfWeek;
    out = DateTime{t, isLocal ? DateTimeKind::Local : DateTimeKind::Unspecified};
    return true;
}

// The caller cannot tell the fallback from a parsed reading; code that must know, such as
// TimeManager::OnServerTime, calls the Try form.
DateTime TimeUtils::GetDateTimeByString(std::string_view text, std::string_view format, bool isLocal) {
    DateTime out;
    if (TryGetDateTimeByString(text, format, isLocal, out)) return out;
    engine::LogError("时间配置错误");
    return LocalNow();
}

std::string TimeUtils::ToStringDate(const DateTime& dt) { return engine::text::Format("{0:yyyyMMdd}", dt.time); }

std::string TimeUtils::ToStringFull(const DateTime& dt) {
    return engine::text::Format("{0:yyyyMMddHHmmss}", dt.time);
}

// Each unit is taken from what the larger ones leave: 93784 splits into 1 day, 2 hours, 3 minutes
// and 4 seconds.
void TimeUtils::SecondsToDetailTime(int64_t total, int& days, int& hours, int& minutes, int& seconds) {
    int64_t d = total / SecondsPerDay;
    int64_t rest = total - d * SecondsPerDay;
    int64_t h = rest / SecondsPerHour;
    int64_t m = (rest - h * SecondsPerHour) / SecondsPerMinute;
    days = static_cast<int>(d);
    hours = static_cast<int>(h);
    minutes = static_cast<int>(m);
    seconds = static_cast<int>(rest - h * SecondsPerHour - m * SecondsPerMinute);
}

// Hours are not folded into days here: 93784 gives 26, 3 and 4.
void TimeUtils::SecondsToDetailTime(int64_t total, int64_t& hours, int& minutes, int& seconds) {
    hours = total / SecondsPerHour;
    int64_t rest = total - hours * SecondsPerHour;
    minutes = static_cast<int>(rest / SecondsPerMinute);
    seconds = static_cast<int>(rest - minutes * SecondsPerMinute);
}

std::string TimeUtils::GetTimeStringBySeconds(float remaining, const std::string& dayFormat) {
    // Rounded down, so 59.9 seconds remaining shows as 00:00:59.
    int64_t n = static_cast<int64_t>(std::floor(static_cast<double>(remaining)));
    int days, hours, minutes, seconds;
    SecondsToDetailTime(n, days, hours, minutes, seconds);
    // From one day up, dayFormat receives only days and hours; minutes and seconds are left out.
    if (days >= 1) return engine::text::Format(dayFormat, days, hours);
    return engine::text::Format("{0:00}:{1:00}:{2:00}", hours, minutes, seconds);
}

// Undoes TotalSeconds: 86460 gives 00:01:00 on 2 January 1970.
DateTime TimeUtils::GetDateTimeBySeconds(int64_t seconds) {
    return DateTime{engine::Clock::ToUtc(seconds * 1000), DateTimeKind::Unspecified};
}

DateTime TimeUtils::LocalNow() { return DateTime{engine::Clock::LocalNow(), DateTimeKind::Local}; }
DateTime TimeUtils::UtcNow() { return DateTime{engine::Clock::UtcNow(), DateTimeKind::Utc}; }

void TimeTriggerOne::Init() {
    nTime = 0;
    bEnd = false;
    dateTime = TimeUtils::LocalNow();
}

// Adds the stretch since dateTime in whole seconds, then makes now the next starting point so that
// no stretch is counted twice. Both readings must come from the same clock, because their kinds
// are not compared.
void TimeTriggerOne::Update(const DateTime& now) {
    if (bEnd) return;
    // Wall-clock difference of the two readings, whole seconds.
    int64_t ms = engine::Clock::FromUtc(now.time) - engine::Clock::FromUtc(dateTime.time);
    nTime += static_cast<int>(ms / 1000);
    dateTime = now;
}

}  // namespace Orvel::Time
