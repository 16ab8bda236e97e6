/*
 * Stands in for a store. The default service refuses at once, while the fake stores the products
 * and listener at Initialize and stays silent until the test calls SucceedInit or FailInit.
 * Purchases pass through Deliver, which keeps them pending until they are confirmed. The listener
 * is held weakly and locked for each callback, so one that has gone is skipped.
 */
#include "engine/bridge/purchase_service.h"

#include <algorithm>

namespace engine {

void UnavailablePurchaseService::Initialize(std::vector<PurchaseProduct>, std::weak_ptr<PurchaseListener> listener) {
    // The refusal arrives inside Initialize, before it returns to the caller.
    if (auto l = listener.lock()) l->OnInitializeFailed("PurchasingUnavailable");
}

void FakePurchaseService::Initialize(std::vector<PurchaseProduct> products, std::weak_ptr<PurchaseListener> listener) {
    std::string line = "Initialize(";
    for (size_t i = 0; i < products.size(); ++i) {
        if (i) line += ", ";
        // Two products are recorded as "Initialize(gold_1:0, vip:2)", id then type; the line is
        // built before the list is moved away.
        line += products[i].id + ":" + std::to_string(products[i].type);
    }
    Record(line + ")");
    products_ = std::move(products);
    listener_ = std::move(listener);
}

void FakePurchaseService::InitiatePurchase(const std::string& productId) { Record("InitiatePurchase(" + productId + ")"); }

void FakePurchaseService::ConfirmPendingPurchase(const std::string& transactionId) {
    Record("ConfirmPendingPurchase(" + transactionId + ")");
    // An unknown transaction id is recorded but removes nothing.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const PurchaseEvent& p) { return p.transactionId == transactionId; }),
                   pending_.end());
}

void FakePurchaseService::RestoreTransactions(std::function<void(bool)> done) {
    Record("RestoreTransactions()");
    // Iterates over a copy, since a listener's callback may lead to SetRestored and replace the
    // list.
    const std::vector<PurchaseEvent> restored = restored_;
    for (const PurchaseEvent& p : restored) Deliver(p.productId, p.transactionId);
    if (done) done(restoreResult_);
}

void FakePurchaseService::SucceedInit(const std::vector<StoreProduct>& prices) {
    auto l = listener_.lock();
    if (!l) return;
    std::vector<StoreProduct> report;
    for (const PurchaseProduct& p : products_) {
        // A product without a given price is reported as available with an empty one; if an id is
        // priced twice, the last wins.
        StoreProduct product{p.id, "", true};
        for (const StoreProduct& priced : prices)
            if (priced.id == p.id) product = priced;
        report.push_back(product);
    }
    l->OnInitialized(report);
    // A copy again, because Deliver erases from pending_ when the listener answers Complete.
    const std::vector<PurchaseEvent> pending = pending_;
    for (const PurchaseEvent& p : pending) Deliver(p.productId, p.transactionId);
}

void FakePurchaseService::FailInit(const std::string& reason) {
    if (auto l = listener_.lock()) l->OnInitializeFailed(reason);
}

ProcessingResult FakePurchaseService::Deliver(const std::string& productId, const std::string& transactionId) {
    const bool known = std::any_of(pending_.begin(), pending_.end(),
                                   [&](const PurchaseEvent& p) { return p.transactionId == transactionId; });
    // Stored before the listener is asked, so it can confirm from inside its callback; a repeated
    // transaction id is not stored twice.
    if (!known) pending_.push_back({productId, transactionId});
    auto l = listener_.lock();
    if (!l) return ProcessingResult::Pending;
    const ProcessingResult result = l->ProcessPurchase({productId, transactionId});
    // Complete takes the same path as a later confirmation, so the recorded calls gain a
    // ConfirmPendingPurchase line too.
    if (result == ProcessingResult::Complete) ConfirmPendingPurchase(transactionId);
    return result;
}

void FakePurchaseService::Fail(const std::string& productId, const std::string& reason) {
    if (auto l = listener_.lock()) l->OnPurchaseFailed(productId, reason);
}

void FakePurchaseService::AddPending(const std::string& productId, const std::string& transactionId) {
    pending_.push_back({productId, transactionId});
}

}  // namespace engine
