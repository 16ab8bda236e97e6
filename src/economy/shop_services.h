// What the in-level purchase dialogs use of the store and the purchase
// service, which are not built yet, each in its narrowest form with the
// least real behaviour: no store dialog to open and no platform purchase
// that can start. The owners install the real ones in App::InstallServices:
//
//   engine::Service<IIAPManager>::Install(std::make_shared<IAPManager>());
//
// The catalogues themselves are store_ref.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "src/config/config_tables.h"
#include "src/core/event_system.h"
#include "src/core/prop_id.h"
#include "src/economy/economy_services.h"
#include "src/economy/store_ref.h"

class IStoresDialogs {
public:
    virtual ~IStoresDialogs() = default;
    // Opens the store dialog on top (gold for trigger Gold).
    virtual void PopStoreDialog(GiftTriggerType /*trigger*/, bool /*pause*/, bool /*hideBanner*/) {}
    // The home top bar's store pop-up on the page openType ("NoGold"),
    // opened from openWay ("Home").
    virtual void OpenStoreDialog(const std::string& /*openType*/, const std::string& /*openWay*/, bool /*isMaxLevel*/) {}
};

// The home top bar's store pop-up, opened or reused; null when none can be
// built. Installed by the home's owner.
class IStorePopUp {
public:
    virtual ~IStorePopUp() = default;
    virtual class IStoreDialog* Open(const std::string& /*openType*/, const std::string& /*openWay*/, bool /*isMaxLevel*/) {
        return nullptr;
    }
};

// What the home top bar sets on the store pop-up it reuses.
class IStoreDialog {
public:
    virtual ~IStoreDialog() = default;
    // The pop-up was opened from the home's store icon.
    bool isMainIconClick = false;
    // Runs once when the pop-up closes.
    virtual void SetCloseCallback(std::function<void()> /*callback*/) {}
};

// Raised by the purchase flow when it wants the sign-in box while a level
// or no home shows; the home page queues the box at its next showing.
class ShowLoginDialogEvent : public Orvel::EventSystem::EventBase<> {};

class IIAPManager {
public:
    virtual ~IIAPManager() = default;
    // True when a platform purchase was started; its success is announced
    // by "BuySuccessCallBack" with the StoreInfo.
    virtual bool Buy(const StoreInfo& /*item*/) { return false; }
    // The purchase service has started.
    virtual bool IsInitialized() const { return false; }
    // Earlier purchases come back as purchases not started by the player;
    // callback runs when the restore cannot run or reports failure.
    virtual void RestorePurchases(std::function<void()> callback) {
        if (callback) callback();
    }
};

// What a purchase changes in a running level; without one nothing.
class IPurchaseLevelEffects {
public:
    virtual ~IPurchaseLevelEffects() = default;
    // A purchase succeeded: the running level's difficulty eases.
    virtual void PurchasedInLevel() {}
};

// The sign-in box after a purchase, opened by its owner.
class ILoginBoxOpener {
public:
    virtual ~ILoginBoxOpener() = default;
    virtual void OpenLoginBox() {}
};

// What a direct purchase of a live-ops product grants: the battle pass and
// the next treasure-chain stage. Their modules install the real ones; until
// then a purchase of either changes nothing.
class IBattlePassPurchase {
public:
    virtual ~IBattlePassPurchase() = default;
    // The pass can be bought now: its shop cell and offers show.
    virtual bool IsAvailableForPurchase() const { return false; }
    virtual void BoughtBattlePass() {}
    // The level whose paid reward the purchase itself takes.
    virtual int GetFirstLevelInList() const { return 0; }
    virtual void CollectCostReward(int /*level*/) {}
};

class ITreasureChainPurchase {
public:
    virtual ~ITreasureChainPurchase() = default;
    // The next stage counts as bought.
    virtual void ReceivedIndexReward() {}
};

// The gift pop-up of a store row. isAutoPop: offered by the game, not asked
// for by the player; onClose runs when the pop-up closes (at once when
// nothing opens).
class IGiftPop {
public:
    virtual ~IGiftPop() = default;
    virtual void pop(bool /*isAutoPop*/, int /*giftId*/, const StoreInfo& /*storeInfo*/, bool /*isShowTime*/,
                     std::function<void()> onClose = {}) {
        if (onClose) onClose();
    }
};
