// StoresMgr: the purchase flow. It starts the purchase service at start-up
// and puts the platform's localized prices into the catalogue; it takes
// every purchase result from IAPManager, keeps the payer bookkeeping
// (paying mark, spend totals, purchase counters and analytics), eases the
// difficulty for paying players and hands each successful purchase to the
// subscribers of OnDealPurchase (the gift manager's hook first, then the
// direct purchases), which grant the goods. A purchase that nobody can
// grant (not in the catalogue, nothing to give, a malformed item list) is
// left pending on the platform, so it comes back once it can be granted.
//
//   StoresMgr::Instance().Init([](bool ok) { ... });        // start-up
//   StoresMgr::Instance().RewardItems(info, dillId, nullptr);
//   StoresMgr::Instance().PopStoreDialog(GiftTriggerType::Gold, true, true);
//
// DirectPurchaseManager grants a direct purchase by its kind: the battle
// pass, a treasure-chain stage, the pig bank's gold, or its items.
//
// Purchases are trusted as the platform reports them; there is no receipt
// check on a server. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/bridge/purchase_service.h"
#include "engine/core/event.h"
#include "src/core/singleton.h"
#include "src/economy/economy_services.h"
#include "src/economy/startup_neighbours.h"
#include "src/economy/store_ref.h"

class StoresMgr : public Orvel::Singleton::Singleton<StoresMgr> {
public:
    using DealPurchase = engine::Event<const StoreInfo&, bool, const std::string&>;

    StoresMgr();

    // (storeInfo, isUserBuy, dillId), in subscription order.
    DealPurchase OnDealPurchase;

    static bool AdFree();
    static void AdFree(bool on);
    static bool PayingUsers();
    static void PayingUsers(bool on);

    // The rows of an item list "id:count|id:count"; false when a part is
    // not two integers or the list is empty.
    static bool SplitItems(const std::string& items, std::vector<std::pair<int, int>>& rows);

    void Init(std::function<void(bool)> callback);
    void InitCallBack(bool success, const std::vector<engine::StoreProduct>& products, const std::string& error);
    // Answers whether the purchase was granted.
    bool BuyCallBack(bool success, const std::string& productId, const std::string& dillId, const std::string& error,
                     bool isUserBuy);
    void _deal(const StoreInfo& storeInfo, const std::string& dillId, bool isUserBuy);
    // False (nothing granted) on a malformed item list.
    bool RewardItems(const StoreInfo& storeInfo, const std::string& dillId, std::function<void()> rewardAction);
    // opener: the home top bar's store pop-up.
    void PopStoreDialog(GiftTriggerType type, bool isPause, bool isHideBanner);
    void OpenLoginBox();

    // Some subscriber can grant the purchase.
    bool CanGrant(const StoreInfo& storeInfo) const;

private:
    std::function<void(bool)> _initCallback;
};

class DirectPurchaseManager : public Orvel::Singleton::Singleton<DirectPurchaseManager> {
public:
    bool isRegisterPurchase = false;

    void InitData();
    void DealPurchase(const StoreInfo& storeInfo, bool isUserBuy, const std::string& dillId);
    // The item carries a direct purchase this manager can grant.
    bool CanGrant(const StoreInfo& storeInfo) const;
};

// The start-up step's face of the store manager.
class StoresMgrService final : public IStoresMgr {
public:
    void Init(std::function<void(bool)> callback) override { StoresMgr::Instance().Init(std::move(callback)); }
};
