#include "src/data/records_account.h"

#include <algorithm>

#include "engine/device/device.h"
#include "src/core/time_utils.h"
#include "src/data/assemble_db.h"
#include "src/data/data_neighbours.h"

namespace DataCenter {

DC_RECORD_DEFINE(IAccount, DC_FIELDS_IAccount)
DC_RECORD_DEFINE(IUser, DC_FIELDS_IUser)

std::string Account::GetName() {
    if (!name.empty()) return name;
    if (!defaultName.empty()) return defaultName;
    std::string generated = _DefaultName();
    DefaultName(generated);
    return generated;
}

std::string Account::_DefaultName() const {
    using Orvel::Time::TimeUtils;
    std::string s = std::to_string(TimeUtils::TotalSeconds(TimeUtils::UtcNow()));
    if (s.size() >= 8) s.erase(0, 2);
    return USERINVALIDNAME + s;
}

void Account::RefreshAccount() {
    const AccountAuth* auth = engine::Service<DataCenter::IAccountAuthSource>::Get().pAuth();
    if (!auth) return;
    Token(auth->token);
    if (email != auth->Email) Email(auth->Email);
    if (photoUrl != auth->PhotoUrl) PhotoUrl(auth->PhotoUrl);
    if (providerid != auth->ProviderId) Providerid(auth->ProviderId);
    if (userid != auth->UserId) Userid(auth->UserId);
    if (uid != auth->ExternalId) Uid(auth->ExternalId);
    if (!auth->DisplayName.empty() && name != auth->DisplayName) Name(auth->DisplayName);
    std::string device = engine::Device::Current().UniqueId();
    if (deviceid.empty() || deviceid != device) Deviceid(device);
}

void User::UpdateMaxChallengedLevel(int level) { MaxChallengedLevel(std::max(maxChallengedLevel, level)); }

int User::GetMonthIssueSumStar(const std::string& key) const {
    auto it = MonthIssueSumStar_.find(key);
    return it == MonthIssueSumStar_.end() ? 0 : it->second;
}

void User::AddMonthIssueSumStar(int addCount) {
    if (monthIssue.empty()) return;
    SetMonthIssueSumStar(monthIssue, GetMonthIssueSumStar(monthIssue) + addCount);
}

void User::SetMonthIssue(const std::string& issue) {
    if (!issue.empty() && issue != monthIssue) MonthIssue(issue);
}

}  // namespace DataCenter
