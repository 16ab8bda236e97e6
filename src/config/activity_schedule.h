// The repeating schedule of the live-ops activities: from one start moment
// S, a run of R seconds, then a cool-down of C seconds, over and over. The
// activities that repeat this way (the star league and the gold block from
// their "ActivityInfo" rows, the treasure chain from its global constants)
// all ask this one rule; what differs between them is a user's kind.
//
//   ActivitySchedule::Inputs in{.start = row->StartTime, .run = row->ContinuedTime,
//                               .cool = row->CoolTime, .unlockLevel = row->UnlockLevel,
//                               .switchOn = row->Toggle == 1};
//   ActivitySchedule::Result r = ActivitySchedule::Evaluate(in, maxPassed, ActivitySchedule::User::GoldBlock);
//   if (r.running && ActivitySchedule::StartsNewIssue(r, storedIssue, ActivitySchedule::User::GoldBlock)) ...
//
// Times are the device's local wall clock: the start text is read as local
// time and the elapsed time is the plain difference of the two readings (no
// zone or daylight-saving correction). A period R + C of 0 or less cannot
// be divided by: such a schedule counts as closed, with a log line.
#pragma once

#include <cstdint>
#include <string>

#include "src/core/time_utils.h"

namespace ActivitySchedule {

enum class User {
    // Runs while p <= R; the issue number is divided in single precision.
    StarLeague,
    // Runs while p < R; a new issue whenever the computed one differs.
    GoldBlock,
    // Runs while p < R; a new issue only when the computed one is higher.
    TreasureChain,
};

struct Inputs {
    Orvel::Time::DateTime start;
    int32_t run = 0;
    int32_t cool = 0;
    int32_t unlockLevel = 0;
    // A table row's switch (Toggle == 1); the treasure chain has none.
    bool switchOn = true;
};

struct Result {
    // The player may see the activity at all: switched on, unlocked, and
    // the start has come.
    bool started = false;
    // Inside a run of issue `issue`.
    bool running = false;
    int32_t issue = 0;
    // Seconds into the current issue (run and cool-down).
    int32_t secondsInto = 0;
    // Seconds of the run left while running, else 0.
    float remaining = 0;
};

// The start text "yyyyMMddHHmmss" as local time; a text that does not parse
// is logged ("时间配置错误") and gives the local time now.
Orvel::Time::DateTime ParseStart(const std::string& text);

// The rule on the device's local clock now.
Result Evaluate(const Inputs& in, int maxPassedLevel, User user);
// The same at a given local reading (tests and callers with their own now).
Result EvaluateAt(const Inputs& in, int maxPassedLevel, User user, const Orvel::Time::DateTime& localNow);

// While running: the user starts issue r.issue over its stored issue.
bool StartsNewIssue(const Result& r, int32_t storedIssue, User user);

}  // namespace ActivitySchedule
