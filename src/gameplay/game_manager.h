// GameManager runs a level. This part of it is the loop-level choice: levels
// without an authored LevelFixed row take a stage set from LevelStage, by the
// loop schedule of LevelLoopStage and a generator seeded with the level
// number, so a level number always gives the same set while the tables stay.
//
//   GameManager* gm = GameManager::Instance();
//   GameManager::CreateLevelRandom() = FixedRandom(level);   // one per loop level
//   std::shared_ptr<const LevelLoopStage> step;
//   std::shared_ptr<const LevelStage> set = gm->GetLoopLevel(level, step);   // null: none
//
// The loop index is rebuilt after every configuration load (InitData,
// registered with the loader), so it always matches the loaded tables.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"
#include "src/gameplay/fixed_random.h"
// Props, revive entry points, level end:
#include "src/core/event_system.h"
#include "src/core/prop_id.h"
#include "src/gameplay/game.h"
#include "src/gameplay/level_end_neighbours.h"

namespace Orvel::Tessarine::GamePlay {

class GameManager : public Orvel::Singleton::MonoSingleton<GameManager> {
public:
    // One loop of the schedule: the steps that apply from LevelThreshold on.
    class LevelLoop {
    public:
        int LevelThreshold = 0;
        // Ordered by LoopOrder ascending.
        const std::vector<std::shared_ptr<const LevelLoopStage>>& Stages() const { return _stages; }
        std::vector<std::shared_ptr<const LevelLoopStage>>& MutableStages() { return _stages; }

    private:
        std::vector<std::shared_ptr<const LevelLoopStage>> _stages;
    };

    // Run by the configuration loader after every load.
    void InitData();
    void RefreshLevelLoops();
    // The loop step of a level; null when the loop table is empty.
    std::shared_ptr<const LevelLoopStage> PickLoopStage(int level) const;
    // The step (through loopStage) and the stage set drawn for the level with
    // CreateLevelRandom(); null when there is no step or no set to draw.
    std::shared_ptr<const LevelStage> GetLoopLevel(int level, std::shared_ptr<const LevelLoopStage>& loopStage);

    // The generator of the level being built, one for the class.
    static FixedRandom& CreateLevelRandom();

    // Read-outs of the index.
    const engine::OrderedMap<int, std::vector<int>>& LevelLoopInStages() const { return _levelLoopInStages; }
    const std::vector<LevelLoop>& Loops() const { return _loops; }
    // The candidates of the last GetLoopLevel.
    const std::vector<int>& LevelIDsCache() const { return _levelIDsCache; }

private:
    engine::OrderedMap<int, std::vector<int>> _levelLoopInStages;
    std::vector<LevelLoop> _loops;
    std::vector<int> _levelIDsCache;

    // ---- Props in a level, revive entry points, level end ----
    // (game_manager_props.cpp, game_manager_revive.cpp, game_manager_level_end.cpp)
public:
    // The running level as these rules see it. The run control hands over
    // each game it builds (which subscribes the level-end handler) and
    // keeps the playing flag.
    void SetLevelGame(std::shared_ptr<Game> game);
    Game* LevelGame() const { return _levelGame.get(); }
    const std::shared_ptr<Game>& LevelGameHandle() const { return _levelGame; }
    bool LevelPlaying() const { return _levelPlaying; }
    void SetLevelPlaying(bool playing) { _levelPlaying = playing; }

    bool UseProp(PropID id, bool isFree);
    bool UseHintProp(bool free);
    bool UseBackProp(bool isFree);
    bool TryUseProp(PropID id, bool free);
    // Null when the dialog's template is missing.
    static IBuyPropDialog* BuyDialog(PropID id);
    static void CostProp(PropID id);
    static GiftTriggerType GetGiftTriggerType(PropID id);
    static REWARD_PLACE GetAdRewardPlace(PropID id);
    static bool IsPropItemUnlock(PropID id);
    void CheckPropUnlock();
    void AddFreeProp(PropID id, int count, GamePlay::AddFreeProp kind);
    void UpdatePropUsable(PropID id, bool usable);
    void UpdatePropsCouldBeUse();
    int GetPropNumberById(PropID id) const;
    static void ResetPropUseCounter();
    void ResetPropCD();
    // Play-time values (Game::PlayTime) from which each prop may be used again.
    const engine::OrderedMap<PropID, float>& PropsAvailableTimestamps() const { return _propsAvailableTimestamps; }
    const engine::OrderedMap<PropID, bool>& PropsUsable() const { return _propsUsable; }
    const std::vector<Product*>& TipPropProductList() const { return _tipPropProductList; }

    void GameContinue();
    void AddTime(float seconds);
    void CommonRevive(int starCount, int returnCollectedCount);
    void ReviveByGold(const ::Revive& revive);
    void ReviveByAd(const ::Revive& revive);
    void ReviveByProp(const ::Revive& revive, PropID propID, bool isAdRevive);

    void OnGameEndResult(Game::GameEndResultEvent* e);
    void WinGame();
    void LoseGame(LoseReason reason);
    bool CanPopRateUs() const;

private:
    // The chain's steps after the rate-us box.
    void ResultChainAfterRateUs();
    // The game an alert set up for game still runs: not left, not replaced.
    bool IsCurrentGame(const std::weak_ptr<Game>& game) const;

    std::shared_ptr<Game> _levelGame;
    bool _levelPlaying = false;
    Orvel::EventSystem::EventSubscriber _levelEndSubs;
    engine::OrderedMap<PropID, float> _propsAvailableTimestamps;
    engine::OrderedMap<PropID, bool> _propsUsable;
    std::vector<Product*> _tipPropProductList;
    // ---- end of props, revive, level end ----
};

}  // namespace Orvel::Tessarine::GamePlay
