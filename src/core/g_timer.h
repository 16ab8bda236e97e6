// Frame-driven timers and day-cycle flags.
//
// GTimer runs callbacks every frame, once after a delay, or repeatedly at a
// period (scaled game time), each optionally tied to a scene object whose
// destruction cancels it. GTimerMono drives it and tells onPauseResume how
// long the application stayed in the background.
//
//   auto& timer = GSingleton<GTimer>::ins();
//   timer.addDelay(engine::Bind(this, &Hud::HideTip), 2.0f, gameObject());
//   timer.addTick(tick, 1.0f, 3, nullptr);           // three runs, 1 s apart
//
// GTimeCycle keeps daily and one-time flags and countdowns in device-uptime
// seconds, stored as JSON under "KEY_GTimeCycle".
//
//   if (GSingleton<GTimeCycle>::ins().getEverydayState("daily_box")) ...
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/delegate.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ordered_map.h"
#include "src/core/singleton.h"

using Orvel::Singleton::GSingleton;

class GTimer : public GSingleton<GTimer> {
public:
    using tickAction = engine::Delegate<void()>;

    std::function<void(int)> onPauseResume;

    void Setup() override;
    void addUpdate(tickAction tick, engine::GameObject* conditionObj = nullptr);
    void removeUpdate(const tickAction& tick);
    void addDelay(tickAction tick, float tickTime, engine::GameObject* conditionObj = nullptr);
    void addDelayForceExecute(tickAction tick, float tickTime);
    void removeDelay(const tickAction& tick);
    void addTick(tickAction tick, float tickTime, int count, engine::GameObject* conditionObj = nullptr);
    void removeTick(const tickAction& tick);
    void clear();
    void update();

    size_t updateCount() const { return _updateList.size(); }
    size_t delayCount() const { return _delayList.size(); }
    size_t tickCount() const { return _tickList.size(); }

private:
    struct Condition {
        tickAction tick;
        engine::Ref<engine::GameObject> obj;
    };
    void SetCondition(const tickAction& tick, engine::GameObject* obj);
    void DropCondition(const tickAction& tick);
    bool MayRun(const tickAction& tick) const;

    std::vector<Condition> _conditionObjDic;
    std::vector<tickAction> _updateList;
    std::vector<tickAction> _delayList;
    std::vector<float> _delayTimeList;
    std::vector<tickAction> _tickList;
    std::vector<float> _tickTimeList;
    std::vector<float> _tickTimeDeltaList;
    std::vector<int> _tickCountList;
};

class GTimerMono : public engine::Component {
public:
    static engine::Ref<GTimerMono>& instance();
    int pauseSeconds = 0;

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
};

class GTimeCycle : public GSingleton<GTimeCycle> {
public:
    struct Energy {
        int nextTime = 0;
        int delta = 0;
    };
    struct GTimeCycleData {
        int daysNewTime = 0;
        engine::OrderedMap<std::string, bool> stateOnce;
        engine::OrderedMap<std::string, bool> stateEveryday;
        engine::OrderedMap<std::string, int> timerOnce;
        engine::OrderedMap<std::string, Energy> timerEnergy;
    };

    static constexpr const char* KEY = "KEY_GTimeCycle";

    std::function<void()> onNewDay;
    int secondsToNextDay = 0;
    bool isNewDay = false;
    GTimeCycleData data;

    void Setup() override;
    bool getEverydayState(const std::string& key);
    void setEverydayState(const std::string& key);
    bool getOnceState(const std::string& key);
    void setOnceState(const std::string& key, bool value);
    int setTimer(const std::string& key, int seconds);
    int getTimer(const std::string& key, int maxValue);
    void clearTimer(const std::string& key);
    int setTimerEnergy(const std::string& key, int seconds);
    int getTimerEnergy(const std::string& key, int& round);
    void clearTimerEnergy(const std::string& key);
    std::string GetFormatTime(int second, bool showHour0);
    void update();

    // The record's stored form, and back (false: not a record).
    static std::string ToJson(const GTimeCycleData& d);
    static bool FromJson(const std::string& text, GTimeCycleData& d);

private:
    void read();
    void save();
    void DayCheck();
    void NextDayCountdown();
    void timerRefresh();

    std::string formatTimeSB;
    int64_t newDayTimeMs_ = 0;
};

// Whole seconds since the device started.
int DeviceRunSeconds();
