// The loopback game service: the game service's endpoints over real HTTP on
// 127.0.0.1, for integration tests and local play. It speaks
//
//   POST   /connect/token          external grant (guest or platform); issues bearer tokens
//   GET    /data                   the player's document          (bearer token)
//   POST   /data                   one flat batch "Record.path"   (bearer token, client-version)
//   DELETE /data                   the player's document is removed (bearer token, debug token)
//   GET    /common/time?format=yyyyMMddHHmmss   the time in UTC  (common service token)
//   POST   /notice/api/v1/app/appGetNotice      the notices in force (notice token, project key)
//   POST   /admin/notice           publishes a notice (bearer notice admin token)
//   POST   /rank/api/v1/app/upRank, findRank, findTotalRank   star boards (signed, ranks.cpp)
//   GET    /common/GetMonthIssue   the current month issue "yyyy-MM" (common service token)
//   GET    /common/GetNames?limit=N   star league opponent names (common service and debug token, names.cpp)
//   GET|POST /team/...              teams, members, boards, chat and lives (bearer token, teams.cpp)
//   GET    /ranking/get?query=...  a team's members from the players' documents (bearer token)
//
// and answers with the envelope {code, msg, data} (code 1 is success; the
// notice service says 0). It is
// strict as the real one: a missing or wrong token, client secret or debug
// token, a malformed or oversized body are refused (HTTP 4xx with an
// envelope whose code is the status). Players, tokens, documents and the
// request log live in one SQLite file of the data folder, so a restart on
// the same folder keeps them. Safe under concurrent clients.
//
//   gameservice::GameService service({.port = 0, .dataDir = dir, .settings = settings});
//   std::string error;
//   if (!service.Start(error)) ...;
//   std::string base = service.BaseUrl();      // http://127.0.0.1:<port>
//   for (const auto& e : service.RequestLog()) ...
//
// Settings read (the game's settings file): "clientId" (default "tessarine"),
// "clientSecret", "debugToken", "commonServiceToken", "noticeToken",
// "noticeProjectKey", "noticeAdminToken" (no admin endpoint without it).
// Secrets are never logged.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/gameservice/service_store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace gameservice {

struct Options {
    int port = 0;  // 0: any free port
    std::string dataDir;
    nlohmann::json settings = nlohmann::json::object();
    size_t maxBodyBytes = 256 * 1024;
    size_t maxDocumentBytes = 4 * 1024 * 1024;
    // Each answered request as one line on stdout (the command line tool).
    bool printRequests = false;
    // UTC seconds of the service's clock (signed requests' timestamps, month
    // issues); null: the system clock. Called from the serving threads.
    std::function<int64_t()> clock = nullptr;
};

class GameService {
public:
    explicit GameService(Options options);
    ~GameService();
    GameService(const GameService&) = delete;
    GameService& operator=(const GameService&) = delete;

    // Opens the store, binds 127.0.0.1:port and serves from threads of its
    // own; false with error set when it cannot.
    bool Start(std::string& error);
    // Waits for the requests being answered, then closes; Start may follow.
    void Stop();
    bool running() const { return running_; }

    int port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Publishes a notice: an object with a positive integer "id" and text
    // "title" and "content"; optional "fromTime" and "toTime" (UTC seconds,
    // 0 = open), "category", "versions", "system". A notice under a known id
    // replaces it. False with error set when the notice is malformed.
    bool PutNotice(const nlohmann::ordered_json& notice, std::string& error);

    // Every request answered so far, oldest first (also those of earlier runs
    // on the same data folder).
    std::vector<LogEntry> RequestLog();

private:
    void Dispatch(const httplib::Request& req, httplib::Response& res);
    void Token(const httplib::Request& req, httplib::Response& res);
    void GetData(const httplib::Request& req, httplib::Response& res, const std::string& user);
    void PostData(const httplib::Request& req, httplib::Response& res, const std::string& user);
    void DeleteData(const httplib::Request& req, httplib::Response& res, const std::string& user);
    void Time(const httplib::Request& req, httplib::Response& res);
    void GetNotices(const httplib::Request& req, httplib::Response& res);
    void AdminNotice(const httplib::Request& req, httplib::Response& res);
    void Ranks(const httplib::Request& req, httplib::Response& res, std::string& user);
    void Teams(const httplib::Request& req, httplib::Response& res, const std::string& user);
    int64_t ServiceNow() const;
    std::string Setting(const char* key, const char* fallback) const;
    void Record(const httplib::Request& req, const httplib::Response& res, const std::string& user);

    Options options_;
    std::unique_ptr<ServiceStore> store_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> running_{false};
};

}  // namespace gameservice
