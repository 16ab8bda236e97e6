#include "tools/gameservice/game_service.h"

#include <httplib.h>
#include <openssl/crypto.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <sys/socket.h>

#include "engine/json/json.h"
#include "tools/gameservice/names.h"
#include "tools/gameservice/replies.h"

namespace gameservice {

namespace {

constexpr const char* kProviders[] = {"guest", "facebook", "google", "apple"};
// Compared with the decoded value, so "%41" counts as one byte, not three.
constexpr size_t kMaxFormValue = 1024;
constexpr size_t kMaxKeyLength = 256;

// Set by the routed handler; the logger records only what it did not.
thread_local bool t_recorded = false;

// Gives 0 to 15, or -1 for a character that is not a hex digit, which Decode takes as a bad
// escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: '+' becomes a space and "%XX" one byte, so "a%2Bb+c" gives "a+b c". On
// false, out may hold the part decoded so far.
bool Decode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the string: "%4" has size 2, and at i = 0 the test 2 >=
            // 2 refuses it, while "%41" has size 3 and passes.
            if (i + 2 >= in.size()) return false;
            int hi = HexDigit(in[i + 1]);
            int lo = HexDigit(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // For "%2B" this is 2 * 16 + 11 = 43, the character '+'. The skip that follows covers
            // the two digits, and the loop's own step covers the '%'.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

// A URL-encoded form; false on a bad encoding or a repeated field.
bool ParseForm(const std::string& body, std::map<std::string, std::string>& out) {
    size_t start = 0;
    // The last field ends at body.size(), which moves start one past it and ends the loop. An
    // empty body makes one pass with an empty pair and gives an empty form, which counts as well
    // formed.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(start, end - start);
        // Empty pairs are skipped, so "a=1&&b=2&" reads as two fields.
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            if (eq == std::string::npos) return false;
            std::string name, value;
            // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of its
            // value. Only the first '=' separates: "a=b=c" gives the value "b=c".
            if (!Decode(pair.substr(0, eq), name) || !Decode(pair.substr(eq + 1), value)) return false;
            // emplace refuses a name already present. Names are compared after decoding, so
            // "a=1&%61=2" is a repeat too.
            if (!out.emplace(name, value).second) return false;
        }
        start = end + 1;
    }
    return true;
}

// "Record.path": a record name of letters, digits and '_', then one or more
// non-empty segments.
bool IsChangeKey(const std::string& key) {
    if (key.empty() || key.size() > kMaxKeyLength) return false;
    size_t dot = key.find('.');
    if (dot == std::string::npos || dot == 0) return false;
    for (size_t i = 0; i < dot; ++i) {
        char c = key[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    size_t segment = dot + 1;
    // Walks the segments after the record name. "User.a.b" checks "a", then "b", and passes;
    // "User." and "User..b" both reach an empty segment, where end equals segment, and fail.
    // Characters inside the segments are not restricted.
    while (true) {
        size_t next = key.find('.', segment);
        size_t end = next == std::string::npos ? key.size() : next;
        if (end == segment) return false;
        if (next == std::string::npos) return true;
        segment = next + 1;
    }
}

bool IsJsonBody(const httplib::Request& req) {
    return StartsWith(req.get_header_value("Content-Type"), "application/json");
}

// Fourteen digits in UTC: 2024-01-02 03:04:05 becomes "20240102030405". gmtime_r fills the
// caller's own struct, so concurrent requests do not share a buffer as they would with gmtime.
std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

}  // namespace

GameService::GameService(Options options) : options_(std::move(options)) {}

// Destroying a std::thread that is still joinable terminates the process, so the serving thread
// has to be joined first.
GameService::~GameService() { Stop(); }

// A value that is not a string counts as absent: a clientSecret written as the number 1234 yields
// the fallback.
std::string GameService::Setting(const char* key, const char* fallback) const {
    auto it = options_.settings.find(key);
    if (it != options_.settings.end() && it->is_string()) return it->get<std::string>();
    return fallback;
}

bool GameService::Start(std::string& error) {
    if (running_) return true;
    // Token compares the client's secret with this setting, whose fallback is an empty string, so
    // the service does not start without a real value.
    if (Setting("clientSecret", "").empty()) {
        error = "the settings give no clientSecret";
        return false;
    }
    store_ = ServiceStore::Open(options_.dataDir, error);
    if (!store_) return false;
    // httplib writes without MSG_NOSIGNAL: a client that hung up must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    server_ = std::make_unique<httplib::Server>();
    server_->set_payload_max_length(options_.maxBodyBytes);
    // In seconds. An idle kept-alive connection occupies one of httplib's worker threads, so a
    // short wait frees it for other clients.
    server_->set_keep_alive_timeout(2);
    server_->set_tcp_nodelay(true);  // small replies go out at once, not after a delayed ACK
    // httplib's own listening socket takes SO_REUSEPORT, which lets another
    // listener bind the same port and be handed some of our clients (their
    // requests then fail, or reach a stranger); ours is ours alone.
    auto listener = std::make_shared<int>(-1);
    // The callback runs while the bind below creates the socket and leaves the descriptor in
    // listener for the later listen call. The server keeps the callback after Start returns, hence
    // the shared_ptr instead of a reference to a local.
    server_->set_socket_options([listener](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        *listener = sock;
    });
    // One handler serves any path, so Dispatch decides on 404 and 405 itself and such refusals get
    // the same envelope and log entry as other replies.
    auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    server_->Get(".*", dispatch);
    server_->Post(".*", dispatch);
    server_->Delete(".*", dispatch);
    // What never reached a handler (a body over the limit, an unknown method).
    server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (!t_recorded) Record(req, res, "");
        t_recorded = false;
    });
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
        port_ = server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
    }
    // httplib listens with a queue of 5: a burst of clients connecting at
    // once overflows it and waits on retransmitted handshakes. Listening
    // again only makes the queue longer.
    if (port_ > 0 && ::listen(*listener, SOMAXCONN) != 0) port_ = -1;
    // Undoes what was opened so far, so a failed Start leaves no server or store behind and can be
    // tried again.
    if (port_ <= 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(options_.port);
        server_.reset();
        store_.reset();
        port_ = 0;
        return false;
    }
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own. Start
    // returns only once the server reports that it is running, so a caller can connect at once.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set last: Stop does nothing while this is false, so it does not touch a server or thread
    // that was not fully started.
    running_ = true;
    return true;
}

void GameService::Stop() {
    if (!running_) return;
    // The order matters: stop makes listen_after_bind return, join waits for that, and only then
    // may the server and the store go, since handlers still in progress use both.
    server_->stop();
    thread_.join();
    server_.reset();
    store_.reset();
    running_ = false;
}

std::vector<LogEntry> GameService::RequestLog() {
    // Without an open store, before Start or after Stop, the data folder is opened just for this
    // read. If that fails the result is an empty list.
    if (store_) return store_->Log();
    std::string error;
    auto store = ServiceStore::Open(options_.dataDir, error);
    return store ? store->Log() : std::vector<LogEntry>{};
}

void GameService::Record(const httplib::Request& req, const httplib::Response& res, const std::string& user) {
    LogEntry e;
    e.method = req.method;
    e.target = req.target.empty() ? req.path : req.target;
    e.status = res.status;
    e.user = user;
    // Bodies are kept only for changes to /data. The /connect/token form carries the client secret
    // and the external token, so its body must stay out of the log.
    if (req.path == "/data" && req.method != "GET" && req.body.size() <= options_.maxBodyBytes) e.body = req.body;
    if (store_) store_->AppendLog(e);
    if (options_.printRequests) {
        std::printf("%s %s %d%s%s\n", e.method.c_str(), e.target.c_str(), e.status, user.empty() ? "" : " ",
                    user.c_str());
        std::fflush(stdout);
    }
}

// The branches fall through to the Record call at the end. A branch that returned early would
// leave the entry to the server's logger, which knows no user.
void GameService::Dispatch(const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (req.path == "/connect/token") {
        if (req.method == "POST") {
            Token(req, res);
        } else {
            Refuse(res, 405, "method not allowed");
        }
    } else if (req.path == "/data") {
        const std::string auth = req.get_header_value("Authorization");
        std::optional<std::string> owner;
        // "Bearer " is 7 characters long, so a header with nothing after it is refused without a
        // store lookup.
        if (StartsWith(auth, "Bearer ") && auth.size() > 7) owner = store_->UserOfToken(auth.substr(7));
        if (!owner) {
            Refuse(res, 401, "unauthorized");
        } else {
            user = *owner;
            if (req.method == "GET") {
                GetData(req, res, user);
            } else if (req.method == "POST") {
                PostData(req, res, user);
            } else if (req.method == "DELETE") {
                DeleteData(req, res, user);
            } else {
                // httplib passes HEAD requests to the GET handlers, so a method other than the
                // three registered ones can arrive here.
                Refuse(res, 405, "method not allowed");
            }
        }
    } else if (req.path == "/notice/api/v1/app/appGetNotice" || req.path == "/admin/notice") {
        if (req.method != "POST") {
            Refuse(res, 405, "method not allowed");
        } else if (req.path == "/admin/notice") {
            AdminNotice(req, res);
        } else {
            GetNotices(req, res);
        }
    } else if (StartsWith(req.path, "/rank/") || req.path == "/common/GetMonthIssue") {
        // Ranks takes user by non-const reference, and whatever it leaves there is the user that
        // gets logged.
        Ranks(req, res, user);
    } else if (StartsWith(req.path, "/team/") || req.path == "/ranking/get") {
        const std::string auth = req.get_header_value("Authorization");
        std::optional<std::string> owner;
        if (StartsWith(auth, "Bearer ") && auth.size() > 7) owner = store_->UserOfToken(auth.substr(7));
        if (!owner) {
            Refuse(res, 401, "unauthorized");
        } else {
            user = *owner;
            Teams(req, res, user);
        }
    } else if (req.path == "/common/GetNames") {
        Names(req, res, Setting("commonServiceToken", ""), Setting("debugToken", ""));
    } else if (req.path == "/common/time") {
        if (req.method == "GET") {
            Time(req, res);
        } else {
            Refuse(res, 405, "method not allowed");
        }
    } else {
        Refuse(res, 404, "not found");
    }
    Record(req, res, user);
    // Tells the logger, which httplib calls on this same thread once the reply is written, not to
    // add a second entry. The logger then clears the flag for the thread's next request.
    t_recorded = true;
}

void GameService::Token(const httplib::Request& req, httplib::Response& res) {
    if (!StartsWith(req.get_header_value("Content-Type"), "application/x-www-form-urlencoded")) {
        Refuse(res, 400, "a URL-encoded form is expected");
        return;
    }
    std::map<std::string, std::string> form;
    if (!ParseForm(req.body, form)) {
        Refuse(res, 400, "malformed form");
        return;
    }
    static const std::set<std::string> kKnown = {"grant_type",     "scope",    "client_id",           "client_secret",
                                                 "external_token", "provider", "guest_external_token"};
    for (const auto& field : form) {
        if (!kKnown.count(field.first)) {
            Refuse(res, 400, "unknown field " + field.first);
            return;
        }
        if (field.second.size() > kMaxFormValue) {
            Refuse(res, 400, "field too long: " + field.first);
            return;
        }
    }
    // A missing field reads as an empty string, so the checks below treat missing and empty alike,
    // except where they ask form.count.
    auto get = [&](const char* name) {
        auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    if (!Same(get("client_id"), Setting("clientId", "tessarine")) ||
        !Same(get("client_secret"), Setting("clientSecret", ""))) {
        Refuse(res, 401, "invalid client");
        return;
    }
    if (get("grant_type") != "external" || get("scope") != "all.full_access") {
        Refuse(res, 400, "unsupported grant or scope");
        return;
    }
    const std::string provider = get("provider");
    bool known = false;
    for (const char* p : kProviders) known = known || provider == p;
    const std::string external = get("external_token");
    const bool guest = provider == "guest";
    // A guest grant must not contain guest_external_token, not even an empty one; a platform grant
    // must give a non-empty one. Both need a known provider and an external_token.
    if (!known || external.empty() || (guest && form.count("guest_external_token")) ||
        (!guest && get("guest_external_token").empty())) {
        Refuse(res, 400, "malformed grant");
        return;
    }
    // A platform token is kept only as its hash.
    const std::string externalId = guest ? external : Sha256Hex(provider + ":" + external).substr(0, 32);
    // The provider and external id together select the user. For platforms the id is the first 32
    // hex digits of the hash, and the provider is part of the hashed text, so the same token under
    // "google" and "apple" gives different ids.
    const std::string user = store_->UserFor(provider, externalId);
    const std::string token = store_->IssueToken(user);
    Json info = {{"access_token", token},
                 {"expires_in", 30 * 24 * 3600},
                 {"token_type", "Bearer"},
                 {"scope", "all.full_access"},
                 {"code", 1},
                 {"msg", "success"},
                 {"data",
                  {{"user",
                    {{"Email", ""},
                     {"DisplayName", ""},
                     {"PhotoUrl", ""},
                     {"ProviderId", provider},
                     {"UserId", user},
                     {"ExternalId", externalId}}},
                   {"token", token}}}};
    Answer(res, 200, info);
}

void GameService::GetData(const httplib::Request&, httplib::Response& res, const std::string& user) {
    Succeed(res, store_->Document(user));
}

void GameService::PostData(const httplib::Request& req, httplib::Response& res, const std::string& user) {
    if (!IsJsonBody(req)) {
        Refuse(res, 415, "application/json expected");
        return;
    }
    if (req.get_header_value("client-version").empty()) {
        Refuse(res, 400, "client-version missing");
        return;
    }
    Json changes;
    if (!engine::json::Parse(req.body, changes) || !changes.is_object() || changes.empty()) {
        Refuse(res, 400, "a non-empty JSON object is expected");
        return;
    }
    // All keys are checked before anything is stored, so one bad key refuses the whole batch:
    // {"User.gold": 5, "gold": 1} changes nothing, because "gold" has no dot.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (!IsChangeKey(it.key())) {
            Refuse(res, 400, "malformed key");
            return;
        }
    }
    if (!store_->ApplyChanges(user, changes, options_.maxDocumentBytes)) {
        Refuse(res, 413, "document too large");
        return;
    }
    Succeed(res, Json::object());
}

void GameService::DeleteData(const httplib::Request& req, httplib::Response& res, const std::string& user) {
    const std::string debugToken = Setting("debugToken", "");
    if (!debugToken.empty() && !Same(req.get_header_value("debug"), debugToken)) {
        Refuse(res, 403, "forbidden");
        return;
    }
    Json body;
    const Json* device = nullptr;
    // device stays null when the body is not JSON, does not parse or lacks the field, so one check
    // covers these cases. body is declared outside the condition because device is used after it.
    if (IsJsonBody(req) && engine::json::Parse(req.body, body)) device = engine::json::Find(body, "GuestDeviceid");
    if (!device || !device->is_string()) {
        Refuse(res, 400, "GuestDeviceid expected");
        return;
    }
    store_->DeleteDocument(user);
    Answer(res, 200, Json{{"code", 1}, {"msg", "success"}});
}

void GameService::Time(const httplib::Request& req, httplib::Response& res) {
    // params is a multimap, so the size test refuses a repeated format as well as an extra
    // parameter.
    if (req.params.size() != 1 || req.get_param_value("format") != "yyyyMMddHHmmss") {
        Refuse(res, 400, "format=yyyyMMddHHmmss expected");
        return;
    }
    const std::string common = Setting("commonServiceToken", "");
    if (!common.empty() && !Same(req.get_header_value("CommonServiceToken"), common)) {
        Refuse(res, 401, "unauthorized");
        return;
    }
    Succeed(res, UtcStamp());
}

}  // namespace gameservice
