// Lines the game's own loggers write while a test runs.
//
//   auto log = shelftest::GameLog::Install();
//   ...
//   EXPECT_TRUE(log->Has("no row for"));
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/core/logger.h"

namespace shelftest {

struct GameLog : Orvel::Logger::ILogAppender {
    std::vector<std::string> lines;
    void Append(Orvel::Logger::LogLevel, const std::string& message, const std::string&) override {
        lines.push_back(message);
    }
    bool Has(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    static std::shared_ptr<GameLog> Install() {
        auto log = std::make_shared<GameLog>();
        Orvel::Logger::LogManager::RegisterAppender(log);
        return log;
    }
};

}  // namespace shelftest
