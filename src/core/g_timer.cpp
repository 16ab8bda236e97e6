/*
 * Runs callbacks each frame, once after a delay or at a repeating interval, and keeps flags and
 * countdowns in storage. GTimerMono passes the engine's frame update on to GTimer, which walks its
 * three kinds of entry in turn; GTimeCycle hangs a one-second tick there to notice a change of
 * day. GTimer's parallel lists share an index, so entries must be inserted and erased in all of
 * them together. GTimeCycle works on one record in memory and writes it back whole, as JSON, when
 * it changes. Its countdowns are stored as end times in uptime seconds, while the day change
 * follows the local calendar.
 */
#include "src/core/g_timer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "engine/time/time.h"
#include "src/core/logger.h"
#include "src/core/storage_mgr.h"
#include "src/core/util_scene.h"



// Uptime in whole seconds, rounded down: 12999 ms gives 12.
int DeviceRunSeconds() {
    return static_cast<int>(std::floor(static_cast<float>(engine::Clock::UptimeMs()) * 0.001f));
}

namespace {

template <class T>
int IndexOf(const std::vector<T>& list, const T& item) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == item) return static_cast<int>(i);
    return -1;
}

template <class T>
void EraseAt(std::vector<T>& list, int i) {
    list.erase(list.begin() + i);
}

// New entries go to the front and update() walks from the back, so callbacks run in the order they
// were added.
template <class T>
void InsertFront(std::vector<T>& list, T item) {
    list.insert(list.begin(), std::move(item));
}

}  // namespace

// ---- GTimer ----

void GTimer::Setup() {
    GUtils::GetDontDestroyObjectWithMono<GTimerMono>();
    // Everything registered so far is dropped, so this has to run before GTimeCycle::Setup adds
    // its tick.
    clear();
    _conditionObjDic.clear();
}

// A condition belongs to the callback, not to one list, so a callback that sits in several lists
// shares it. Passing null leaves an earlier condition standing.
void GTimer::SetCondition(const tickAction& tick, engine::GameObject* obj) {
    if (!obj) return;
    for (auto& c : _conditionObjDic)
        if (c.tick == tick) {
            c.obj = obj;
            return;
        }
    _conditionObjDic.push_back({tick, obj});
}

void GTimer::DropCondition(const tickAction& tick) {
    for (size_t i = 0; i < _conditionObjDic.size(); ++i)
        if (_conditionObjDic[i].tick == tick) {
            _conditionObjDic.erase(_conditionObjDic.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Decides whether a due callback may be called: it must still be alive, and its condition object,
// if one was given, must still be there. Without a condition, being alive is enough.
bool GTimer::MayRun(const tickAction& tick) const {
    if (!tick.Alive()) {
        engine::LogError("GTimer: willExecuteTick is 'null', please check logic, is need function (addDelayForceExecute)?");
        return false;
    }
    for (auto& c : _conditionObjDic)
        if (c.tick == tick) return static_cast<bool>(c.obj);
    return true;
}

void GTimer::addUpdate(tickAction tick, engine::GameObject* conditionObj) {
    if (!tick) return;
    // Adding a listed callback again keeps its place and makes no second entry; only the condition
    // can change.
    if (IndexOf(_updateList, tick) < 0) InsertFront(_updateList, tick);
    SetCondition(tick, conditionObj);
}

void GTimer::removeUpdate(const tickAction& tick) {
    int i = IndexOf(_updateList, tick);
    if (i >= 0) EraseAt(_updateList, i);
    DropCondition(tick);
}

void GTimer::addDelay(tickAction tick, float tickTime, engine::GameObject* conditionObj) {
    // A time of zero or less is ignored: the callback is not run at once, and an entry already
    // waiting keeps its time.
    if (!tick || tickTime <= 0) return;
    int i = IndexOf(_delayList, tick);
    if (i < 0) {
        InsertFront(_delayList, tick);
        InsertFront(_delayTimeList, tickTime);
    } else {
        // Adding it again restarts the wait: a 5 second delay added again after 3 seconds fires
        // about 8 seconds after the first call.
        _delayTimeList[static_cast<size_t>(i)] = tickTime;
    }
    SetCondition(tick, conditionObj);
}

void GTimer::addDelayForceExecute(tickAction tick, float tickTime) {
    // The wrapper is a plain callable: it runs even when tick's owner is gone.
    std::function<void()> fn = [tick] { tick(); };
    addDelay(tickAction(fn), tickTime, nullptr);
}

void GTimer::removeDelay(const tickAction& tick) {
    int i = IndexOf(_delayList, tick);
    if (i >= 0) {
        EraseAt(_delayList, i);
        EraseAt(_delayTimeList, i);
    }
    DropCondition(tick);
}

// The first run also waits a full interval: tickTime 2 with count 3 runs at about 2, 4 and 6
// seconds. A count of -1 repeats until removed. A count of 0 gives a single run, as 1 does,
// because update() lowers the count before testing it.
void GTimer::addTick(tickAction tick, float tickTime, int count, engine::GameObject* conditionObj) {
    if (!tick || tickTime <= 0) return;
    int i = IndexOf(_tickList, tick);
    if (i < 0) {
        InsertFront(_tickList, tick);
        InsertFront(_tickTimeList, tickTime);
        InsertFront(_tickTimeDeltaList, tickTime);
        InsertFront(_tickCountList, count);
    } else {
        auto k = static_cast<size_t>(i);
        _tickTimeList[k] = tickTime;
        _tickTimeDeltaList[k] = tickTime;
        _tickCountList[k] = count;
    }
    SetCondition(tick, conditionObj);
}

void GTimer::removeTick(const tickAction& tick) {
    int i = IndexOf(_tickList, tick);
    if (i >= 0) {
        // All four lists lose the same index; leaving one out would pair the remaining callbacks
        // with the wrong times and counts.
        EraseAt(_tickList, i);
        EraseAt(_tickTimeList, i);
        EraseAt(_tickTimeDeltaList, i);
        EraseAt(_tickCountList, i);
    }
    DropCondition(tick);
}

void GTimer::clear() {
    _updateList.clear();
    _delayList.clear();
    _delayTimeList.clear();
    _tickList.clear();
    _tickTimeList.clear();
    _tickTimeDeltaList.clear();
    _tickCountList.clear();
}

void GTimer::update() {
    // Callbacks may add or remove entries: each step re-finds its entry by
    // identity rather than trusting a position.
    std::vector<tickAction> updates = _updateList;
    // The walk uses a copy, so a callback added during it first runs next frame, and one removed
    // by an earlier callback is skipped by the check below.
    for (size_t n = updates.size(); n-- > 0;) {
        const tickAction& tick = updates[n];
        if (IndexOf(_updateList, tick) < 0) continue;
        if (MayRun(tick))
            tick();
        else
            removeUpdate(tick);
    }

    float dt = static_cast<float>(engine::Time::deltaTime());

    // Copied only after the update callbacks have run, so a delay added by one of them already
    // loses this frame's dt.
    std::vector<tickAction> delays = _delayList;
    for (size_t n = delays.size(); n-- > 0;) {
        tickAction tick = delays[n];
        int i = IndexOf(_delayList, tick);
        if (i < 0) continue;
        float& left = _delayTimeList[static_cast<size_t>(i)];
        left -= dt;
        if (left > 0) continue;
        // Asked before removeDelay, which also drops the condition the answer depends on. The
        // entry is gone before the call, so the callback can add itself again without being wiped
        // out afterwards.
        bool may = MayRun(tick);
        removeDelay(tick);
        if (may) tick();
    }

    std::vector<tickAction> ticks = _tickList;
    for (size_t n = ticks.size(); n-- > 0;) {
        tickAction tick = ticks[n];
        int i = IndexOf(_tickList, tick);
        if (i < 0) continue;
        auto k = static_cast<size_t>(i);
        _tickTimeList[k] -= dt;
        if (_tickTimeList[k] > 0) continue;
        bool removed = false;
        if (_tickCountList[k] == -1) {
            // The full interval is set again and any overshoot is dropped: at interval 1 and
            // frames of 0.3 seconds the runs come at 1.2 and 2.4. A long frame therefore gives one
            // run, not several.
            _tickTimeList[k] = _tickTimeDeltaList[k];
        } else {
            _tickCountList[k] -= 1;
            if (_tickCountList[k] < 1) {
                // Taken out before the last call, so that the callback may add itself anew. From
                // here on k no longer points at this entry and must not be used.
                removeTick(tick);
                removed = true;
            } else {
                _tickTimeList[k] = _tickTimeDeltaList[k];
            }
        }
        if (MayRun(tick))
            tick();
        else if (!removed)
            removeTick(tick);
    }
}

// ---- GTimerMono ----

engine::Ref<GTimerMono>& GTimerMono::instance() {
    static engine::ResetSlot<engine::Ref<GTimerMono>> slot;
    return *slot;
}

void GTimerMono::Awake() {
    if (!instance()) {
        instance() = this;
    } else if (instance().get() != this) {
        engine::Destroy(gameObject());
    }
}

void GTimerMono::Update() {
    // Only the registered instance drives the timers; a second one would take dt off every entry
    // twice in a frame.
    if (instance().get() != this) return;
    GSingleton<GTimer>::ins().update();
}

void GTimerMono::OnApplicationPause(bool paused) {
    if (paused) {
        Logs::Common()->Info("GTimer OnApplicationPause pauseSeconds: {0}", pauseSeconds);
        pauseSeconds = DeviceRunSeconds();
        return;
    }
    // Zero or less means no pause has been recorded. Otherwise the listener gets the seconds
    // between: paused at 100 and resumed at 160, it receives 60.
    if (pauseSeconds <= 0) return;
    int now = DeviceRunSeconds();
    Logs::Common()->Info("GTimer OnApplicationPause pauseSeconds: {0} nowSeconds: {1} deltaSeconds: {2} ", pauseSeconds,
                         now, now - pauseSeconds);
    auto& timer = GSingleton<GTimer>::ins();
    if (timer.onPauseResume) timer.onPauseResume(now - pauseSeconds);
}

// ---- GTimeCycle ----

namespace {

// Counts from 1: 1 March is day 60, or 61 in a leap year. The month indexes the table, so it must
// be 1 to 12.
int DayOfYear(const engine::CivilTime& t) {
    static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    return kBefore[t.month - 1] + t.day + (leap && t.month > 2 ? 1 : 0);
}

int TodayOfYear() { return DayOfYear(engine::Clock::LocalNow()); }

int64_t LocalMidnight(const engine::CivilTime& t) {
    engine::CivilTime m;
    m.year = t.year;
    m.month = t.month;
    m.day = t.day;
    return engine::Clock::FromLocal(m);
}

// Stored names carry this prefix, so "x" is kept as "dx". An accessor that skipped it would miss
// the existing entries.
std::string Key(const std::string& key) { return "d" + key; }

}  // namespace

std::string GTimeCycle::ToJson(const GTimeCycleData& d) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["daysNewTime"] = d.daysNewTime;
    // ordered_json keeps members in a vector, so adding one can move the others and break this
    // reference. Each section is therefore filled before the next is added.
    auto& once = j["stateOnce"] = nlohmann::ordered_json::object();
    for (auto& [k, v] : d.stateOnce) once[k] = v;
    auto& every = j["stateEveryday"] = nlohmann::ordered_json::object();
    for (auto& [k, v] : d.stateEveryday) every[k] = v;
    auto& timers = j["timerOnce"] = nlohmann::ordered_json::object();
    for (auto& [k, v] : d.timerOnce) timers[k] = v;
    auto& energy = j["timerEnergy"] = nlohmann::ordered_json::object();
    for (auto& [k, v] : d.timerEnergy) {
        nlohmann::ordered_json e = nlohmann::ordered_json::object();
        e["nextTime"] = v.nextTime;
        e["delta"] = v.delta;
        energy[k] = std::move(e);
    }
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw and the save would fail.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool GTimeCycle::FromJson(const std::string& text, GTimeCycleData& out) {
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    // Filled aside and moved to out only at the end, so a failure halfway leaves the caller's data
    // as it was.
    GTimeCycleData d;
    // A missing or null member yields nullptr, and that part of the record keeps its default.
    auto member = [&j](const char* name) -> const nlohmann::ordered_json* {
        auto it = j.find(name);
        return it == j.end() || it->is_null() ? nullptr : &*it;
    };
    // A value of the wrong kind, such as text where a number belongs, throws here and rejects the
    // whole record.
    try {
        if (auto* v = member("daysNewTime")) d.daysNewTime = v->get<int>();
        if (auto* v = member("stateOnce"))
            for (auto& [k, b] : v->items()) d.stateOnce[k] = b.get<bool>();
        if (auto* v = member("stateEveryday"))
            for (auto& [k, b] : v->items()) d.stateEveryday[k] = b.get<bool>();
        if (auto* v = member("timerOnce"))
            for (auto& [k, n] : v->items()) d.timerOnce[k] = n.get<int>();
        if (auto* v = member("timerEnergy"))
            for (auto& [k, e] : v->items()) {
                Energy en;
                if (e.contains("nextTime")) en.nextTime = e["nextTime"].get<int>();
                if (e.contains("delta")) en.delta = e["delta"].get<int>();
                d.timerEnergy[k] = en;
            }
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    out = std::move(d);
    return true;
}

void GTimeCycle::read() {
    std::string text = StorageMgr::GetString(KEY, "");
    if (!text.empty()) {
        if (FromJson(text, data)) return;
        // A damaged record must not stop start-up: the flags start afresh.
        if (text != "null") engine::LogError(std::string("GTimeCycle: the text under ") + KEY + " is no record; starting afresh");
    }
    data = GTimeCycleData{};
    // Today is stored at once, so the DayCheck that follows in Setup does not take a fresh record
    // for a new day.
    data.daysNewTime = TodayOfYear();
    save();
}

void GTimeCycle::save() { StorageMgr::SetString(KEY, ToJson(data)); }

// Emptying stateEveryday is what makes every daily flag read true again. isNewDay stays set until
// the next call, not just for one tick.
void GTimeCycle::DayCheck() {
    isNewDay = false;
    int today = TodayOfYear();
    if (data.daysNewTime != today) {
        isNewDay = true;
        data.daysNewTime = today;
        data.stateEveryday.clear();
        save();
    }
}

// Adding 36 hours to midnight gives noon tomorrow on a plain day, 13:00 after a 23-hour day and
// 11:00 after a 25-hour one. The midnight of that date is the end of today.
void GTimeCycle::NextDayCountdown() {
    engine::CivilTime now = engine::Clock::LocalNow();
    int64_t midnight = LocalMidnight(now);
    // 36 hours on lands in tomorrow whatever a DST change does to today.
    newDayTimeMs_ = LocalMidnight(engine::Clock::ToLocal(midnight + 36LL * 3600 * 1000));
    // Rounded to the nearest second: 1499 ms left shows 1, 1500 ms shows 2.
    secondsToNextDay = static_cast<int>(std::lround(static_cast<double>(newDayTimeMs_ - engine::Clock::UtcNowMs()) / 1000.0));
}

void GTimeCycle::timerRefresh() {
    int now = DeviceRunSeconds();
    // Keys are gathered first because erasing inside the loop would invalidate its iterator. An
    // end equal to now counts as expired, as it does in getTimer.
    std::vector<std::string> expired;
    for (auto& [k, end] : data.timerOnce)
        if (end <= now) expired.push_back(k);
    for (auto& k : expired) data.timerOnce.erase(k);
    if (!expired.empty()) save();
}

void GTimeCycle::Setup() {
    // The record has to be loaded before the checks below, which compare it with today and the
    // uptime and save what they change.
    read();
    formatTimeSB.clear();
    DayCheck();
    timerRefresh();
    NextDayCountdown();
    GSingleton<GTimer>::ins().addTick(engine::Bind(this, &GTimeCycle::update), 1.0f, -1, nullptr);
}

void GTimeCycle::update() {
    secondsToNextDay =
        static_cast<int>(std::lround(static_cast<double>(newDayTimeMs_ - engine::Clock::UtcNowMs()) / 1000.0));
    // DayCheck moves daysNewTime on to today, so onNewDay is called once per change. By then the
    // daily flags are cleared and the countdown aims at the next midnight.
    if (TodayOfYear() != data.daysNewTime) {
        DayCheck();
        NextDayCountdown();
        if (onNewDay) onNewDay();
    }
}

// True until setEverydayState is called for the key, then false until the day changes. The first
// query stores the flag, so even a read can write to storage.
bool GTimeCycle::getEverydayState(const std::string& key) {
    auto it = data.stateEveryday.find(Key(key));
    if (it != data.stateEveryday.end()) return it->second;
    data.stateEveryday[Key(key)] = true;
    save();
    return true;
}

void GTimeCycle::setEverydayState(const std::string& key) {
    data.stateEveryday[Key(key)] = false;
    save();
}

// Works like the daily flag, but no change of day clears it; only setOnceState alters a stored
// value.
bool GTimeCycle::getOnceState(const std::string& key) {
    auto it = data.stateOnce.find(Key(key));
    if (it != data.stateOnce.end()) return it->second;
    data.stateOnce[Key(key)] = true;
    save();
    return true;
}

void GTimeCycle::setOnceState(const std::string& key, bool value) {
    data.stateOnce[Key(key)] = value;
    save();
}

int GTimeCycle::setTimer(const std::string& key, int seconds) {
    int end = DeviceRunSeconds() + seconds;
    auto it = data.timerOnce.find(Key(key));
    // A running timer is only ever lengthened: at uptime 100 with an end of 160 stored, asking for
    // 30 seconds keeps 160, and asking for 90 stores 190.
    if (it == data.timerOnce.end() || it->second < end) {
        data.timerOnce[Key(key)] = end;
        save();
    }
    return end;
}

int GTimeCycle::getTimer(const std::string& key, int maxValue) {
    int now = DeviceRunSeconds();
    auto it = data.timerOnce.find(Key(key));
    if (it != data.timerOnce.end()) {
        // The cap limits the answer, not the timer: with 60 seconds left and maxValue 45 this
        // returns 45 and the stored end stays.
        if (it->second > now) return std::min(it->second - now, maxValue);
        data.timerOnce.erase(it);
        save();
    }
    return std::min(0, maxValue);
}

void GTimeCycle::clearTimer(const std::string& key) {
    if (data.timerOnce.erase(Key(key)) > 0) save();
}

int GTimeCycle::setTimerEnergy(const std::string& key, int seconds) {
    Energy& e = data.timerEnergy[Key(key)];
    // Unlike setTimer this replaces a running countdown, even with a shorter one. The length is
    // kept as delta so that getTimerEnergy can go on to later rounds.
    e.nextTime = DeviceRunSeconds() + seconds;
    e.delta = seconds;
    save();
    return e.nextTime;
}

// Returns the seconds to the next round and sets round to the number completed since the last one
// reported. Completed rounds are handed out once, because nextTime then moves ahead, so the caller
// must credit them straight away.
int GTimeCycle::getTimerEnergy(const std::string& key, int& round) {
    round = 0;
    int result = 0;
    auto it = data.timerEnergy.find(Key(key));
    if (it != data.timerEnergy.end()) {
        int now = DeviceRunSeconds();
        Energy& e = it.value();
        if (now < e.nextTime) {
            result = e.nextTime - now;
        } else if (e.delta > 0) {
            int elapsed = now - e.nextTime;
            // With nextTime 100, delta 30 and now 170, elapsed is 70: rounds fell at 100, 130 and
            // 160, so round is 3. The rest is 10, which leaves 20 seconds and puts nextTime at
            // 190.
            round = elapsed / e.delta + 1;
            int rest = elapsed % e.delta;
            result = e.delta - rest;
            e.nextTime = now + e.delta - rest;
            save();
        }
    }
    Logs::Common()->Info("{0} secondsTimer: {1} round: {2}", Key(key), result, round);
    return result;
}

void GTimeCycle::clearTimerEnergy(const std::string& key) {
    if (data.timerEnergy.erase(Key(key)) > 0) save();
}

// 65 gives "01:05", or "00:01:05" with showHour0, and 3725 gives "01:02:05". Hours do not wrap
// into days: 90000 gives "25:00:00".
std::string GTimeCycle::GetFormatTime(int second, bool showHour0) {
    formatTimeSB.clear();
    // Negative parts print as "00", so a countdown that has run past its end shows zeros and no
    // minus sign.
    auto part = [this](int v) {
        if (v <= 0)
            formatTimeSB += "00";
        else if (v < 10)
            formatTimeSB += "0" + std::to_string(v);
        else
            formatTimeSB += std::to_string(v);
    };
    if (second >= 3600 || showHour0) {
        part(second / 3600);
        formatTimeSB += ":";
    }
    part((second % 3600) / 60);
    formatTimeSB += ":";
    part(second % 60);
    return formatTimeSB;
}
