// The phone's purchase service as the game reaches it: products registered
// by id and kind, a start that reports the products with their localized
// prices, a purchase started by product id, and results that come back
// through the listener. A completed purchase stays pending on the platform
// until the listener answers Complete or the game confirms it later; the
// platform delivers a pending purchase again at the next start.
//
//   auto& store = engine::Service<engine::PurchaseService>::Get();
//   store.Initialize({{"gold_1", 0}}, listener);          // weak: a gone listener hears nothing
//   store.InitiatePurchase("gold_1");
//
//   auto fake = std::make_shared<engine::FakePurchaseService>();   // tests
//   engine::Service<engine::PurchaseService>::Install(fake);
//   fake->SucceedInit({{"gold_1", "1,09 €"}});
//   fake->Deliver("gold_1", "T1");                          // the listener's answer
//
// The default service has no store behind it: every start fails with
// "PurchasingUnavailable". The fake records every call in order as
// "PurchaseService.Method(arg, arg)" and lets the test script the
// platform's side: starts, results, pending and restored purchases.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A product as the game registers it; type 0 consumable, 1 non-consumable,
// 2 subscription.
struct PurchaseProduct {
    std::string id;
    int type = 0;
};

// A product as the platform reports it.
struct StoreProduct {
    std::string id;
    std::string localizedPrice;
    bool availableToPurchase = true;
};

struct PurchaseEvent {
    std::string productId;
    std::string transactionId;
};

enum class ProcessingResult { Complete, Pending };

class PurchaseListener {
public:
    virtual ~PurchaseListener() = default;
    virtual void OnInitializeFailed(const std::string& reason) = 0;
    virtual ProcessingResult ProcessPurchase(const PurchaseEvent& purchase) = 0;
    virtual void OnPurchaseFailed(const std::string& productId, const std::string& reason) = 0;
    virtual void OnInitialized(const std::vector<StoreProduct>& products) = 0;
};

class UnavailablePurchaseService;

class PurchaseService {
public:
    using DefaultService = UnavailablePurchaseService;
    static constexpr bool kQuietDefault = true;
    virtual ~PurchaseService() = default;

    virtual void Initialize(std::vector<PurchaseProduct> products, std::weak_ptr<PurchaseListener> listener) = 0;
    virtual void InitiatePurchase(const std::string& productId) = 0;
    // The game has granted a purchase it left pending.
    virtual void ConfirmPendingPurchase(const std::string& transactionId) = 0;
    // Earlier purchases come back through ProcessPurchase; done gets
    // whether the restore ran. Only where Platform() supports it.
    virtual void RestoreTransactions(std::function<void(bool)> done) = 0;
    // "Android", "IPhonePlayer", "OSXPlayer", "Desktop", ...
    virtual std::string Platform() const = 0;
};

class UnavailablePurchaseService final : public PurchaseService {
public:
    void Initialize(std::vector<PurchaseProduct> products, std::weak_ptr<PurchaseListener> listener) override;
    void InitiatePurchase(const std::string&) override {}
    void ConfirmPendingPurchase(const std::string&) override {}
    void RestoreTransactions(std::function<void(bool)> done) override {
        if (done) done(false);
    }
    std::string Platform() const override { return "Desktop"; }
};

class FakePurchaseService final : public PurchaseService {
public:
    void Initialize(std::vector<PurchaseProduct> products, std::weak_ptr<PurchaseListener> listener) override;
    void InitiatePurchase(const std::string& productId) override;
    void ConfirmPendingPurchase(const std::string& transactionId) override;
    void RestoreTransactions(std::function<void(bool)> done) override;
    std::string Platform() const override { return platform; }

    std::string platform = "Android";

    // The platform's side. SucceedInit reports the registered products, with
    // the given prices where named, then delivers the pending purchases.
    void SucceedInit(const std::vector<StoreProduct>& prices);
    void FailInit(const std::string& reason);
    // A completed purchase; it stays pending unless the listener answers
    // Complete. Answers Pending when no listener hears it.
    ProcessingResult Deliver(const std::string& productId, const std::string& transactionId);
    void Fail(const std::string& productId, const std::string& reason);
    // A purchase of an earlier run, delivered at the next SucceedInit.
    void AddPending(const std::string& productId, const std::string& transactionId);
    // What RestoreTransactions delivers, and its answer.
    void SetRestored(std::vector<PurchaseEvent> restored, bool result) {
        restored_ = std::move(restored);
        restoreResult_ = result;
    }

    const std::vector<std::string>& Lines() const { return lines_; }
    const std::vector<PurchaseProduct>& Registered() const { return products_; }
    const std::vector<PurchaseEvent>& Pending() const { return pending_; }
    void ClearCalls() { lines_.clear(); }

private:
    void Record(const std::string& line) { lines_.push_back("PurchaseService." + line); }
    std::vector<std::string> lines_;
    std::vector<PurchaseProduct> products_;
    std::vector<PurchaseEvent> pending_;
    std::vector<PurchaseEvent> restored_;
    bool restoreResult_ = true;
    std::weak_ptr<PurchaseListener> listener_;
};

}  // namespace engine
