/*
 * Gathers the label pairs in one unnamed builder and submits them as a single user-property set.
 */
#include "src/service/label_analytics.h"

#include "src/service/log_event.h"

void LabelAnalytics::UserSet(const std::vector<std::pair<std::string, std::string>>& properties) {
    LogEvent::Builder set = LogEvent::I().Track("");
    for (const auto& [name, value] : properties) set.Add(name, value);
    set.UserSet();
}
