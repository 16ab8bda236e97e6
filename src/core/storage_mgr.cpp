/*
 * Reads and writes typed values in the engine's preference store and converts date-times to and
 * from text. A stored date is trimmed, then tried as ISO text and after that as month-first text;
 * both readers move a TextReader over the characters and fill a Reading. The zone found there
 * decides whether the fields are kept as written or converted to local time.
 */
#include "src/core/storage_mgr.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/core/service.h"
#include "engine/time/clock.h"

namespace {

using DateTime = StorageMgr::DateTime;

engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }

// A forward-only cursor over text it does not own, so the characters must outlive it. A failed Eat
// leaves the position alone, but a failed Digits has already consumed the digits it saw.
class TextReader {
public:
    explicit TextReader(std::string_view text) : s_(text) {}
    bool End() const { return i_ == s_.size(); }
    bool Eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Between min and max decimal digits.
    bool Digits(int min, int max, int& out, int* count = nullptr) {
        int n = 0, v = 0;
        // Stopping at max also keeps v from overflowing; the callers ask for seven digits at most.
        // Digits beyond max stay unread for the next step to reject.
        while (n < max && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            v = v * 10 + (s_[i_++] - '0');
            ++n;
        }
        if (count) *count = n;
        out = v;
        return n >= min;
    }
    bool NextIsDigit() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }

private:
    std::string_view s_;
    size_t i_ = 0;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Checks the fields against the real calendar: 29 February passes for 2000 and 2024 but not for
// 1900. Second 60 is refused. Milliseconds need no test, as ReadClock yields 0 to 999.
bool ValidCivil(const engine::CivilTime& t) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12) return false;
    bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    int days = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
    return t.day >= 1 && t.day <= days && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
           t.second >= 0 && t.second < 60;
}

// With its weekday filled in.
engine::CivilTime Normalised(const engine::CivilTime& t) { return engine::Clock::ToUtc(engine::Clock::FromUtc(t)); }

enum class Zone { None, Utc, Offset };

// The time holds the fields as written, before any offset is applied. The offset stays 0 for Utc,
// which lets ToLocal treat both zoned cases alike.
struct Reading {
    engine::CivilTime time;
    Zone zone = Zone::None;
    int offsetSeconds = 0;
};

// HH:mm[:ss[.fraction]]; the fraction is kept to the millisecond.
bool ReadClock(TextReader& r, engine::CivilTime& t) {
    // The hour may have one digit, so "7:05" is accepted while "7:5" is not.
    if (!r.Digits(1, 2, t.hour) || !r.Eat(':') || !r.Digits(2, 2, t.minute)) return false;
    if (!r.Eat(':')) return true;
    if (!r.Digits(2, 2, t.second)) return false;
    if (r.Eat('.')) {
        int digits = 0, fraction = 0;
        if (!r.Digits(1, 7, fraction, &digits)) return false;
        // The digit count gives the fraction its scale: ".1234567" is cut, not rounded, to 123,
        // and ".5" grows to 500.
        while (digits > 3) {
            fraction /= 10;
            --digits;
        }
        while (digits < 3) {
            fraction *= 10;
            ++digits;
        }
        t.millisecond = fraction;
    }
    return true;
}

// yyyy-MM-dd, then optionally 'T' or ' ' and the clock, then optionally
// "Z" or an offset (+08:00, +0800, +08).
bool ReadIso(std::string_view text, Reading& out) {
    TextReader r(text);
    engine::CivilTime t;
    if (!r.Digits(4, 4, t.year) || !r.Eat('-') || !r.Digits(2, 2, t.month) || !r.Eat('-') || !r.Digits(2, 2, t.day)) {
        return false;
    }
    if (!r.End()) {
        if (!(r.Eat('T') || r.Eat(' ')) || !ReadClock(r, t)) return false;
        if (r.Eat('Z')) {
            out.zone = Zone::Utc;
        } else if (r.NextIsDigit()) {
            return false;
        } else {
            bool minus = r.Eat('-');
            if (minus || r.Eat('+')) {
                int hours = 0, minutes = 0;
                if (!r.Digits(2, 2, hours)) return false;
                // Once a colon is read the minutes are mandatory, so "+08:" fails while "+08"
                // passes with zero minutes.
                bool colon = r.Eat(':');
                if (colon || r.NextIsDigit()) {
                    if (!r.Digits(2, 2, minutes)) return false;
                }
                if (hours > 14 || minutes > 59) return false;
                out.zone = Zone::Offset;
                // The sign covers hours and minutes together: "-05:30" gives -(18000 + 1800) =
                // -19800.
                out.offsetSeconds = (minus ? -1 : 1) * (hours * 3600 + minutes * 60);
            }
        }
    }
    // Anything left over, such as a letter after the clock, fails here. The zone may already be
    // set by then, so out is meaningful only when the result is true.
    if (!r.End() || !ValidCivil(t)) return false;
    out.time = Normalised(t);
    return true;
}

// The invariant culture's short form: M/d/yyyy, optionally a space and the clock.
bool ReadInvariant(std::string_view text, Reading& out) {
    TextReader r(text);
    engine::CivilTime t;
    // The month comes first: "3/4/2024" is 4 March.
    if (!r.Digits(1, 2, t.month) || !r.Eat('/') || !r.Digits(1, 2, t.day) || !r.Eat('/') || !r.Digits(4, 4, t.year)) {
        return false;
    }
    if (!r.End() && (!r.Eat(' ') || !ReadClock(r, t))) return false;
    if (!r.End() || !ValidCivil(t)) return false;
    out.time = Normalised(t);
    return true;
}

// The local reading of an instant given with its offset.
DateTime ToLocal(const Reading& reading) {
    // An offset says how far local time is ahead of UTC, so it is subtracted: 08:00 at +08:00 is
    // 00:00 UTC.
    int64_t utcMs = engine::Clock::FromUtc(reading.time) - int64_t(reading.offsetSeconds) * 1000;
    return DateTime{engine::Clock::ToLocal(utcMs), DateTime::Kind::Local};
}

}  // namespace

std::string StorageMgr::IsoText(const DateTime& d) {
    const engine::CivilTime& t = d.time;
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                          t.second);
    std::string text(buf, static_cast<size_t>(n));
    // A whole second gets no fraction at all; 120 ms is written as ".12" once its trailing zeros
    // are dropped.
    if (t.millisecond != 0) {
        std::snprintf(buf, sizeof buf, ".%03d", t.millisecond);
        std::string fraction = buf;
        while (fraction.back() == '0') fraction.pop_back();
        text += fraction;
    }
    if (d.kind == DateTime::Kind::Utc) {
        text += 'Z';
    } else if (d.kind == DateTime::Kind::Local) {
        // The offset is looked up for the date being written rather than for now, because daylight
        // saving can make the two differ.
        int offset = engine::Clock::UtcOffsetSeconds(engine::Clock::FromLocal(t));
        // The sign is printed separately from the magnitude; -1800 seconds becomes 30 minutes and
        // "-00:30", where a signed hour of 0 would lose the minus.
        int magnitude = std::abs(offset) / 60;
        std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
        text += buf;
    }
    return text;
}

// Stricter than GetDateTime: no trimming and no month-first form. On false, d is left untouched.
bool StorageMgr::ReadIsoText(const std::string& text, DateTime& d) {
    Reading reading;
    if (!ReadIso(text, reading)) return false;
    switch (reading.zone) {
        case Zone::None:
            d = DateTime{reading.time, DateTime::Kind::Unspecified};
            break;
        case Zone::Utc:
            d = DateTime{reading.time, DateTime::Kind::Utc};
            break;
        case Zone::Offset:
            d = ToLocal(reading);
            break;
    }
    return true;
}

int StorageMgr::GetInt(const std::string& key, int value) { return Prefs().GetInt(key, value); }
float StorageMgr::GetFloat(const std::string& key, float value) { return Prefs().GetFloat(key, value); }
// Only a stored 1 reads as true; 2, for instance, gives false.
bool StorageMgr::GetBool(const std::string& key, bool b) { return Prefs().GetInt(key, b ? 1 : 0) == 1; }
std::string StorageMgr::GetString(const std::string& key, const std::string& value) {
    return Prefs().GetString(key, value);
}

StorageMgr::DateTime StorageMgr::GetDateTime(const std::string& key, DateTime value) {
    std::string stored = Prefs().GetString(key, "");
    // A missing key and an empty text both give the caller's default, whereas a text that cannot
    // be parsed throws below.
    if (stored.empty()) return value;
    std::string_view text = Trim(stored);
    Reading reading;
    // One reading can serve both attempts: ISO text needs four digits and "-", the other form one
    // or two digits and "/". A zone left by a failed first attempt therefore never joins a success
    // of the second.
    if (ReadIso(text, reading) || ReadInvariant(text, reading)) {
        // A text with a zone names an instant, read as local time.
        if (reading.zone != Zone::None) return ToLocal(reading);
        return DateTime{reading.time, DateTime::Kind::Unspecified};
    }
    throw engine::Failure("StorageMgr.GetDateTime: the text of \"" + key + "\" is not a date-time");
}

void StorageMgr::DelKey(const std::string& key) { Prefs().DeleteKey(key); }
void StorageMgr::SetInt(const std::string& key, int value) { Prefs().SetInt(key, value); }
void StorageMgr::SetFloat(const std::string& key, float value) { Prefs().SetFloat(key, value); }
void StorageMgr::SetBool(const std::string& key, bool b) { Prefs().SetInt(key, b ? 1 : 0); }
void StorageMgr::SetString(const std::string& key, const std::string& value) { Prefs().SetString(key, value); }
bool StorageMgr::IsHave(const std::string& key) { return Prefs().HasKey(key); }

std::string StorageMgr::Dump(const nlohmann::json& j) {
    // The replace handler substitutes invalid UTF-8 with U+FFFD, where the default handler would
    // throw. Indent -1 keeps the output on one line.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
// The same settings for the type that keeps its members in insertion order.
std::string StorageMgr::Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
