// The loopback game service's store: one SQLite file in the data folder
// with the players, their bearer tokens (kept as SHA-256 hashes only),
// their documents, the published notices and the request log. Every call is safe from any thread
// (one lock around the file).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace gameservice {

// One request as the service answered it.
struct LogEntry {
    int64_t seq = 0;
    std::string method;
    std::string target;  // path and query
    int status = 0;
    std::string user;    // the authenticated player, empty when none
    std::string body;    // the player-document bodies only; never a form or a header
};

// One row of a star board, with its place (from 1).
struct RankRow {
    std::string uid;
    std::string name;
    std::optional<std::string> head;
    std::string addition;
    int64_t weight = 0;
    int place = 0;
};

class ServiceStore {
public:
    static constexpr const char* kFileName = "gameservice.db";

    // Null with error set when the folder or the file cannot be used.
    static std::unique_ptr<ServiceStore> Open(const std::string& folder, std::string& error);
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    // The player of (provider, external id), made on first sight.
    std::string UserFor(const std::string& provider, const std::string& externalId);
    // A new bearer token of user.
    std::string IssueToken(const std::string& user);
    std::optional<std::string> UserOfToken(const std::string& token);

    // The player's document, {} when there is none.
    nlohmann::ordered_json Document(const std::string& user);
    // Sets every "Record.path" of changes, in order, in one transaction;
    // false (nothing changed) when the document would grow past maxBytes.
    bool ApplyChanges(const std::string& user, const nlohmann::ordered_json& changes, size_t maxBytes);
    void DeleteDocument(const std::string& user);

    // Notices the operator published, oldest first; a notice put again
    // under its id replaces the old one and moves to the end.
    void PutNotice(int64_t id, const nlohmann::ordered_json& notice);
    std::vector<nlohmann::ordered_json> Notices();

    // The player's star board entries: the lifetime sum, and the sum of
    // period ("yyyy-MM"). A row's place among equal weights goes to the one
    // that reached the weight first.
    void PutRank(const std::string& uid, const std::string& name, const std::optional<std::string>& head,
                 const std::string& addition, int64_t totalWeight, const std::string& period, int64_t monthWeight);
    // Rows [offset, offset + limit) of the total board (period empty) or a
    // month board, highest weight first.
    std::vector<RankRow> Board(const std::string& period, int offset, int limit);
    // The player's place on that board, 0 when the player has no row.
    int Place(const std::string& period, const std::string& uid);
    int BoardSize(const std::string& period);

    // The teams' state, one JSON object (teams, their members, boards,
    // applications and the lives sent), handed to change under the store's
    // lock in one transaction and saved when change returns true. change may
    // read documents.
    void ChangeTeams(const std::function<bool(nlohmann::ordered_json& state)>& change);

    void AppendLog(const LogEntry& entry);
    std::vector<LogEntry> Log();

private:
    explicit ServiceStore(sqlite3* db) : db_(db) {}
    bool Exec(const char* sql);

    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
};

// Random bytes as lower-case hex, from the system's generator.
std::string RandomHex(size_t bytes);
// The SHA-256 of text as lower-case hex.
std::string Sha256Hex(const std::string& text);

}  // namespace gameservice
