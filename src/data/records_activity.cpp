#include "src/data/records_activity.h"

#include "src/data/assemble_db.h"

namespace DataCenter {

DC_RECORD_DEFINE(IBattlePass, DC_FIELDS_IBattlePass)
DC_RECORD_DEFINE(IStarActivity, DC_FIELDS_IStarActivity)
DC_RECORD_DEFINE(IStarRankingActivity, DC_FIELDS_IStarRankingActivity)
DC_RECORD_DEFINE(IVictoriesActivity, DC_FIELDS_IVictoriesActivity)
DC_RECORD_DEFINE(ITreasureChain, DC_FIELDS_ITreasureChain)
DC_RECORD_DEFINE(IGoldBlock, DC_FIELDS_IGoldBlock)
DC_RECORD_DEFINE(IChest, DC_FIELDS_IChest)
DC_RECORD_DEFINE(IStoreMultipleActivity, DC_FIELDS_IStoreMultipleActivity)

}  // namespace DataCenter
