// The economy records: GiftStalls (graded gift packs, level gift,
// prop-shortage gift), AdsData (start and ad counters, free-gold and no-ads
// timers), ConsecutiveFailuresGift, AdRewardBox and Booster, all held by
// DB, and RewardBoxData, a record class of the family that DB does not hold.
// They only store; the gift, ad and analytics code decides when to write:
//
//   DB::GiftStalls->LevelGiftPool.Add(giftId);    // device only
//   DB::GiftStalls->AddRecordStoreIndex(row);     // uploaded too
#pragma once

#include <cstdint>
#include <string>

#include "src/data/db_record.h"

namespace DataCenter {

// clang-format off
#define DC_FIELDS_IGiftStalls(X) \
    X(int32_t, currentGrade, CurrentGrade, 0, Save, Local, Plain) \
    X(int64_t, gradeFreshTime, GradeFreshTime, 0, Save, Local, Stamp) \
    X(int32_t, buyCount, BuyCount, 0, Save, Local, Plain) \
    X(::DataCenter::ListInt, recordStoreIndexData, RecordStoreIndexData, {}, Save, Remote, List) \
    X(::DataCenter::ListInt, highGradeNormalPool, HighGradeNormalPool, {}, Save, Local, List) \
    X(::DataCenter::ListInt, lowGradeNormalPool, LowGradeNormalPool, {}, Save, Local, List) \
    X(::DataCenter::ListInt, highGradeRandomPool, HighGradeRandomPool, {}, Save, Local, List) \
    X(::DataCenter::ListInt, lowGradeRandomPool, LowGradeRandomPool, {}, Save, Local, List) \
    X(int32_t, currentHighGradeGift, CurrentHighGradeGift, 0, Save, Local, Plain) \
    X(int32_t, currentLowGradeGift, CurrentLowGradeGift, 0, Save, Local, Plain) \
    X(int64_t, highGiftShownTimestamp, HighGiftShownTimestamp, 0, Save, Local, Stamp) \
    X(int64_t, lowGiftShownTimestamp, LowGiftShownTimestamp, 0, Save, Local, Stamp) \
    X(bool, highGradeBoxPop, HighGradeBoxPop, false, Save, Local, Plain) \
    X(bool, lowGradeBoxPop, LowGradeBoxPop, false, Save, Local, Plain) \
    X(int32_t, giftRefreshDate, GiftRefreshDate, 0, Save, Local, Plain) \
    X(::DataCenter::ListInt, levelGiftPool, LevelGiftPool, {}, Save, Local, List) \
    X(int32_t, currentLevelGift, CurrentLevelGift, 0, Save, Local, Plain) \
    X(int64_t, levelGiftShownTimestamp, LevelGiftShownTimestamp, 0, Save, Local, Stamp) \
    X(int32_t, propGiftShowTimes, PropGiftShowTimes, 0, Save, Local, Plain) \
    X(int32_t, propGiftCDLevelTimes, PropGiftCDLevelTimes, 0, Save, Local, Plain) \
    X(int64_t, propGiftRefreshTimestamp, PropGiftRefreshTimestamp, 0, Save, Local, Stamp)

#define DC_FIELDS_IAdsData(X) \
    X(int32_t, revivalByAd, RevivalByAd, 0, Save, Remote, Plain) \
    X(int32_t, buyHintByAd, BuyHintByAd, 0, Save, Remote, Plain) \
    X(int32_t, buyReverByAd, BuyReverByAd, 0, Save, Remote, Plain) \
    X(int32_t, openAppCount, OpenAppCount, 0, Permanent, Remote, Plain) \
    X(int32_t, lastLoginDay, LastLoginDay, 0, Permanent, Remote, Plain) \
    X(int32_t, playDays, PlayDays, 0, Permanent, Remote, Plain) \
    X(std::string, loginTime, LoginTime, "", Permanent, Remote, Plain) \
    X(int32_t, rewardAdvertisingNumber, RewardAdvertisingNumber, 0, Permanent, Remote, Plain) \
    X(int32_t, interstitialAdvertisingNumber, InterstitialAdvertisingNumber, 0, Permanent, Remote, Plain) \
    X(int32_t, bannerAdvertisingNumber, BannerAdvertisingNumber, 0, Permanent, Remote, Plain) \
    X(int64_t, adFreeGoldUtcTime, AdFreeGoldUtcTime, 0, Save, Remote, Stamp) \
    X(int64_t, adFreeGoldUtcDay, AdFreeGoldUtcDay, 0, Save, Remote, Stamp) \
    X(int32_t, adFreeGoldTimes, AdFreeGoldTimes, 0, Save, Remote, Plain) \
    X(int32_t, noAdsPopShowTimes, NoAdsPopShowTimes, 0, Save, Remote, Plain) \
    X(int64_t, noAdsGamePopNextShowTimes, NoAdsGamePopNextShowTimes, 0, Save, Remote, Stamp) \
    X(int64_t, noAdsSettlementPopNextShowTimes, NoAdsSettlementPopNextShowTimes, 0, Save, Remote, Stamp)

#define DC_FIELDS_IConsecutiveFailuresGift(X) \
    X(int32_t, consecutiveFailCount, ConsecutiveFailCount, 0, Save, Local, Plain) \
    X(int64_t, consecutiveFailTime, ConsecutiveFailTime, 0, Save, Local, Stamp) \
    X(int32_t, consecutiveFailGear, ConsecutiveFailGear, 0, Save, Local, Plain) \
    X(int32_t, consecutiveFailPopCount, ConsecutiveFailPopCount, 0, Save, Local, Plain)

#define DC_FIELDS_IAdRewardBox(X) \
    X(int64_t, timeStamp, TimeStamp, 0, Save, Remote, Stamp) \
    X(int32_t, openLevel, OpenLevel, 0, Save, Remote, Plain) \
    X(::DataCenter::ListInt, idList, IdList, {}, Save, Remote, List)

#define DC_FIELDS_IBooster(X) \
    X(int32_t, curGear, CurGear, 0, Save, Remote, Plain)

#define DC_FIELDS_IRewardBoxData(X) \
    X(int32_t, lastOpenLevelBoxID, LastOpenLevelBoxID, 0, Permanent, Remote, Plain) \
    X(int32_t, lastLevelGetLevelBox, LastLevelGetLevelBox, 0, Permanent, Remote, Plain) \
    X(int32_t, lastOpenStarBoxID, LastOpenStarBoxID, 0, Permanent, Remote, Plain)
// clang-format on

class GiftStalls;
class IGiftStalls {
    DC_RECORD_DECLARE(IGiftStalls, GiftStalls, DC_FIELDS_IGiftStalls)
};

class GiftStalls : public IGiftStalls {
public:
    // Records a store row once (saved, and uploaded while logged in).
    void AddRecordStoreIndex(int storeIndex);
    bool IsRecordStoreIndex(int storeIndex) const;
};

class AdsData;
class IAdsData {
    DC_RECORD_DECLARE(IAdsData, AdsData, DC_FIELDS_IAdsData)
};
class AdsData : public IAdsData {};

class ConsecutiveFailuresGift;
class IConsecutiveFailuresGift {
    DC_RECORD_DECLARE(IConsecutiveFailuresGift, ConsecutiveFailuresGift, DC_FIELDS_IConsecutiveFailuresGift)
};
class ConsecutiveFailuresGift : public IConsecutiveFailuresGift {};

class AdRewardBox;
class IAdRewardBox {
    DC_RECORD_DECLARE(IAdRewardBox, AdRewardBox, DC_FIELDS_IAdRewardBox)
};
class AdRewardBox : public IAdRewardBox {};

class Booster;
class IBooster {
    DC_RECORD_DECLARE(IBooster, Booster, DC_FIELDS_IBooster)
};
class Booster : public IBooster {};

class RewardBoxData;
class IRewardBoxData {
    DC_RECORD_DECLARE(IRewardBoxData, RewardBoxData, DC_FIELDS_IRewardBoxData)
};
class RewardBoxData : public IRewardBoxData {};

}  // namespace DataCenter
