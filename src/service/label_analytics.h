// The user-label properties ("Label_region", ..., "group") as one
// analytics user-property set. Installed into the label getters at start-up:
//
//   Orvel::UserLabel::UserLabelGetters::SetAnalytics(std::make_shared<LabelAnalytics>());
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "src/config/user_label_getters.h"

class LabelAnalytics final : public Orvel::UserLabel::ILabelAnalytics {
public:
    void UserSet(const std::vector<std::pair<std::string, std::string>>& properties) override;
};
