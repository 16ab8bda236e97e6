/*
 * Keeps an index from product id to unlock level and answers unlock questions from it, from the
 * table's rows and from the player's highest passed level. InitData fills the index once the
 * tables are loaded; while it is empty, CheckProductIdsUnlock keeps every id. A missing user
 * record counts as passed level 0.
 */
#include "src/economy/product_unlock_manager.h"

#include "src/config/config_manager.h"
#include "src/data/db.h"

namespace {
const auto registered = ConfigManager::RegisterDataInit(1500, "ProductUnlockManager.InitData",
                                                        [] { ProductUnlockManager::Instance().InitData(); });
}  // namespace

void ProductUnlockManager::InitData() {
    _allUnlockProductIdAndLevels.clear();
    _maxUnlockLevel = 0;
    // The old index is cleared before this check, so a missing table leaves no stale levels
    // behind.
    _config = ConfigManager::Instance().GetConfig<ProductUnlockConfig>();
    if (!_config) return;
    for (const auto& [id, row] : _config->Rows()) {
        for (int productId : row->ProductIds) {
            // A product named in two rows takes the level of the later one: level 3, then 5, gives
            // 5.
            _allUnlockProductIdAndLevels.insert_or_assign(productId, row->Level);
            if (row->Level > _maxUnlockLevel) _maxUnlockLevel = row->Level;
        }
    }
}

bool ProductUnlockManager::IsUnlockAll() const {
    return _maxUnlockLevel < (DB::User ? DB::User->MaxPassedLevel() : 0);
}

bool ProductUnlockManager::CheckLevelHaveUnlockProducts(int levelId,
                                                        std::vector<std::shared_ptr<const ProductData>>& products) const {
    products.clear();
    if (!_config) return false;
    auto data = ConfigManager::Instance().GetConfig<ProductDataConfig>();
    for (const auto& [id, row] : _config->Rows()) {
        if (row->Level != levelId) continue;
        if (data)
            for (int productId : row->ProductIds)
                if (auto product = data->GetRowData(productId)) products.push_back(product);
        break;
    }
    return !products.empty();
}

// With unlock levels 3, 5 and 9, level 5 gives before 3 and later 5; level 12 gives 9 for both,
// because later starts at the maximum.
void ProductUnlockManager::GetNextUnlockLevel(int level, int& before, int& later) const {
    before = 0;
    later = _maxUnlockLevel;
    if (!_config) return;
    for (const auto& [id, row] : _config->Rows()) {
        if (row->Level < level && row->Level > before) before = row->Level;
        if (row->Level >= level && row->Level < later) later = row->Level;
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
