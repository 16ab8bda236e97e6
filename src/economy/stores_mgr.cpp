#include "src/economy/stores_mgr.h"

#include <memory>

#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "src/config/config_consts.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/event_system.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/energy_manager.h"
#include "src/economy/global.h"
#include "src/economy/iap_manager.h"
#include "src/economy/pig_bank.h"
#include "src/economy/rewards_dialog.h"
#include "src/economy/shop_services.h"
#include "src/service/data_center_login_mgr.h"
#include "src/service/log_event.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"

namespace {

using Orvel::Time::DateTime;
using Orvel::Time::TimeUtils;

const auto directPurchaseInit = ConfigManager::RegisterDataInit(600, "DirectPurchaseManager.InitData",
                                                                [] { DirectPurchaseManager::Instance().InitData(); });

int MaxPassedLevel() { return DB::User ? DB::User->MaxPassedLevel() : 0; }

DateTime LocalToday() {
    DateTime today = TimeUtils::LocalNow();
    today.time.hour = today.time.minute = today.time.second = today.time.millisecond = 0;
    return today;
}

}  // namespace

StoresMgr::StoresMgr() {
    // The gift packs' grant runs first of every purchase's grants.
    OnDealPurchase.Add([](const StoreInfo& info, bool isUserBuy, const std::string& dillId) {
        engine::Service<IGiftManager>::Get().DealPurchase(info, isUserBuy, dillId);
    });
}

bool StoresMgr::AdFree() { return DB::User && DB::User->AdFree(); }
void StoresMgr::AdFree(bool on) {
    if (DB::User) DB::User->AdFree(on);
}
bool StoresMgr::PayingUsers() { return DB::User && DB::User->IsPayingUsers(); }
void StoresMgr::PayingUsers(bool on) {
    if (DB::User) DB::User->IsPayingUsers(on);
}

bool StoresMgr::SplitItems(const std::string& items, std::vector<std::pair<int, int>>& rows) {
    rows.clear();
    if (items.empty()) return false;
    size_t start = 0;
    while (true) {
        const size_t bar = items.find('|', start);
        const std::string part = items.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const size_t colon = part.find(':');
        int id = 0, count = 0;
        if (colon == std::string::npos || !engine::text::TryParseInt(part.substr(0, colon), id) ||
            !engine::text::TryParseInt(part.substr(colon + 1), count))
            return false;
        rows.emplace_back(id, count);
        if (bar == std::string::npos) return true;
        start = bar + 1;
    }
}

void StoresMgr::Init(std::function<void(bool)> callback) {
    IAPManager* iap = IAPManager::instance();
    if (!iap) {
        engine::LogError("StoresMgr: no purchase adapter, the store is not initialised");
        return;
    }
    iap->initCall = [](bool ok, const std::vector<engine::StoreProduct>& products, const std::string& error) {
        StoresMgr::Instance().InitCallBack(ok, products, error);
    };
    iap->buyCall = [](bool ok, const std::string& productId, const std::string& dillId, const std::string& error,
                      bool isUserBuy) { return StoresMgr::Instance().BuyCallBack(ok, productId, dillId, error, isUserBuy); };
    _initCallback = std::move(callback);
    std::vector<ProductInfo> list;
    for (const auto& [id, info] : StoreRef::Instance().DictionaryStoreInfos())
        if (info->Stores) list.push_back({info->ProductId(), info->Stores->ProductType});
    iap->Init(std::move(list));
}

void StoresMgr::InitCallBack(bool success, const std::vector<engine::StoreProduct>& products, const std::string& error) {
    if (!success) {
        engine::LogError("IAP 初始化错误: " + error);
        return;
    }
    for (const engine::StoreProduct& product : products) {
        std::shared_ptr<StoreInfo> info = StoreRef::Instance()[product.id];
        if (info && !product.localizedPrice.empty()) info->Price = product.localizedPrice;
    }
    if (_initCallback) _initCallback(true);
    DispatcherMgr::Emit("IAPInitFinishedCallBack");
}

bool StoresMgr::CanGrant(const StoreInfo& storeInfo) const {
    return DirectPurchaseManager::Instance().CanGrant(storeInfo) ||
           engine::Service<IGiftManager>::Get().CanDealPurchase(storeInfo);
}

bool StoresMgr::BuyCallBack(bool success, const std::string& productId, const std::string& dillId,
                            const std::string& error, bool isUserBuy) {
    SceneMgr::CloseWaiting();
    std::shared_ptr<StoreInfo> found = StoreRef::Instance()[productId];
    if (!found) {
        engine::LogError("IAP PRODUCTID:" + productId + " no find");
        return false;
    }
    const StoreInfo storeInfo = *found;  // a listener may rebuild the catalogue
    const char* result = "BuyFailCallBack";
    if (success) {
        if (!CanGrant(storeInfo)) {
            engine::LogError("IAP PRODUCTID:" + productId + " has nothing to grant, left pending");
            DispatcherMgr::Emit("BuyFailCallBack", storeInfo);
            DispatcherMgr::Emit("BuySuccess", false, storeInfo);
            return false;
        }
        if (!PayingUsers()) {
            PayingUsers(true);
            if (DB::User) DB::User->FirstConsumeLv(MaxPassedLevel());
        }
        if (DB::GiftStalls && DB::User && DB::GiftStalls->IsRecordStoreIndex(storeInfo.Id()))
            DB::User->TotalConsume(DB::User->TotalConsume() + storeInfo.UsDollor());
        _deal(storeInfo, dillId, isUserBuy);
        // The paying player's easy levels.
        const int c = MaxPassedLevel() + 1;
        auto level = ConfigManager::Instance().GetConfig<LevelDataConst>();
        if (level && DB::User && c >= level->PayingUsersEasyLevelMinLevel) {
            DataCenter::User& u = *DB::User;
            u.PayingUserDifficultyReduce(u.PayingUserDifficultyReduce() + level->PayingUsersDifficultyReduce);
            const bool inEasy = c >= u.PayingUserEasyLevelStart() && c <= u.PayingUserEasyLevelEnd();
            if (!inEasy) u.PayingUserEasyLevelStart(c + 1);
            u.PayingUserEasyLevelEnd(c + level->PayingUsersEasyLevelCount);
        }
        engine::Service<IPurchaseLevelEffects>::Get().PurchasedInLevel();
        result = "BuySuccessCallBack";
    } else {
        engine::LogError("IAP buy error: " + error);
    }
    DispatcherMgr::Emit(result, storeInfo);
    DispatcherMgr::Emit("BuySuccess", success, storeInfo);
    return success;
}

void StoresMgr::_deal(const StoreInfo& storeInfo, const std::string& dillId, bool isUserBuy) {
    if (!OnDealPurchase.Empty()) OnDealPurchase.Invoke(storeInfo, isUserBuy, dillId);
    if (!isUserBuy || !DB::Track) return;
    DataCenter::Track& track = *DB::Track;
    track.BuyNum(track.BuyNum() + 1);
    const DateTime today = LocalToday();
    DateTime last = today;
    if (!track.BuyInterval().empty())
        last = TimeUtils::GetDateTimeByString(track.BuyInterval(), TimeUtils::TimeFormatFull, true);
    const int64_t repeatTime = (TimeUtils::TotalSeconds(today) - TimeUtils::TotalSeconds(last)) / TimeUtils::SecondsPerDay;
    track.BuyInterval(TimeUtils::ToStringFull(today));
    track.PayTotalMoney(track.PayTotalMoney() + storeInfo.UsDollor());
    LogEvent::I()
        .Track("Shoping_Commodity_Reward")
        .Add("Commodity_ID", storeInfo.ProductId())
        .Add("BuyNum", track.BuyNum())
        .Add("RepeatTime", repeatTime)
        .Add("CommodityItem", storeInfo.Items())
        .Add("Dill_ID", dillId)
        .CommonAttr(true)
        .ResourceVersion()
        .AddGiftStall()
        .Send(true);
    LogEvent::I().Track("").Add("PayNum", 1).UserAdd();
    LogEvent::I().Track("").Add("PayMoney", storeInfo.UsDollor()).UserAdd();
    LogEvent::I().AF_PurchaseSpecial({storeInfo.Name(), storeInfo.ProductId(), storeInfo.UsDollor()});
    if (track.BuyNum() == 1) {
        const DateTime now = TimeUtils::UtcNow();
        LogEvent::I().Track("").Add("first_pay_time", engine::text::Format("{0:yyyy-MM-dd HH:mm:ss}", now.time)).UserSetOnce();
        LogEvent::I().Track("").Add("first_pay_level", MaxPassedLevel()).UserSetOnce();
    }
}

bool StoresMgr::RewardItems(const StoreInfo& storeInfo, const std::string& dillId, std::function<void()> rewardAction) {
    std::vector<std::pair<int, int>> rows;
    if (!SplitItems(storeInfo.Items(), rows)) {
        engine::LogError("StoresMgr.RewardItems: the items \"" + storeInfo.Items() + "\" of store " +
                         std::to_string(storeInfo.Id()) + " do not parse");
        return false;
    }
    std::vector<int> before(rows.size(), 0);
    bool hasAdFree = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto [id, count] = rows[i];
        if (id == static_cast<int>(PropID::AdFree)) {
            hasAdFree = true;
        } else if (id == static_cast<int>(PropID::EnergyTime)) {
            EnergyManager::Instance().AddEnergyUnlimitedTime(count * 3600);
        } else if (DB::Bag) {
            before[i] = DB::Bag->Modify(static_cast<PropID>(id), count, "Stores", false, dillId);
        }
    }
    if (auto* dialog = SceneMgr::AddTopNode<RewardsDialog>(RewardsDialog::TemplatePath)) {
        dialog->cback = [rewardAction](bool) {
            if (rewardAction) rewardAction();
            StoresMgr::Instance().OpenLoginBox();
        };
        dialog->showView(RewardType::None, before, rows, REWARD_PLACE::None, hasAdFree, "", "", false);
    } else if (rewardAction) {
        // No dialog to wait for: what follows the grant runs now.
        rewardAction();
    }
    if (hasAdFree) {
        engine::LogWarning("Has Ad Free !!! ");
        if (!AdFree()) {
            AdFree(true);
            engine::LogWarning("Has Ad Free and Get Ad Free!!!");
            LogEvent::I().Track("af_NoADS").Add("NoADS", "").SendAF();
        }
    }
    return true;
}

void StoresMgr::PopStoreDialog(GiftTriggerType type, bool isPause, bool isHideBanner) {
    if (isPause) DispatcherMgr::Emit("GamePause", true, std::string("Store"));
    const int buyNum = DB::Track ? DB::Track->BuyNum() : 0;
    if (isHideBanner) Global::HideBanner();
    IStoreDialog* dialog = engine::Service<IStorePopUp>::Get().Open("NoGold", "Result", true);
    auto onClose = [type, isPause, isHideBanner, buyNum] {
        if (isHideBanner) Global::ShowBanner();
        if (isPause) DispatcherMgr::Emit("GamePause", false, std::string("Store"));
        if ((DB::Track ? DB::Track->BuyNum() : 0) == buyNum)
            engine::Service<IGiftManager>::Get().TryPopGiftImmediately(type, nullptr, true);
    };
    if (!dialog) {
        onClose();
        return;
    }
    dialog->SetCloseCallback(onClose);
}

void StoresMgr::OpenLoginBox() {
    if (DataCenterLoginMgr::I().GetPlatformID() != -1 || !DB::Account || !DB::Account->IsPopLoginBox()) return;
    auto gift = ConfigManager::Instance().GetConfig<GiftConst>();
    const int times = gift ? gift->DailyLoginGuideFramePopTimes : 0;
    if (DB::Account->PopLoginTimes() >= times) return;
    auto* layers = Orvel::UI::Layer::LayerManager::Instance();
    if (!layers || layers->IsLayerVisible(1) || !layers->IsLayerVisible(0)) {
        Orvel::EventSystem::EventDispatcher::DispatchEvent(nullptr, Orvel::EventSystem::Witness<ShowLoginDialogEvent>::_);
        return;
    }
    engine::Service<ILoginBoxOpener>::Get().OpenLoginBox();
}

// ---- DirectPurchaseManager ----------------------------------------------------

void DirectPurchaseManager::InitData() {
    if (isRegisterPurchase) return;
    isRegisterPurchase = true;
    StoresMgr::Instance().OnDealPurchase.Add([](const StoreInfo& info, bool isUserBuy, const std::string& dillId) {
        DirectPurchaseManager::Instance().DealPurchase(info, isUserBuy, dillId);
    });
}

bool DirectPurchaseManager::CanGrant(const StoreInfo& storeInfo) const {
    if (!storeInfo.DirectPurchase) return false;
    switch (storeInfo.DirectPurchase->PurchaseType) {
    case DirectPurchaseRef::TreasureChain:
    case DirectPurchaseRef::BattleToken: return true;
    case DirectPurchaseRef::Pig: return PigBankManager::Instance().HasLadder();
    default: {
        // A gift's row is the gift's to grant.
        if (storeInfo.Gift) return false;
        std::vector<std::pair<int, int>> rows;
        return StoresMgr::SplitItems(storeInfo.Items(), rows);
    }
    }
}

void DirectPurchaseManager::DealPurchase(const StoreInfo& storeInfo, bool /*isUserBuy*/, const std::string& dillId) {
    if (!storeInfo.DirectPurchase) return;
    switch (storeInfo.DirectPurchase->PurchaseType) {
    case DirectPurchaseRef::TreasureChain: engine::Service<ITreasureChainPurchase>::Get().ReceivedIndexReward(); break;
    case DirectPurchaseRef::BattleToken: {
        IBattlePassPurchase& pass = engine::Service<IBattlePassPurchase>::Get();
        pass.BoughtBattlePass();
        pass.CollectCostReward(pass.GetFirstLevelInList());
        StoresMgr::Instance().OpenLoginBox();
        break;
    }
    case DirectPurchaseRef::Pig: PigBankManager::Instance().GrantPurchase(dillId); break;
    default:
        // A row that a gift also sells was granted by the gift's handler,
        // which runs first.
        if (!storeInfo.Gift) StoresMgr::Instance().RewardItems(storeInfo, dillId, nullptr);
        break;
    }
}
