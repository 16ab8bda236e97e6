// The injectable source of wall-clock facts: UTC now, the device's IANA time
// zone, device uptime and the 32-bit millisecond tick. Local-time
// conversions apply the zone's own rules (DST, past offsets) through libc;
// all game code goes through here, never time(nullptr).
//
// The source is a service slot (engine/core/service.h); the system clock is
// its default. Tests install a ManualClock pinned to a date and zone; the
// kernel advances it by each frame's unscaled delta.
//
//   engine::Service<engine::ClockSource>::Install(std::make_shared<engine::ManualClock>(ms, "UTC"));
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/time/civil.h"

namespace engine {

class SystemClock;

class ClockSource {
public:
    using DefaultService = SystemClock;  // the real clock, not a stand-in
    static constexpr bool kQuietDefault = true;
    virtual ~ClockSource() = default;
    virtual int64_t UtcNowMs() = 0;
    virtual int64_t UptimeMs() = 0;
    // An IANA zone name ("Asia/Shanghai"); empty means UTC.
    virtual std::string Zone() = 0;
    // Called once per frame with the unscaled delta.
    virtual void Advance(double /*seconds*/) {}
};

// The machine's clocks; the zone is the TZ variable or /etc/localtime's.
class SystemClock final : public ClockSource {
public:
    SystemClock();
    int64_t UtcNowMs() override;
    int64_t UptimeMs() override;
    std::string Zone() override { return zone_; }

private:
    std::string zone_;
};

class ManualClock final : public ClockSource {
public:
    ManualClock(int64_t utcMs, std::string zone, int64_t uptimeMs = 3'600'000)
        : utcMs_(utcMs), uptimeMs_(uptimeMs), zone_(std::move(zone)) {}
    int64_t UtcNowMs() override { return utcMs_; }
    int64_t UptimeMs() override { return uptimeMs_; }
    std::string Zone() override { return zone_; }
    void Advance(double seconds) override;

    void SetUtcMs(int64_t ms) { utcMs_ = ms; fractionMs_ = 0; }
    void SetZone(std::string zone) { zone_ = std::move(zone); }
    void SetUptimeMs(int64_t ms) { uptimeMs_ = ms; }
    void AdvanceMs(int64_t ms) { utcMs_ += ms; uptimeMs_ += ms; }

private:
    int64_t utcMs_;
    int64_t uptimeMs_;
    double fractionMs_ = 0;
    std::string zone_;
};

class Clock {
public:
    static int64_t UtcNowMs();
    static int64_t UtcNowSeconds();
    static int64_t UptimeMs();
    // Milliseconds since the device started, wrapping at 32 bits.
    static int32_t TickCount();
    static std::string Zone();

    static CivilTime UtcNow() { return ToUtc(UtcNowMs()); }
    static CivilTime LocalNow() { return ToLocal(UtcNowMs()); }
    static CivilTime ToUtc(int64_t utcMs);
    static CivilTime ToLocal(int64_t utcMs);
    // Milliseconds from the epoch of a UTC calendar time.
    static int64_t FromUtc(const CivilTime& t);
    // Of a local calendar time in the current zone; a time skipped by a DST
    // change moves forward, an ambiguous one takes the earlier instant.
    static int64_t FromLocal(const CivilTime& t);
    // Seconds east of UTC at that instant in the current zone.
    static int UtcOffsetSeconds(int64_t utcMs);

    // A zone name is usable when tzdata knows it.
    static bool ValidZone(const std::string& zone);
};

}  // namespace engine
