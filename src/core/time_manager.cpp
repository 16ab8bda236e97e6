/*
 * Keeps a sorted list of real-time alerts, and works out the game service's clock from one
 * synchronised reading plus the real time elapsed since. Update drives both: it first runs the
 * alerts that are due, then asks for the time if no sync has succeeded, no request is in flight
 * and the retry wait is over. The reply arrives in OnServerTime, which either stores the pair of
 * bases that ServerTimeUTC reads or sets the moment of the next attempt.
 */
#include "src/core/time_manager.h"

#include <cmath>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "engine/time/time.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_utils.h"

namespace Orvel::Time {

namespace {
constexpr double kFirstRetry = 1.0;
constexpr double kMaxRetry = 30.0;
}  // namespace

int TimeManager::_timerIdCounter = 0;

std::function<std::string()>& TimeManager::AccountToken() {
    static engine::ResetSlot<std::function<std::string()>> f;
    return *f;
}

// A reply worth 1000 s that arrived at real time 50 gives 1015 at real time 65. Before the first
// sync both bases are 0 and the result is just the time since start-up, so check
// IsServerTimeSynced first.
double TimeManager::ServerTimeUTC() const {
    return engine::Time::realtimeSinceStartup() - _serverTimeStartTimestamp + _serverTimeStartUTC;
}

void TimeManager::GetServerTime() {
    if (_isSyncingServerTime) return;
    // Set before Send, because a request may answer inside the call, as the default one does; set
    // afterwards, the flag would stay true and block later requests.
    _isSyncingServerTime = true;
    engine::Service<IServerTimeRequest>::Get().Send(engine::Bind(this, &TimeManager::OnServerTime));
}

void TimeManager::OnServerTime(const ServerTimeReply& reply) {
    _isSyncingServerTime = false;
    DateTime server;
    // A text that does not parse is a failed reply, not the device's clock.
    if (reply.accepted && TimeUtils::TryGetDateTimeByString(reply.text, TimeUtils::TimeFormatFull, false, server)) {
        _serverTimeStartUTC = static_cast<double>(TimeUtils::TotalSeconds(server));
        _serverTimeStartTimestamp = engine::Time::realtimeSinceStartup();
        _isServerTimeSynced = true;
        _retryDelay = 0;
        DispatcherMgr::Emit("ServerTimeSynced");
        return;
    }
    if (reply.accepted) engine::LogError("时间配置错误");
    // Successive failures wait 1, 2, 4, 8, 16 and then 30 seconds.
    _retryDelay = _retryDelay <= 0 ? kFirstRetry : std::min(_retryDelay * 2, kMaxRetry);
    _nextAttemptAt = engine::Time::realtimeSinceStartup() + _retryDelay;
}

int TimeManager::SetupAlert(float delay, std::function<void()> callback) {
    // A NaN due time fails both comparisons used on the list: it would go in at the front, and
    // RunDueAlerts would never get past it.
    if (!std::isfinite(delay)) {
        engine::LogError("SetupAlert: the delay is not a number of seconds");
        return 0;
    }
    int id = ++_timerIdCounter;
    float due = static_cast<float>(engine::Time::realtimeSinceStartup()) + delay;
    auto it = _delayActionList.begin();
    while (it != _delayActionList.end() && it->TimeStamp < due) ++it;  // before the first due at or after it
    _delayActionList.insert(it, ActionEvent{id, due, std::move(callback)});
    return id;
}

// A moment already past runs the callback inside this call and returns 0, an id no pending alert
// has.
int TimeManager::SetupAlertUTC(int64_t utcSeconds, std::function<void()> callback) {
    int64_t d = utcSeconds - engine::Clock::UtcNowSeconds();
    if (d >= 0) return SetupAlert(static_cast<float>(d), std::move(callback));
    if (callback) callback();
    return 0;
}

namespace {
std::function<void()> WhileAlive(const engine::Object* owner, std::function<void()> callback) {
    if (!callback) return callback;
    return [alive = engine::Ref<const engine::Object>(owner), callback = std::move(callback)] {
        if (alive) callback();
    };
}
}  // namespace

int TimeManager::SetupAlert(float delay, const engine::Object* owner, std::function<void()> callback) {
    return SetupAlert(delay, WhileAlive(owner, std::move(callback)));
}

int TimeManager::SetupAlertUTC(int64_t utcSeconds, const engine::Object* owner, std::function<void()> callback) {
    return SetupAlertUTC(utcSeconds, WhileAlive(owner, std::move(callback)));
}

bool TimeManager::HasAlert(int id) const {
    for (const ActionEvent& alert : _delayActionList)
        if (alert.ID == id) return true;
    return false;
}

void TimeManager::CancelAlert(int id) {
    for (auto it = _delayActionList.begin(); it != _delayActionList.end(); ++it) {
        if (it->ID == id) {
            _delayActionList.erase(it);
            return;
        }
    }
}

void TimeManager::ResetAll() { _delayActionList.clear(); }

void TimeManager::RunDueAlerts() {
    if (_delayActionList.empty()) return;
    float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    while (!_delayActionList.empty() && now > _delayActionList.front().TimeStamp) {
        // Taken off the list before the call, so the handler may add, cancel or reset alerts. One
        // it adds with delay 0 is not earlier than now and waits for a later frame.
        std::function<void()> handler = std::move(_delayActionList.front().Handler);
        _delayActionList.pop_front();
        if (handler) handler();
    }
}

void TimeManager::Update() {
    RunDueAlerts();
    if (!_isServerTimeSynced && !_isSyncingServerTime &&
        engine::Time::realtimeSinceStartup() >= _nextAttemptAt)
        GetServerTime();
}

}  // namespace Orvel::Time
