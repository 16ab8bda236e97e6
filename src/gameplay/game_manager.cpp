#include "src/gameplay/game_manager.h"

#include <algorithm>

#include "engine/core/service.h"
#include "src/config/config_manager.h"
#include "src/gameplay/game_log.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

const auto registered = ConfigManager::RegisterDataInit(1000, "Orvel.Tessarine.GamePlay.GameManager.InitData",
                                                        [] { GameManager::Instance()->InitData(); });

constexpr size_t kLabelListCapacity = 8;

}  // namespace

FixedRandom& GameManager::CreateLevelRandom() {
    static engine::ResetSlot<FixedRandom> random{FixedRandom(1)};
    return *random;
}

void GameManager::InitData() {
    // Taken again after every load, so a reload's LevelData rows count.
    _levelDataConfig = ConfigManager::Instance().GetConfig<LevelDataConfig>();
    RefreshLevelLoops();
}

void GameManager::RefreshLevelLoops() {
    const ConfigManager& configs = ConfigManager::Instance();
    std::shared_ptr<const LevelStageConfig> stages = configs.GetConfig<LevelStageConfig>();
    std::shared_ptr<const LevelLoopStageConfig> loopStages = configs.GetConfig<LevelLoopStageConfig>();

    _levelLoopInStages.clear();
    if (stages) {
        for (const auto& [id, row] : stages->Rows()) {
            for (int label : row->TypeLabels) {
                auto it = _levelLoopInStages.find(label);
                if (it == _levelLoopInStages.end()) {
                    it = _levelLoopInStages.emplace(label, std::vector<int>()).first;
                    it.value().reserve(kLabelListCapacity);
                }
                it.value().push_back(row->Id);
            }
        }
    }

    _loops.clear();
    if (loopStages) {
        for (const auto& [id, row] : loopStages->Rows()) {
            auto loop = std::find_if(_loops.begin(), _loops.end(),
                                     [&row](const LevelLoop& l) { return l.LevelThreshold == row->LevelThreshold; });
            if (loop == _loops.end()) {
                _loops.emplace_back();
                _loops.back().LevelThreshold = row->LevelThreshold;
                loop = _loops.end() - 1;
            }
            loop->MutableStages().push_back(row);
        }
    }
    std::stable_sort(_loops.begin(), _loops.end(),
                     [](const LevelLoop& a, const LevelLoop& b) { return a.LevelThreshold < b.LevelThreshold; });
    for (LevelLoop& loop : _loops) {
        std::stable_sort(loop.MutableStages().begin(), loop.MutableStages().end(),
                         [](const auto& a, const auto& b) { return a->LoopOrder < b->LoopOrder; });
    }
}

std::shared_ptr<const LevelLoopStage> GameManager::PickLoopStage(int level) const {
    if (_loops.empty()) {
        GameLog()->Error("PickLoopStage: the LevelLoopStage table is empty, level {0} has no loop step", level);
        return nullptr;
    }
    const LevelLoop* found = nullptr;
    for (const LevelLoop& loop : _loops) {
        if (loop.LevelThreshold > level) break;
        found = &loop;
    }
    if (!found) return _loops.front().Stages().front();
    const std::vector<std::shared_ptr<const LevelLoopStage>>& steps = found->Stages();
    // level >= threshold here, so the offset is not negative.
    const int64_t offset = static_cast<int64_t>(level) - found->LevelThreshold;
    return steps[static_cast<size_t>(offset % static_cast<int64_t>(steps.size()))];
}

std::shared_ptr<const LevelStage> GameManager::GetLoopLevel(int level,
                                                            std::shared_ptr<const LevelLoopStage>& loopStage) {
    _levelIDsCache.clear();
    loopStage = PickLoopStage(level);
    if (!loopStage) return nullptr;
    for (int label : loopStage->LevelSets) {
        auto it = _levelLoopInStages.find(label);
        if (it != _levelLoopInStages.end())
            _levelIDsCache.insert(_levelIDsCache.end(), it->second.begin(), it->second.end());
    }
    std::shared_ptr<const LevelStageConfig> stages = ConfigManager::Instance().GetConfig<LevelStageConfig>();
    if (_levelIDsCache.empty() && stages) {
        for (const auto& [id, row] : stages->Rows()) _levelIDsCache.push_back(id);
    }
    if (_levelIDsCache.empty() || !stages) {
        GameLog()->Error("GetLoopLevel: the LevelStage table is empty, level {0} has no stage set", level);
        return nullptr;
    }
    const int index = CreateLevelRandom().Range(0, static_cast<int32_t>(_levelIDsCache.size()));
    return stages->GetRowData(_levelIDsCache[static_cast<size_t>(index)]);
}

}  // namespace Orvel::Tessarine::GamePlay
