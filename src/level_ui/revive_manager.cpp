/*
 * Groups the revive rows by SeviveTimes and picks one at random from the group that fits the
 * current level and revive count. InitData, run through the registered callback, fills the map.
 * GetReviveInfo then chooses a group, directly or through GetValueInDictionary, and hands it to
 * GetRandomReviveInList. While the map is empty the answer is null.
 */
#include "src/level_ui/revive_manager.h"

#include <cstdlib>

#include "engine/core/random.h"
#include "src/config/config_manager.h"
#include "src/gameplay/game_manager.h"

namespace {

const auto registered = ConfigManager::RegisterDataInit(800, "ReviveManager.InitData", [] {
    ReviveManager::Instance().InitData();
});

}  // namespace

void ReviveManager::InitData() {
    _reviveConfig = ConfigManager::Instance().GetConfig<ReviveConfig>();
    _commonConst = ConfigManager::Instance().GetConfig<CommonConst>();
    // Cleared before the table check, so a load without the table leaves no rows of an earlier one
    // behind.
    _reviveDictionary.clear();
    if (!_reviveConfig) return;
    for (const auto& [id, row] : _reviveConfig->Rows()) {
        auto it = _reviveDictionary.find(row->SeviveTimes);
        if (it == _reviveDictionary.end()) {
            _reviveDictionary.insert({row->SeviveTimes, RowList{row}});
        } else {
            it.value().push_back(row);
        }
    }
}

const ReviveManager::RowList* ReviveManager::GetValueInDictionary(bool biggest) const {
    // The search starts from 0, so 0 competes with the real keys. With keys 1, 2 and 3 the biggest
    // is 3, but the smallest comes out as 0, which has no group, and the distance search below
    // settles on 1.
    int candidate = 0;
    for (const auto& [key, rows] : _reviveDictionary) candidate = biggest ? std::max(candidate, key) : std::min(candidate, key);
    auto it = _reviveDictionary.find(candidate);
    if (it != _reviveDictionary.end()) return &it->second;
    // A table without the count 0 group: the nearest count it has.
    const RowList* nearest = nullptr;
    int best = 0;
    for (const auto& [key, rows] : _reviveDictionary) {
        const int distance = std::abs(key - candidate);
        if (!nearest || distance < best) {
            nearest = &rows;
            best = distance;
        }
    }
    return nearest;
}

std::shared_ptr<const ::Revive> ReviveManager::GetReviveInfo(int times) const {
    const RowList* list = nullptr;
    // A missing constant table gives 0, so no level counts as below the opening one unless it is
    // negative.
    const int openLevel = _commonConst ? _commonConst->ReviveSendPropOpenLevel : 0;
    auto* gm = Orvel::Tessarine::GamePlay::GameManager::Existing();
    const int level = gm && gm->LevelGame() ? gm->LevelGame()->CurrentLevel() : 0;
    if (level < openLevel) {
        list = GetValueInDictionary(false);
    } else if (auto it = _reviveDictionary.find(times); it != _reviveDictionary.end()) {
        list = &it->second;
    } else {
        list = GetValueInDictionary(true);
    }
    if (!list || list->empty()) return nullptr;
    return GetRandomReviveInList(*list);
}

std::shared_ptr<const ::Revive> ReviveManager::GetRandomReviveInList(const RowList& list) {
    if (list.empty()) return nullptr;
    // The index relies on Range leaving out its upper bound: three rows ask for 0 to 3 and may use
    // only 0, 1 or 2.
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}
