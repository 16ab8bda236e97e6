// The data layer's analytics user properties (the "loginuser" set at login
// and logout) as one user-property set of the analytics facade. Installed
// at start-up:
//
//   engine::Service<DataCenter::IDataAnalytics>::Install(std::make_shared<DataAnalytics>());
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "src/data/data_neighbours.h"

class DataAnalytics final : public DataCenter::IDataAnalytics {
public:
    void UserSet(const std::vector<std::pair<std::string, std::string>>& properties) override;
};
