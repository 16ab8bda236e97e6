/*
 * Looks up the store's configuration tables: Find joins a store row with the direct purchase and
 * the gift that point to it, GetDirectPurchasesByPropID gathers the offers for a prop, and a
 * missing table leaves its part of the result empty.
 */
#include "src/economy/shop_services.h"

#include "engine/text/format.h"
#include "src/config/config_manager.h"

namespace StoreRef {

std::optional<StoreInfo> Find(int storeId) {
    auto stores = ConfigManager::Instance().GetConfig<StoresConfig>();
    if (!stores) return std::nullopt;
    for (const auto& [id, row] : stores->Rows()) {
        if (id != storeId) continue;
        StoreInfo info;
        info.Id = id;
        info.ProductId = row->GoogleProductId;
        info.UsDollor = row->UsDollor;
        info.Price = engine::text::Format("${0:F}", static_cast<double>(row->UsDollor));
        // The first row with this StoreId wins; without the table or a match the field stays at
        // its default, so callers must test it. The gift below works alike.
        if (auto purchases = ConfigManager::Instance().GetConfig<DirectPurchaseConfig>()) {
            for (const auto& [pid, purchase] : purchases->Rows()) {
                if (purchase->StoreId == id) {
                    info.DirectPurchaseRow = purchase;
                    break;
                }
            }
        }
        if (auto gifts = ConfigManager::Instance().GetConfig<GiftConfig>()) {
            for (const auto& [gid, gift] : gifts->Rows()) {
                if (gift->StoreId == id) {
                    info.GiftRow = gift;
                    break;
                }
            }
        }
        return info;
    }
    return std::nullopt;
}

}  // namespace StoreRef

namespace DirectPurchaseRef {

std::vector<std::shared_ptr<const DirectPurchase>> GetDirectPurchasesByPropID(PropID id) {
    std::vector<std::shared_ptr<const DirectPurchase>> out;
    auto purchases = ConfigManager::Instance().GetConfig<DirectPurchaseConfig>();
    if (!purchases) return out;
    // Any id other than Back is taken as a hint, so a third prop would get the hint offers too.
    const int type = id == PropID::Back ? PropBackSpecial : PropHintSpecial;
    for (const auto& [pid, row] : purchases->Rows())
        if (row->PurchaseType == type) out.push_back(row);
    return out;
}

}  // namespace DirectPurchaseRef
