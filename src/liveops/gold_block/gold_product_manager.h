// GoldProductManager: the gold-block activity and its golden products.
//
// The activity runs on row 1 of "ActivityInfo" (the shared schedule rule);
// each issue resets the player's record (DB::GoldBlock). While it is open the
// level builder and the stashes ask it whether a product group they make is
// golden; a golden product starts with GoldProductHitPoint hit points, every
// plain collect (not by the hint) wears each golden product at a shelf's
// front by one, and one collected while it still has hit points counts one
// gold block. A won level banks the count; on the home screen the banked
// blocks are credited, one step at a time, to the box ladder of
// "GoldBlockActivityLevel", each full box granting its reward.
//
//   GoldProductManager& gold = GoldProductManager::Instance();
//   if (gold.CheckGoldBlockActivityIsOpening()) ...   // may start a new issue
//   GoldProductManager::CreditStep s = gold.CreditBankedBlocks();   // the bar's one step
//
// Draws (quotas, chances, random box levels) use the engine's shared
// generator, never the level's seeded one, so attempts differ. Main thread
// only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/ordered_map.h"
#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/event_system.h"
#include "src/core/singleton.h"
#include "src/core/time_utils.h"
#include "src/economy/reward_manager.h"
#include "src/gameplay/collector.h"
#include "src/gameplay/game.h"

namespace engine {
class GameObject;
class Material;
class Transform;
}  // namespace engine

class GoldProductManager : public Orvel::Singleton::Singleton<GoldProductManager>,
                           public Orvel::EventSystem::IEventSender {
public:
    using Product = Orvel::Tessarine::GamePlay::Product;

    struct GoldProductCreateInfo {
        int GoldProductCount = 0;
        float GrowthChance = 0;
    };

    // What one credit step of the banked blocks did.
    struct CreditStep {
        // The row the step credited; null when there was none (nothing done).
        std::shared_ptr<const GoldBlockActivityLevel> row;
        // Progress before and after the step, on that row's scale.
        int from = 0;
        int to = 0;
        // The row's box was filled: its reward was granted.
        bool completed = false;
        RewardList rewards;
    };

    static constexpr const char* BundleName = "res/gold_product";
    static constexpr const char* RewardSign = "GoldenCollectReward ";

    // After every configuration load: the tables, row 1 of the schedule, the
    // random quotas, and the collect and level-end subscriptions.
    void InitData();

    // ---- the activity ----
    // Open now; entering an issue other than the stored one resets the record.
    bool CheckGoldBlockActivityIsOpening();
    // Seconds left in the open issue, 0 when closed.
    float GetRemainingTime();
    Orvel::Time::DateTime GetGoldBlockStartTime() const;
    int LastTimeIssues() const;
    int ContinuedTime() const;
    int CoolDownTimeTime() const;
    void StartNewIssues();
    // True exactly once per record (the box's own first showing).
    bool IsFirstOpenActivity();
    int GoldBlockCount() const;
    int GoldBlockCountInActivity() const;
    // The current box's row; null (logged) when the table has none.
    std::shared_ptr<const GoldBlockActivityLevel> GetGoldBlockActivityInfoByLevel() const;
    // Credits count blocks at level (the current one), or moves to level.
    void SetActiityInfo(int level, int count);
    void AddGoldBlock();
    // One step of the credit of the banked blocks, granting a filled box's
    // reward with RewardSign.
    CreditStep CreditBankedBlocks();

    // ---- golden products in a level ----
    void SetGoldProductExist(const std::vector<std::shared_ptr<const ::LevelData>>& levelData, bool isLevelOpen,
                             const std::vector<bool>& isOpens);
    bool CanCreateGoldProduct(int productSurplus, bool controlCount, int stageIndex);
    bool CanPopGoldProduct(bool isInit);
    void AddGoldProduct(Product* product);
    int GetProductHitPoint(const Product* product) const;
    void RemoveGoldProduct(Product* product);
    int AllGoldBlockCount() const { return _allGoldBlockCount; }
    int CollectCount() const { return _collectCount; }
    int GoldProductHitPoint() const;
    float Chance() const { return _chance; }
    const std::vector<GoldProductCreateInfo>& StageGoldProductInfo() const { return _stageGoldProductInfo; }
    const std::vector<GoldProductCreateInfo>& RandomInfos() const { return _randomInfos; }

    // ---- the look, from the bundle "res/gold_product" ----
    std::shared_ptr<engine::Material> GetGoldMaterial();
    // "GoldMask<hitPoint>" when the bundle has it, else empty.
    std::string GetGoldMaterialTexture(int hitPoint);
    engine::GameObject* PopGoldBreakEff(const glm::vec3& position);
    void BackGoldBreakEff(engine::GameObject* effObj);
    engine::GameObject* PopGoldLightEffect(engine::Transform* parentTransform);
    void BackGoldLightEffect(engine::GameObject* effObj);

    // Handlers of the collector's and the level's end events.
    void OnProductCollected(Orvel::Tessarine::GamePlay::Collector::ProductCollectedEvent* e);
    void OnGameEnd(Orvel::Tessarine::GamePlay::Game::GameEndResultEvent* e);

private:
    GoldProductCreateInfo GetGoldProductInfo(const ::LevelData& levelData) const;
    engine::GameObject* PopPooled(std::vector<engine::Ref<engine::GameObject>>& pool, engine::Template& tmpl,
                                  const char* name);

    std::shared_ptr<const GoldBlockActivityLevelConfig> _goldBlockActivityLevelConfig;
    std::shared_ptr<const GoldBlockConst> _goldBlockConst;
    std::shared_ptr<const ActivityInfo> _goldBlockInfo;

    std::vector<std::shared_ptr<const ::LevelData>> _levelData;
    int _checkTimes = 0;
    int _alreadyCreateCount = 0;
    float _chance = 0;
    std::vector<GoldProductCreateInfo> _randomInfos;
    std::vector<GoldProductCreateInfo> _stageGoldProductInfo;
    int _allGoldBlockCount = 0;
    int _collectCount = 0;
    engine::OrderedMap<Product*, int> _products;
    Orvel::EventSystem::EventSubscriber _subscriber;
    bool _isLevelOpen = false;
    std::vector<bool> _isStageOpens;
    int _meanwhileAcount = 0;
    std::vector<Product*> _dataCache;

    // Loaded once, kept for the process.
    std::shared_ptr<engine::Material> _goldMaterial;
    engine::OrderedMap<int, std::string> _goldMaterialTextures;
    engine::Template _goldBreakEff;
    engine::Template _goldLightEff;
    std::vector<engine::Ref<engine::GameObject>> _goldBreakEffObjects;
    std::vector<engine::Ref<engine::GameObject>> _goldLightEffObjects;
};
