// Helpers of the tests against the loopback game service: its settings, a
// guest sign-in over plain HTTP, and the state of the upload queues.
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/json/json.h"
#include "tools/gameservice/game_service.h"

namespace servicetest {

// These values are shared by the service's settings and by the callers, so both sides agree as
// long as they use the constants.
inline const char* kClientSecret = "00112233445566778899aabbccddeeff0011";
inline const char* kDebugToken = "ffeeddccbbaa99887766554433221100";
inline const char* kCommonToken = "0123456789abcdef0123456789abcdef";
inline const char* kNoticeToken = "header.payload.signature";
inline const char* kNoticeProject = "testproject0000001202612270001";
inline const char* kNoticeAdmin = "99887766554433221100ffeeddccbbaa";

inline nlohmann::json Settings() {
    return {{"clientId", "tessarine"},
            {"clientSecret", kClientSecret},
            {"debugToken", kDebugToken},
            {"commonServiceToken", kCommonToken},
            {"noticeToken", kNoticeToken},
            {"noticeProjectKey", kNoticeProject},
            {"noticeAdminToken", kNoticeAdmin}};
}

// Port 0 lets the system pick a free port, to be read from the service after its start. A test
// that restarts the service passes the earlier port, so its clients' address stays valid.
inline gameservice::Options ServiceOptions(const std::string& dir, int port = 0) {
    gameservice::Options o;
    o.port = port;
    o.dataDir = dir;
    o.settings = Settings();
    return o;
}

// The values are joined without URL encoding, so device and secret must not contain characters
// such as & or +. The client id has to match the one in Settings.
inline std::string GuestForm(const std::string& device, const std::string& secret = kClientSecret) {
    return "grant_type=external&scope=all.full_access&client_id=tessarine&client_secret=" + secret +
           "&external_token=" + device + "&provider=guest";
}

struct Login {
    std::string token;
    std::string user;
};

// A guest token for device, as the token login asks for it; empty on failure.
inline Login Guest(gameservice::GameService& service, const std::string& device) {
    httplib::Client client("127.0.0.1", service.port());
    auto res = client.Post("/connect/token", GuestForm(device), "application/x-www-form-urlencoded");
    Login login;
    if (!res || res->status != 200) return login;
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so ends in the empty login.
    nlohmann::json reply = nlohmann::json::parse(res->body, nullptr, false);
    if (!reply.is_object()) return login;
    login.token = reply["data"]["token"].get<std::string>();
    login.user = reply["data"]["user"]["UserId"].get<std::string>();
    return login;
}

// The player's document as the service holds it.
inline nlohmann::ordered_json Document(gameservice::GameService& service, const std::string& token) {
    httplib::Client client("127.0.0.1", service.port());
    auto res = client.Get("/data", {{"Authorization", "Bearer " + token}});
    // The ordered type keeps the keys as the service sent them, so tests may compare dumped text.
    // With no response or unreadable JSON the result is null; the HTTP status is not looked at.
    nlohmann::ordered_json reply;
    if (!res || !engine::json::Parse(res->body, reply)) return nullptr;
    return reply["data"];
}

// Uploads in the order of the service's log. Status 0 takes them whatever the answer, while 401,
// for example, takes the refused ones only.
inline std::vector<gameservice::LogEntry> Posts(gameservice::GameService& service, int status = 0) {
    std::vector<gameservice::LogEntry> out;
    for (auto& e : service.RequestLog())
        if (e.method == "POST" && e.target == "/data" && (status == 0 || e.status == status)) out.push_back(e);
    return out;
}

}  // namespace servicetest
