// Red dots: markers on buttons that say something waits behind them. A
// RedDot on a template registers its dot with RedDotMonitor for its keys
// while its screen lives; whoever knows of pending items reports a count
// per key, and a dot shows while any of its keys counts above 0. Counts
// reported before a screen exists show as soon as it is created.
//
//   RedDotMonitor::Instance().UpdateRedDotCount(RedDotKey::Login, 1);
//   RedDotMonitor::Instance().RegisterRedDot(RedDotKey::Login, [] { ... });   // the first updater stays
//
// Counts and updaters live for the process. Main thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ordered_map.h"
#include "src/core/singleton.h"

enum class RedDotKey { Login = 0 };

class RedDotMonitor : public Orvel::Singleton::Singleton<RedDotMonitor> {
public:
    using KeyList = std::vector<RedDotKey>;

    // A second registration of the same dot is ignored.
    void AddRedDot(engine::GameObject* redDot, const KeyList& redDotKeylist);
    void Remove(engine::GameObject* redDot, const KeyList& redDotKeylist);
    // The first updater of a key stays; action runs once either way.
    void RegisterRedDot(RedDotKey redDotKey, std::function<void()> action);
    void UpdateRedDotInfo(RedDotKey redDotKey);
    int GetRedDotCount(RedDotKey redDotKey) const;
    void UpdateRedDotCount(RedDotKey redDotKey, int count);
    void UpdateRedDotVisible(RedDotKey redDotKey);
    void UpdateRedDotVisible(engine::GameObject* redDot);
    void UpdateAllRedDotVisible();

private:
    bool AnyPositive(const KeyList& keys) const;
    std::vector<std::pair<engine::Ref<engine::GameObject>, KeyList>> _redDotCache;
    engine::OrderedMap<RedDotKey, std::function<void()>> _redDotUpdate;
    engine::OrderedMap<RedDotKey, int> _redDotCount;
};

class RedDot : public engine::Component {
public:
    std::vector<RedDotKey> _redDotKeys;
    engine::Ref<engine::GameObject> _redDotIcon;

protected:
    void Awake() override;
    void OnDestroy() override;
};
