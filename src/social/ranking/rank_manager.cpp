/*
 * Uploads the player's star totals to a ranking service, fetches pages of the month and total
 * rankings, and asks for the current month issue. A ranking request starts as a body record, which
 * RankJson writes as JSON and RankSign turns into the text to be hashed, so a field added to one
 * needs care in the other. Replies are checked in the same order: transport, JSON envelope, then a
 * code that must be 1. Ranks go into the DB records before a page's callback is told. The
 * month-issue request at the end is unsigned, keeps its own state and reports through a static
 * callback.
 */
#include "src/social/ranking/rank_manager.h"

#include <utility>

#include "engine/core/guid.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/crypto/hash.h"
#include "engine/device/device.h"
#include "engine/json/json.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "engine/text/format.h"
#include "engine/time/clock.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_activity.h"
#include "src/data/records_progress.h"

using engine::json::OrderedJson;

namespace {

constexpr const char* kUploadTag = "UploadStarRank";
constexpr const char* kUploadErrorTag = "UploadStudyTimeRank";
// The month page logs under the total page's tag.
constexpr const char* kPageTag = "GetStarTotalRank";

std::string BaseUrl() { return engine::settings::String("gameServiceBaseUrl", ""); }

// The shared signing secret is the login's client secret.
std::string SigningSecret() { return engine::settings::String("clientSecret", ""); }

// An unset value is written as JSON null, so the key stays in the body.
OrderedJson Nullable(const std::optional<std::string>& s) { return s ? OrderedJson(*s) : OrderedJson(nullptr); }

// The signing text's common start; the upload puts its addition between the
// two product ids.
std::string Head(const std::string& secret, const std::string* addition) {
    // The pages get secret|id|id and the upload secret|id|addition|id. The id appears twice
    // because it is also sent twice, as the clientId and the solt header.
    std::string out = secret + "|" + RankSign::kProductId;
    if (addition) out += "|" + *addition;
    out += "|";
    out += RankSign::kProductId;
    return out;
}

// The three overloads are chosen by the type of the field, so changing a field's type in a body
// record also changes the signed text.
void Add(std::string& out, const std::string& value) { out += "|" + value; }
void Add(std::string& out, int32_t value) { out += "|" + std::to_string(value); }
// A bool is signed as a word, not as 1 or 0. A string literal would land here too, since a pointer
// converts to bool before it converts to std::string, so pass a std::string.
void Add(std::string& out, bool value) { out += value ? "|true" : "|false"; }

// The division drops the milliseconds: 1700000000999 gives "1700000000".
std::string UtcSecondsText() {
    // Whole seconds, kept to the 32 bits the service reads.
    return std::to_string(static_cast<int32_t>(engine::Clock::UtcNowMs() / 1000));
}

// Without an account record the uid is empty, and the requests are still sent with it.
std::string UserId() { return DB::Account ? DB::Account->Userid() : std::string(); }

// A signed POST of body with the headers in the service's order; the sign is
// the hash of the text signText makes of the secret, the body, the request
// id and the time.
template <class Body>
engine::HttpRequest SignedPost(const std::string& url, const Body& body,
                               std::string (*signText)(const std::string&, const Body&, const std::string&,
                                                       const std::string&)) {
    // The id and the time are taken once and used twice, in the signed text and in the headers.
    // Reading either of them again for the headers could give a sign that does not match.
    const std::string requestId = engine::Service<engine::GuidSource>::Get().NewGuid();
    const std::string timestamp = UtcSecondsText();
    const std::string sign = RankManager::ComputeHash(signText(SigningSecret(), body, requestId, timestamp));
    engine::HttpRequest req;
    req.method = engine::HttpMethod::Post;
    req.url = url;
    // Write is picked by the Body type, which signText must take as well, so a body cannot be
    // paired with the signing text of another record.
    req.body = RankJson::Write(body);
    req.headers = {{"Content-Type", "application/json"},
                   {"clientId", RankSign::kProductId},
                   {"requestId", requestId},
                   {"timestamp", timestamp},
                   {"solt", RankSign::kProductId},
                   {"sign", sign}};
    return req;
}

// For the two page requests. The upload does not call it and keeps the request's own defaults.
void PageTimeouts(engine::HttpRequest& req) {
    req.keepAlive = false;
    req.disableCache = true;
    req.connectTimeout = 5;
    req.timeout = 5;
}

// Parses a reply envelope; false when the body is no JSON object.
bool ReadEnvelope(const std::string& body, OrderedJson& doc, int32_t& code, std::string& msg) {
    if (!engine::json::Parse(body, doc) || !doc.is_object()) return false;
    engine::json::Read(doc, "code", code);
    engine::json::Read(doc, "msg", msg);
    return true;
}

// The no-response and bad-status paths shared by the pages; true when the
// reply is a response worth reading.
bool PageResponded(const engine::HttpResponse& resp, const RankManager::PageCallback& callback) {
    // Splits the end states in three: Success goes on, HttpError has a status message to log, and
    // the rest have no response to read.
    if (resp.state != engine::HttpEndState::Success && resp.state != engine::HttpEndState::HttpError) {
        engine::LogWarning(std::string(kPageTag) + " 服务器返回error " + "response null");
        // A failed page gives the callback false, the end state and a null row pointer, so the
        // rows may be read only when the first argument is true.
        if (callback) callback(false, resp.state, nullptr);
        return false;
    }
    if (resp.state == engine::HttpEndState::HttpError) {
        engine::LogWarning(std::string(kPageTag) + " 服务器返回error " + resp.statusMessage);
        if (callback) callback(false, resp.state, nullptr);
        return false;
    }
    return true;
}

// The transport succeeded here, so the state passed on is Success although the result is false.
// Callers have to go by the first argument and not by the state; the same holds for PageRefused.
void PageUnreadable(const engine::HttpResponse& resp, const RankManager::PageCallback& callback) {
    engine::LogWarning(std::string(kPageTag) + " 解析data数据异常");
    if (callback) callback(false, resp.state, nullptr);
}

void PageRefused(const engine::HttpResponse& resp, int32_t code, const std::string& msg,
                 const RankManager::PageCallback& callback) {
    engine::LogWarning(engine::text::Format("{0} 结果失败: info:{1} {2}", kPageTag, code, msg));
    if (callback) callback(false, resp.state, nullptr);
}

// A page reply's envelope: false, with the callback told, when the service
// did not answer, answered unreadably or refused.
bool PageAccepted(const engine::HttpResponse& resp, const RankManager::PageCallback& callback, OrderedJson& doc) {
    // Each failing step tells the callback once and returns false, so a caller just returns and
    // must not call it again.
    if (!PageResponded(resp, callback)) return false;
    // Starts at 0 so that a reply without a code is not taken for an accepted one.
    int32_t code = 0;
    std::string msg;
    if (!ReadEnvelope(resp.body, doc, code, msg)) {
        PageUnreadable(resp, callback);
        return false;
    }
    if (code != 1) {
        PageRefused(resp, code, msg, callback);
        return false;
    }
    return true;
}

}  // namespace

// ---- records ----

namespace RankJson {

// The result goes into RankBody as a string, so the request carries JSON text inside JSON. The
// same string is part of the signed text, and ReadAddition takes it apart again.
std::string Write(const RankAddition& addition) {
    OrderedJson j = OrderedJson::object();
    j["isBoughtBattlePass"] = addition.isBoughtBattlePass;
    return engine::json::Dump(j);
}

// The ordered JSON type writes keys in the order they are set, here alphabetical. Keep a new key
// in that order, as the signing text follows it too.
std::string Write(const RankBody& b) {
    OrderedJson j = OrderedJson::object();
    j["addition"] = b.addition;
    j["head"] = Nullable(b.head);
    j["monthWeight"] = b.monthWeight;
    j["name"] = b.name;
    j["needRank"] = b.needRank;
    j["totalWeight"] = b.totalWeight;
    j["uid"] = b.uid;
    j["weekWeight"] = b.weekWeight;
    return engine::json::Dump(j);
}

// Differs from the total page's body by the "recent" key alone.
std::string Write(const RankPullMonthBody& b) {
    OrderedJson j = OrderedJson::object();
    j["needSelfRank"] = b.needSelfRank;
    j["page"] = b.page;
    j["recent"] = b.recent;
    j["size"] = b.size;
    j["uid"] = b.uid;
    return engine::json::Dump(j);
}

std::string Write(const RankPullTotalBody& b) {
    OrderedJson j = OrderedJson::object();
    j["needSelfRank"] = b.needSelfRank;
    j["page"] = b.page;
    j["size"] = b.size;
    j["uid"] = b.uid;
    return engine::json::Dump(j);
}

// The output is reset first, so after a failure it holds the defaults and not the values of an
// earlier row. The error text is written only when false is returned.
bool ReadAddition(const std::optional<std::string>& text, RankAddition& out, std::string& error) {
    out = RankAddition{};
    if (!text) {
        error = "addition missing";
        return false;
    }
    OrderedJson doc;
    if (!engine::json::Parse(*text, doc)) {
        error = "addition is no JSON text";
        return false;
    }
    // A JSON value that is no object reads as no addition: nothing bought.
    if (doc.is_object()) engine::json::Read(doc, "isBoughtBattlePass", out.isBoughtBattlePass);
    return true;
}

// A missing list or a value that is no array gives no rows instead of a failure, so a page can
// succeed while being empty.
std::vector<RankData> ReadRows(const OrderedJson* list) {
    std::vector<RankData> rows;
    if (!list || !list->is_array()) return rows;
    rows.reserve(list->size());
    for (const OrderedJson& row : *list) rows.push_back(ReadRow(row));
    return rows;
}

// A field that does not read leaves the row's default. The addition and the head go through a
// local text so that they stay unset when absent, which keeps "absent" apart from "empty".
RankData ReadRow(const OrderedJson& value) {
    RankData row;
    std::string text;
    if (engine::json::Read(value, "addition", text)) row.addition = text;
    if (engine::json::Read(value, "head", text)) row.head = text;
    engine::json::Read(value, "id", row.id);
    engine::json::Read(value, "name", row.name);
    engine::json::Read(value, "period", row.period);
    engine::json::Read(value, "uid", row.uid);
    engine::json::Read(value, "weight", row.weight);
    return row;
}

}  // namespace RankJson

// ---- signing ----

namespace RankSign {

// After the common start the fields follow in alphabetical order, with requestId and timestamp
// sorted in among them. The order is part of the sign: two swapped fields give another hash.
std::string UploadText(const std::string& secret, const RankBody& b, const std::string& requestId,
                       const std::string& timestamp) {
    std::string out = Head(secret, &b.addition);
    // An absent or empty head is left out of the text together with its separator, while the JSON
    // body still carries the key.
    if (b.head && !b.head->empty()) Add(out, *b.head);
    Add(out, b.monthWeight);
    Add(out, b.name);
    Add(out, b.needRank);
    Add(out, requestId);
    Add(out, timestamp);
    Add(out, b.totalWeight);
    Add(out, b.uid);
    Add(out, b.weekWeight);
    return out;
}

// The same text as for the total page, with "recent" added between the page and the request id.
std::string MonthPageText(const std::string& secret, const RankPullMonthBody& b, const std::string& requestId,
                          const std::string& timestamp) {
    std::string out = Head(secret, nullptr);
    Add(out, b.needSelfRank);
    Add(out, b.page);
    Add(out, b.recent);
    Add(out, requestId);
    Add(out, b.size);
    Add(out, timestamp);
    Add(out, b.uid);
    return out;
}

std::string TotalPageText(const std::string& secret, const RankPullTotalBody& b, const std::string& requestId,
                          const std::string& timestamp) {
    std::string out = Head(secret, nullptr);
    Add(out, b.needSelfRank);
    Add(out, b.page);
    Add(out, requestId);
    Add(out, b.size);
    Add(out, timestamp);
    Add(out, b.uid);
    return out;
}

}  // namespace RankSign

// ---- RankManager ----

std::string RankManager::UploadStarRankUrl() const { return BaseUrl() + "/rank/api/v1/app/upRank"; }
std::string RankManager::GetStarMonthRankUrl() const { return BaseUrl() + "/rank/api/v1/app/findRank"; }
std::string RankManager::GetStarTotalRankUrl() const { return BaseUrl() + "/rank/api/v1/app/findTotalRank"; }

// The signs of the upload and of both page requests come from here, as the hexadecimal text of a
// SHA-256 hash.
std::string RankManager::ComputeHash(const std::string& input) { return engine::crypto::Sha256Hex(input); }

void RankManager::UploadStarRank() {
    const std::string url = UploadStarRankUrl();
    engine::LogInfo(std::string(kUploadTag) + " url:" + url);
    // The body below is built from the records as they are now, so an upload still pending is out
    // of date and is aborted.
    if (_upload) {
        _upload.Abort();
        _upload = {};
    }
    RankBody body;
    // A missing battle pass record counts as not bought.
    body.addition = RankJson::Write(RankAddition{DB::BattlePass && DB::BattlePass->IsBought()});
    // Without a user record the weights keep the defaults of RankBody, and the upload is sent all
    // the same.
    if (DB::User) {
        // The month's stars are looked up under the stored month issue, so this weight depends on
        // that issue being current.
        body.monthWeight = DB::User->GetMonthIssueSumStar(DB::User->MonthIssue());
        body.totalWeight = DB::User->SumStar();
    }
    body.name = DB::Account ? DB::Account->GetName() : std::string();
    body.uid = UserId();
    engine::HttpRequest req = SignedPost(url, body, &RankSign::UploadText);
    // The reply finds the manager anew: a reset between runs may have replaced it.
    _upload = engine::Service<engine::HttpClient>::Get().Send(
        std::move(req),
        engine::HttpCallback([](const engine::HttpResponse& resp) { RankManager::Instance().OnUploaded(resp); }));
}

// The upload has no callback. A failure is logged and leaves the stored ranks as they were; a
// success writes both ranks and may raise the red tip.
void RankManager::OnUploaded(const engine::HttpResponse& resp) {
    if (resp.state != engine::HttpEndState::Success && resp.state != engine::HttpEndState::HttpError) {
        engine::LogWarning(std::string(kUploadErrorTag) + " 服务器返回error " + "response null");
        return;
    }
    if (resp.state == engine::HttpEndState::HttpError) {
        engine::LogWarning(std::string(kUploadErrorTag) + " 服务器返回error " + resp.statusMessage);
        return;
    }
    OrderedJson doc;
    int32_t code = 0;
    std::string msg;
    // From here on the HTTP exchange has worked, and what can still fail is the content: no JSON
    // object, a code other than 1, or no "data" object.
    if (!ReadEnvelope(resp.body, doc, code, msg)) {
        engine::LogWarning(std::string(kUploadTag) + " 解析data数据异常");
        return;
    }
    if (code != 1) {
        engine::LogWarning(engine::text::Format("{0} 解析data数据异常 info:{1} {2}", kUploadTag, code, msg));
        return;
    }
    const OrderedJson* data = engine::json::Find(doc, "data");
    if (!data || !data->is_object()) {
        engine::LogWarning(std::string(kUploadTag) + " 解析data数据异常");
        return;
    }
    // Both start at 0, the rank that is stored when the reply leaves one out.
    int32_t total = 0, month = 0;
    engine::json::Read(*data, "selfTotalRank", total);
    engine::json::Read(*data, "selfMonthRank", month);
    if (!DB::Tmp) return;
    DB::Tmp->SetSelfTotalRank(total);
    DB::Tmp->SetSelfMonthRank(month);
    // Asked after both ranks are set, so that the answer can take the new ones into account.
    if (DB::Tmp->ShowRankRedTip()) {
        DispatcherMgr::Emit("UserInfo-RedTip");
        DispatcherMgr::Emit("Fresh-UserRanks-Changed");
    }
}

// Drops both kinds of page request, whichever is wanted next. As both getters call it first, at
// most one page request is pending at a time. A running upload is not affected.
void RankManager::CancelGetRequest() {
    if (_totalPage) _totalPage.Abort();
    if (_monthPage) _monthPage.Abort();
    _totalPage = {};
    _monthPage = {};
}

void RankManager::GetStarMonthRank(int page, int size, int recent, PageCallback callback) {
    CancelGetRequest();
    const std::string url = GetStarMonthRankUrl();
    engine::LogInfo(std::string(kPageTag) + " url:" + url);
    RankPullMonthBody body;
    body.page = page;
    body.recent = recent;
    body.size = size;
    body.uid = UserId();
    // The body has to be complete before this call, because it is both written and signed here.
    engine::HttpRequest req = SignedPost(url, body, &RankSign::MonthPageText);
    PageTimeouts(req);
    _monthPage = engine::Service<engine::HttpClient>::Get().Send(
        std::move(req), engine::HttpCallback([callback = std::move(callback)](const engine::HttpResponse& resp) {
            // The callback moves into the closure and is handed on by reference, so it lives as
            // long as the closure does.
            RankManager::Instance().OnMonthPage(resp, callback);
        }));
}

void RankManager::OnMonthPage(const engine::HttpResponse& resp, const PageCallback& callback) {
    OrderedJson doc;
    if (!PageAccepted(resp, callback, doc)) return;
    std::vector<RankData> rows;
    const OrderedJson* data = engine::json::Find(doc, "data");
    const OrderedJson* list = data ? engine::json::Find(*data, "list") : nullptr;
    // The month reply wraps its content in a list whose first element holds the period, the
    // player's own rank and the rows. An empty list counts as unreadable, while a reply without a
    // list succeeds with no rows.
    if (list && list->is_array()) {
        if (list->empty()) return PageUnreadable(resp, callback);
        const OrderedJson& period = (*list)[0];
        std::string monthPeriod;
        int32_t selfMonthRank = 0;
        engine::json::Read(period, "monthPeriod", monthPeriod);
        engine::json::Read(period, "selfMonthRank", selfMonthRank);
        // The month and the rank are stored before the callback runs, so the callback can already
        // read them from the records.
        if (DB::User) DB::User->SetMonthIssue(monthPeriod);
        if (DB::Tmp) DB::Tmp->MonthRank(selfMonthRank);
        rows = RankJson::ReadRows(engine::json::Find(period, "monthList"));
    }
    // The rows are a local of this method, so the pointer is valid only during the call. A
    // receiver that needs them later must copy them or move them out.
    if (callback) callback(true, resp.state, &rows);
}

void RankManager::GetStarTotalRank(int page, int size, PageCallback callback) {
    CancelGetRequest();
    const std::string url = GetStarTotalRankUrl();
    engine::LogInfo(std::string(kPageTag) + " url:" + url);
    RankPullTotalBody body;
    body.page = page;
    body.size = size;
    body.uid = UserId();
    engine::HttpRequest req = SignedPost(url, body, &RankSign::TotalPageText);
    // Set after signing, which is fine because the timeouts are part of neither the body nor the
    // signed text.
    PageTimeouts(req);
    _totalPage = engine::Service<engine::HttpClient>::Get().Send(
        std::move(req), engine::HttpCallback([callback = std::move(callback)](const engine::HttpResponse& resp) {
            RankManager::Instance().OnTotalPage(resp, callback);
        }));
}

void RankManager::OnTotalPage(const engine::HttpResponse& resp, const PageCallback& callback) {
    OrderedJson doc;
    if (!PageAccepted(resp, callback, doc)) return;
    const OrderedJson* data = engine::json::Find(doc, "data");
    // Here "data" must itself be an object, as the rank and the rows sit directly in it. A missing
    // "list" inside it still gives a successful page with no rows.
    if (!data || !data->is_object()) return PageUnreadable(resp, callback);
    int32_t selfTotalRank = 0;
    engine::json::Read(*data, "selfTotalRank", selfTotalRank);
    if (DB::Tmp) DB::Tmp->TotalRank(selfTotalRank);
    std::vector<RankData> rows = RankJson::ReadRows(engine::json::Find(*data, "list"));
    if (callback) callback(true, resp.state, &rows);
}

// ---- RankingUtils ----

namespace {

// The one pending month request, with a number that tells it apart from the requests before it.
struct MonthIssueState {
    engine::HttpHandle pending;
    uint64_t serial = 0;  // of the pending request
};

// Built at first use, so it does not depend on the order in which static objects are initialised.
MonthIssueState& IssueState() {
    static MonthIssueState state;
    return state;
}

// The comma expression exists to run the registration during static initialisation; the constant
// itself is just true. The reset clears the state and also drops the callback, so it must be set
// again afterwards.
const bool kIssueReset = (engine::RegisterReset([] {
                              IssueState() = MonthIssueState{};
                              RankingUtils::OnGetMonthIssueCallback = nullptr;
                          }),
                          true);

constexpr const char* kIssueTag = "Get MonthIssue failed with ";

// The failure branches log and then fall through to the end like a success does, so the callback
// hears of each outcome. It gets just the end state and has to read the month from the user
// record.
void OnMonthIssue(uint64_t serial, const engine::HttpResponse& resp) {
    if (resp.state != engine::HttpEndState::Success && resp.state != engine::HttpEndState::HttpError) {
        engine::LogWarning(engine::text::Format("Get MonthIssue failed with request STATE: {0}",
                                                engine::HttpEndStateName(resp.state)));
    } else if (resp.state == engine::HttpEndState::HttpError) {
        engine::LogWarning(engine::text::Format(std::string(kIssueTag) + "server sent ERROR:{0}-{1}-{2}", resp.status,
                                                resp.statusMessage, resp.body));
    } else {
        OrderedJson doc;
        RankingUtils::ServerInfoData info;
        if (engine::json::Parse(resp.body, doc) && doc.is_object()) {
            engine::json::Read(doc, "code", info.code);
            engine::json::Read(doc, "msg", info.msg);
            std::string data;
            // Stays unset when "data" is missing or no text, which the next test tells apart from
            // an empty text.
            if (engine::json::Read(doc, "data", data)) info.data = data;
            // The month is replaced only if the code is 1 and the message is empty; a reply with
            // code 1 and some message leaves the old one. UploadStarRank later uses this value to
            // pick the month's stars.
            if (info.code == 1 && info.msg.empty() && info.data && DB::User) DB::User->MonthIssue(*info.data);
        }
    }
    // An aborted request ends after its successor was sent: only the pending one is forgotten.
    MonthIssueState& state = IssueState();
    // If request 1 is aborted by request 2, the serial is already 2 when the end of 1 arrives, and
    // the handle of 2 stays.
    if (state.serial == serial) state.pending = {};
    // Calls a copy, so a callback that replaces or clears the static one does not destroy the
    // function it is running in.
    if (auto callback = RankingUtils::OnGetMonthIssueCallback) callback(resp.state);
}

}  // namespace

std::function<void(engine::HttpEndState)> RankingUtils::OnGetMonthIssueCallback;

std::string RankingUtils::UrlGetMonthIssue() { return BaseUrl() + "/common/GetMonthIssue"; }

// Leaves the serial alone. The late end of the aborted request then finds either an empty handle
// or a newer number, and both are harmless.
void RankingUtils::AbortRequestMonthIssue() {
    MonthIssueState& state = IssueState();
    if (state.pending) state.pending.Abort();
    state.pending = {};
}

void RankingUtils::RequestMonthIssue() {
    AbortRequestMonthIssue();
    engine::HttpRequest req;
    req.method = engine::HttpMethod::Get;
    req.url = UrlGetMonthIssue();
    req.keepAlive = false;
    req.disableCache = true;
    req.connectTimeout = 5;
    req.timeout = 5;
    // This request carries a token from the settings where the ranking requests carry a sign, a
    // request id and a time.
    req.headers = {{"client-version", engine::Device::Current().AppVersion()},
                   {"CommonServiceToken", engine::settings::String("commonServiceToken", "")},
                   {"Content-Type", "application/json"}};
    MonthIssueState& state = IssueState();
    // Raised before sending, so that the closure holds its own number and can be compared with the
    // latest one when the reply comes.
    const uint64_t serial = ++state.serial;
    state.pending = engine::Service<engine::HttpClient>::Get().Send(
        std::move(req),
        engine::HttpCallback([serial](const engine::HttpResponse& resp) { OnMonthIssue(serial, resp); }));
}
