// The notice endpoints: what the game asks for and what an operator
// publishes.
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/json/json.h"
#include "tools/gameservice/game_service.h"
#include "tools/gameservice/replies.h"

namespace gameservice {

namespace {

// Counted in bytes, not characters, and for each text on its own: 8192 bytes pass, 8193 are
// refused.
constexpr size_t kMaxNoticeText = 8 * 1024;

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads one text member. An absent optional one succeeds and leaves out as the caller set it,
// without touching error; a member that is present must be a text within the limit even when it is
// optional.
bool ReadText(const Json& from, const char* key, bool required, std::string& out, std::string& error) {
    const Json* v = engine::json::Find(from, key);
    if (!v) {
        if (required) error = std::string(key) + " missing";
        return !required;
    }
    if (!v->is_string() || v->get_ref<const std::string&>().size() > kMaxNoticeText) {
        error = std::string(key) + " must be a text of at most 8 KB";
        return false;
    }
    out = v->get<std::string>();
    return true;
}

// An absent time succeeds and leaves out unchanged, so the caller's starting value of 0 stands.
// GetNotices reads a toTime of 0 as "no end".
bool ReadSeconds(const Json& from, const char* key, int64_t& out, std::string& error) {
    const Json* v = engine::json::Find(from, key);
    if (!v) return true;
    if (!engine::json::ReadValue(*v, out) || out < 0) {
        error = std::string(key) + " must be a count of seconds";
        return false;
    }
    return true;
}

}  // namespace

bool GameService::PutNotice(const Json& notice, std::string& error) {
    if (!notice.is_object()) {
        error = "a notice is a JSON object";
        return false;
    }
    int64_t id = 0, fromTime = 0, toTime = 0;
    const Json* idValue = engine::json::Find(notice, "id");
    // Read as 64 bits first, so that 3000000000 is seen as too large and refused instead of being
    // squeezed into 32 bits.
    if (!idValue || !engine::json::ReadValue(*idValue, id) || id <= 0 || id > INT32_MAX) {
        error = "id must be a positive 32-bit integer";
        return false;
    }
    std::string title, content, category, versions, system;
    // The chain stops at the first member that fails, so error names that one and is not
    // overwritten by a later reader.
    if (!ReadText(notice, "title", true, title, error) || !ReadText(notice, "content", true, content, error) ||
        !ReadText(notice, "category", false, category, error) ||
        !ReadText(notice, "versions", false, versions, error) || !ReadText(notice, "system", false, system, error) ||
        !ReadSeconds(notice, "fromTime", fromTime, error) || !ReadSeconds(notice, "toTime", toTime, error)) {
        return false;
    }
    if (!store_) {
        error = "the service is not running";
        return false;
    }
    // Built anew from the checked values, so further members of the operator's JSON are dropped.
    // The project key comes from the settings, which is what GetNotices compares an asker's projId
    // with.
    Json stored = {{"id", id},
                   {"projId", Setting("noticeProjectKey", "")},
                   {"content", content},
                   {"system", system},
                   {"category", category},
                   {"versions", versions},
                   {"title", title},
                   {"fromTime", fromTime},
                   {"toTime", toTime},
                   {"createAt", NowSeconds()}};
    // A notice with an id already in the store replaces the earlier one.
    store_->PutNotice(id, stored);
    return true;
}

// The notices in force at the asker's time, for the asker's system.
void GameService::GetNotices(const httplib::Request& req, httplib::Response& res) {
    const std::string token = Setting("noticeToken", "");
    // The whole header is the token: no scheme word before it.
    if (token.empty() || !Same(req.get_header_value("Authorization"), token)) {
        Refuse(res, 401, "unauthorized");
        return;
    }
    Json body;
    int64_t at = 0;
    std::string projId, system, ver;
    // With the four members found, a size of 4 rules out extras. fromTime is the asker's own time
    // here, not the start of a notice.
    if (!engine::json::Parse(req.body, body) || !body.is_object() || !engine::json::Read(body, "fromTime", at) ||
        !engine::json::Read(body, "projId", projId) || !engine::json::Read(body, "system", system) ||
        !engine::json::Read(body, "ver", ver) || body.size() != 4) {
        Refuse(res, 400, "fromTime, projId, system and ver expected");
        return;
    }
    if (!Same(projId, Setting("noticeProjectKey", ""))) {
        Refuse(res, 403, "unknown project");
        return;
    }
    Json list = Json::array();
    for (Json& notice : store_->Notices()) {
        const int64_t from = notice.value("fromTime", int64_t{0});
        const int64_t to = notice.value("toTime", int64_t{0});
        const std::string only = notice.value("system", std::string());
        // Both ends of the window count: a notice from 100 to 200 is shown at 100 and at 200, but
        // not at 99 or 201. An empty system means the notice is for every system.
        if (from > at || (to != 0 && to < at) || (!only.empty() && only != system)) continue;
        // Notices() returned its own copies, so moving one out leaves the store as it was.
        list.push_back(std::move(notice));
    }
    // Success is code 0 on this endpoint, so the reply is built by hand; Succeed would send code
    // 1.
    Answer(res, 200, Json{{"code", 0}, {"msg", "success"}, {"data", std::move(list)}});
}

void GameService::AdminNotice(const httplib::Request& req, httplib::Response& res) {
    const std::string admin = Setting("noticeAdminToken", "");
    // Must come before the comparison below: with an empty setting, "Bearer " followed by nothing
    // would count as equal.
    if (admin.empty()) {
        Refuse(res, 403, "publishing is switched off");
        return;
    }
    const std::string auth = req.get_header_value("Authorization");
    // The prefix test also guards substr(7), which throws when the header is shorter than seven
    // characters.
    if (!StartsWith(auth, "Bearer ") || !Same(auth.substr(7), admin)) {
        Refuse(res, 401, "unauthorized");
        return;
    }
    Json notice;
    std::string error;
    // If the body does not parse, PutNotice is not called and error stays empty; that is how the
    // next line tells bad JSON from a notice refused for its content.
    if (!engine::json::Parse(req.body, notice) || !PutNotice(notice, error)) {
        Refuse(res, 400, error.empty() ? "a JSON notice is expected" : error);
        return;
    }
    Succeed(res, Json::object());
}

}  // namespace gameservice
