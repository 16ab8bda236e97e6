// Every row table of the configuration: one declaration per table gives its
// row struct (plain data, fields in column order, named as the columns), its
// table class <Row>Config with the file name under "config/tables/", the
// column count, the key (the first column) and whether it has PostProcess.
// The loader (config_manager.h) reads them; features read rows through
// ConfigManager::GetConfig.
//
//   auto products = ConfigManager::Instance().GetConfig<ProductDataConfig>();
//   for (const auto& [id, row] : products->Rows()) ...
#pragma once

#include <string_view>
#include <vector>

#include "src/config/config_base.h"
#include "src/core/time_utils.h"

// The start column of a battle-pass issue: "default", or its first day.
struct ShortBattlePassOpenInfo {
    struct StartInfo {
        Orvel::Time::DateTime OpenTime;
        bool IsDefault = false;

        // "default" exactly, or "yyyyMMdd" read as 00:00 UTC of that date; a
        // text that does not parse is logged by the date parser and gives
        // the device's local time now, read on the UTC scale.
        static StartInfo Parse(std::string_view text);
    };
};

namespace Orvel::CSVConfig {
void ReadCell(std::string_view cell, ShortBattlePassOpenInfo::StartInfo& out, const CellPlace& at);
}

#define PRODUCT_DATA_COLUMNS(KEY, COL)                                                        \
    KEY(int, Id)                                                                              \
    COL(Text, Name) COL(int, Size) COL(AssetRefPtr, Model) COL(int, ReverseCollectedRotation) \
        COL(int, GoldChangeToggle)
SHELF_CONFIG_TABLE(ProductData, "ProductData", SHELF_CONFIG_POST_PROCESS, PRODUCT_DATA_COLUMNS)

#define PRODUCT_SET_COLUMNS(KEY, COL) KEY(int, Id) COL(Text, Name) COL(IntList, Products)
SHELF_CONFIG_TABLE(ProductSet, "ProductSet", SHELF_CONFIG_NO_POST_PROCESS, PRODUCT_SET_COLUMNS)

#define GIFT_COLUMNS(KEY, COL)                                                                                        \
    KEY(int, Id)                                                                                                      \
    COL(int, StoreId) COL(Text, PopPrefab) COL(Text, ShowTime) COL(Text, ShowWeek) COL(Text, PopConditions)           \
        COL(IntMap, PopLevelCondition) COL(int, ContinueTime) COL(int, IsOnce) COL(int, IsLoop) COL(int, IsUnlockAll) \
            COL(int, PopCycle) COL(Text, Name) COL(Text, Items) COL(int, Discount) COL(Text, Decription)              \
                COL(IntMap, PopItemCondition)
SHELF_CONFIG_TABLE(Gift, "Gift", SHELF_CONFIG_POST_PROCESS, GIFT_COLUMNS)

#define GIFT_STALLS_COLUMNS(KEY, COL) KEY(int, Id) COL(int, Stalls) COL(int, TriggerType) COL(Text, GiftIds)
SHELF_CONFIG_TABLE(GiftStalls, "GiftStalls", SHELF_CONFIG_NO_POST_PROCESS, GIFT_STALLS_COLUMNS)

#define STORES_COLUMNS(KEY, COL) \
    KEY(int, Id) COL(Text, GoogleProductId) COL(Text, AppleProductId) COL(int, ProductType) COL(float, UsDollor)
SHELF_CONFIG_TABLE(Stores, "Stores", SHELF_CONFIG_NO_POST_PROCESS, STORES_COLUMNS)

#define DIRECT_PURCHASE_COLUMNS(KEY, COL)                                                        \
    KEY(int, Id)                                                                                 \
    COL(int, StoreId) COL(int, PurchaseType) COL(Text, Name) COL(int, Discount) COL(Text, Items) \
        COL(AssetRefPtr, IconRes) COL(Text, Decription)
SHELF_CONFIG_TABLE(DirectPurchase, "DirectPurchase", SHELF_CONFIG_POST_PROCESS, DIRECT_PURCHASE_COLUMNS)

#define DIRECT_PURCHASE_STALLS_COLUMNS(KEY, COL) \
    KEY(int, Id) COL(int, Stalls) COL(int, TriggerType) COL(IntList, DirectPurchaseIds)
SHELF_CONFIG_TABLE(DirectPurchaseStalls, "DirectPurchaseStalls", SHELF_CONFIG_POST_PROCESS,
                   DIRECT_PURCHASE_STALLS_COLUMNS)

#define LEVEL_SCENE_DATA_COLUMNS(KEY, COL) KEY(int, Id) COL(AssetRefPtr, ShelfRes) COL(AssetRefPtr, RoomRes)
SHELF_CONFIG_TABLE(LevelSceneData, "LevelSceneData", SHELF_CONFIG_NO_POST_PROCESS, LEVEL_SCENE_DATA_COLUMNS)

#define LEVEL_DATA_COLUMNS(KEY, COL)                                                                                \
    KEY(int, Id)                                                                                                    \
    COL(int, SceneId) COL(IntList, TypeLabels) COL(int, Time) COL(IntMap, Products) COL(IntMap, ProductSets)        \
        COL(int, TotalProductCount) COL(IntList, DynamicProducts) COL(IntList, DynamicProductSets)                  \
            COL(IntList, SupplementProductSets) COL(int, GoldProductGroupCount) COL(float, GoldProductGrowthChance) \
                COL(FloatMap, ShelvesShowCondition) COL(IntMap, ShelvesInitStates) COL(FloatMap, ShelvesMoveStates)
SHELF_CONFIG_TABLE(LevelData, "LevelData", SHELF_CONFIG_POST_PROCESS, LEVEL_DATA_COLUMNS)

#define LEVEL_FIXED_COLUMNS(KEY, COL) KEY(int, Id) COL(IntList, LevelIds) COL(IntList, GoldProductStage)
SHELF_CONFIG_TABLE(LevelFixed, "LevelFixed", SHELF_CONFIG_POST_PROCESS, LEVEL_FIXED_COLUMNS)

#define LEVEL_LOOP_STAGE_COLUMNS(KEY, COL)                                                            \
    KEY(int, Id)                                                                                      \
    COL(int, LoopOrder) COL(IntList, LevelSets) COL(int, LevelThreshold) COL(int, DifficultCorrected) \
        COL(int, GoldProductExist) COL(int, DifficultyCorrection)
SHELF_CONFIG_TABLE(LevelLoopStage, "LevelLoopStage", SHELF_CONFIG_POST_PROCESS, LEVEL_LOOP_STAGE_COLUMNS)

#define LEVEL_STAGE_COLUMNS(KEY, COL) \
    KEY(int, Id) COL(IntList, TypeLabels) COL(IntList, LevelIds) COL(IntList, GoldProductStage)
SHELF_CONFIG_TABLE(LevelStage, "LevelStage", SHELF_CONFIG_POST_PROCESS, LEVEL_STAGE_COLUMNS)

#define DIFFICULTY_LEVEL_COLUMNS(KEY, COL)                                                         \
    KEY(int, Id)                                                                                   \
    COL(int, LevelIndex) COL(int, GroupLimit) COL(int, GroupDuration) COL(int, InitNewWeight)      \
        COL(int, InitDoubleWeight) COL(int, InitSingleWeight) COL(IntList, RemainingGroupPercents) \
            COL(IntList, DoubleWeights) COL(IntList, SingleWeights) COL(IntList, NewWeights)       \
                COL(IntList, SinglePushDoubleWeights) COL(IntList, SinglePushSingleWeights)        \
                    COL(IntList, SinglePushNewWeights)
// A weight below 0 would make the stash's weight sums meaningless: every
// negative weight is read as 0, with a warning on the "Common" logger.
#define DIFFICULTY_LEVEL_HOOK \
public:                       \
    static void CheckRow(RowType& row, int line);
SHELF_CONFIG_TABLE(DifficultyLevel, "DifficultyLevel", DIFFICULTY_LEVEL_HOOK, DIFFICULTY_LEVEL_COLUMNS)

#define TREASURE_CHAIN_COLUMNS(KEY, COL)                                                            \
    KEY(int, Id)                                                                                    \
    COL(int, Stage) COL(int, IsPaid) COL(float, Price) COL(int, StoreId) COL(IntMap, RewardContent) \
        COL(Text, UsingBoxid)
SHELF_CONFIG_TABLE(TreasureChain, "TreasureChain", SHELF_CONFIG_NO_POST_PROCESS, TREASURE_CHAIN_COLUMNS)

#define RESOURCE_COLUMNS(KEY, COL) KEY(Text, Key) COL(Text, NormalName) COL(Text, ActivityName) COL(Text, Description)
SHELF_CONFIG_TABLE(Resource, "Resource", SHELF_CONFIG_NO_POST_PROCESS, RESOURCE_COLUMNS)

#define SHOP_AD_BOX_COLUMNS(KEY, COL)                                                             \
    KEY(int, Id)                                                                                  \
    COL(int, Quailty) COL(IntMap, Rewards) COL(int, GoldCost) COL(Text, Name) COL(Text, Describe) \
        COL(int, ShowRewardBox)
SHELF_CONFIG_TABLE(ShopAdBox, "ShopAdBox", SHELF_CONFIG_NO_POST_PROCESS, SHOP_AD_BOX_COLUMNS)

#define REVIVE_COLUMNS(KEY, COL)                                                                       \
    KEY(int, Id)                                                                                       \
    COL(int, SeviveTimes) COL(int, GoldCost) COL(IntMap, Prop) COL(IntList, Buff) COL(float, AddTimes) \
        COL(int, ReviveReplaceExist)
SHELF_CONFIG_TABLE(Revive, "Revive", SHELF_CONFIG_POST_PROCESS, REVIVE_COLUMNS)

// Loaded only through VictoriesActivityConfigProcessed (below).
#define VICTORIES_ACTIVITY_COLUMNS(KEY, COL) KEY(int, Id) COL(int, Group) COL(int, Condition) COL(IntMap, Reward)
SHELF_CONFIG_TABLE(VictoriesActivity, "VictoriesActivity", SHELF_CONFIG_POST_PROCESS, VICTORIES_ACTIVITY_COLUMNS)

#define LEVEL_CHEST_COLUMNS(KEY, COL) \
    KEY(int, Id) COL(int, LevelId) COL(Text, RewardItems) COL(int, CardBoxId) COL(int, CardRandom)
SHELF_CONFIG_TABLE(LevelChest, "LevelChest", SHELF_CONFIG_NO_POST_PROCESS, LEVEL_CHEST_COLUMNS)

#define MODEL_CHEST_COLUMNS(KEY, COL) \
    KEY(int, Id) COL(int, CompletedNum) COL(Text, RewardItems) COL(int, CardBoxId) COL(int, CardRandom)
SHELF_CONFIG_TABLE(ModelChest, "ModelChest", SHELF_CONFIG_NO_POST_PROCESS, MODEL_CHEST_COLUMNS)

#define BACKGROUND_RESOURCE_COLUMNS(KEY, COL) KEY(int, Id) COL(Text, Path) COL(Text, Description) COL(Text, Des)
SHELF_CONFIG_TABLE(BackGroundResource, "BackGroundResource", SHELF_CONFIG_POST_PROCESS, BACKGROUND_RESOURCE_COLUMNS)

#define ACTIVITY_INFO_COLUMNS(KEY, COL)                                                            \
    KEY(int, Id)                                                                                   \
    COL(int, Toggle) COL(Text, Name) COL(int, UnlockLevel) COL(Text, StartTime) COL(int, CoolTime) \
        COL(int, ContinuedTime) COL(Text, NameText)
SHELF_CONFIG_TABLE(ActivityInfo, "ActivityInfo", SHELF_CONFIG_POST_PROCESS, ACTIVITY_INFO_COLUMNS)

#define GOLD_BLOCK_ACTIVITY_LEVEL_COLUMNS(KEY, COL) KEY(int, Id) COL(int, GoldBlockCount) COL(IntMap, Reward)
SHELF_CONFIG_TABLE(GoldBlockActivityLevel, "GoldBlockActivityLevel", SHELF_CONFIG_POST_PROCESS,
                   GOLD_BLOCK_ACTIVITY_LEVEL_COLUMNS)

#define POSTER_DATA_COLUMNS(KEY, COL) KEY(int, Id) COL(Text, Name) COL(AssetRefPtr, PosterAsset)
SHELF_CONFIG_TABLE(PosterData, "PosterData", SHELF_CONFIG_POST_PROCESS, POSTER_DATA_COLUMNS)

#define PRODUCT_UNLOCK_COLUMNS(KEY, COL) KEY(int, Id) COL(int, Level) COL(IntList, ProductIds)
SHELF_CONFIG_TABLE(ProductUnlock, "ProductUnlock", SHELF_CONFIG_POST_PROCESS, PRODUCT_UNLOCK_COLUMNS)

#define SHORT_BATTLE_PASS_COLUMNS(KEY, COL) \
    KEY(int, Id)                            \
    COL(ShortBattlePassOpenInfo::StartInfo, StarTime) COL(int, KeepDuration) COL(int, CoolDown) COL(int, RewardsId)
SHELF_CONFIG_TABLE(ShortBattlePass, "ShortBattlePass", SHELF_CONFIG_POST_PROCESS, SHORT_BATTLE_PASS_COLUMNS)

#define SHORT_BATTLE_PASS_REWARD_COLUMNS(KEY, COL)                                               \
    KEY(int, Id)                                                                                 \
    COL(int, Level) COL(int, Set) COL(int, Condition) COL(IntMap, FreeReward) COL(Text, FreeBox) \
        COL(IntMap, CostReward) COL(Text, CostBox)
SHELF_CONFIG_TABLE(ShortBattlePassReward, "ShortBattlePassReward", SHELF_CONFIG_POST_PROCESS,
                   SHORT_BATTLE_PASS_REWARD_COLUMNS)

#define GOLD_PIG_BANK_DATA_COLUMNS(KEY, COL) \
    KEY(int, Id) COL(int, AddGold) COL(int, MinBuyGold) COL(int, MaxBuyGold) COL(int, StoreId)
SHELF_CONFIG_TABLE(GoldPigBankData, "GoldPigBankData", SHELF_CONFIG_POST_PROCESS, GOLD_PIG_BANK_DATA_COLUMNS)

#define STAR_ACTIVITY_RANK_COLUMNS(KEY, COL) \
    KEY(int, Id)                             \
    COL(int, BigRankId) COL(Text, BigRankName) COL(Text, BigRankIcon) COL(int, SmallRankId) COL(Text, SmallRankIcon)
SHELF_CONFIG_TABLE(StarActivityRank, "StarActivityRank", SHELF_CONFIG_POST_PROCESS, STAR_ACTIVITY_RANK_COLUMNS)

#define STAR_ACTIVITY_POINT_ADD_COLUMNS(KEY, COL)                                                    \
    KEY(int, Id)                                                                                     \
    COL(int, StarGoal) COL(float, Probability) COL(int, LeastStarNumber) COL(int, BiggestStarNumber) \
        COL(FloatMap, AddProbability) COL(IntMap, UpperLimitChange) COL(IntMap, LowerLimitChange)
SHELF_CONFIG_TABLE(StarActivityPointAdd, "StarActivityPointAdd", SHELF_CONFIG_POST_PROCESS,
                   STAR_ACTIVITY_POINT_ADD_COLUMNS)

#define STAR_ACTIVITY_RANK_LIMIT_COLUMNS(KEY, COL)                                        \
    KEY(int, Id)                                                                          \
    COL(int, BigRankId) COL(int, SmallRankId) COL(FloatMap, RankingProbabilityCorrection) \
        COL(IntMap, RankingUpLimitCorrection) COL(IntMap, RankingLowerLimitCorrection)
SHELF_CONFIG_TABLE(StarActivityRankLimit, "StarActivityRankLimit", SHELF_CONFIG_POST_PROCESS,
                   STAR_ACTIVITY_RANK_LIMIT_COLUMNS)

#define STAR_ACTIVITY_REWARD_COLUMNS(KEY, COL)                                                              \
    KEY(int, Id)                                                                                            \
    COL(int, BigRankId) COL(int, SmallRankId) COL(IntMap, RankRewards1) COL(IntMap, RankRewards2)           \
        COL(IntMap, RankRewards3) COL(IntMap, RankRewards4) COL(IntMap, RankRewards5) COL(Text, Rewardbox1) \
            COL(Text, Rewardbox2) COL(Text, Rewardbox3) COL(Text, Rewardbox4) COL(Text, Rewardbox5)         \
                COL(IntList, RewardStage)
SHELF_CONFIG_TABLE(StarActivityReward, "StarActivityReward", SHELF_CONFIG_POST_PROCESS, STAR_ACTIVITY_REWARD_COLUMNS)

// Declared with the others but never loaded: nothing reads it.
#define GOLD_BOCK_RANK_REWARD_COLUMNS(KEY, COL) KEY(int, Id) COL(IntMap, Rewards)
SHELF_CONFIG_TABLE(GoldBockRankReward, "GoldBockRankReward", SHELF_CONFIG_NO_POST_PROCESS,
                   GOLD_BOCK_RANK_REWARD_COLUMNS)

// The victories table as the activity uses it: after a complete parse its
// rows are gathered into groups by Group (ascending), each group ordered by
// Condition (ascending). Registered under its own class name only.
class VictoriesActivityConfigProcessed : public VictoriesActivityConfig {
public:
    static constexpr const char* ClassName = "VictoriesActivityConfigProcessed";

    void PostProcess() override;

    int GroupCount() const { return static_cast<int>(_groups.size()); }
    // The group at index modulo GroupCount; empty while there is none.
    const std::vector<std::shared_ptr<const VictoriesActivity>>& GetGroup(int index) const;

private:
    std::vector<std::vector<std::shared_ptr<const VictoriesActivity>>> _groups;
};
