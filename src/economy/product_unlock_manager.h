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

#include <vector>

#include "engine/core/ordered_map.h"
#include "src/core/singleton.h"

class ProductUnlockManager : public Orvel::Singleton::Singleton<ProductUnlockManager> {
public:
    // Rebuilds the product id -> unlock level index from the loaded table.
    void InitData();

    // A new list, in the given order, of the ids without an unlock entry and
    // the ids whose unlock level is at most DB.User.MaxPassedLevel.
    std::vector<int> CheckProductIdsUnlock(const std::vector<int>& productIds) const;

private:
    engine::OrderedMap<int, int> _allUnlockProductIdAndLevels;
};
