#include "src/core/game_object_pool.h"

#include "engine/log/log.h"
#include "src/core/logger.h"
#include "src/core/time_manager.h"

namespace {
constexpr size_t kInitialCapacity = 64;
}

void GameObjectPool::RegisterPrefab(const engine::Template& prefab) {
    if (!prefab) return;
    if (_prefabLib.empty()) {
        _prefabLib.reserve(kInitialCapacity);
        _pools.reserve(kInitialCapacity);
    }
    const std::string& name = prefab.name();
    if (_prefabLib.count(name)) return;  // the first registration stays
    _prefabLib.emplace(name, prefab);
    _pools[name].reserve(4);
}

bool GameObjectPool::ContainsPrefab(const std::string& name) const { return _prefabLib.count(name) > 0; }

engine::Template GameObjectPool::GetRegisteredPrefab(const std::string& name) const {
    auto it = _prefabLib.find(name);
    return it == _prefabLib.end() ? engine::Template() : it->second;
}

engine::GameObject* GameObjectPool::Get(const std::string& name) {
    auto pool = _pools.find(name);
    if (pool == _pools.end()) {
        engine::LogWarning("Effect $" + name + " not loaded in pool!");
        return nullptr;
    }
    auto& stack = pool->second;
    // Copies destroyed by someone else while pooled are skipped, never handed out.
    while (!stack.empty()) {
        engine::GameObject* obj = stack.back().get();
        stack.pop_back();
        if (!obj) continue;
        obj->SetActive(true);
        return obj;
    }
    auto prefab = _prefabLib.find(name);
    if (prefab == _prefabLib.end()) {
        engine::LogError("Try to get an unregistered game object name $" + name + " from pool!");
        return nullptr;
    }
    engine::GameObject* obj = engine::Instantiate(prefab->second, gameObject());
    if (obj) obj->SetName(name);
    return obj;
}

void GameObjectPool::Recycle(const std::string& name, engine::GameObject* obj) {
    auto pool = _pools.find(name);
    if (pool == _pools.end()) {
        Logs::Common()->Warning("Try to recycle an unregistered game object name {0} into pool!", name);
        return;
    }
    if (!obj) return;
    pool->second.emplace_back(obj);
    obj->SetActive(false);
    obj->SetParent(gameObject(), true);
}

void GameObjectPool::RecycleRecycle(float delay, const std::string& name, engine::GameObject* obj) {
    engine::Ref<GameObjectPool> pool(this);
    engine::Ref<engine::GameObject> target(obj);
    Orvel::Time::TimeManager::Instance()->SetupAlert(delay, [pool, target, name] {
        if (pool && target) pool->Recycle(name, target.get());
    });
}

engine::Routine GameObjectPool::PreInstantiateObjects(std::string name, int count) {
    auto pool = _pools.find(name);
    if (pool == _pools.end()) {
        Logs::Common()->Warning("Try to pre-instantiate an unregistered game object name {0} into pool!", name);
        co_return;
    }
    auto prefab = _prefabLib.find(name);
    if (prefab == _prefabLib.end()) co_return;
    engine::Template tmpl = prefab->second;
    int created = 0;
    co_await engine::NextFrame{};
    while (created < count) {
        engine::GameObject* obj = engine::Instantiate(tmpl, gameObject());
        if (obj) {
            obj->SetName(tmpl.name());
            _pools[name].emplace_back(obj);
            obj->SetActive(false);
            obj->SetParent(gameObject(), true);
        }
        ++created;
        engine::LogInfo("Instantiate pool game object " + tmpl.name());
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
}

void GameObjectPool::OnDestroy() {
    MonoSingleton<GameObjectPool>::OnDestroy();
    _prefabLib.clear();
    for (auto& kv : _pools) kv.second.clear();
    _pools.clear();
}
