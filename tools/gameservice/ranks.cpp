// The star rank endpoints: uploads of a player's sums and pages of the
// total and month boards, each a POST signed over the shared secret, and
// the month issue behind the common service token.
//
// A signature is recomputed from the secret, the body's values and the
// requestId and timestamp headers; a mismatch, a timestamp more than five
// minutes from the service's clock or a malformed body is refused. A board
// holds its first 1000 rows; a place beyond them is reported as 0.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "engine/json/json.h"
#include "tools/gameservice/game_service.h"
#include "tools/gameservice/replies.h"

namespace gameservice {

namespace {

constexpr int kBoardRows = 1000;
constexpr int kMaxPageSize = 100;
constexpr int kMaxRecent = 12;
constexpr int64_t kMaxClockSkew = 300;
constexpr size_t kMaxName = 128;
constexpr size_t kMaxAddition = 512;
constexpr size_t kMaxUid = 64;

// A body's members, each read exactly once and of its own kind.
class Body {
public:
    // Demanding the exact member count lets the readers below rule out strangers: once the
    // expected keys have all been found, no room is left for another one.
    bool Parse(const std::string& text, size_t members) {
        return engine::json::Parse(text, doc_) && doc_.is_object() && doc_.size() == members;
    }
    bool Text(const char* key, std::string& out, size_t cap, bool allowEmpty = true) {
        return engine::json::Read(doc_, key, out) && out.size() <= cap && (allowEmpty || !out.empty());
    }
    // Tells null from absent: null succeeds and leaves out as it was, so callers pass in an empty
    // optional, while a missing key fails.
    bool NullableText(const char* key, std::optional<std::string>& out, size_t cap) {
        const Json* v = engine::json::Find(doc_, key);
        if (!v) return false;
        if (v->is_null()) return true;
        std::string s;
        if (!engine::json::ReadValue(*v, s) || s.size() > cap) return false;
        out = s;
        return true;
    }
    // is_number_integer turns away 1.0 and true before the value is read. Both bounds are
    // inclusive.
    bool Int(const char* key, int32_t& out, int32_t min, int32_t max) {
        const Json* v = engine::json::Find(doc_, key);
        return v && v->is_number_integer() && engine::json::ReadValue(*v, out) && out >= min && out <= max;
    }
    bool Flag(const char* key, bool& out) { return engine::json::Read(doc_, key, out); }

private:
    Json doc_;
};

// Upper case is refused because Sha256Hex writes lower-case digits and the signature is compared
// byte by byte.
bool IsLowerHex(const std::string& s, size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Eleven characters are ample for a time in seconds and keep the value far from the limits of
// int64_t, so the clock skew can be compared without overflow.
bool ReadSeconds(const std::string& s, int64_t& out) {
    return !s.empty() && s.size() <= 11 && engine::json::ParseInt64Text(s, out);
}

// The UTC month as "YYYY-MM", used both as the period in the store and as the text sent to the
// game.
std::string MonthKey(int64_t utcSeconds, int monthsBack) {
    std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Counting months from 1900 makes stepping back over a year's end plain subtraction. One month
    // before January 2025 is 125 * 12 + 0 - 1 = 1499, which splits into 124 years and month index
    // 11, giving "2024-12".
    int month = tm.tm_year * 12 + tm.tm_mon - monthsBack;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", 1900 + month / 12, month % 12 + 1);
    return buf;
}

// The row's id is its place on the board, not an identifier of the player, and a missing head is
// sent as null. period is the text to show, which is empty on the total board.
Json RowJson(const RankRow& row, const std::string& period) {
    return Json{{"addition", row.addition},
                {"head", row.head ? Json(*row.head) : Json(nullptr)},
                {"id", row.place},
                {"name", row.name},
                {"period", period},
                {"uid", row.uid},
                {"weight", row.weight}};
}

// A page within the board's rows; false when the page starts beyond them.
bool PageWindow(int32_t page, int32_t size, int& offset, int& limit) {
    // Widened before multiplying. With size 70, page 15 starts at row 980 and is cut to the last
    // 20 rows; page 16 would start at 1050, beyond the board.
    const int64_t start = static_cast<int64_t>(page - 1) * size;
    if (start >= kBoardRows) return false;
    offset = static_cast<int>(start);
    limit = static_cast<int>(std::min<int64_t>(size, kBoardRows - start));
    return true;
}

// Place 1000 is reported as it is, 1001 becomes 0, and the store's 0 for a player without a row
// stays 0.
int PlaceOnBoard(int place) { return place > 0 && place <= kBoardRows ? place : 0; }

}  // namespace

// A clock given in the options replaces the system's, and with it move the timestamp check, the
// month keys and nowTime together.
int64_t GameService::ServiceNow() const {
    if (options_.clock) return options_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Checks run from cheap to costly: path and method, headers, timestamp, body, signature. user is
// filled in once the signature matches, so a refused request leaves it untouched.
void GameService::Ranks(const httplib::Request& req, httplib::Response& res, std::string& user) {
    // Handled before the POST test because this endpoint is a GET with a token in place of a
    // signature. Unlike Names, it refuses every caller while that token is unset.
    if (req.path == "/common/GetMonthIssue") {
        if (req.method != "GET") return Refuse(res, 405, "method not allowed");
        const std::string common = Setting("commonServiceToken", "");
        if (common.empty() || !Same(req.get_header_value("CommonServiceToken"), common))
            return Refuse(res, 401, "unauthorized");
        return Answer(res, 200, Json{{"code", 1}, {"msg", ""}, {"data", MonthKey(ServiceNow(), 0)}});
    }
    if (req.method != "POST") return Refuse(res, 405, "method not allowed");
    const bool upload = req.path == "/rank/api/v1/app/upRank";
    const bool month = req.path == "/rank/api/v1/app/findRank";
    const bool total = req.path == "/rank/api/v1/app/findTotalRank";
    if (!upload && !month && !total) return Refuse(res, 404, "not found");
    // A prefix test, so that a charset after the media type is accepted.
    if (!StartsWith(req.get_header_value("Content-Type"), "application/json"))
        return Refuse(res, 415, "application/json expected");

    const std::string product = Setting("clientId", "tessarine");
    const std::string requestId = req.get_header_value("requestId");
    const std::string timestamp = req.get_header_value("timestamp");
    const std::string sign = req.get_header_value("sign");
    int64_t at = 0;
    if (!Same(req.get_header_value("clientId"), product) || !Same(req.get_header_value("solt"), product) ||
        !IsLowerHex(requestId, 32) || !ReadSeconds(timestamp, at) || !IsLowerHex(sign, 64))
        return Refuse(res, 401, "unsigned request");
    // With the service's clock at 1000, timestamps from 700 to 1300 pass.
    if (at < ServiceNow() - kMaxClockSkew || at > ServiceNow() + kMaxClockSkew)
        return Refuse(res, 401, "stale timestamp");

    // The signing text: secret, product, [addition], product, then the values by name.
    std::string text = Setting("clientSecret", "") + "|" + product;
    auto add = [&text](const std::string& v) { text += "|" + v; };
    auto addInt = [&add](int32_t v) { add(std::to_string(v)); };
    Body body;
    std::string uid;
    if (upload) {
        std::string addition, name;
        std::optional<std::string> head;
        int32_t monthWeight = 0, needRank = 0, totalWeight = 0, weekWeight = 0;
        // The body is read in full before anything is signed, since the signing text is made from
        // the parsed values, not from the raw JSON.
        if (!body.Parse(req.body, 8) || !body.Text("addition", addition, kMaxAddition) ||
            !body.NullableText("head", head, kMaxAddition) || !body.Int("monthWeight", monthWeight, 0, INT32_MAX) ||
            !body.Text("name", name, kMaxName) || !body.Int("needRank", needRank, 0, 1) ||
            !body.Int("totalWeight", totalWeight, 0, INT32_MAX) || !body.Text("uid", uid, kMaxUid, false) ||
            !body.Int("weekWeight", weekWeight, 0, INT32_MAX))
            return Refuse(res, 400, "malformed rank");
        add(addition);
        add(product);
        // A null and an empty head are both left out of the signing text, without even a
        // separator, though the store keeps them apart.
        if (head && !head->empty()) add(*head);
        addInt(monthWeight);
        add(name);
        addInt(needRank);
        add(requestId);
        add(timestamp);
        addInt(totalWeight);
        add(uid);
        addInt(weekWeight);
        // Nothing has been written up to here, so a bad signature leaves the boards unchanged.
        if (!Same(Sha256Hex(text), sign)) return Refuse(res, 401, "bad signature");
        user = uid;
        // Taken once, so that the month written and the month whose place is looked up are the
        // same even at midnight.
        const std::string period = MonthKey(ServiceNow(), 0);
        store_->PutRank(uid, name, head, addition, totalWeight, period, monthWeight);
        // The places are read after PutRank and so include this upload.
        return Succeed(res, Json{{"selfTotalRank", PlaceOnBoard(store_->Place("", uid))},
                                 {"selfWeekRank", 0},
                                 {"selfMonthRank", PlaceOnBoard(store_->Place(period, uid))}});
    }

    bool needSelfRank = false;
    int32_t page = 0, size = 0, recent = 1;
    // A month page has one member more than a total page: recent, which is read and signed for
    // that endpoint alone.
    if (!body.Parse(req.body, month ? 5 : 4) || !body.Flag("needSelfRank", needSelfRank) ||
        !body.Int("page", page, 1, kBoardRows) || (month && !body.Int("recent", recent, 1, kMaxRecent)) ||
        !body.Int("size", size, 1, kMaxPageSize) || !body.Text("uid", uid, kMaxUid, false))
        return Refuse(res, 400, "malformed page");
    // A page has no addition, so the product follows itself. For page 1, size 20 of the total
    // board the text is secret|product|product|true|1|requestId|20|timestamp|uid when needSelfRank
    // is true.
    add(product);
    add(needSelfRank ? "true" : "false");
    addInt(page);
    if (month) addInt(recent);
    add(requestId);
    addInt(size);
    add(timestamp);
    add(uid);
    if (!Same(Sha256Hex(text), sign)) return Refuse(res, 401, "bad signature");
    user = uid;

    int offset = 0, limit = 0;
    // A page beyond the board is no error: the list is empty, while the totals and the player's
    // own place are still answered.
    const bool inBoard = PageWindow(page, size, offset, limit);
    auto rowsOf = [&](const std::string& period, const std::string& shownPeriod) {
        Json list = Json::array();
        if (inBoard)
            for (const RankRow& row : store_->Board(period, offset, limit)) list.push_back(RowJson(row, shownPeriod));
        return list;
    };
    if (total) {
        // The empty period is the total board. The count is capped at 1000 to match the rows that
        // paging can reach.
        return Succeed(res, Json{{"total", std::min(store_->BoardSize(""), kBoardRows)},
                                 {"selfTotalRank", needSelfRank ? PlaceOnBoard(store_->Place("", uid)) : 0},
                                 {"list", rowsOf("", "")}});
    }
    Json periods = Json::array();
    // Newest month first. page and size apply to each month separately, so recent = 3 with size 20
    // may return up to 60 rows.
    for (int back = 0; back < recent; ++back) {
        const std::string period = MonthKey(ServiceNow(), back);
        periods.push_back(Json{{"monthPeriod", period},
                               {"totalMonthUser", std::min(store_->BoardSize(period), kBoardRows)},
                               {"selfMonthRank", needSelfRank ? PlaceOnBoard(store_->Place(period, uid)) : 0},
                               {"monthList", rowsOf(period, period)},
                               {"weekList", Json::array()}});
    }
    // The clock counts seconds; nowTime is sent in milliseconds.
    Succeed(res, Json{{"nowTime", ServiceNow() * 1000}, {"list", std::move(periods)}});
}

}  // namespace gameservice
