#include "engine/time/clock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>

#include "engine/log/log.h"

namespace engine {
namespace {

// TZ and tzset are process state, and the loggers read local time from other
// threads: every zone conversion holds this lock.
std::mutex& ZoneMutex() {
    static std::mutex m;
    return m;
}

// Set TZ only when the zone actually changes. Returns whether the zone is
// unknown (the caller warns once the lock is released: logging reads the clock).
bool ApplyZone(const std::string& zone) {
    static std::string applied = "\x01";
    if (zone == applied) return false;
    applied = zone;
    bool unknown = !zone.empty() && !Clock::ValidZone(zone);
    setenv("TZ", zone.empty() || unknown ? "UTC0" : zone.c_str(), 1);
    tzset();
    return unknown;
}

// Runs f with the current zone applied, under the zone lock.
template <class F>
auto InZone(F&& f) {
    std::string zone = Clock::Zone();
    bool unknown;
    decltype(f()) result;
    {
        std::lock_guard lock(ZoneMutex());
        unknown = ApplyZone(zone);
        result = f();
    }
    if (unknown) LogWarning("Unknown time zone \"" + zone + "\"; using UTC");
    return result;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

CivilTime FromTm(const std::tm& tm, int ms) {
    return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms, tm.tm_wday};
}

std::tm ToTm(const CivilTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = 0;
    return tm;
}

int OffsetAt(int64_t seconds) {
    std::time_t tt = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return static_cast<int>(tm.tm_gmtoff);
}

std::string DetectZone() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string z = tz[0] == ':' ? tz + 1 : tz;
        return Clock::ValidZone(z) ? z : std::string();
    }
    char buf[512];
    ssize_t n = readlink("/etc/localtime", buf, sizeof buf - 1);
    if (n > 0) {
        std::string link(buf, static_cast<size_t>(n));
        auto pos = link.find("zoneinfo/");
        if (pos != std::string::npos) {
            std::string z = link.substr(pos + 9);
            if (Clock::ValidZone(z)) return z;
        }
    }
    std::ifstream f("/etc/timezone");
    std::string z;
    if (f >> z && Clock::ValidZone(z)) return z;
    return {};
}

int64_t FromLocalLocked(const CivilTime& t) {
    std::tm tm = ToTm(t);
    int64_t asUtc = static_cast<int64_t>(timegm(&tm));
    // A local time maps to an instant under the offset in force then; try the
    // offsets from a day either side (no zone changes twice in a day).
    int before = OffsetAt(asUtc - 86400);
    int after = OffsetAt(asUtc + 86400);
    int64_t best = INT64_MAX;
    for (int o : {before, after}) {
        int64_t cand = asUtc - o;
        if (OffsetAt(cand) == o && cand < best) best = cand;
    }
    if (best == INT64_MAX) best = asUtc - before;  // in a skipped hour: move forward
    return best * 1000 + t.millisecond;
}

}  // namespace

SystemClock::SystemClock() : zone_(DetectZone()) {}

int64_t SystemClock::UtcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::UptimeMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void ManualClock::Advance(double seconds) {
    // Keep sub-millisecond remainders so many small frames add up exactly.
    fractionMs_ += seconds * 1000.0;
    double whole = std::floor(fractionMs_);
    fractionMs_ -= whole;
    AdvanceMs(static_cast<int64_t>(whole));
}

int64_t Clock::UtcNowSeconds() { return FloorDiv(UtcNowMs(), 1000); }

int32_t Clock::TickCount() { return static_cast<int32_t>(static_cast<uint32_t>(UptimeMs())); }

bool Clock::ValidZone(const std::string& zone) {
    // A zone is a relative path under the tz database; refuse anything that
    // could name another file.
    if (zone.empty() || zone.size() > 64 || zone[0] == '/' || zone.find("..") != std::string::npos) return false;
    for (char c : zone) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                  c == '_' || c == '-' || c == '+';
        if (!ok) return false;
    }
    struct stat st{};
    std::string path = "/usr/share/zoneinfo/" + zone;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CivilTime Clock::ToUtc(int64_t utcMs) {
    int64_t secs = FloorDiv(utcMs, 1000);
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return FromTm(tm, static_cast<int>(utcMs - secs * 1000));
}

CivilTime Clock::ToLocal(int64_t utcMs) {
    return InZone([utcMs] {
        int64_t secs = FloorDiv(utcMs, 1000);
        std::time_t tt = static_cast<std::time_t>(secs);
        std::tm tm{};
        localtime_r(&tt, &tm);
        return FromTm(tm, static_cast<int>(utcMs - secs * 1000));
    });
}

int64_t Clock::FromUtc(const CivilTime& t) {
    std::tm tm = ToTm(t);
    return static_cast<int64_t>(timegm(&tm)) * 1000 + t.millisecond;
}

int64_t Clock::FromLocal(const CivilTime& t) {
    return InZone([&t] { return FromLocalLocked(t); });
}

int Clock::UtcOffsetSeconds(int64_t utcMs) {
    return InZone([utcMs] { return OffsetAt(FloorDiv(utcMs, 1000)); });
}

}  // namespace engine
