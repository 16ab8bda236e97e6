#include "src/economy/product_unlock_manager.h"

#include "src/config/config_manager.h"
#include "src/data/db.h"

namespace {
const auto registered = ConfigManager::RegisterDataInit(1500, "ProductUnlockManager.InitData",
                                                        [] { ProductUnlockManager::Instance().InitData(); });
}  // namespace

void ProductUnlockManager::InitData() {
    _allUnlockProductIdAndLevels.clear();
    std::shared_ptr<const ProductUnlockConfig> config = ConfigManager::Instance().GetConfig<ProductUnlockConfig>();
    if (!config) return;
    for (const auto& [id, row] : config->Rows()) {
        for (int productId : row->ProductIds) _allUnlockProductIdAndLevels.insert_or_assign(productId, row->Level);
    }
}

std::vector<int> ProductUnlockManager::CheckProductIdsUnlock(const std::vector<int>& productIds) const {
    const int passed = DB::User ? DB::User->MaxPassedLevel() : 0;
    std::vector<int> kept;
    kept.reserve(productIds.size());
    for (int id : productIds) {
        auto it = _allUnlockProductIdAndLevels.find(id);
        if (it == _allUnlockProductIdAndLevels.end() || it->second <= passed) kept.push_back(id);
    }
    return kept;
}
