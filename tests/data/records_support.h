// Helpers of the player-record tests: what the preference file holds on
// disk, a queue that records every upload entry, and a catcher of the
// game's log lines.
#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/pref_store.h"
#include "src/core/logger.h"
#include "src/data/data_neighbours.h"

namespace recordtest {

// One entry of the preference file: its SQLite storage class ("integer",
// "real", "text") and its value as text.
struct Entry {
    std::string kind;
    std::string value;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Closes the shared store (so the file is complete and unlocked) and reads
// every entry of the data folder's preference file. The next
// PrefStore::Shared() opens the folder again.
inline std::map<std::string, Entry> DiskEntries(const std::string& dataDir) {
    engine::PrefStore::SetShared(nullptr);
    std::map<std::string, Entry> out;
    sqlite3* db = nullptr;
    std::string path = dataDir + "/" + engine::SqlitePrefStore::kFileName;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, typeof(value), value FROM prefs", -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                auto text = [&](int column) {
                    const unsigned char* t = sqlite3_column_text(stmt, column);
                    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
                };
                out[text(0)] = Entry{text(1), text(2)};
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

struct Upload {
    std::string record;
    std::string key;
    engine::json::OrderedJson value;
};

class RecordingQueue final : public DataCenter::IUploadQueue {
public:
    void Enqueue(const std::string& recordName, const std::string& key,
                 const engine::json::OrderedJson& value) override {
        entries.push_back(Upload{recordName, key, value});
    }
    // "Record.key=value" per entry, in order.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const Upload& u : entries) lines.push_back(u.record + "." + u.key + "=" + u.value.dump());
        return lines;
    }
    std::vector<Upload> entries;
};

// Installs a recording queue and returns it.
inline std::shared_ptr<RecordingQueue> InstallQueue() {
    auto queue = std::make_shared<RecordingQueue>();
    engine::Service<DataCenter::IUploadQueue>::Install(queue);
    return queue;
}

class LogCatcher final : public Orvel::Logger::ILogAppender {
public:
    void Append(Orvel::Logger::LogLevel level, const std::string& message, const std::string&) override {
        lines.push_back(std::string(Orvel::Logger::LogLevelName(level)) + " " + message);
    }
    std::vector<std::string> lines;
};

inline std::shared_ptr<LogCatcher> CatchLogs() {
    auto catcher = std::make_shared<LogCatcher>();
    Orvel::Logger::LogManager::RegisterAppender(catcher);
    return catcher;
}

}  // namespace recordtest
