// The desktop's own sandbox store: no real payment exists on the desktop.
// A purchase opens a confirmation panel "Test purchase: <product> <price>"
// with Buy and Cancel; Buy completes it, Cancel fails it as the player's
// cancel. A completed purchase is kept as pending in the preference store
// until the game confirms it, and delivered again at the next start when
// it was not confirmed. Nothing is granted without the Buy press. The
// store reports its start kStartSeconds after it was asked.
//
//   engine::Service<engine::PurchaseService>::Install(std::make_shared<SandboxPurchaseService>());
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/purchase_service.h"
#include "engine/core/component.h"
#include "src/ui/mbutton.h"

class SandboxPurchaseService final : public engine::PurchaseService,
                                     public std::enable_shared_from_this<SandboxPurchaseService> {
public:
    static constexpr const char* PendingKey = "SandboxStore.Pending";
    // Seconds of real time before the store reports its start (the setting
    // "purchases.sandboxStartSeconds").
    static constexpr double kStartSeconds = 2.5;

    void Initialize(std::vector<engine::PurchaseProduct> products, std::weak_ptr<engine::PurchaseListener> listener) override;
    void InitiatePurchase(const std::string& productId) override;
    void ConfirmPendingPurchase(const std::string& transactionId) override;
    void RestoreTransactions(std::function<void(bool)> done) override {
        if (done) done(false);
    }
    std::string Platform() const override { return "Desktop"; }

    // The panel's answer.
    void Answer(const std::string& productId, bool buy);
    std::vector<engine::PurchaseEvent> Pending() const;

private:
    void Started();
    void Deliver(const engine::PurchaseEvent& purchase);
    void SavePending(const std::vector<engine::PurchaseEvent>& pending);

    std::vector<engine::PurchaseProduct> _products;
    std::weak_ptr<engine::PurchaseListener> _listener;
};

class SandboxPurchasePanel : public engine::Component {
public:
    static constexpr const char* kObjectName = "SandboxPurchasePanel";
    std::string productId;
    std::weak_ptr<SandboxPurchaseService> store;

    static SandboxPurchasePanel* Open(std::weak_ptr<SandboxPurchaseService> store, const std::string& productId);
    void ClickBuy(MButton* button);
    void ClickCancel(MButton* button);

private:
    void Finish(bool buy);
    bool _done = false;
};
