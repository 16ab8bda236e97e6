// What the level uses of the economy managers that are not built yet: the
// gift offers, the pig bank and the product-unlock progress dialog, as
// engine service slots with the least real behaviour (no offer, a locked
// pig bank, no products to unlock). The owners install the real ones in
// App::InstallServices:
//
//   engine::Service<IGiftManager>::Get().AddConsecutiveFailCount();
//   if (engine::Service<IPigBankManager>::Get().IsUnlock()) ...
//
// Also the economy's tags and placements that props and grants carry.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/service.h"
#include "src/config/config_tables.h"

struct StoreInfo;

// Kinds of gift trigger.
enum class GiftTriggerType : int {
    Gold = 1,
    Cheap = 2,
    Expensive = 3,
    CommonProp = 4,
    NoAds = 5,
    HintProp = 6,
    FreezeProp = 7,
    BackProp = 8,
    RefreshProp = 9,
    EnergyProp = 10,
    MagnetProp = 11,
    CheapAdd = 12,
    ExpensiveAdd = 13,
    ConsecutiveFail = 14,
    ShortBattleToken = 15,
    LevelPop = 21,
    PropLessPop = 22,
};

// Rewarded-ad placements; the name is the placement text the ad bridge
// and the analytics get.
enum class REWARD_PLACE : int {
    None = 0,
    AdRevive = 1,
    AdHint = 2,
    AdBack = 3,
    AdRefresh = 4,
    AdFreeze = 5,
    AdMagnet = 6,
    AdEnergy = 7,
    AdLevelBoxDouble = 8,
    AdModelBoxDouble = 9,
    AdFreeGold = 10,
    AdLuckNum = 11,
    AdStarDouble = 12,
    AdGameBooster = 13,
    AdGoBack = 14,
    Mail = 15,
    AdCardBox = 16,
    AdStoreBox = 17,
};

inline const char* RewardPlaceName(REWARD_PLACE place) {
    static const char* const names[] = {"None",         "AdRevive",         "AdHint",           "AdBack",
                                        "AdRefresh",    "AdFreeze",         "AdMagnet",         "AdEnergy",
                                        "AdLevelBoxDouble", "AdModelBoxDouble", "AdFreeGold",   "AdLuckNum",
                                        "AdStarDouble", "AdGameBooster",    "AdGoBack",         "Mail",
                                        "AdCardBox",    "AdStoreBox"};
    const int i = static_cast<int>(place);
    return i >= 0 && i < 18 ? names[i] : "";
}

// Interstitial placements, sent by name as the rewarded ones.
enum class INTER_PLACE : int { AdInterstitial = 0, AdGameInterstitial = 1 };

inline const char* InterPlaceName(INTER_PLACE place) {
    return place == INTER_PLACE::AdGameInterstitial ? "AdGameInterstitial" : "AdInterstitial";
}

// Source tags of bag changes, passed by name.
enum class RewardPlaceEnum : int {
    Revive = 4,
    Stores = 5,
    FreeGold = 6,
    Model = 7,
    Level = 8,
    Victories = 11,
    Game = 12,
    Team = 16,
};

// The tag's name, as bag changes carry it ("Game").
inline const char* RewardPlaceEnumName(RewardPlaceEnum place) {
    switch (place) {
    case RewardPlaceEnum::Revive: return "Revive";
    case RewardPlaceEnum::Stores: return "Stores";
    case RewardPlaceEnum::FreeGold: return "FreeGold";
    case RewardPlaceEnum::Model: return "Model";
    case RewardPlaceEnum::Level: return "Level";
    case RewardPlaceEnum::Victories: return "Victories";
    case RewardPlaceEnum::Game: return "Game";
    case RewardPlaceEnum::Team: return "Team";
    }
    return "";
}

struct StoreInfo;

class IGiftManager {
public:
    virtual ~IGiftManager() = default;
    // Consecutive-failure gear and count back to 0.
    virtual void ResetConsecutiveFailInfo() {}
    virtual void AddConsecutiveFailCount() {}
    // Shows the trigger's gift pack when the store is ready and the trigger
    // has one; otherwise runs callback (when given) and answers false.
    virtual bool TryPopGiftImmediately(GiftTriggerType /*trigger*/, std::function<void()> callback, bool /*pause*/) {
        if (callback) callback();
        return false;
    }
    // The in-level offers; each answers whether it popped a gift.
    // The no-ads gift armed by a shown interstitial (in game: at once).
    virtual bool ShowAdFreeGift(bool /*isOutGame*/) { return false; }
    // An interstitial really played: decides whether the no-ads gift is due.
    virtual void SetAdFreeGiftStage() {}
    // The first level gift whose conditions hold; nothing when isShowAdGift.
    virtual bool TryPopLevelGift(bool /*isNew*/, bool /*isShowAdGift*/) { return false; }
    // The prop-shortage gift, within its daily count and level cool-down.
    virtual bool TryPopPropLessGift() { return false; }
    // The consecutive-failure gear of today; 0: no offer.
    virtual int ConsecutiveFailGear() const { return 0; }
    // The pack of the current gear; null without one.
    virtual std::shared_ptr<const ::Gift> GetGiftInfo() const { return nullptr; }
    // A level gift that holds when its level opens, kept for the home screen.
    virtual void LevelGiftPoolAdd(int /*giftId*/) {}
    // The home screen's refresh of the current gifts, each time it shows.
    virtual void UpdateGiftInfo() {}
    // Outside a level: queues the graded gift pop-up that is due.
    virtual void CheckGiftPop() {}
    // A finished purchase that this manager grants (a gift pack): true
    // when it can grant it, so the purchase is not left pending.
    virtual bool CanDealPurchase(const StoreInfo& /*storeInfo*/) const { return false; }
    // The current high- and low-grade gifts the store shows; null without.
    virtual std::shared_ptr<const ::Gift> HighGradeGift() const { return nullptr; }
    virtual std::shared_ptr<const ::Gift> LowGradeGift() const { return nullptr; }
    // The consecutive-failure offer: whether today's loss count reaches a
    // gear (and sets it), how many offers showed today, one more shown.
    virtual bool IsShowConsecutiveBox() { return false; }
    virtual int ConsecutiveFailOpenCount() { return 0; }
    virtual void ConsecutiveFailCountAdd() {}
    // The purchase flow's first grant subscriber: counts a user purchase
    // towards the grade and grants a gift's contents.
    virtual void DealPurchase(const StoreInfo& /*storeInfo*/, bool /*isUserBuy*/, const std::string& /*dealId*/) {}
};


class IPigBankManager {
public:
    virtual ~IPigBankManager() = default;
    // Its unlock level is below the highest passed level.
    virtual bool IsUnlock() const { return false; }
    // The gold the bank gains per won level.
    virtual int PigAddGold() const { return 0; }
};

// The product-unlock progress dialog "Prefabs/UI/ProductUnlock/ProductUnlockProgressDialog".
class IProductUnlockProgressDialog {
public:
    virtual ~IProductUnlockProgressDialog() = default;
    // Opens the dialog and answers true when the running level unlocks
    // products (its chain ends in the victory dialog); else false.
    virtual bool TryShow() { return false; }
};

// The pig-bank end dialog "Prefabs/UI/GoldPig/EndPigBankDialog", as the
// level opens it; the dialog component implements it.
class IEndPigBankDialog {
public:
    virtual ~IEndPigBankDialog() = default;
    // Adds the gold to the bank; when closed it goes on to the product
    // unlock progress or the victory dialog.
    virtual void Show(int addGold) = 0;
};
