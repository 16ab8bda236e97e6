// A broken-down calendar time, as the clock's zone conversions produce it
// and as the text formatter prints it. Plain data: no zone is attached.
#pragma once

namespace engine {

struct CivilTime {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 4;  // 0 = Sunday; 1970-01-01 was a Thursday

    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

}  // namespace engine
