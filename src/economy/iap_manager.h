// IAPManager: the one place that talks to the platform's purchase service
// (engine::PurchaseService). It registers the catalogue's products, starts
// purchases, asks for restores and hands every result to the two callbacks
// the store manager installs, with whether the player started it in this
// run. It keeps the set of granted transaction ids in the preference
// store: a purchase is confirmed to the platform only after its grant and
// its id were committed together, and a transaction granted once is never
// granted again, so a re-delivered, restored or killed-mid-grant purchase
// pays exactly once and nothing paid is lost. A purchase that comes without
// a transaction id has nothing to be matched by and is granted each time.
//
//   auto iap = std::make_shared<IAPManager>();
//   engine::Service<IIAPManager>::Install(iap);
//   iap->initCall = ...; iap->buyCall = ...;       // the store manager's
//   iap->Init({{"gold_1", 0}});
//   if (IAPManager::instance() && IAPManager::instance()->Buy(item)) ...
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/bridge/purchase_service.h"
#include "src/economy/shop_services.h"

struct ProductInfo {
    std::string productId;
    int type = 0;  // 0 consumable, 1 non-consumable, 2 subscription
};

class IAPManager final : public IIAPManager,
                         public engine::PurchaseListener,
                         public std::enable_shared_from_this<IAPManager> {
public:
    static constexpr const char* GrantedKey = "IAPManager.GrantedTransactions";

    using InitCall = std::function<void(bool, const std::vector<engine::StoreProduct>&, const std::string&)>;
    // (success, product id, transaction id, error, isUserBuy); answers
    // whether the purchase was granted. false leaves it pending.
    using BuyCall = std::function<bool(bool, const std::string&, const std::string&, const std::string&, bool)>;

    InitCall initCall;
    BuyCall buyCall;

    // The installed adapter; null when the slot holds another one.
    static IAPManager* instance();

    void Init(std::vector<ProductInfo> infos);
    bool IsInitialized() const override { return _initialized; }
    bool Buy(const StoreInfo& info) override;
    void RestorePurchases(std::function<void()> callback) override;
    bool IsGranted(const std::string& transactionId);

    void OnInitializeFailed(const std::string& reason) override;
    engine::ProcessingResult ProcessPurchase(const engine::PurchaseEvent& purchase) override;
    void OnPurchaseFailed(const std::string& productId, const std::string& reason) override;
    void OnInitialized(const std::vector<engine::StoreProduct>& products) override;

    bool IsUserBuy() const { return _isUserBuy; }

private:
    void LoadGranted();
    void SaveGranted();

    bool _initialized = false;
    std::vector<engine::StoreProduct> _products;
    std::vector<ProductInfo> infos;
    bool _isUserBuy = false;
    bool _grantedLoaded = false;
    std::vector<std::string> _grantedOrder;
    std::set<std::string> _granted;
};
