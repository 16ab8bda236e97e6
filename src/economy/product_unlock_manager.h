// Which products the player has unlocked. The ProductUnlock table names, per
// level, the products that winning it unlocks; until then the level's
// stashes leave them out. Nothing is stored: a product is unlocked exactly
// when the highest passed level has reached its unlock level.
//
//   std::vector<int> kept = ProductUnlockManager::Instance().CheckProductIdsUnlock(ids);
//
// The index is rebuilt after every configuration load (InitData, registered
// with the loader).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"

class ProductUnlockManager : public Orvel::Singleton::Singleton<ProductUnlockManager> {
public:
    // Rebuilds the product id -> unlock level index from the loaded table.
    void InitData();

    // A new list, in the given order, of the ids without an unlock entry and
    // the ids whose unlock level is at most DB.User.MaxPassedLevel.
    std::vector<int> CheckProductIdsUnlock(const std::vector<int>& productIds) const;

    // Every unlock level lies below the highest passed level.
    bool IsUnlockAll() const;
    // The products of the first row at levelId that have a ProductData row;
    // false when none.
    bool CheckLevelHaveUnlockProducts(int levelId, std::vector<std::shared_ptr<const ProductData>>& products) const;
    // before: the highest row level below level (0 when none); later: the
    // lowest row level at or above it, at most the highest unlock level.
    void GetNextUnlockLevel(int level, int& before, int& later) const;
    int MaxUnlockLevel() const { return _maxUnlockLevel; }

private:
    std::shared_ptr<const ProductUnlockConfig> _config;
    engine::OrderedMap<int, int> _allUnlockProductIdAndLevels;
    int _maxUnlockLevel = 0;
};
