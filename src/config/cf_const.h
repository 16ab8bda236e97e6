// cf_const: the global tuning constants, one static field each, filled by
// field name from the JSON configuration "config/json/cf_const" when the
// configuration step of the start-up runs Init (DataCfg::Init).
//
//   int seconds = cf_const::nReviveTime;
//   const auto& reel = cf_const::victoryStarAdsMul;   // rows of equal length
//
// Init sets only the fields the file names (exact letter case): a number
// rounds half to even into an int field, floats are read as such, arrays
// fill the list fields, and null in a text field is the empty text. A
// member of the wrong kind is skipped with a log line. Fields start at 0, false or empty; a reload of the tables at a
// level start does not touch them.
#pragma once

#include <string>
#include <vector>

#define CF_CONST_INTS(X)                                                                                               \
    X(nReviveTime)                                                                                                     \
    X(nFreezeTime) X(teatherLv) X(maxEnergyRecover) X(maxEnergyUpperLimit) X(addEnergyTime) X(reviveAdNum) X(          \
        reviveNeedGold) X(hintAdNum) X(hintNeedGold) X(hintBuyOnceNum) X(freezeAdNum) X(freezeNeedGold)                \
        X(freezeBuyOnceNum) X(refreshCoolTime) X(backAdNum) X(backNeedGold) X(backBuyOnceNum) X(refreshAdNum) X(       \
            refreshNeedGold) X(refreshBuyOnceNum) X(unlockHintLv) X(unlockBackLv) X(unlockRefreshLv) X(unlockFreezeLv) \
            X(highlightTipMinLv) X(highlightTipMaxLv) X(freeGoldNum) X(freeGoldReward) X(watchOnecAdGetEnergyNum) X(   \
                buyOnecGetEnergyNum) X(buyEnergyNeedGold) X(randomTaskMinKey) X(randomTaskMaxKey)                      \
                X(unlockModelRandomMinKey) X(unlockModelRandomMaxKey) X(randomModelMinKey) X(randomModelMaxKey) X(     \
                    lvStartPageUnlockLv) X(magnetUnlockLv) X(boosterUnlockLv) X(gameInterstitialUnlockLv)              \
                    X(interstitialUnlockLv) X(attOpenLevelID) X(unlimitedEnergyLv) X(buyPropGiftShowNum) X(            \
                        unlockNoAdsLv) X(unlockRateUsLv) X(payingUsersAfterLvIncrease) X(giftStallsMin)                \
                        X(giftStallsMax) X(giftStallsDefault) X(showGiftButtonNum) X(                                  \
                            lvDifficultyTimeoutFailedReduceValue) X(lvRepeatDifficultyFullGridFailedReduceValue)       \
                            X(repeatDifficultyMin) X(repeatDifficultyMax) X(difficultyMin) X(difficultyMax) X(         \
                                difficultyLevelControl) X(addModelGroupUnlockLv) X(changeLvDifficultyRuleUndueLv)      \
                                X(startRecordDifficultyLevel) X(lvTimeMin) X(activityRankingStarRefreshOnceTime) X(    \
                                    magnetAdNum) X(magnetNeedGold) X(magnetBuyOnceNum) X(lvBuyProp)                    \
                                    X(customAdsVideoTimeMax) X(unfocusTime) X(unfocusTimeCD) X(customAdsVidelUnlockLv) \
                                        X(rankingStarRefreshTimeInterval) X(winLeftTimeExchangeOneStar)                \
                                            X(costOfCreateTeam) X(teamMaxMembers) X(teamUnlockLv)                      \
                                                X(victoriesActivityUnlockLv) X(BattlePassUnLockLevel)                  \
                                                    X(BattlePassHitPointTime) X(treasureChainIssueContinuedTime)       \
                                                        X(treasureChainAllStageCount) X(treasureChainOpenMinLevel)     \
                                                            X(treasureChainCoolDownTime) X(maxPopupCount)              \
                                                                X(consecutiveFailPopCount) X(consecutiveFailCubeGroup) \
                                                                    X(payingUsersReviveAdNum) X(payingUsersHintAdNum)  \
                                                                        X(payingUsersBackAdNum)                        \
                                                                            X(cardSystemUnlockLevel) X(getCardWeight)  \
                                                                                X(cardBoxRandomSeedsCount)             \
                                                                                    X(cardBoxIsRandom)                 \
                                                                                        X(storeMultiple)               \
                                                                                            X(storeMultipleBuyTimes)   \
                                                                                                X(mailDelectTime)

#define CF_CONST_FLOATS(X)                                                                                       \
    X(comboMaxTime)                                                                                              \
    X(comboMinTime) X(comboReduceTime) X(highlightTipInterval) X(hintTipInterval) X(gameInterstitialUnlockTime)  \
        X(gameInterstitialIntervalTime) X(interstitialIntervalTime) X(nextInterstitialIntervalTime)              \
            X(buyNoAdsAddGroupPercentageMax) X(buyNoAdsAddGroupPercentageMin) X(modelFuseUsedMinTime)            \
                X(modelFuseUsedMaxTime) X(victoriesActivityRewardEnergyTime) X(payingUsersAddGroupPercentageMax) \
                    X(payingUsersAddGroupPercentageMin) X(groupPercentageMin) X(randomLevelGroupPercentageMax)   \
                        X(randomLevelGroupPercentageMin) X(randomLevelTimePerGroup)

#define CF_CONST_TEXTS(X)                                                                                             \
    X(boosterGear)                                                                                                    \
    X(giftStallsUpCondition) X(giftStallsDownTime) X(lvDifficultyVictoryAddLevelByTime)                               \
        X(lvDifficultyVictoryReduceByLv) X(modelFuseUsedMinTimeByLv) X(failedModelFuseUsedTimeRandomIncrease)         \
            X(undueLvTime) X(lvDefaultTime) X(activityRankingStarShowTime) X(giftStallsUpDirectly)                    \
                X(victoriesActivityDate) X(BattlePassTeamReward) X(BattlePassCostBigReward) X(treasureChainStartTime) \
                    X(battlePassTimeType) X(battlePassTime) X(battlePassTimeCountingType) X(battlePassTimeOffset)     \
                        X(randomLevelSharpItemSets) X(victoryActivityShareFaceBook) X(levelPassShareFaceBook)         \
                            X(randomCardBoxWeight) X(storeMultiplePeriod)

#define CF_CONST_BOOLS(X)                                                                               \
    X(watchRewardedVideoNotOutNextInterstitial)                                                         \
    X(activityRankingStarRandomReward) X(isOpenCustomAdsVideo) X(victoriesActivityBannerJumpHomeLookAd) \
        X(BattlePassForcedClose) X(cardSystemClose) X(storeMultipleSwitch)

#define CF_CONST_INT_LISTS(X) X(consecutiveFailGear) X(shopCardBoxQuality)
#define CF_CONST_INT_GRIDS(X) X(victoryStarAdsMul)

class cf_const {
public:
    cf_const() = delete;

#define CF_CONST_DECLARE_INT_(name) static inline int name = 0;
#define CF_CONST_DECLARE_FLOAT_(name) static inline float name = 0;
#define CF_CONST_DECLARE_TEXT_(name) static inline std::string name;
#define CF_CONST_DECLARE_BOOL_(name) static inline bool name = false;
#define CF_CONST_DECLARE_INT_LIST_(name) static inline std::vector<int> name;
#define CF_CONST_DECLARE_INT_GRID_(name) static inline std::vector<std::vector<int>> name;
    CF_CONST_INTS(CF_CONST_DECLARE_INT_)
    CF_CONST_FLOATS(CF_CONST_DECLARE_FLOAT_)
    CF_CONST_TEXTS(CF_CONST_DECLARE_TEXT_)
    CF_CONST_BOOLS(CF_CONST_DECLARE_BOOL_)
    CF_CONST_INT_LISTS(CF_CONST_DECLARE_INT_LIST_)
    CF_CONST_INT_GRIDS(CF_CONST_DECLARE_INT_GRID_)

    static void Init();
};
