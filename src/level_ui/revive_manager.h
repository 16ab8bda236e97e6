// ReviveManager: the revive table grouped by revive count, and the choice of
// the row the failure dialog offers for the coming revive.
//
//   std::shared_ptr<const Revive> row = ReviveManager::Instance().GetReviveInfo(stats.reviveCount);
//   if (!row) ...;   // an empty table: no revive offer
//
// Below ReviveSendPropOpenLevel every loss uses the smallest-count group;
// from it on, the group of exactly that count, else the greatest. A count
// the table lacks falls to the nearest count it has. Rebuilt on every
// configuration load.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"

class ReviveManager : public Orvel::Singleton::Singleton<ReviveManager> {
public:
    using RowList = std::vector<std::shared_ptr<const ::Revive>>;

    void InitData();
    // Null when the table has no rows.
    std::shared_ptr<const ::Revive> GetReviveInfo(int times) const;
    // The group of the extreme count (0 included); empty when there is none.
    const RowList* GetValueInDictionary(bool biggest) const;
    static std::shared_ptr<const ::Revive> GetRandomReviveInList(const RowList& list);

    const engine::OrderedMap<int, RowList>& ReviveDictionary() const { return _reviveDictionary; }

private:
    std::shared_ptr<const ReviveConfig> _reviveConfig;
    std::shared_ptr<const CommonConst> _commonConst;
    engine::OrderedMap<int, RowList> _reviveDictionary;
};
