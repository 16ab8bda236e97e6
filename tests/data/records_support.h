// Helpers of the player-record tests: what the preference file holds on
// disk, the changes waiting for upload, and a catcher of the game's log
// lines.
#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/core/logger.h"
#include "src/data/db.h"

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
// Service<PrefStore>::Get() opens the folder again.
inline std::map<std::string, Entry> DiskEntries(const std::string& dataDir) {
    engine::Service<engine::PrefStore>::Install(nullptr);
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

// What a registry's records hold for upload that the service has not
// confirmed: each record's batches, then its upload cache, as
// "Record.key=value" lines in creation order. A later change of a key
// replaces the earlier one, as in the queue itself.
class PendingUploads {
public:
    // Null: the data manager's registry (DB::Servlet()).
    explicit PendingUploads(DataCenter::IDispatchServlet* servlet = nullptr) : servlet_(servlet) {}

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        auto& records = Servlet().DictCls();
        for (auto it = records.begin(); it != records.end(); ++it) {
            const DataCenter::IAssembleDB& store = *it->second;
            auto add = [&](const DataCenter::Json& changes) {
                for (auto c = changes.begin(); c != changes.end(); ++c)
                    lines.push_back(store.sDBName + "." + c.key() + "=" + c.value().dump());
            };
            for (const auto& batch : store._queue_dispatch) add(batch->data);
            add(store._data_cache);
        }
        return lines;
    }
    bool Empty() const { return Lines().empty(); }
    // Forgets them in memory (the stored queues stay).
    void Clear() {
        auto& records = Servlet().DictCls();
        for (auto it = records.begin(); it != records.end(); ++it) {
            it->second->_queue_dispatch.clear();
            it->second->_data_cache = DataCenter::Json::object();
        }
    }

private:
    DataCenter::IDispatchServlet& Servlet() const { return servlet_ ? *servlet_ : DB::Servlet(); }
    DataCenter::IDispatchServlet* servlet_;
};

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
