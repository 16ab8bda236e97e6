// The store catalogue and the direct-purchase catalogue, rebuilt after every
// configuration load.
//
// StoreRef joins the "Stores" rows (one platform product each) with the
// gift and the direct purchase that sell them into one StoreInfo per store
// row, served by store id and by product id. A gift wins over a direct
// purchase on one store row for the name, items and discount.
//
//   std::shared_ptr<StoreInfo> info = StoreRef::Find(storeId);      // null: not sold
//   if (auto bought = StoreRef::Instance()[productId]) ...
//
// DirectPurchaseRef indexes the "DirectPurchase" rows and the offers each
// store section shows per gift grade.
//
//   for (const auto& row : DirectPurchaseRef::Instance().GetDirectPurchasesByType(DirectPurchaseRef::Ads)) ...
//
// The StoreInfo objects belong to the catalogue and are shared with every
// caller; a rebuild makes new ones. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/config/config_tables.h"
#include "src/core/prop_id.h"
#include "src/core/singleton.h"

// One product of the catalogue.
struct StoreInfo {
    std::shared_ptr<const ::Stores> Stores;
    // Shown to the player: "$4.99" in the device's number format until the
    // purchase service reports its localised price.
    std::string Price;
    std::shared_ptr<const ::Gift> Gift;
    std::shared_ptr<const ::DirectPurchase> DirectPurchase;

    std::string Name() const;
    std::string Items() const;
    int Discount() const;
    // The platform product id; empty without a store row.
    std::string ProductId() const;
    int Id() const { return Stores ? Stores->Id : 0; }
    float UsDollor() const { return Stores ? Stores->UsDollor : 0.0f; }
};

class StoreRef : public Orvel::Singleton::Singleton<StoreRef> {
public:
    // "${0:F}" of the dollar price in the device's number format.
    static std::string DollarPrice(float usDollor);
    // Instance()[storeId], for the many callers that only look up.
    static std::shared_ptr<StoreInfo> Find(int storeId);

    void Init();
    // Empties the id map only: a product-id lookup still finds the old
    // entries until the next Init.
    void Clear();
    std::shared_ptr<StoreInfo> operator[](int storeId) const;
    std::shared_ptr<StoreInfo> operator[](const std::string& productId) const;
    const tsl::ordered_map<int, std::shared_ptr<StoreInfo>>& DictionaryStoreInfos() const { return _dicStores; }
    void SetStoreGift(int storeId, std::shared_ptr<const ::Gift> gift);
    void SetStoreDirectPurchase(int storeId, std::shared_ptr<const ::DirectPurchase> directPurchase);

private:
    tsl::ordered_map<int, std::shared_ptr<StoreInfo>> _dicStores;
    tsl::ordered_map<std::string, std::shared_ptr<StoreInfo>> _dicStoresByProductId;
};

class DirectPurchaseRef : public Orvel::Singleton::Singleton<DirectPurchaseRef> {
public:
    // Kinds of direct purchase (the rows' PurchaseType).
    static constexpr int Ads = 1;
    static constexpr int Pig = 2;
    static constexpr int BattleToken = 3;
    static constexpr int TreasureChain = 4;
    static constexpr int PropHint = 5;
    static constexpr int PropBack = 6;
    static constexpr int PropEnergyTime = 7;
    static constexpr int PropHintSpecial = 8;
    static constexpr int PropBackSpecial = 9;

    // The rows of type PropBackSpecial for Back, PropHintSpecial for any
    // other prop, in table order.
    static std::vector<std::shared_ptr<const ::DirectPurchase>> GetDirectPurchasesByPropID(PropID id);

    void Init();
    void Clear();
    std::shared_ptr<const ::DirectPurchase> operator[](int id) const;
    std::vector<std::shared_ptr<const ::DirectPurchase>> GetDirectPurchasesByType(int type) const;
    // The rows a store section shows at a grade, in stall order; none when
    // the section or grade has no stall.
    std::optional<std::vector<std::shared_ptr<const ::DirectPurchase>>> GetStoreIdsInDirectPurchaseStalls(
        int triggerType, int grade) const;
    bool IsAdsDirectPurchase(int id) const;
    bool IsBattleDirectPurchase(int id) const;

private:
    std::shared_ptr<const DirectPurchaseConfig> _directPurchases;
    tsl::ordered_map<int, tsl::ordered_map<int, std::vector<int>>> _directPurchaseStallRef;
};
