// GiftManager: which gift offers the player sees and when they pop.
//
// It keeps the player's grade (a spending tier that rises with purchases
// and falls after long stretches without one), two graded slots (high and
// low) each drawn from a normal and a shuffled random pool of the grade's
// stalls, the level-gift slot fed by level pop-ups, and the counters of the
// prop-shortage gift, the no-ads offer and the consecutive-failure offer.
// All of it lives in DB::GiftStalls, DB::AdsData and
// DB::ConsecutiveFailuresGift; times are local seconds unless named UTC.
//
//   GiftManager::Instance().UpdateGiftInfo();       // each home visit
//   if (auto gift = GiftManager::Instance().HighGradeGift()) ...
//   GiftManager::Instance().DealPurchase(*info, true, dealId);   // the purchase flow's grant
//
// App installs GiftManagerService as IGiftManager; it forwards here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"
#include "src/data/db_list.h"
#include "src/economy/economy_services.h"
#include "src/economy/store_ref.h"

class GiftManager : public Orvel::Singleton::Singleton<GiftManager> {
public:
    static constexpr int HighGradeGiftIndex = 0;
    static constexpr int LowGradeGiftIndex = 1;

    // Takes the loaded GiftConst; called after every configuration load.
    void InitData();
    std::shared_ptr<const ::GiftConst> GiftConst() const;

    void UpdateGiftInfo();
    std::shared_ptr<const ::Gift> HighGradeGift() const;
    std::shared_ptr<const ::Gift> LowGradeGift() const;
    // A bought gift pack this manager can grant (its items parse).
    bool CanDealPurchase(const StoreInfo& storeInfo) const;
    std::shared_ptr<const ::Gift> LevelGift() const;
    int GetCurrentGrade();
    void SetCurrentGrade(int value);
    void LevelGiftPoolAdd(int giftId);

    void DealPurchase(const StoreInfo& storeInfo, bool isUserBuy, const std::string& dealId);
    void BuyCallBack(int giftId);
    void OnStorePurchased();
    static bool CheckGiftValid(int giftID);

    static std::string MoneyStrSale(const std::string& originMoneyString, float sale);
    static void MoneySplit(const std::string& originMoneyString, std::string& symbol, std::string& value,
                           bool& isSymbolOnLeft);

    void CheckDownGrade();
    void CheckRefreshDate();
    void FullyRefreshPools();
    void RefreshNormalPool(int index);
    void RefreshRandomPool(int index);
    void RefreshGift(int index);
    void NextGift(int index);
    void SetGift(int index, int id);
    void RefreshLevelGift();
    void NextLevelGift();
    void SetLevelGift(int id);
    static int GetGiftTriggerType(int gradeIndex, bool random);

    // ---- offer triggers ----
    void CheckGiftPop();
    bool TryPopGiftImmediately(int type, std::function<void()> callback, bool isPause);
    bool TryPopLevelGift(bool isNew, bool isShowAdGift);
    bool TryPopPropLessGift();
    static void ResetPopPropLessGift();
    void SetAdFreeGiftStage();
    bool ShowAdFreeGift(bool isOutGame);
    bool AdFreeGiftStage() const { return _adFreeGiftStage; }

    void AddConsecutiveFailCount();
    void ResetConsecutiveFailInfo();
    int ConsecutiveFailGear() const;
    std::shared_ptr<const ::Gift> GetGiftInfo();
    bool IsShowConsecutiveBox();
    int ConsecutiveFailOpenCount();
    void ConsecutiveFailCountAdd();

    // The queue's openers: one fixed action each, so queued at most once.
    static void PopHighGradeGift();
    static void PopLowGradeGift();
    static void PopAdFreeGift();

private:
    DataCenter::DBList<int>* GetNormalPool(int index) const;
    DataCenter::DBList<int>* GetRandomPool(int index) const;
    int CurrentGift(int index) const;
    int64_t ShownStamp(int index) const;
    bool SlotEligible(int index) const;
    void PopSlot(int index);

    std::shared_ptr<const ::GiftConst> _giftConst;
    bool _isRefreshGift = false;
    bool _adFreeGiftStage = false;
    // The offer armed by the last SetAdFreeGiftStage, kept for the queued opener.
    int _adStoreIndex = 0;
};

// IGiftManager over the singleton.
class GiftManagerService : public IGiftManager {
public:
    void ResetConsecutiveFailInfo() override { GiftManager::Instance().ResetConsecutiveFailInfo(); }
    void AddConsecutiveFailCount() override { GiftManager::Instance().AddConsecutiveFailCount(); }
    bool TryPopGiftImmediately(GiftTriggerType trigger, std::function<void()> callback, bool pause) override {
        return GiftManager::Instance().TryPopGiftImmediately(static_cast<int>(trigger), std::move(callback), pause);
    }
    bool ShowAdFreeGift(bool isOutGame) override { return GiftManager::Instance().ShowAdFreeGift(isOutGame); }
    void SetAdFreeGiftStage() override { GiftManager::Instance().SetAdFreeGiftStage(); }
    bool TryPopLevelGift(bool isNew, bool isShowAdGift) override {
        return GiftManager::Instance().TryPopLevelGift(isNew, isShowAdGift);
    }
    bool TryPopPropLessGift() override { return GiftManager::Instance().TryPopPropLessGift(); }
    int ConsecutiveFailGear() const override { return GiftManager::Instance().ConsecutiveFailGear(); }
    std::shared_ptr<const ::Gift> GetGiftInfo() const override { return GiftManager::Instance().GetGiftInfo(); }
    bool IsShowConsecutiveBox() override { return GiftManager::Instance().IsShowConsecutiveBox(); }
    int ConsecutiveFailOpenCount() override { return GiftManager::Instance().ConsecutiveFailOpenCount(); }
    void ConsecutiveFailCountAdd() override { GiftManager::Instance().ConsecutiveFailCountAdd(); }
    void LevelGiftPoolAdd(int giftId) override { GiftManager::Instance().LevelGiftPoolAdd(giftId); }
    void UpdateGiftInfo() override { GiftManager::Instance().UpdateGiftInfo(); }
    void CheckGiftPop() override { GiftManager::Instance().CheckGiftPop(); }
    void DealPurchase(const StoreInfo& storeInfo, bool isUserBuy, const std::string& dealId) override {
        GiftManager::Instance().DealPurchase(storeInfo, isUserBuy, dealId);
    }
    bool CanDealPurchase(const StoreInfo& storeInfo) const override {
        return GiftManager::Instance().CanDealPurchase(storeInfo);
    }
    std::shared_ptr<const ::Gift> HighGradeGift() const override { return GiftManager::Instance().HighGradeGift(); }
    std::shared_ptr<const ::Gift> LowGradeGift() const override { return GiftManager::Instance().LowGradeGift(); }
};
