// The user labels' view of the player records: the user record's paying,
// ad-free, revive and progress fields and the tracking record's purchases.
// The start-up installs it for the label getters:
//
//   engine::Service<Orvel::UserLabel::IUserLabelRecords>::Install(
//       std::make_shared<DataCenter::UserLabelRecords>());
//
// Each call reads the record as it is now; before DB::Init made the records
// it reads as a new player. The country code belongs to the Android layer,
// not to the records, and stays the interface's (none).
#pragma once

#include <string>

#include "src/config/user_label_getters.h"

namespace DataCenter {

class UserLabelRecords final : public Orvel::UserLabel::IUserLabelRecords {
public:
    bool IsPayingUsers() const override;
    bool AdFree() const override;
    int ReviveTimes() const override;
    int MaxPassedLevel() const override;
    double PayTotalMoney() const override;
    int BuyNum() const override;
    std::string BuyInterval() const override;
};

}  // namespace DataCenter
