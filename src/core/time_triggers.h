// Keyed play-time stopwatches, countdown latches and step chains.
//
//   GameTimeTriggerMono::I()->Create("level");         // starts counting
//   int seconds = GameTimeTriggerMono::I()->EndTime("level");
//
//   auto key = CounterMgr::Create(onAllLoaded, "", true);   // "1"
//   CounterMgr::Add(key); ... CounterMgr::Del(key);        // runs at 0
//
//   LinearTrigger::Create("intro")->Push(a).Push(b);
//   LinearTrigger::Next("intro");                           // runs a
//
// A stopwatch does not count while the game is paused ("GamePause") or the
// application has lost focus. An empty key on create makes the next
// automatic key ("1", "2", ...); on any other call it means the last one
// made.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ordered_map.h"
#include "src/core/time_utils.h"

class GameTimeTriggerMono : public engine::Component {
public:
    static GameTimeTriggerMono* I();

    Orvel::Time::TimeTriggerOne* Create(const std::string& key);
    void Clear(const std::string& key);
    void Clear(const Orvel::Time::TimeTriggerOne* one);
    int GetTime(const std::string& key) const;
    int EndTime(const std::string& key);

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

private:
    void OnGamePause(bool paused, std::string source);
    void PauseAll(bool paused);
    static std::string KeyFor(const std::string& key);
};

class CounterMgr {
public:
    struct StructCounterOne {
        std::function<void()> func;
        int count = 0;
        bool destroy = false;
    };

    CounterMgr() = delete;
    static std::string Create(std::function<void()> func, const std::string& key, bool destroy);
    static void Add(const std::string& key);
    static void Del(const std::string& key);
    static bool Finish(const std::string& key);
    static int Count(const std::string& key);
    static void Init(const std::string& key);
    static void Clear(const std::string& key);
};

class LinearTriggerOne {
public:
    std::string key;

    LinearTriggerOne& Push(std::function<void()> func);
    LinearTriggerOne& Prepend(std::function<void()> func);
    void Next();
    void Init() { _index = 0; }
    void Clear() { _methods.clear(); }
    size_t size() const { return _methods.size(); }

private:
    int _index = 0;
    std::vector<std::function<void()>> _methods;
};

class LinearTrigger {
public:
    LinearTrigger() = delete;
    // Owned by the registry; valid until cleared.
    static LinearTriggerOne* Create(const std::string& key);
    static void Push(std::function<void()> func, const std::string& key);
    static void Prepend(std::function<void()> func, const std::string& key);
    static void Next(const std::string& key);
    static void Clear(const std::string& key);
    static void Clear(const LinearTriggerOne* one);
};
