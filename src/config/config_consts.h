// The constant classes of the configuration: one declaration per class
// gives its keys in the order they are assigned, each a public field named
// as the key. The file is "config/const/" followed by the class name, in the
// "key,value,description" format (config_base.h); a key the file does not
// give keeps its value, so a segment's replacement read over the base file
// changes only the keys it names.
//
//   auto common = ConfigManager::Instance().GetConfig<CommonConst>();
//   if (common && common->EnergyAdSwitch) ...
#pragma once

#include "src/config/config_base.h"

// Lists the keys of the constant classes as macros: a list names its fields once and applies K to
// a type and name pair for every one of them, and SHELF_CONFIG_CONST turns the list into a class.
// The lists hold no values; those come from text parsed when ConfigManager loads the class. A list
// is one logical line, so every line but its last must end in a backslash, and a "//" comment
// inside would swallow the keys after it. A type must not contain a bare comma, because K would
// then receive an extra argument; map and list types therefore go in under one-word names such as
// IntMap.
#define LEVEL_VIEW_CONST_KEYS(K)                                                                                      \
    K(float, BackProductZ)                                                                                            \
    K(float, CollectedProductRotatingSpeed) K(float, ProductCollectingDuration) K(float, ProductDestroyDuration)      \
        K(float, ProductPullBackDuration) K(float, ProductPushFrontDuration) K(float, ProductReturningDuration)       \
            K(float, ProductScale) K(float, ShelfHieght) K(float, StarItemBezierMoveTime) K(float, StarItemSpawnTime) \
                K(float, StarSpawnItemHideTime1) K(float, StarSpawnItemHideTime2) K(float, StarSpawnItemHideTime3)    \
                    K(float, StarSpawnItemRotatingSpeed) K(float, StarSpawnItemWaitTime)
// The list is passed by name, without parentheses, so it is not expanded here and the class macro
// can apply a K of its own to it. The class name is also the asset name and the lookup key: this
// one is read from "config/const/LevelViewConst". A new class needs a Const entry in LoadOrder
// (config_manager.cpp) as well, or GetConfig returns null for it. Two classes may list the same
// key, as LevelDataConst and DifficultyConst do with LvDifficultyBoxFullFailedReduceValue; these
// are separate fields read from separate files, so changing one value leaves the other as it was.
SHELF_CONFIG_CONST(LevelViewConst, LEVEL_VIEW_CONST_KEYS)

#define ADS_CONST_KEYS(K)                                                                                            \
    K(int, AdFreeGoldDailyGoldTimes)                                                                                 \
    K(int, AdFreeGoldGoldDailyCD) K(int, AdFreeGoldGoldGetCD) K(int, AdFreeGoldOpen) K(int, AdFreeGoldPerGoldReward) \
        K(int, BackAdNum) K(int, CustomAdsVidelUnlockLv) K(int, CustomAdsVideoTimeMax) K(int, FreezeAdNum)           \
            K(float, GameInterstitialIntervalTime) K(int, GameInterstitialUnlockLv) K(int, HintAdNum)                \
                K(float, InterstitialIntervalTime) K(int, InterstitialUnlockLv) K(bool, IsOpenCustomAdsVideo)        \
                    K(int, MagnetAdNum) K(int, PayingUsersBackAdNum) K(int, PayingUsersHintAdNum)                    \
                        K(int, PayingUsersReviveAdNum) K(int, RefreshAdNum) K(int, ReviveAdNum) K(int, UnfocusTime)  \
                            K(int, UnfocusTimeCD) K(bool, WatchRewardedVideoNotOutNextInterstitial)
SHELF_CONFIG_CONST(AdsConst, ADS_CONST_KEYS)

#define LEVEL_DATA_CONST_KEYS(K)                                                                                      \
    K(int, AdReviveReplaceModelNum)                                                                                   \
    K(int, BackPropReturnProductCount) K(int, BackReviveModelNum) K(int, BackUnlockLevel)                             \
        K(float, BuyNoAdsAddGroupPercentageMax) K(float, BuyNoAdsAddGroupPercentageMin)                               \
            K(int, GoldReviveReplaceModelNum) K(float, GroupPercentageMin) K(int, HintReviveModelNum)                 \
                K(int, HintUnlockLevel) K(int, ItemReviveChoose) K(int, ItemReviveIsOpen)                             \
                    K(int, LvDifficultyBoxFullFailedReduceValue) K(int, LvDifficultyGameCloseFailedReduceValue)       \
                        K(int, LvDifficultyGameFailedReduceValue) K(int, LvDifficultyGameFailedReduceValueTime)       \
                            K(int, LvDifficultyGameFailedTime) K(int, LvDifficultyTimeoutFailedReduceValue)           \
                                K(float, PayingUsersAddGroupPercentageMax) K(float, PayingUsersAddGroupPercentageMin) \
                                    K(int, PayingUsersDifficultyReduce) K(int, PayingUsersEasyLevelCount)             \
                                        K(IntList, PayingUsersEasyLevelGroups) K(int, PayingUsersEasyLevelMinLevel)   \
                                            K(float, PopProductFluctuationCoefficient)                                \
                                                K(float, RandomLevelGroupPercentageMax)                               \
                                                    K(float, RandomLevelGroupPercentageMin)                           \
                                                        K(float, RandomLevelTimePerGroup)                             \
                                                            K(int, ReviveReturnProductCount) K(int, StarModelID)
SHELF_CONFIG_CONST(LevelDataConst, LEVEL_DATA_CONST_KEYS)

#define GIFT_CONST_KEYS(K)                                                                                          \
    K(int, AdStoreIndex)                                                                                            \
    K(int, DailyLoginGuideFramePopTimes) K(int, GiftStallsDefault) K(IntList, GiftStallsDownTime)                   \
        K(int, GiftStallsMax) K(int, GiftStallsMin) K(IntList, GiftStallsUpCondition) K(int, IGGiftShowLevelsDaily) \
            K(int, IGGiftShowRefreshCD) K(int, IGGiftShowTimesDaily) K(int, IsNewUdapteModel) K(int, LvBuyProp)     \
                K(int, NoAdsGamePopNextShowCD) K(int, NoAdsPopIsOpen) K(int, NoAdsPopShowTimes)                     \
                    K(int, NoAdsSettlementPopNextShowCD) K(int, UnlockNoAdsLv)
SHELF_CONFIG_CONST(GiftConst, GIFT_CONST_KEYS)

#define COMMON_CONST_KEYS(K)                                                                                          \
    K(int, BattlePassHitPointTime)                                                                                    \
    K(int, BattlePassUnLockLevel) K(bool, CheckDeadSwitch) K(bool, EnergyAdSwitch) K(IntMap, EnergyAndPropInfo)       \
        K(int, EnergyReduceValue) K(int, FreeAdRewardBoxCD) K(bool, FreeAdRewardBoxSwitch) K(Text, FreeCardBoxType)   \
            K(bool, GameRestoreSwitch) K(int, GoodsPassBannerShowTimeLimit) K(int, IsBattlePassOpen)                  \
                K(IntList, ResetNameCostGold) K(int, ReviveSendPropOpenLevel) K(float, ShowADFreeGiftInGameDelayTime) \
                    K(Text, SkinSystemTimeOpen) K(Text, SkinSystemTimeOut) K(Text, ThemeInfo)
SHELF_CONFIG_CONST(CommonConst, COMMON_CONST_KEYS)

#define VICTORIES_ACTIVITY_CONST_KEYS(K) \
    K(int, Duration) K(IntList, OpenDayOfWeeks) K(int, StartTimeOfDay) K(int, UnlockLevel)
SHELF_CONFIG_CONST(VictoriesActivityConst, VICTORIES_ACTIVITY_CONST_KEYS)

#define BACKGROUND_CONST_KEYS(K)                                                                    \
    K(int, MainSceneSkinControl)                                                                    \
    K(Text, MainSceneSkinDefault) K(IntList, MainSceneSkinGroup) K(int, MainSceneSkinReplaceIsOpen) \
        K(int, MainSceneSkinReplaceUnlockLevel)
SHELF_CONFIG_CONST(BackgroundConst, BACKGROUND_CONST_KEYS)

#define GOLD_BLOCK_CONST_KEYS(K) \
    K(int, GoldProductHitPoint) K(Text, GoldProductRandomGroup) K(int, InitMeanwhileMaxCount) K(int, MaxFixedLevel)
SHELF_CONFIG_CONST(GoldBlockConst, GOLD_BLOCK_CONST_KEYS)

#define DIFFICULTY_CONST_KEYS(K)                                                                                      \
    K(int, DifficultyDefaultLevel)                                                                                    \
    K(int, DifficultyLevelControl) K(int, DifficultyLoginFixLevelBoxFullFailedReduceValue)                            \
        K(int, DifficultyLoginFixLevelGameCloseFailedReduceValue)                                                     \
            K(int, DifficultyLoginFixLevelTimeoutFailedReduceValue) K(int, DifficultyLoginFixMinDay)                  \
                K(int, DifficultyLoginFixNum) K(int, DifficultyLoginFixNumDifficultyRestore) K(                       \
                    int, DifficultyLoginFixNumlimit) K(int, DifficultyLoginFixOn) K(int, DifficultyLoginFixOpenStage) \
                    K(IntMap, DifficultyLoginFixVictoryAddLevelByTime) K(int, DifficultyMax) K(int, DifficultyMin)    \
                        K(int, InLevelFirstDifficulty) K(int, InLevelPurchaseDifficultyCashFixValue)                  \
                            K(int, InLevelPurchaseDifficultyFixLimit) K(int, InLevelPurchaseDifficultyGoldFixValue)   \
                                K(int, InLevelPurchaseDifficultyIsOn) K(int, InLevelPurchaseDifficultyUnlockLevel)    \
                                    K(int, LvDifficultyBoxFullFailedReduceValue)                                      \
                                        K(int, LvDifficultyGameCloseFailedReduceValue)                                \
                                            K(int, LvDifficultyGameFailedReduceValue)                                 \
                                                K(int, LvDifficultyGameFailedReduceValueTime)                         \
                                                    K(int, LvDifficultyGameFailedTime)                                \
                                                        K(int, LvDifficultyTimeoutFailedReduceValue)                  \
                                                            K(IntMap, LvDifficultyVictoryAddLevelByTime)              \
                                                                K(int, StartRecordDifficultyLevel)
SHELF_CONFIG_CONST(DifficultyConst, DIFFICULTY_CONST_KEYS)

#define PROP_GUID_CONST_KEYS(K)                                                                                        \
    K(float, BackGuidAniInterval)                                                                                      \
    K(int, BackGuidAniPerNum) K(int, BackGuidOpen) K(int, BackGuidOpenBoxNum) K(int, FingerGuidCloseBackNum)           \
        K(int, FingerGuidCloseHintNum) K(int, FingerGuidCloseLevelBackNum) K(int, FingerGuidCloseLevelHintNum)         \
            K(int, FingerGuidOpen) K(float, GuidAnimationTime) K(float, HintGuidAniInterval) K(int, HintGuidAniPerNum) \
                K(float, HintGuidInterval) K(int, HintGuidOpen) K(int, HintGuidOpenGroupNum)
SHELF_CONFIG_CONST(PropGuidConst, PROP_GUID_CONST_KEYS)

#define PIG_CONST_KEYS(K) K(int, PigAddGold) K(int, PigMaxGold) K(int, PigMinGold) K(int, PigUnLockLevel)
SHELF_CONFIG_CONST(PigConst, PIG_CONST_KEYS)

#define STAR_ACTIVITY_CONST_KEYS(K)                                                                            \
    K(int, AddPointTime)                                                                                       \
    K(int, FirstRankLevelBig) K(int, FirstRankLevelSmall) K(int, LastJoinActivityTime) K(IntList, RewardsList) \
        K(int, StarActivityPlayerNumber) K(int, StarActivityRankLevelUp) K(int, StarActivityRankReduce)
SHELF_CONFIG_CONST(StarActivityConst, STAR_ACTIVITY_CONST_KEYS)
