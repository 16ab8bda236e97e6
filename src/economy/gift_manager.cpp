/*
 * Chooses, times and pops up gift offers for two graded slots and one level slot, all kept in the
 * DB::GiftStalls record. UpdateGiftInfo drives them: it lowers the grade if due, refills the pools
 * on a new day, then replaces gifts that ran out. That order matters, since the pools depend on
 * the grade and the slots on the pools. CheckGiftPop and the TryPop methods put offers on screen,
 * and DealPurchase counts the purchase, hands out the items and frees the bought slot. The ad-free
 * and repeated-failure offers keep their counters in records of their own.
 */
#include "src/economy/gift_manager.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/text/format.h"
#include "engine/text/number.h"
#include "engine/time/clock.h"
#include "src/config/cf_const.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/core/time_utils.h"
#include "engine/core/random.h"
#include "src/data/db.h"
#include "src/economy/gift_stalls_ref.h"
#include "src/economy/player_manager.h"
#include "src/economy/reward_manager.h"
#include "src/economy/shop_services.h"
#include "src/ui/dialog_base.h"
#include "src/ui/layer_manager.h"
#include "src/ui/ui_services.h"
#include "src/economy/stores_mgr.h"

namespace {

const auto giftInit = ConfigManager::RegisterDataInit(500, "GiftManager.InitData", [] { GiftManager::Instance().InitData(); });

// "Game" once logging is set up, "Common" before.
Orvel::Logger::Logger* GameLogger() {
    Orvel::Logger::Logger* game = Logs::Game();
    return game ? game : Logs::Common();
}

// Seconds of local time, not UTC. The grade and shown stamps are both written and compared with
// this clock, so they must not be mixed with engine::Clock::UtcNowSeconds, which the ad-free offer
// uses.
int64_t Now() { return Orvel::Time::TimeUtils::TotalSeconds(Orvel::Time::TimeUtils::LocalNow()); }

// Day of the year by the local calendar, 1 to 366, so a stored 0 can mean that no date was set.
// March 1 gives 59 + 1 = 60, and 61 in a leap year.
int TodayNumber() {
    const engine::CivilTime t = engine::Clock::LocalNow();
    static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    return kBefore[t.month - 1] + t.day + (leap && t.month > 2 ? 1 : 0);
}

// Day of the month, 1 to 31, so a stored 0 can mean that no day was recorded. The failure counters
// compare it to notice a new day.
int UtcDayOfMonth() { return engine::Clock::UtcNow().day; }

bool InLevel() {
    auto* layers = Orvel::UI::Layer::LayerManager::Instance();
    return layers && layers->IsLayerVisible(static_cast<int>(Orvel::UI::Layer::LayerEnum::GamePlay));
}

void Pop(bool isAutoPop, const std::shared_ptr<const ::Gift>& gift, const StoreInfo& info, bool isShowTime,
         std::function<void()> onClose = {}) {
    engine::Service<IGiftPop>::Get().pop(isAutoPop, gift->Id, info, isShowTime, std::move(onClose));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The casts to unsigned char are needed because std::isspace is undefined for negative values,
// which bytes of a UTF-8 currency sign can have.
std::string Trim(const std::string& s) {
    size_t a = 0;
    size_t b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

}  // namespace

// ---- grants ---------------------------------------------------------------------------

// ---- set-up ---------------------------------------------------------------------------

void GiftManager::InitData() { _giftConst = ConfigManager::Instance().GetConfig<::GiftConst>(); }

// Falls back to a direct lookup until InitData has filled the cache. The result can still be null,
// so callers check it.
std::shared_ptr<const ::GiftConst> GiftManager::GiftConst() const {
    if (_giftConst) return _giftConst;
    return ConfigManager::Instance().GetConfig<::GiftConst>();
}

// ---- grade ----------------------------------------------------------------------------

int GiftManager::GetCurrentGrade() {
    if (DB::GiftStalls->CurrentGrade() == 0) {
        if (auto c = GiftConst()) SetCurrentGrade(c->GiftStallsDefault);
    }
    return DB::GiftStalls->CurrentGrade();
}

void GiftManager::SetCurrentGrade(int value) {
    auto c = GiftConst();
    if (!c) return;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With a range of 1 to 5, a request for 7 becomes 5.
    value = std::clamp(value, c->GiftStallsMin, std::max(c->GiftStallsMin, c->GiftStallsMax));
    // An unchanged grade leaves the timer, the purchase count and the pools alone, so asking for
    // more than the maximum while already there resets nothing.
    if (value == DB::GiftStalls->CurrentGrade()) return;
    // Stored before the pools are refilled, because the refill reads the grade back through
    // GetCurrentGrade.
    DB::GiftStalls->CurrentGrade(value);
    DB::GiftStalls->GradeFreshTime(Now());
    DB::GiftStalls->BuyCount(0);
    FullyRefreshPools();
}

// Lowers the grade by one step when no purchase was made for long enough. SetCurrentGrade restarts
// the timer, so even a long absence costs one grade per waiting time counted from this check, not
// several at once.
void GiftManager::CheckDownGrade() {
    auto c = GiftConst();
    if (!c) return;
    // Without a start stamp the wait begins now; otherwise the time since 0 would count as waited
    // and the grade would drop at once.
    if (DB::GiftStalls->GradeFreshTime() == 0) {
        DB::GiftStalls->GradeFreshTime(Now());
        return;
    }
    const int g = GetCurrentGrade();
    const std::vector<int64_t>& times = GiftStallsRef::Instance().DownGradeTimes();
    if (g == c->GiftStallsMin || times.empty()) return;
    // The first entry belongs to the grade just above the minimum, and the last entry serves all
    // higher grades. With a minimum of 1 and two times, grade 2 uses entry 0, grade 3 entry 1, and
    // grade 4 entry 1 again.
    const int i = std::clamp(g - c->GiftStallsMin - 1, 0, static_cast<int>(times.size()) - 1);
    if (Now() >= DB::GiftStalls->GradeFreshTime() + times[static_cast<size_t>(i)]) SetCurrentGrade(g - 1);
}

// Each purchase restarts the down-grade timer, even when it does not raise the grade.
void GiftManager::OnStorePurchased() {
    if (!DB::GiftStalls) return;
    DB::GiftStalls->BuyCount(DB::GiftStalls->BuyCount() + 1);
    DB::GiftStalls->GradeFreshTime(Now());
    auto c = GiftConst();
    if (!c) return;
    const int g = DB::GiftStalls->CurrentGrade();
    // Entry g - 1 holds the purchases needed to leave grade g. With {2, 3}, the second purchase at
    // grade 1 leads to grade 2, where the count starts again from 0 and three more are needed.
    const std::vector<int>& up = c->GiftStallsUpCondition;
    if (g >= 1 && g <= static_cast<int>(up.size()) && DB::GiftStalls->BuyCount() >= up[static_cast<size_t>(g - 1)])
        SetCurrentGrade(g + 1);
}

// ---- pools ----------------------------------------------------------------------------

int GiftManager::GetGiftTriggerType(int gradeIndex, bool random) { return (gradeIndex == 0 ? 1 : 0) + (random ? 12 : 2); }

DataCenter::DBList<int>* GiftManager::GetNormalPool(int index) const {
    if (index == HighGradeGiftIndex) return &DB::GiftStalls->HighGradeNormalPool;
    if (index == LowGradeGiftIndex) return &DB::GiftStalls->LowGradeNormalPool;
    return nullptr;
}

DataCenter::DBList<int>* GiftManager::GetRandomPool(int index) const {
    if (index == HighGradeGiftIndex) return &DB::GiftStalls->HighGradeRandomPool;
    if (index == LowGradeGiftIndex) return &DB::GiftStalls->LowGradeRandomPool;
    return nullptr;
}

void GiftManager::RefreshNormalPool(int index) {
    DataCenter::DBList<int>* pool = GetNormalPool(index);
    if (!pool) return;
    // Read before the pool is cleared: with no grade stored yet, this call refills the pools
    // itself, and doing that between Clear and Add would leave ids in the list twice.
    const int g = GetCurrentGrade();
    pool->Clear(false);
    if (const std::vector<int>* ids = GiftStallsRef::Instance().GetGiftStallIDs(GetGiftTriggerType(index, false), g))
        for (int id : *ids) pool->Add(id, false);
    pool->Save();
}

void GiftManager::RefreshRandomPool(int index) {
    DataCenter::DBList<int>* pool = GetRandomPool(index);
    if (!pool) return;
    const int g = GetCurrentGrade();
    pool->Clear(false);
    if (const std::vector<int>* ids = GiftStallsRef::Instance().GetGiftStallIDs(GetGiftTriggerType(index, true), g)) {
        for (int id : *ids) pool->Add(id, false);
        // The process-wide shuffle generator, not the list helper's: that one
        // also orders level stashes, and an offer refresh must not change
        // the next level.
        engine::ShuffleRandom::Shuffle(pool->Get());
    }
    pool->Save();
}

// Rebuilds all four pools for the current grade. It runs on a grade change and on a new day, but
// only a new day empties the two slots, so a gift on offer survives a grade change made the same
// day.
void GiftManager::FullyRefreshPools() {
    RefreshNormalPool(HighGradeGiftIndex);
    RefreshNormalPool(LowGradeGiftIndex);
    RefreshRandomPool(HighGradeGiftIndex);
    RefreshRandomPool(LowGradeGiftIndex);
    DataCenter::GiftStalls& r = *DB::GiftStalls;
    // With no date and both slots empty there is nothing to expire, so the date stays 0 and the
    // pools are filled again on the next check.
    if (r.GiftRefreshDate() == 0 && r.CurrentHighGradeGift() == 0 && r.CurrentLowGradeGift() == 0) return;
    const int today = TodayNumber();
    if (r.GiftRefreshDate() != today) {
        r.CurrentHighGradeGift(0);
        r.CurrentLowGradeGift(0);
    }
    r.GiftRefreshDate(today);
}

void GiftManager::CheckRefreshDate() {
    if (DB::GiftStalls->GiftRefreshDate() != TodayNumber()) FullyRefreshPools();
}

// ---- current gifts --------------------------------------------------------------------

bool GiftManager::CheckGiftValid(int giftID) {
    auto gift = GiftStallsRef::Instance()[giftID];
    return gift && GiftPropConditionCheck::CheckGiftInValidTime(*gift) &&
           GiftPropConditionCheck::CheckGiftInValidCondition(*gift);
}

int GiftManager::CurrentGift(int index) const {
    return index == HighGradeGiftIndex ? DB::GiftStalls->CurrentHighGradeGift() : DB::GiftStalls->CurrentLowGradeGift();
}

int64_t GiftManager::ShownStamp(int index) const {
    return index == HighGradeGiftIndex ? DB::GiftStalls->HighGiftShownTimestamp()
                                       : DB::GiftStalls->LowGiftShownTimestamp();
}

// Puts a gift in a slot and lets it pop up once more. The shown stamp starts the ContinueTime
// period; clearing the slot with 0 keeps the old stamp.
void GiftManager::SetGift(int index, int id) {
    DataCenter::GiftStalls& r = *DB::GiftStalls;
    if (index == HighGradeGiftIndex) {
        r.CurrentHighGradeGift(id);
        r.HighGradeBoxPop(false);
        if (id != 0) r.HighGiftShownTimestamp(Now());
    } else if (index == LowGradeGiftIndex) {
        r.CurrentLowGradeGift(id);
        r.LowGradeBoxPop(false);
        if (id != 0) r.LowGiftShownTimestamp(Now());
    }
}

// Fills a slot from the normal pool in configured order, then from the shuffled random pool. A
// chosen id leaves its pool; ids that are not valid now are passed over but kept, so they can be
// chosen later.
void GiftManager::NextGift(int index) {
    DataCenter::DBList<int>* normal = GetNormalPool(index);
    DataCenter::DBList<int>* random = GetRandomPool(index);
    if (!normal || !random) return;
    const int current = CurrentGift(index);
    const std::vector<int> normalIds = normal->Get();
    for (size_t k = 0; k < normalIds.size(); ++k) {
        if (!CheckGiftValid(normalIds[k])) continue;
        normal->RemoveAt(static_cast<int>(k));
        SetGift(index, normalIds[k]);
        return;
    }
    // Only an empty pool is refilled, so the ids go round once before any can come back from a new
    // shuffle.
    if (random->Count() == 0) RefreshRandomPool(index);
    const std::vector<int> randomIds = random->Get();
    for (size_t k = 0; k < randomIds.size(); ++k) {
        // The gift being replaced is skipped, since a refilled pool can contain it again and the
        // slot would show the same offer twice running.
        if (randomIds[k] == current || !CheckGiftValid(randomIds[k])) continue;
        random->RemoveAt(static_cast<int>(k));
        SetGift(index, randomIds[k]);
        return;
    }
    // Nothing suits, so the slot is emptied; the next RefreshGift sees 0 and tries again.
    SetGift(index, 0);
}

void GiftManager::RefreshGift(int index) {
    const int id = CurrentGift(index);
    if (id == 0) {
        NextGift(index);
        return;
    }
    auto gift = GiftStallsRef::Instance()[id];
    if (!gift) {
        // The row went away with a configuration change: its time is over.
        GameLogger()->Info("{0}", "GiftManager: current gift " + std::to_string(id) + " has no row, taking the next");
        NextGift(index);
        return;
    }
    const int64_t t = ShownStamp(index);
    const int h = gift->ContinueTime;
    // A gift without a duration, or without a stamp to count from, stays until it is bought or the
    // slot is cleared.
    if (h <= 0 || t == 0) return;
    // ContinueTime is in hours. Shown at 1000 with 2 hours, the gift is replaced from 8200 on. The
    // widening keeps the product out of int range limits.
    if (Now() >= t + static_cast<int64_t>(h) * 3600) NextGift(index);
}

std::shared_ptr<const ::Gift> GiftManager::HighGradeGift() const {
    return DB::GiftStalls ? GiftStallsRef::Instance()[DB::GiftStalls->CurrentHighGradeGift()] : nullptr;
}
std::shared_ptr<const ::Gift> GiftManager::LowGradeGift() const {
    return DB::GiftStalls ? GiftStallsRef::Instance()[DB::GiftStalls->CurrentLowGradeGift()] : nullptr;
}
std::shared_ptr<const ::Gift> GiftManager::LevelGift() const {
    return DB::GiftStalls ? GiftStallsRef::Instance()[DB::GiftStalls->CurrentLevelGift()] : nullptr;
}

// ---- level gift -----------------------------------------------------------------------

void GiftManager::LevelGiftPoolAdd(int giftId) { DB::GiftStalls->LevelGiftPool.Add(giftId); }

void GiftManager::SetLevelGift(int id) {
    DB::GiftStalls->CurrentLevelGift(id);
    if (id != 0) DB::GiftStalls->LevelGiftShownTimestamp(Now());
}

// Takes the first valid id from the level pool. If there is none, the stored level gift stays as
// it is, unlike NextGift, which writes 0; callers therefore clear it first.
void GiftManager::NextLevelGift() {
    DataCenter::DBList<int>& pool = DB::GiftStalls->LevelGiftPool;
    const std::vector<int> ids = pool.Get();
    for (size_t k = 0; k < ids.size(); ++k) {
        if (!CheckGiftValid(ids[k])) continue;
        pool.RemoveAt(static_cast<int>(k));
        SetLevelGift(ids[k]);
        return;
    }
}

void GiftManager::RefreshLevelGift() {
    const int id = DB::GiftStalls->CurrentLevelGift();
    if (id == 0) {
        NextLevelGift();
        return;
    }
    auto gift = GiftStallsRef::Instance()[id];
    if (!gift) {
        GameLogger()->Info("{0}", "GiftManager: level gift " + std::to_string(id) + " has no row, taking the next");
        DB::GiftStalls->CurrentLevelGift(0);
        NextLevelGift();
        return;
    }
    const int64_t t = DB::GiftStalls->LevelGiftShownTimestamp();
    const int h = gift->ContinueTime;
    if (h <= 0 || t == 0) return;
    if (Now() >= t + static_cast<int64_t>(h) * 3600) {
        // Cleared first because NextLevelGift may find no valid id, and the expired gift would
        // then stay on offer.
        DB::GiftStalls->CurrentLevelGift(0);
        NextLevelGift();
    }
}

void GiftManager::UpdateGiftInfo() {
    if (!DB::GiftStalls) return;
    CheckDownGrade();
    CheckRefreshDate();
    RefreshLevelGift();
    // Once this flag is set, the two graded slots are no longer refilled here, while the grade,
    // the pools, the date and the level gift are still kept up to date above.
    if (_isRefreshGift) return;
    RefreshGift(HighGradeGiftIndex);
    RefreshGift(LowGradeGiftIndex);
    auto c = GiftConst();
    if (c && c->IsNewUdapteModel == 1 &&
        (DB::GiftStalls->CurrentHighGradeGift() != 0 || DB::GiftStalls->CurrentLowGradeGift() != 0)) {
        // Stamps the day of the choice. A date still at 0 would look like a new day to the next
        // CheckRefreshDate, and FullyRefreshPools would empty the slots just filled.
        DB::GiftStalls->GiftRefreshDate(TodayNumber());
        _isRefreshGift = true;
    }
}

// ---- purchases ------------------------------------------------------------------------

void GiftManager::DealPurchase(const StoreInfo& storeInfo, bool isUserBuy, const std::string& dealId) {
    if (!DB::GiftStalls) return;
    // Counted before the gift check, so a purchase by the user moves the grade even when the store
    // row carries no gift.
    if (isUserBuy) OnStorePurchased();
    if (!storeInfo.Gift) return;
    const int giftId = storeInfo.Gift->Id;
    // The callback may outlive the caller's reference, so it holds its own copy of the row.
    StoreInfo copy = storeInfo;
    StoresMgr::Instance().RewardItems(storeInfo, dealId, [giftId, copy] {
        // The slot is freed before the events go out, so their listeners already see the gift as
        // gone.
        GiftManager::Instance().BuyCallBack(giftId);
        DispatcherMgr::Emit("Update_Account");
        DispatcherMgr::Emit("BuySuccessCallBack", copy);
    });
}

// A dry run for DealPurchase: it checks that the record and gift exist and that the item text
// splits into rows, then drops the rows without granting anything.
bool GiftManager::CanDealPurchase(const StoreInfo& storeInfo) const {
    std::vector<std::pair<int, int>> rows;
    return DB::GiftStalls && storeInfo.Gift && StoresMgr::SplitItems(storeInfo.Items(), rows);
}

// Frees the first place that holds the id. A graded slot stays empty until RefreshGift fills it,
// whereas the level gift is replaced at once. A level gift still waiting in the pool is taken out,
// so it is not offered after being bought.
void GiftManager::BuyCallBack(int giftId) {
    if (!DB::GiftStalls) return;
    DataCenter::GiftStalls& r = *DB::GiftStalls;
    if (giftId == r.CurrentHighGradeGift()) {
        r.CurrentHighGradeGift(0);
    } else if (giftId == r.CurrentLowGradeGift()) {
        r.CurrentLowGradeGift(0);
    } else if (giftId == r.CurrentLevelGift()) {
        r.CurrentLevelGift(0);
        NextLevelGift();
    } else if (r.LevelGiftPool.Contains(giftId)) {
        r.LevelGiftPool.Remove(giftId);
    }
}

// ---- price text -----------------------------------------------------------------------

void GiftManager::MoneySplit(const std::string& originMoneyString, std::string& symbol, std::string& value,
                             bool& isSymbolOnLeft) {
    const std::string s = Trim(originMoneyString);
    isSymbolOnLeft = s.empty() || !IsDigit(s[0]);
    if (isSymbolOnLeft) {
        size_t cut = 0;
        while (cut < s.size() && !IsDigit(s[cut])) ++cut;
        // Text without a digit goes to the value as a whole, with an empty symbol; MoneyStrSale
        // then cannot parse it and returns "0".
        if (cut == s.size()) cut = 0;
        symbol = s.substr(0, cut);
        value = s.substr(cut);
    } else {
        size_t cut = 0;
        for (size_t k = 0; k < s.size(); ++k)
            if (IsDigit(s[k])) cut = k + 1;
        value = s.substr(0, cut);
        symbol = s.substr(cut);
    }
    value = Trim(value);
    Orvel::Logger::Logger* log = GameLogger();
    log->Info("MoneyStrSale str.Length:{0}", static_cast<int>(s.size()));
    log->Info("{0}", "MoneyStrSale str:" + s);
    log->Info("{0}", std::string("MoneyStrSale isSymbolOnLeft:") + (isSymbolOnLeft ? "True" : "False"));
    log->Info("{0}", "MoneyStrSale value:" + value);
}

std::string GiftManager::MoneyStrSale(const std::string& originMoneyString, float sale) {
    if (originMoneyString.empty()) return "";
    std::string symbol;
    std::string value;
    bool left = true;
    MoneySplit(originMoneyString, symbol, value, left);
    // The same culture parses and prints the number, so a price with a decimal comma comes back
    // with one.
    const engine::text::Culture culture = engine::Device::Current().CurrentCulture();
    Orvel::Logger::Logger* log = GameLogger();
    log->Info("{0}", "MoneyStrSale symbol:" + symbol + ",value:" + value + ",sale:" +
                         engine::text::Format("{0}", sale) + ",isSymbolOnLeft:" + (left ? "True" : "False"));
    double n = 0;
    if (!engine::text::TryParseDouble(value, n, culture)) {
        log->Info("{0}", "MoneyStrSale Exception:the price \"" + value + "\" is not a number");
        return symbol + "0";
    }
    const std::string t = engine::text::FormatC(culture, "{0:F2}", n * static_cast<double>(sale));
    const std::string result = left ? symbol + t : t + symbol;
    log->Info("{0}", "MoneyStrSale result:" + result);
    return result;
}

// ---- offer triggers -------------------------------------------------------------------

bool GiftManager::SlotEligible(int index) const {
    const bool popped =
        index == HighGradeGiftIndex ? DB::GiftStalls->HighGradeBoxPop() : DB::GiftStalls->LowGradeBoxPop();
    auto gift = index == HighGradeGiftIndex ? HighGradeGift() : LowGradeGift();
    if (popped || !gift || gift->ContinueTime <= 0) return false;
    return Now() < ShownStamp(index) + static_cast<int64_t>(gift->ContinueTime) * 3600;
}

// Queues at most one offer per call, outside a level; the low slot gets its turn only when the
// high one is not eligible.
void GiftManager::CheckGiftPop() {
    if (!DB::GiftStalls || InLevel()) return;
    if (SlotEligible(HighGradeGiftIndex)) {
        PopDialogManager::Push(ContentCreator(&GiftManager::PopHighGradeGift), false);
    } else if (SlotEligible(LowGradeGiftIndex)) {
        PopDialogManager::Push(ContentCreator(&GiftManager::PopLowGradeGift), false);
    }
}

void GiftManager::PopSlot(int index) {
    // The gift is read again here, because the slot may have changed between queuing and showing.
    auto gift = index == HighGradeGiftIndex ? HighGradeGift() : LowGradeGift();
    if (gift) {
        if (auto info = StoreRef::Find(gift->StoreId)) Pop(true, gift, *info, true);
    }
    // Marked even when no gift or store row was found, so a slot that cannot be shown is not
    // queued again and again.
    if (index == HighGradeGiftIndex) DB::GiftStalls->HighGradeBoxPop(true);
    else DB::GiftStalls->LowGradeBoxPop(true);
}

void GiftManager::PopHighGradeGift() { Instance().PopSlot(HighGradeGiftIndex); }
void GiftManager::PopLowGradeGift() { Instance().PopSlot(LowGradeGiftIndex); }

// Shows the first gift of a trigger type at the current grade, without checking its time or
// conditions. The callback goes to the pop-up as its close handler, or runs at once when nothing
// can be shown, so the caller's flow continues either way.
bool GiftManager::TryPopGiftImmediately(int type, std::function<void()> callback, bool /*isPause*/) {
    if (engine::Service<IPurchaseService>::Get().IsInitialized() && DB::GiftStalls) {
        const std::vector<int>* ids = GiftStallsRef::Instance().GetGiftStallIDs(type, DB::GiftStalls->CurrentGrade());
        if (ids && !ids->empty()) {
            auto gift = GiftStallsRef::Instance()[ids->front()];
            auto info = gift ? StoreRef::Find(gift->StoreId) : nullptr;
            if (gift && info) {
                Pop(false, gift, *info, true, std::move(callback));
                return true;
            }
        }
    }
    if (callback) callback();
    return false;
}

bool GiftManager::TryPopLevelGift(bool isNew, bool isShowAdGift) {
    if (!DB::GiftStalls) return false;
    auto gifts = GiftStallsRef::Instance().GetGiftStallGifts(static_cast<int>(GiftTriggerType::LevelPop),
                                                             DB::GiftStalls->CurrentGrade());
    if (!gifts) return false;
    // The first gift that meets both conditions settles the result: if the ad offer takes
    // precedence or the store row is missing, later gifts are not tried.
    for (const auto& gift : *gifts) {
        if (!GiftPropConditionCheck::CheckGiftInValidCondition(*gift) ||
            !GiftPropConditionCheck::CheckGiftInValidLevelCondition(*gift, isNew))
            continue;
        if (isShowAdGift) return false;
        auto info = StoreRef::Find(gift->StoreId);
        if (!info) return false;
        Pop(true, gift, *info, false);
        return true;
    }
    return false;
}

bool GiftManager::TryPopPropLessGift() {
    auto c = GiftConst();
    if (!DB::GiftStalls || !c) return false;
    auto gifts = GiftStallsRef::Instance().GetGiftStallGifts(static_cast<int>(GiftTriggerType::PropLessPop),
                                                             DB::GiftStalls->CurrentGrade());
    if (!gifts || gifts->empty()) return false;
    DataCenter::GiftStalls& r = *DB::GiftStalls;
    // The show limit comes before the wait, so calls made after the limit is reached do not use up
    // the wait.
    if (r.PropGiftShowTimes() >= c->IGGiftShowTimesDaily) return false;
    // The wait is counted in calls, not time. After a pop-up with IGGiftShowLevelsDaily at 2, the
    // next two calls show nothing and the third may show again.
    if (r.PropGiftCDLevelTimes() > 0) {
        r.PropGiftCDLevelTimes(r.PropGiftCDLevelTimes() - 1);
        return false;
    }
    for (const auto& gift : *gifts) {
        if (!GiftPropConditionCheck::CheckGiftInValidCondition(*gift) || !GiftPropConditionCheck::CheckPopItemCondition(*gift))
            continue;
        auto info = StoreRef::Find(gift->StoreId);
        if (!info) continue;
        Pop(true, gift, *info, false);
        // Both counters change only after a gift was really popped up; a search without a match
        // costs nothing.
        r.PropGiftShowTimes(r.PropGiftShowTimes() + 1);
        r.PropGiftCDLevelTimes(c->IGGiftShowLevelsDaily);
        return true;
    }
    return false;
}

void GiftManager::ResetPopPropLessGift() {
    if (!DB::GiftStalls) return;
    DB::GiftStalls->PropGiftShowTimes(0);
    DB::GiftStalls->PropGiftCDLevelTimes(0);
}

// Decides whether the ad-free offer is due and notes it for ShowAdFreeGift. The show count and the
// time are written here, when the offer is staged, not when it appears.
void GiftManager::SetAdFreeGiftStage() {
    auto c = GiftConst();
    if (!c || !DB::AdsData || c->NoAdsPopIsOpen == 0) return;
    DataCenter::AdsData& ads = *DB::AdsData;
    if (ads.NoAdsPopShowTimes() >= c->NoAdsPopShowTimes) return;
    if (!StoreRef::Find(c->AdStoreIndex) || (DB::User && DB::User->AdFree())) return;
    // MaxPassedLevel + 1 is the next level to play. With UnlockNoAdsLv at 10, the offer needs
    // level 10 passed: 11 gets through, 10 does not.
    if (PlayerManager::Instance().MaxPassedLevel() + 1 <= c->UnlockNoAdsLv) return;
    const int64_t utcNow = engine::Clock::UtcNowSeconds();
    if (InLevel()) {
        // The stored value is the time of the last staging, in UTC seconds. Whole minutes are
        // compared, so with a wait of 3 minutes 179 seconds count as 2 and are too few. Play and
        // settlement each have their own stamp.
        if ((utcNow - ads.NoAdsGamePopNextShowTimes()) / 60 < c->NoAdsGamePopNextShowCD) return;
        ads.NoAdsGamePopNextShowTimes(utcNow);
    } else {
        if ((utcNow - ads.NoAdsSettlementPopNextShowTimes()) / 60 < c->NoAdsSettlementPopNextShowCD) return;
        ads.NoAdsSettlementPopNextShowTimes(utcNow);
    }
    ads.NoAdsPopShowTimes(ads.NoAdsPopShowTimes() + 1);
    _adFreeGiftStage = true;
}

bool GiftManager::ShowAdFreeGift(bool isOutGame) {
    if (!_adFreeGiftStage) return false;
    auto c = GiftConst();
    auto info = c ? StoreRef::Find(c->AdStoreIndex) : nullptr;
    // A row without a gift offers nothing, so nothing counts as shown.
    if (!info || !info->Gift) return false;
    // Cleared only once the offer can be shown, so a failed lookup leaves it staged for a later
    // call.
    _adFreeGiftStage = false;
    if (isOutGame) {
        PopDialogManager::Push(ContentCreator(&GiftManager::PopAdFreeGift), true);
    } else {
        Pop(true, info->Gift, *info, false);
    }
    return true;
}

// Looks the row up again, since the queued creator is a plain function without arguments and the
// configuration is read when it runs.
void GiftManager::PopAdFreeGift() {
    auto c = Instance().GiftConst();
    auto info = c ? StoreRef::Find(c->AdStoreIndex) : nullptr;
    if (info && info->Gift) Pop(true, info->Gift, *info, false);
}

// ---- consecutive failures -------------------------------------------------------------

void GiftManager::AddConsecutiveFailCount() {
    if (!DB::ConsecutiveFailuresGift) return;
    DataCenter::ConsecutiveFailuresGift& r = *DB::ConsecutiveFailuresGift;
    const int d = UtcDayOfMonth();
    if (r.ConsecutiveFailTime() != d) {
        r.ConsecutiveFailTime(d);
        r.ConsecutiveFailPopCount(0);
        // The failure being reported is already the first of the new day, hence 1 and not 0.
        r.ConsecutiveFailCount(1);
        r.ConsecutiveFailGear(0);
    } else {
        r.ConsecutiveFailCount(r.ConsecutiveFailCount() + 1);
    }
}

// Ends the run of failures but keeps the day and the pop-up count, so the boxes already opened
// today still count.
void GiftManager::ResetConsecutiveFailInfo() {
    if (!DB::ConsecutiveFailuresGift) return;
    DB::ConsecutiveFailuresGift->ConsecutiveFailGear(0);
    DB::ConsecutiveFailuresGift->ConsecutiveFailCount(0);
}

int GiftManager::ConsecutiveFailGear() const {
    return DB::ConsecutiveFailuresGift ? DB::ConsecutiveFailuresGift->ConsecutiveFailGear() : 0;
}

bool GiftManager::IsShowConsecutiveBox() {
    if (!DB::ConsecutiveFailuresGift) return false;
    DataCenter::ConsecutiveFailuresGift& r = *DB::ConsecutiveFailuresGift;
    for (size_t i = 0; i < cf_const::consecutiveFailGear.size(); ++i) {
        // Only an exact match opens the box. With gears {3, 5}, the third failure gives gear 1,
        // the fourth returns false and leaves the gear at 1, and the fifth gives gear 2.
        if (r.ConsecutiveFailCount() != cf_const::consecutiveFailGear[i]) continue;
        r.ConsecutiveFailGear(static_cast<int>(i) + 1);
        return true;
    }
    return false;
}

// Reading the count also handles the change of day: a different stored day clears all the
// counters, here with failures at 0 because none is being reported. A day of 0 only gets stamped.
int GiftManager::ConsecutiveFailOpenCount() {
    if (!DB::ConsecutiveFailuresGift) return 0;
    DataCenter::ConsecutiveFailuresGift& r = *DB::ConsecutiveFailuresGift;
    const int d = UtcDayOfMonth();
    if (r.ConsecutiveFailTime() == 0) {
        r.ConsecutiveFailTime(d);
    } else if (r.ConsecutiveFailTime() != d) {
        r.ConsecutiveFailTime(d);
        r.ConsecutiveFailPopCount(0);
        r.ConsecutiveFailCount(0);
        r.ConsecutiveFailGear(0);
    }
    return r.ConsecutiveFailPopCount();
}

void GiftManager::ConsecutiveFailCountAdd() {
    if (DB::ConsecutiveFailuresGift)
        DB::ConsecutiveFailuresGift->ConsecutiveFailPopCount(DB::ConsecutiveFailuresGift->ConsecutiveFailPopCount() + 1);
}

// Picks the gift for the current gear, which starts at 1 with 0 meaning none: gear 2 takes the
// second configured id. With fewer ids than the gear needs, the error is logged and the first gift
// is used.
std::shared_ptr<const ::Gift> GiftManager::GetGiftInfo() {
    const int g = ConsecutiveFailGear();
    if (g <= 0 || !DB::GiftStalls) return nullptr;
    const std::vector<int>* ids =
        GiftStallsRef::Instance().GetGiftStallIDs(static_cast<int>(GiftTriggerType::ConsecutiveFail), GetCurrentGrade());
    if (!ids || ids->empty()) return nullptr;
    if (static_cast<int>(ids->size()) < g) {
        GameLogger()->Error("{0}", "失败礼包配置数据不正确");
        return GiftStallsRef::Instance()[ids->front()];
    }
    return GiftStallsRef::Instance()[(*ids)[static_cast<size_t>(g - 1)]];
}
