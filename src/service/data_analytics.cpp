/*
 * Collects the given pairs in one LogEvent builder and submits them as a single user-property set.
 */
#include "src/service/data_analytics.h"

#include "src/service/log_event.h"

void DataAnalytics::UserSet(const std::vector<std::pair<std::string, std::string>>& properties) {
    LogEvent::Builder set = LogEvent::I().Track("");
    for (const auto& [name, value] : properties) set.Add(name, value);
    set.UserSet();
}
