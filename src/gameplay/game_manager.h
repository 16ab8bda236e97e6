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
};

}  // namespace Orvel::Tessarine::GamePlay
