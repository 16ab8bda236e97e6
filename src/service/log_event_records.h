// The record values the analytics reports read and count, in one place:
// every read answers a new player's value while the records do not exist
// yet, and every count is skipped then, so a report sent too early in the
// start-up reads defaults instead of failing. Analytics code only.
#pragma once

#include <string>

#include "src/core/prop_id.h"
#include "src/data/db.h"

namespace log_event_records {

inline int MaxPassedLevel() { return DB::User ? DB::User->MaxPassedLevel() : 0; }
inline int CurrentLevel() { return DB::User ? DB::User->GetCurrentLevel() : 1; }
inline int PlayDays() { return DB::AdsData ? DB::AdsData->PlayDays() : 0; }
inline int BagCount(PropID id) { return DB::Bag ? DB::Bag->GetProp(id) : 0; }
inline int UseCount(PropID id) { return DB::Bag ? DB::Bag->GetUseNum(id) : 0; }
inline std::string UserId() { return DB::Account ? DB::Account->Userid() : std::string(); }

}  // namespace log_event_records
