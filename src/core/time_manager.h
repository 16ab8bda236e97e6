// TimeManager: the clock synchronised with the game service, and real-time
// alerts (callbacks some seconds of real time ahead, not slowed or stopped
// by pausing a level), both run from its per-frame update.
//
//   int id = Orvel::Time::TimeManager::Instance()->SetupAlert(2.0f, [] { CloseTip(); });
//   tm->SetupAlert(0.5f, this, [this] { Refill(); });   // not run once this object is freed
//   tm->SetupAlert(0.5f, this, &ShelfView::Refill);      // the same for a member function
//   Orvel::Time::TimeManager::Instance()->CancelAlert(id);
//   if (tm->IsServerTimeSynced()) double now = tm->ServerTimeUTC();
//
// Until a sync succeeds it asks again, waiting 1 s after a failure and
// doubling up to 30 s. The request itself belongs to the service layer,
// which installs it (engine::Service<IServerTimeRequest>); until then every
// attempt fails at once.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "src/core/singleton.h"

namespace Orvel::Time {

// One reply of the server-time request: accepted is the envelope's success
// with data, text that data ("yyyyMMddHHmmss").
struct ServerTimeReply {
    bool accepted = false;
    std::string text;
};

class IServerTimeRequest {
public:
    virtual ~IServerTimeRequest() = default;
    // Sends one request; done runs once with its reply.
    virtual void Send(engine::Delegate<void(const ServerTimeReply&)> done) { done(ServerTimeReply{}); }
};

class TimeManager : public Orvel::Singleton::MonoSingleton<TimeManager> {
public:
    static constexpr const char* GetServerTimeKey = "COMMON_GETSERVERTIME";

    struct ActionEvent {
        int ID = 0;
        float TimeStamp = 0;
        std::function<void()> Handler;
    };

    double ServerTimeUTC() const;
    bool IsServerTimeSynced() const { return _isServerTimeSynced; }
    bool IsSyncingServerTime() const { return _isSyncingServerTime; }
    void GetServerTime();

    int SetupAlert(float delay, std::function<void()> callback);
    int SetupAlertUTC(int64_t utcSeconds, std::function<void()> callback);
    // Alerts of an engine object: the callback runs only while owner still
    // exists (a null owner counts as gone), as with engine::Delegate.
    int SetupAlert(float delay, const engine::Object* owner, std::function<void()> callback);
    int SetupAlertUTC(int64_t utcSeconds, const engine::Object* owner, std::function<void()> callback);
    template <class R, class C>
    int SetupAlert(float delay, R* receiver, void (C::*method)()) {
        return SetupAlert(delay, engine::Delegate<void()>(receiver, method));
    }
    void CancelAlert(int id);
    // Still pending: not run and not cancelled.
    bool HasAlert(int id) const;
    void ResetAll();
    size_t PendingAlerts() const { return _delayActionList.size(); }

    // The account's stored token for the time request; empty before login.
    // Set by the account records once they exist; reset between tests.
    static std::function<std::string()>& AccountToken();

protected:
    void Update() override;

private:
    void OnServerTime(const ServerTimeReply& reply);
    void RunDueAlerts();

    static int _timerIdCounter;
    std::list<ActionEvent> _delayActionList;  // earliest first
    double _serverTimeStartTimestamp = 0;
    double _serverTimeStartUTC = 0;
    bool _isServerTimeSynced = false;
    bool _isSyncingServerTime = false;
    double _retryDelay = 0;    // seconds to wait after the last failure
    double _nextAttemptAt = 0;  // real time since start-up
};

}  // namespace Orvel::Time
