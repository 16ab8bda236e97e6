#include "src/data/records_economy.h"

#include "src/data/assemble_db.h"

namespace DataCenter {

DC_RECORD_DEFINE(IGiftStalls, DC_FIELDS_IGiftStalls)
DC_RECORD_DEFINE(IAdsData, DC_FIELDS_IAdsData)
DC_RECORD_DEFINE(IConsecutiveFailuresGift, DC_FIELDS_IConsecutiveFailuresGift)
DC_RECORD_DEFINE(IAdRewardBox, DC_FIELDS_IAdRewardBox)
DC_RECORD_DEFINE(IBooster, DC_FIELDS_IBooster)
DC_RECORD_DEFINE(IRewardBoxData, DC_FIELDS_IRewardBoxData)

void GiftStalls::AddRecordStoreIndex(int storeIndex) {
    if (!RecordStoreIndexData.Contains(storeIndex)) RecordStoreIndexData.Add(storeIndex);
}

bool GiftStalls::IsRecordStoreIndex(int storeIndex) const { return RecordStoreIndexData.Contains(storeIndex); }

}  // namespace DataCenter
