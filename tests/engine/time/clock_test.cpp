#include <gtest/gtest.h>

#include "engine/time/clock.h"
#include "engine/time/time.h"
#include "tests/support/world.h"

using engine::CivilTime;
using engine::Clock;

namespace {

TEST(Clock, LocalConversionsAcrossDstChanges) {
    shelftest::World w({.utcMs = shelftest::World::UtcMs(2026, 3, 8, 6, 0, 0), .zone = "America/New_York"});
    struct Case {
        const char* what;
        CivilTime utc;
        CivilTime local;
        int offsetHours;
    };
    // 2026: DST starts 8 March 02:00 local (07:00 UTC) and ends 1 November 02:00 local (06:00 UTC).
    const Case cases[] = {
        {"before spring change", {2026, 3, 8, 6, 59, 0}, {2026, 3, 8, 1, 59, 0}, -5},
        {"after spring change", {2026, 3, 8, 7, 0, 0}, {2026, 3, 8, 3, 0, 0}, -4},
        {"summer", {2026, 7, 1, 12, 0, 0}, {2026, 7, 1, 8, 0, 0}, -4},
        {"first 01:30 in autumn", {2026, 11, 1, 5, 30, 0}, {2026, 11, 1, 1, 30, 0}, -4},
        {"second 01:30 in autumn", {2026, 11, 1, 6, 30, 0}, {2026, 11, 1, 1, 30, 0}, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t ms = Clock::FromUtc(c.utc);
        CivilTime local = Clock::ToLocal(ms);
        local.dayOfWeek = c.local.dayOfWeek;
        EXPECT_EQ(local, c.local);
        EXPECT_EQ(Clock::UtcOffsetSeconds(ms), c.offsetHours * 3600);
    }
    // An ambiguous local time takes the earlier instant; a skipped one moves forward.
    EXPECT_EQ(Clock::FromLocal({2026, 11, 1, 1, 30, 0}), Clock::FromUtc({2026, 11, 1, 5, 30, 0}));
    EXPECT_EQ(Clock::FromLocal({2026, 3, 8, 2, 30, 0}), Clock::FromUtc({2026, 3, 8, 7, 30, 0}));
    EXPECT_EQ(Clock::FromLocal({2026, 7, 1, 8, 0, 0}), Clock::FromUtc({2026, 7, 1, 12, 0, 0}));
}

TEST(Clock, FixedZonesAndTheManualClockAdvancingWithFrames) {
    shelftest::World w({.utcMs = shelftest::World::UtcMs(2026, 12, 31, 20, 0, 0), .zone = "Asia/Shanghai"});
    CivilTime local = Clock::LocalNow();
    EXPECT_EQ(local.year, 2027);
    EXPECT_EQ(local.hour, 4);
    EXPECT_EQ(local.dayOfWeek, 5);  // Friday 1 January 2027
    int64_t before = Clock::UtcNowMs();
    int32_t tick = Clock::TickCount();
    w.Step(64, 1.0 / 64.0);
    EXPECT_EQ(Clock::UtcNowMs() - before, 1000);
    EXPECT_EQ(Clock::TickCount() - tick, 1000);
    EXPECT_DOUBLE_EQ(engine::Time::realtimeSinceStartup(), 1.0);
    w.clock().SetZone("UTC");
    EXPECT_EQ(Clock::LocalNow().hour, 20);
}

TEST(Clock, ZoneNamesAreCheckedAndTheTickWraps) {
    EXPECT_TRUE(Clock::ValidZone("Europe/Berlin"));
    for (const char* bad : {"", "Nowhere/City", "../etc/passwd", "/etc/localtime", "Europe/../../x", "A B"})
        EXPECT_FALSE(Clock::ValidZone(bad)) << bad;
    shelftest::World w({.zone = "Nowhere/City"});
    EXPECT_EQ(Clock::UtcOffsetSeconds(Clock::UtcNowMs()), 0);
    EXPECT_TRUE(w.Logged("Unknown time zone"));
    w.clock().SetUptimeMs(int64_t{1} << 31);
    EXPECT_EQ(Clock::TickCount(), INT32_MIN);
}

}  // namespace
