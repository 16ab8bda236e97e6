/*
 * Carries a purchase from product registration to a grant that is recorded on disk. Init passes
 * the products to the platform service, whose answer arrives in OnInitialized or
 * OnInitializeFailed, and Buy refuses until the former has run. Results arrive later in
 * ProcessPurchase or OnPurchaseFailed and go on to buyCall, together with a flag telling whether
 * Buy started them. Granted transaction ids are held in memory and in the preference store, so
 * that a repeated delivery is recognised after a restart as well.
 */
#include "src/economy/iap_manager.h"

#include <sstream>

#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/text/format.h"
#include "src/data/db.h"
#include "src/data/records_economy.h"

namespace {

void Debug(const std::string& message) { engine::LogInfo("IAPManager " + message); }

engine::PurchaseService& Service() { return engine::Service<engine::PurchaseService>::Get(); }

}  // namespace

IAPManager* IAPManager::instance() { return dynamic_cast<IAPManager*>(&engine::Service<IIAPManager>::Get()); }

void IAPManager::Init(std::vector<ProductInfo> list) {
    // Only a successful start blocks another call, so Init can be tried again after a failure.
    if (_initialized) return;
    infos = std::move(list);
    std::vector<engine::PurchaseProduct> products;
    products.reserve(infos.size());
    for (const ProductInfo& info : infos) products.push_back({info.productId, info.type});
    // The listener is passed as a weak pointer, so this object must already be owned by a
    // shared_ptr; otherwise the pointer is empty and no result could reach it.
    Service().Initialize(std::move(products), weak_from_this());
}

void IAPManager::OnInitialized(const std::vector<engine::StoreProduct>& products) {
    _products = products;
    // Set before initCall runs, so that callback may already call Buy.
    _initialized = true;
    Debug("init success");
    if (initCall) initCall(true, _products, "");
}

void IAPManager::OnInitializeFailed(const std::string& reason) {
    Debug("init fail: " + reason);
    if (initCall) initCall(false, {}, reason);
}

bool IAPManager::Buy(const StoreInfo& info) {
    if (!_initialized) {
        Debug(engine::text::Format("ID:{0}. Not init.", info.Id()));
        return false;
    }
    const std::string productId = info.ProductId();
    const engine::StoreProduct* product = nullptr;
    for (const engine::StoreProduct& p : _products)
        if (p.id == productId) product = &p;
    // A product has to be known to the store and also marked available; being in the registered
    // list is not enough.
    if (!product || !product->availableToPurchase) {
        Debug("ID:" + productId + ".Not found or is not available for purchase");
        return false;
    }
    // Raised before the purchase starts, so a result delivered during the call already sees it. It
    // is one flag for all products, and the next result of any kind uses it up.
    _isUserBuy = true;
    if (DB::GiftStalls) DB::GiftStalls->AddRecordStoreIndex(info.Id());
    Service().InitiatePurchase(productId);
    return true;
}

engine::ProcessingResult IAPManager::ProcessPurchase(const engine::PurchaseEvent& purchase) {
    Debug("ID:" + purchase.productId + ". purchase success");
    // Read and cleared before the callback, so a Buy made inside buyCall keeps its own flag and a
    // later re-delivery is not taken for the player's action.
    const bool isUserBuy = _isUserBuy;
    _isUserBuy = false;
    // Without an id a purchase cannot be told from another one: each is granted.
    const bool hasId = !purchase.transactionId.empty();
    if (hasId && IsGranted(purchase.transactionId)) {
        Debug("ID:" + purchase.productId + ". transaction " + purchase.transactionId + " was granted before");
        // Complete without calling buyCall tells the platform to stop delivering a purchase that
        // has already been paid out.
        return engine::ProcessingResult::Complete;
    }
    // With nobody to grant it, the purchase stays pending instead of being confirmed unpaid.
    if (!buyCall) return engine::ProcessingResult::Pending;
    bool granted = false;
    {
        // The grant and its transaction id reach the disk in one commit.
        engine::PrefStore::Batch together(engine::Service<engine::PrefStore>::Get());
        granted = buyCall(true, purchase.productId, purchase.transactionId, "", isUserBuy);
        // A refused purchase is not recorded, so its next delivery reaches buyCall again.
        if (granted && hasId) {
            _granted.insert(purchase.transactionId);
            _grantedOrder.push_back(purchase.transactionId);
            SaveGranted();
        }
    }
    if (!granted) {
        Debug("ID:" + purchase.productId + ". left pending");
        return engine::ProcessingResult::Pending;
    }
    // Reached after the batch has gone out of scope, so the platform gets its confirmation only
    // once the grant is committed.
    return engine::ProcessingResult::Complete;
}

void IAPManager::OnPurchaseFailed(const std::string& productId, const std::string& reason) {
    Debug("ID:" + productId + ". purchase fail: " + reason);
    const bool isUserBuy = _isUserBuy;
    _isUserBuy = false;
    if (buyCall) buyCall(false, productId, "", reason, isUserBuy);
}

// The callback reports only that a restore failed or could not start; after a successful one it is
// not called.
void IAPManager::RestorePurchases(std::function<void()> callback) {
    if (!_initialized) {
        Debug("RestorePurchases FAIL. Not init.");
        if (callback) callback();
        return;
    }
    const std::string platform = Service().Platform();
    if (platform == "IPhonePlayer" || platform == "OSXPlayer") {
        Debug("RestorePurchases started ...");
        Service().RestoreTransactions([callback](bool result) {
            Debug(engine::text::Format("RestorePurchases result: {0}", result ? "True" : "False"));
            if (!result && callback) callback();
        });
        return;
    }
    Debug(engine::text::Format("RestorePurchases FAIL. Not supported on this platform. Current = {0}", platform));
    if (callback) callback();
}

bool IAPManager::IsGranted(const std::string& transactionId) {
    LoadGranted();
    return _granted.count(transactionId) > 0;
}

// One id a line.
void IAPManager::LoadGranted() {
    // Loads once, on the first query; later changes are made in memory and written out by
    // SaveGranted.
    if (_grantedLoaded) return;
    _grantedLoaded = true;
    std::istringstream in(engine::Service<engine::PrefStore>::Get().GetString(GrantedKey, ""));
    std::string id;
    // The set filters duplicates and the vector keeps their order: lines a, empty, a, b load as a,
    // b.
    while (std::getline(in, id))
        if (!id.empty() && _granted.insert(id).second) _grantedOrder.push_back(id);
}

// Rewrites the whole list, so the stored ids must have been loaded first or they would be lost.
// ProcessPurchase ensures this by calling IsGranted before it adds an id.
void IAPManager::SaveGranted() {
    std::string text;
    for (const std::string& id : _grantedOrder) text += id + "\n";
    engine::Service<engine::PrefStore>::Get().SetString(GrantedKey, text);
}
