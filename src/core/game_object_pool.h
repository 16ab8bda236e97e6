// GameObjectPool: per template, a stack of inactive copies ready for reuse.
// A pool is named after its template; copies carry exactly that name. The
// pool owns neither the templates nor the copies it hands out; copies it
// holds live under its own object, below "SingletonRoot".
//
//   GameObjectPool::Instance()->RegisterPrefab(starTemplate);
//   auto* star = GameObjectPool::Instance()->Get("StarItem");
//   ...
//   GameObjectPool::Instance()->Recycle("StarItem", star);
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "src/core/singleton.h"

class GameObjectPool : public Orvel::Singleton::MonoSingleton<GameObjectPool> {
public:
    void RegisterPrefab(const engine::Template& prefab);
    bool ContainsPrefab(const std::string& name) const;
    engine::GameObject* Get(const std::string& name);
    void Recycle(const std::string& name, engine::GameObject* obj);
    // Recycles after delay seconds of real time.
    void RecycleRecycle(float delay, const std::string& name, engine::GameObject* obj);
    engine::Template GetRegisteredPrefab(const std::string& name) const;
    // Fills the stack one copy per frame; the caller starts the routine.
    engine::Routine PreInstantiateObjects(std::string name, int count);

protected:
    void OnDestroy() override;

private:
    // Order never shows: lookups by name only.
    std::unordered_map<std::string, engine::Template> _prefabLib;
    std::unordered_map<std::string, std::vector<engine::Ref<engine::GameObject>>> _pools;
};
