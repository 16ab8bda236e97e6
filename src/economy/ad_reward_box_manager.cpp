/*
 * Keeps a dated set of reward boxes in the DB data and, beside it, the shop's counter of free-gold
 * watches. InitData groups the table's row ids by quality; UpdateInfo then keeps the stored set or
 * draws one id per group, and the readers work on what is stored. Days are counted in local time,
 * the wait between two watches in UTC seconds. InitData must run before UpdateInfo, since without
 * groups the drawn set is empty.
 */
#include "src/economy/ad_reward_box_manager.h"

#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/energy_manager.h"

namespace {

// Registered while the program's static objects are built, so the configuration loading knows
// InitData without an explicit call.
const auto registered = ConfigManager::RegisterDataInit(700, "AdRewardBoxManager.InitData",
                                                        [] { AdRewardBoxManager::Instance().InitData(); });

int64_t LocalSeconds() {
    const int64_t utcMs = engine::Clock::UtcNowMs();
    return utcMs / 1000 + engine::Clock::UtcOffsetSeconds(utcMs);
}

// Rounds down where plain division rounds towards zero: FloorDiv(-1, 86400) is -1, so a moment
// before the epoch falls on the day before it.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Whole local days since the epoch.
int64_t LocalDay() { return FloorDiv(LocalSeconds(), 86400); }

}  // namespace

void AdRewardBoxManager::InitData() {
    _adsConst = ConfigManager::Instance().GetConfig<AdsConst>();
    _commonConst = ConfigManager::Instance().GetConfig<CommonConst>();
    _shopAdBoxConfig = ConfigManager::Instance().GetConfig<::ShopAdBoxConfig>();
    // Cleared first, so a repeated load does not append each id to its group a second time.
    _rewardBoxInfo.clear();
    if (!_shopAdBoxConfig) return;
    const int rows = _shopAdBoxConfig->GetRowCount();
    for (int id = 1; id <= rows; ++id) {
        auto row = _shopAdBoxConfig->GetRowData(id);
        if (!row) continue;  // a gap in the numbering is left out (logged by the table)
        auto it = _rewardBoxInfo.find(row->Quailty);
        if (it == _rewardBoxInfo.end()) {
            _rewardBoxInfo.insert({row->Quailty, {id}});
        } else {
            it.value().push_back(id);
        }
    }
}

void AdRewardBoxManager::UpdateInfo() {
    DataCenter::AdRewardBox* box = DB::AdRewardBox;
    if (!box) return;
    const int64_t today = LocalDay() * 86400;
    if (box->TimeStamp() != 0 && box->IdList.Count() > 0) {
        // The stamp is the local midnight at which the set ends. Drawn on day 100 with a cool-down
        // of 1 it is 101 * 86400: on day 100 the set stays, with 86400 seconds left; on day 101
        // this test fails and a new set is drawn.
        if (today < box->TimeStamp()) {
            _leftDayForSeconds = box->TimeStamp() - today;
            return;
        }
        box->OpenLevel(0);
    }
    box->TimeStamp(today + int64_t{_commonConst ? _commonConst->FreeAdRewardBoxCD : 0} * 86400);
    UpdateAdRewardBoxIds();
    _leftDayForSeconds = box->TimeStamp() - today;
}

void AdRewardBoxManager::UpdateAdRewardBoxIds() {
    DataCenter::AdRewardBox* box = DB::AdRewardBox;
    if (!box) return;
    box->IdList.Clear();
    const bool unlimitedLevels = EnergyManager::Instance().IsInUnlimitedEnergyLevel();
    auto hasEnergyTime = [this](int id) {
        auto row = _shopAdBoxConfig ? _shopAdBoxConfig->GetRowData(id) : nullptr;
        return row && row->Rewards.find(static_cast<int>(PropID::EnergyTime)) != row->Rewards.end();
    };
    for (const auto& [quality, ids] : _rewardBoxInfo) {
        if (ids.empty()) continue;
        // Within the unlimited-energy levels a box of unlimited energy is no
        // gift; a group of nothing else still gives one of its boxes.
        std::vector<int> pool;
        if (unlimitedLevels)
            for (int id : ids)
                if (!hasEnergyTime(id)) pool.push_back(id);
        if (pool.empty()) pool = ids;
        // Range excludes its upper end, so the pool's size is the right bound; the fallback above
        // ensures the pool is not empty here.
        box->IdList.Add(pool[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(pool.size())))]);
    }
}

std::vector<int> AdRewardBoxManager::RewardList() const {
    std::vector<int> out;
    if (DB::AdRewardBox)
        for (int i = 0; i < DB::AdRewardBox->IdList.Count(); ++i) out.push_back(DB::AdRewardBox->IdList[i]);
    return out;
}

int AdRewardBoxManager::OpenLevel() const { return DB::AdRewardBox ? DB::AdRewardBox->OpenLevel() : 0; }

// _leftDayForSeconds counts from today's local midnight, so the seconds already passed today come
// off: 86400 at noon leaves 43200.
int64_t AdRewardBoxManager::GetCDTimes() const {
    const int64_t secondsOfDay = LocalSeconds() - LocalDay() * 86400;
    return _leftDayForSeconds - secondsOfDay;
}

void AdRewardBoxManager::AddOpenLevel() {
    if (DB::AdRewardBox) DB::AdRewardBox->OpenLevel(DB::AdRewardBox->OpenLevel() + 1);
    DispatcherMgr::Emit("GetAdReward");
}

bool AdRewardBoxManager::CheckHasFreeReward() const {
    if (!_commonConst || !_commonConst->FreeAdRewardBoxSwitch || !DB::AdRewardBox) return false;
    const int open = DB::AdRewardBox->OpenLevel();
    // OpenLevel serves as the index of the next box in IdList; once it reaches the count, no box
    // is left to be free.
    if (DB::AdRewardBox->IdList.Count() == 0 || open < 0 || open >= DB::AdRewardBox->IdList.Count()) return false;
    auto row = _shopAdBoxConfig ? _shopAdBoxConfig->GetRowData(DB::AdRewardBox->IdList[open]) : nullptr;
    return row && row->GoldCost == -1;
}

void AdRewardBoxManager::InitAdFreeData() {
    DataCenter::AdsData* ads = DB::AdsData;
    if (!ads) return;
    const int64_t today = LocalDay();
    const int cd = _adsConst ? _adsConst->AdFreeGoldGoldDailyCD : 0;
    // Despite the field's name this is a local day number, with 0 meaning never filled. Filled on
    // day 100 with a cool-down of 2, the counter is left alone until day 102.
    if (ads->AdFreeGoldUtcDay() != 0 && today < ads->AdFreeGoldUtcDay() + cd) return;
    ads->AdFreeGoldTimes(_adsConst ? _adsConst->AdFreeGoldDailyGoldTimes : 0);
    ads->AdFreeGoldUtcDay(today);
}

void AdRewardBoxManager::UpdateAdFreeData() {
    DataCenter::AdsData* ads = DB::AdsData;
    if (!ads) return;
    ads->AdFreeGoldUtcTime(engine::Clock::UtcNowSeconds() + (_adsConst ? _adsConst->AdFreeGoldGoldGetCD : 0));
    ads->AdFreeGoldTimes(ads->AdFreeGoldTimes() - 1);
}

bool AdRewardBoxManager::CanWatchAdFreeGold() const {
    DataCenter::AdsData* ads = DB::AdsData;
    if (!ads || ads->AdFreeGoldTimes() <= 0) return false;
    return ads->AdFreeGoldUtcTime() - engine::Clock::UtcNowSeconds() <= 0;
}
