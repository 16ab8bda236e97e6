#include "src/data/user_label_records.h"

#include "src/data/db.h"

namespace DataCenter {

bool UserLabelRecords::IsPayingUsers() const { return DB::User && DB::User->IsPayingUsers(); }

bool UserLabelRecords::AdFree() const { return DB::User && DB::User->AdFree(); }

int UserLabelRecords::ReviveTimes() const { return DB::User ? DB::User->ReviveTimes() : 0; }

int UserLabelRecords::MaxPassedLevel() const { return DB::User ? DB::User->MaxPassedLevel() : 0; }

double UserLabelRecords::PayTotalMoney() const { return DB::Track ? DB::Track->PayTotalMoney() : 0.0; }

int UserLabelRecords::BuyNum() const { return DB::Track ? DB::Track->BuyNum() : 0; }

std::string UserLabelRecords::BuyInterval() const { return DB::Track ? DB::Track->BuyInterval() : std::string(); }

}  // namespace DataCenter
