// The team endpoints: teams with their members, join applications, the
// team board (join and leave notices, chat, life requests) and the lives
// team mates send, all in the store's team state, and the member query
// over the players' documents. Every request carries the player's bearer
// token (checked by the dispatcher); the rules are the service's own:
//
// - only a team's leader edits it, kicks, and sees, agrees to or rejects
//   its applications; only a member reads or writes its board;
// - a join of a "Close" team only files an application; a join needs the
//   team's required level (from the player's document) and a free place;
// - the member query answers only a filter by team id, with a fixed set of
//   projected fields, sorted by the highest level;
// - bodies are JSON objects with exactly their members, texts size-capped.
//
// Refusals of the rules that a page explains come back as HTTP 200 with
// code 2 and a message ("RequiredLevel", "Full", "InTeam", ...); access
// refusals as HTTP 403.
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "tools/gameservice/game_service.h"
#include "tools/gameservice/replies.h"

namespace gameservice {

namespace {

// Checked both when a player joins and when a leader agrees to an application, and sent to clients
// as the team's "limit". At 30 members the next one is refused with "Full", while a team of 29
// still takes one.
constexpr int kTeamLimit = 30;
constexpr int kMaxBadge = 68;
constexpr size_t kMaxTeamName = 64;
constexpr size_t kMaxDescription = 512;
// The caps on texts count bytes, not characters, because they are compared with
// std::string::size(). A name in a multi-byte script reaches its cap with fewer letters.
constexpr size_t kMaxUserName = 128;
constexpr size_t kMaxContent = 1024;
constexpr size_t kMaxId = 64;
// Notices, chat and life requests share this one allowance per team.
constexpr size_t kBoardEntries = 100;
constexpr int kMaxRequiredLevel = 100000;
constexpr int kMaxMembersQuery = 100;
constexpr int kLifeMax = 5;
constexpr int64_t kLifeRequestSeconds = 4 * 3600;
constexpr size_t kMaxTeamsListed = 50;

// UTC text of a Unix time: 0 gives "1970-01-01T00:00:00Z". gmtime_r fills the caller's own tm, so
// requests on several threads do not share gmtime's static buffer.
std::string IsoTime(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// A body's members, exactly those named, each of its own kind.
class Body {
public:
    // The member count is what makes a body exact: once each expected key has been read and the
    // size matches, there is no room for an unexpected one. The count passed here must therefore
    // change together with the keys a handler reads. A prefix test on Content-Type lets a charset
    // suffix through.
    bool Parse(const httplib::Request& req, size_t members) {
        return StartsWith(req.get_header_value("Content-Type"), "application/json") &&
               engine::json::Parse(req.body, doc_) && doc_.is_object() && doc_.size() == members;
    }
    // False for a missing key or a text over cap. Empty text passes unless allowEmpty is false, so
    // fields with a fixed vocabulary are compared with their permitted words by the caller.
    bool Text(const char* key, std::string& out, size_t cap, bool allowEmpty = true) const {
        return engine::json::Read(doc_, key, out) && out.size() <= cap && (allowEmpty || !out.empty());
    }
    // Both bounds are inclusive. The is_number_integer test turns away a number written with a
    // fraction, such as 5.0, before any conversion.
    bool Int(const char* key, int32_t& out, int32_t min, int32_t max) const {
        const Json* v = engine::json::Find(doc_, key);
        return v && v->is_number_integer() && engine::json::ReadValue(*v, out) && out >= min && out <= max;
    }
    const Json& doc() const { return doc_; }

private:
    Json doc_;
};

// Accepts "team-icon-1" to "team-icon-68". The prefix is 10 characters long, so a total length of
// 11 or 12 leaves one or two digits.
bool IsBadge(const std::string& badge) {
    if (badge.rfind("team-icon-", 0) != 0 || badge.size() > 12 || badge.size() < 11) return false;
    const std::string digits = badge.substr(10);
    // Refusing a leading zero gives each badge a single spelling: "team-icon-07" fails,
    // "team-icon-7" passes.
    if (digits[0] == '0') return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    // stoi cannot throw here, since the loop has left one or two decimal digits, at most 99.
    const int n = std::stoi(digits);
    return n >= 1 && n <= kMaxBadge;
}

// "{'User.maxlv':-1}" or with 1: the order a new leader is chosen in.
bool ReadLeaderSort(const std::string& text, int& sort) {
    // The sort is compared as literal text and not parsed, so another spacing or quoting of the
    // same filter is refused. sort keeps its old value on failure.
    if (text == "{'User.maxlv':-1}") sort = -1;
    else if (text == "{'User.maxlv':1}") sort = 1;
    else return false;
    return true;
}

// A missing or wrongly typed table is replaced by an empty one. Adding the key can move the other
// top-level members of state, so references into them are dependable only when the key already
// exists, which changeTeams sees to.
Json& TeamTable(Json& state) {
    if (!state.contains("teams") || !state["teams"].is_object()) state["teams"] = Json::object();
    return state["teams"];
}

// Maps a player id to a team id, the reverse of each team's "members". addMember and removeMember
// update both sides together; a change to one alone would let TeamOf disagree with the member
// list.
Json& MemberOf(Json& state) {
    if (!state.contains("memberOf") || !state["memberOf"].is_object()) state["memberOf"] = Json::object();
    return state["memberOf"];
}

// The player's team, or null.
Json* TeamOf(Json& state, const std::string& user) {
    // The lookup takes two steps, player to team id and then id to team, and an id whose team is
    // gone counts as no team. The returned pointer goes into the team table, so it must not be
    // used after a team is added to or erased from that table.
    Json& of = MemberOf(state);
    auto it = of.find(user);
    if (it == of.end() || !it->is_string()) return nullptr;
    Json& teams = TeamTable(state);
    auto t = teams.find(it->get<std::string>());
    return t == teams.end() ? nullptr : &*t;
}

// The public view of a team. Members are reduced to their number, and the leader, board and
// applications are left out, because GetTeams shows this to players outside the team too.
Json TeamJson(const Json& team) {
    return Json{{"id", team["id"]},
                {"name", team["name"]},
                {"created", team["created"]},
                {"badge", team["badge"]},
                {"description", team["description"]},
                {"type", team["type"]},
                {"requiredLevel", team["requiredLevel"]},
                {"members", team["members"].size()},
                {"limit", kTeamLimit}};
}

// For refusals a page explains: the HTTP status stays 200 and the client tells them from success
// by code 2 instead of 1. Handlers call this after the state change has finished.
void Reject(httplib::Response& res, const std::string& msg) { Answer(res, 200, Json{{"code", 2}, {"msg", msg}}); }
void Done(httplib::Response& res) { Answer(res, 200, Json{{"code", 1}, {"msg", "success"}}); }

}  // namespace

void GameService::Teams(const httplib::Request& req, httplib::Response& res, const std::string& user) {
    const std::string& path = req.path;
    // Read once per request, so the times a handler stores and the expiry it checks all refer to
    // the same moment.
    const int64_t now = ServiceNow();
    // Every top-level member exists before a handler takes a reference into
    // the state: an insert there would move what the reference points at.
    auto changeTeams = [this](const std::function<bool(Json&)>& change) {
        // Reads go through here as well, to see the state under the store's lock. They return
        // false, which leaves the saved state as it was; a handler that changed something must
        // return true or its change is lost.
        store_->ChangeTeams([&change](Json& state) {
            for (const char* key : {"teams", "memberOf", "lives"})
                if (!state.contains(key) || !state[key].is_object()) state[key] = Json::object();
            return change(state);
        });
    };
    // The player's highest level, from their document.
    auto levelOf = [this](const std::string& uid) {
        // Takes the store's lock again when called inside changeTeams, which works because that
        // mutex is recursive.
        Json doc = store_->Document(uid);
        int32_t level = 0;
        // "maxlv" wins whenever it can be read, even if "maxPassedLevel" is higher; the latter is
        // a fallback. A player without a document or a "User" record counts as level 0.
        if (const Json* u = engine::json::Find(doc, "User")) {
            if (!engine::json::Read(*u, "maxlv", level)) engine::json::Read(*u, "maxPassedLevel", level);
        }
        return level;
    };
    // Adds an entry under its own GUID and trims the board. The JSON type keeps members in
    // insertion order, so begin() is the oldest entry: with 100 on the board, the 101st pushes out
    // the first.
    auto postBoard = [now](Json& team, Json entry) {
        Json& boards = team["boards"];
        if (!boards.is_object()) boards = Json::object();
        // Copied out before the entry is moved into the board, as the key is needed for the slot
        // it moves to.
        const std::string guid = entry["GUID"].get<std::string>();
        // Fills in the time that notice() left empty, so an entry gets its creation time at the
        // moment it is posted.
        entry["Created"] = IsoTime(now);
        boards[guid] = std::move(entry);
        while (boards.size() > kBoardEntries) boards.erase(boards.begin());
    };
    // Builds an entry with every field the board readers expect, whatever its type. LifeMax stays
    // 0 except for a life request, and AskLive raises it afterwards together with the end time.
    // The 16 random bytes give a 32-character GUID, well within kMaxId.
    auto notice = [](const std::string& type, const std::string& uid, const std::string& name) {
        return Json{{"_t", "TeamBoard"}, {"GUID", RandomHex(16)}, {"Type", type},      {"UserId", uid},
                    {"UserName", name},  {"Receivers", Json::array()}, {"Extension", nullptr}, {"Created", ""},
                    {"Content", ""},     {"LifeReceived", 0},   {"LifeMax", 0},      {"LifeSenders", Json::array()},
                    {"EndTime", ""}};
    };
    // Takes uid out of its team; a leader hands over to the first member by
    // level in sort's order; an empty team is dissolved.
    auto removeMember = [&](Json& state, Json& team, const std::string& uid, const std::string& name, int sort) {
        // Copied because the id is still needed to erase the team, which destroys the object it
        // was read from.
        const std::string teamId = team["id"].get<std::string>();
        team["members"].erase(uid);
        MemberOf(state).erase(uid);
        // The return matters: after the erase, team refers to something no longer there, so
        // neither a notice nor a new leader may be written to it.
        if (team["members"].empty()) {
            TeamTable(state).erase(teamId);
            return;
        }
        postBoard(team, notice("LeaveTeam", uid, name));
        // The departing player is already out of "members" here, so the search below cannot choose
        // them again.
        if (team["leader"] == uid) {
            std::string next;
            int32_t best = 0;
            for (auto it = team["members"].begin(); it != team["members"].end(); ++it) {
                const int32_t level = levelOf(it.key());
                // The first member is taken unconditionally, so the initial best of 0 is never
                // compared with a level. The comparisons are strict, so a tie goes to whoever
                // joined earlier: with levels 40, 75, 75 and sort -1 the second member leads, and
                // with sort 1 the first.
                if (next.empty() || (sort < 0 ? level > best : level < best)) {
                    next = it.key();
                    best = level;
                }
            }
            team["leader"] = next;
        }
    };
    // Callers check beforehand that the player has no team and that there is a free place; nothing
    // is tested here.
    auto addMember = [&](Json& state, Json& team, const std::string& uid, const std::string& name) {
        // "Helps" starts from 0 at each join, so the count covers the present membership and does
        // not follow a player from team to team.
        team["members"][uid] = Json{{"UserName", name}, {"Helps", 0}, {"LastActivated", IsoTime(now)}};
        MemberOf(state)[uid] = team["id"];
        postBoard(team, notice("JoinTeam", uid, name));
    };

    const bool get = req.method == "GET";
    if (!get && req.method != "POST") return Refuse(res, 405, "method not allowed");
    // Paths listed here must come as GET and all others as POST. A new read endpoint has to be
    // added to this list or its GET is refused with 405; an unknown POST path passes this check
    // and ends at the 404 at the bottom.
    static const char* kReads[] = {"/team/GetMyTeam", "/team/GetLives",        "/team/GetTeams", "/ranking/get",
                                   "/team/GetJoinTeamApplies", "/team/GetBoards", "/team/GetLastRequestingLift"};
    bool read = false;
    for (const char* r : kReads) read = read || path == r;
    if (read != get) return Refuse(res, read ? 405 : 405, "method not allowed");

    if (path == "/ranking/get") {
        if (req.params.size() != 4) return Refuse(res, 400, "query, projection, sort and limit expected");
        Json query, projection, sort;
        int64_t limit = 0;
        // The filter must be exactly one member, "Team.TeamId", with a text value. Operator forms
        // such as an object in its place fail the is_string test.
        if (!engine::json::Parse(req.get_param_value("query"), query) || !query.is_object() || query.size() != 1 ||
            !engine::json::Find(query, "Team.TeamId") || !query["Team.TeamId"].is_string() ||
            query["Team.TeamId"].get<std::string>().size() > kMaxId)
            return Refuse(res, 400, "only a filter by team id is answered");
        static const char* kFields[] = {"Account.name", "Account.photoUrl", "User.sumStar", "User.maxlv", "Team"};
        if (!engine::json::Parse(req.get_param_value("projection"), projection) || !projection.is_object())
            return Refuse(res, 400, "malformed projection");
        // Each projected field must be a known one with the value 1, so exclusions with 0 are
        // refused. An empty projection passes and yields rows that carry just the "_id" part.
        for (auto it = projection.begin(); it != projection.end(); ++it) {
            bool known = false;
            for (const char* f : kFields) known = known || it.key() == f;
            if (!known || *it != 1) return Refuse(res, 400, "unknown projected field");
        }
        if (!engine::json::Parse(req.get_param_value("sort"), sort) || !sort.is_object() || sort.size() != 1 ||
            !engine::json::Find(sort, "User.maxlv") || (sort["User.maxlv"] != 1 && sort["User.maxlv"] != -1))
            return Refuse(res, 400, "only a sort by User.maxlv is answered");
        if (!engine::json::ParseInt64Text(req.get_param_value("limit"), limit) || limit < 1 ||
            limit > kMaxMembersQuery)
            return Refuse(res, 400, "malformed limit");
        const std::string teamId = query["Team.TeamId"].get<std::string>();
        const int order = sort["User.maxlv"].get<int>();
        auto has = [&projection](const char* f) { return engine::json::Find(projection, f) != nullptr; };
        struct Row {
            int32_t level;
            Json json;
        };
        std::vector<Row> rows;
        // Rows are copied out under the lock, and sorting and cutting happen after it is released.
        // An unknown team id leaves rows empty, and the reply is then an empty list and not an
        // error.
        changeTeams([&](Json& state) {
            Json& teams = TeamTable(state);
            auto t = teams.find(teamId);
            if (t == teams.end()) return false;
            const Json& team = *t;
            for (auto it = team["members"].begin(); it != team["members"].end(); ++it) {
                const std::string uid = it.key();
                Json doc = store_->Document(uid);
                const Json* account = engine::json::Find(doc, "Account");
                const Json* userRec = engine::json::Find(doc, "User");
                // The name given when joining is the fallback; a non-empty name in the player's
                // document replaces it. The founder is stored with an empty name, so theirs can
                // come from the document alone.
                std::string name = it.value().value("UserName", "");
                std::string photo;
                int32_t sumStar = 0;
                if (account) {
                    std::string n;
                    if (engine::json::Read(*account, "name", n) && !n.empty()) name = n;
                    engine::json::Read(*account, "photoUrl", photo);
                }
                if (userRec) engine::json::Read(*userRec, "sumStar", sumStar);
                // Read even when the projection leaves it out, because the sort needs it.
                const int32_t level = levelOf(uid);
                Json p = Json::object();
                // The number parts are fixed zeros; creationTime carries the member's
                // LastActivated, which addMember sets on joining.
                p["_id"] = Json{{"timestamp", 0}, {"machine", 0}, {"pid", 0}, {"increment", 0},
                                {"creationTime", it.value().value("LastActivated", "")}};
                Json u = Json::object();
                if (has("User.maxlv")) u["maxlv"] = level;
                if (has("User.sumStar")) u["sumStar"] = sumStar;
                // "User" and "Account" are added only when at least one of their fields was asked
                // for, so the reply has no empty objects.
                if (!u.empty()) p["User"] = u;
                Json a = Json::object();
                if (has("Account.name")) a["name"] = name;
                if (has("Account.photoUrl")) a["photoUrl"] = photo;
                if (!a.empty()) p["Account"] = a;
                if (has("Team"))
                    p["Team"] = Json{{"TeamId", teamId},
                                     {"Helps", it.value().value("Helps", 0)},
                                     {"IsLeader", team["leader"] == uid},
                                     {"LastActivated", it.value().value("LastActivated", "")}};
                rows.push_back({level, Json{{"userId", uid}, {"projection", p}}});
            }
            return false;
        });
        // Stable, so members of equal level stay in joining order. With levels 12, 40, 40, order
        // -1 and limit 2, the reply holds the two at 40, the earlier one first.
        std::stable_sort(rows.begin(), rows.end(),
                         [order](const Row& a, const Row& b) { return order < 0 ? a.level > b.level : a.level < b.level; });
        Json list = Json::array();
        // The limit is applied after the sort; cutting earlier would keep the first members to
        // join and not the first by level.
        for (size_t i = 0; i < rows.size() && static_cast<int64_t>(i) < limit; ++i) list.push_back(rows[i].json);
        return Succeed(res, list);
    }

    if (path == "/team/GetMyTeam") {
        // Stays null for a player without a team, which is a successful answer and not a refusal.
        Json data = nullptr;
        changeTeams([&](Json& state) {
            if (Json* team = TeamOf(state, user)) data = TeamJson(*team);
            return false;
        });
        return Succeed(res, data);
    }
    if (path == "/team/GetTeams") {
        std::string filter;
        // A "name" that is present but empty is malformed; leaving the parameter out is how all
        // teams are asked for.
        if (req.has_param("name")) {
            filter = req.get_param_value("name");
            if (filter.empty() || filter.size() > kMaxTeamName) return Refuse(res, 400, "malformed name");
        } else if (!req.params.empty()) {
            return Refuse(res, 400, "unknown parameter");
        }
        // Folds ASCII letters only and leaves other bytes alone, so "ABC" finds "xabcx" but
        // accented letters must match exactly.
        auto lower = [](std::string s) {
            for (char& c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            return s;
        };
        Json list = Json::array();
        changeTeams([&](Json& state) {
            for (const Json& team : TeamTable(state)) {
                // The cap counts matches, not teams looked at, and the oldest teams come first
                // because the table keeps creation order.
                if (list.size() >= kMaxTeamsListed) break;
                if (!filter.empty() && lower(team["name"].get<std::string>()).find(lower(filter)) == std::string::npos)
                    continue;
                list.push_back(TeamJson(team));
            }
            return false;
        });
        return Succeed(res, list);
    }
    if (path == "/team/GetLives") {
        // A player to whom no life was sent gets an empty object inside the usual one-element
        // array.
        Json lives = Json::object();
        changeTeams([&](Json& state) {
            if (state.contains("lives") && state["lives"].contains(user)) lives = state["lives"][user];
            return false;
        });
        return Succeed(res, Json::array({Json{{"Lives", lives}}}));
    }
    if (path == "/team/GetBoards" || path == "/team/GetJoinTeamApplies" || path == "/team/GetLastRequestingLift") {
        // The outcome is collected in locals and the reply written once the transaction is over;
        // status 0 means no refusal.
        int status = 0;
        Json data;
        changeTeams([&](Json& state) {
            Json* team = TeamOf(state, user);
            if (!team) {
                status = 403;
                return false;
            }
            if (path == "/team/GetBoards") {
                data = Json::array({Json{{"Boards", (*team)["boards"].is_object() ? (*team)["boards"] : Json::object()}}});
            } else if (path == "/team/GetJoinTeamApplies") {
                // Any member may read the board, but applications need this further check for the
                // leader.
                if ((*team)["leader"] != user) {
                    status = 403;
                    return false;
                }
                data = Json::array();
                if ((*team)["applies"].is_object())
                    for (const Json& a : (*team)["applies"]) data.push_back(Json{{"JoinTeamApply", a}});
            } else {
                data = nullptr;
                if ((*team)["boards"].is_object()) {
                    for (const Json& e : (*team)["boards"]) {
                        // There is no break after a match, so the last matching entry, the newest,
                        // is the one returned. With no request on the board, data stays null.
                        if (e["Type"] != "RequestingLife" || e["UserId"] != user) continue;
                        // Read from the numeric "endAt" and not from the "EndTime" text, so no
                        // date has to be parsed. An entry without it counts as ended.
                        const int64_t end = e.value("endAt", int64_t{0});
                        data = Json{{"guid", e["GUID"]},
                                    {"type", e["Type"]},
                                    {"userId", e["UserId"]},
                                    {"userName", e["UserName"]},
                                    {"lifeReceived", e["LifeReceived"]},
                                    {"lifeMax", e["LifeMax"]},
                                    {"lifeSenders", e["LifeSenders"]},
                                    {"created", e["Created"]},
                                    {"endTime", e["EndTime"]},
                                    {"endTimeSpan", std::max<int64_t>(0, end - now) * 10000000},
                                    {"canHelp", end > now && e["LifeReceived"].get<int>() < e["LifeMax"].get<int>()}};
                    }
                }
            }
            return false;
        });
        if (status) return Refuse(res, status, "forbidden");
        return Succeed(res, data);
    }

    // ---- writes ----
    Body body;
    if (path == "/team/CreateTeam" || path == "/team/UpdateTeam") {
        std::string name, badge, description, type;
        int32_t requiredLevel = 0;
        // A description the player never typed comes as null.
        const Json* desc = body.Parse(req, 5) ? engine::json::Find(body.doc(), "description") : nullptr;
        // Taken as a plain bool at once, because the second Parse below refills the document that
        // desc points into. A null description is stored as empty text.
        const bool noDescription = desc && desc->is_null();
        if (!body.Parse(req, 5) || !body.Text("name", name, kMaxTeamName, false) ||
            !body.Text("badge", badge, 16) ||
            (!noDescription && !body.Text("description", description, kMaxDescription)) ||
            !body.Text("type", type, 8) || !body.Int("requiredLevel", requiredLevel, 0, kMaxRequiredLevel) ||
            !IsBadge(badge) || (type != "Open" && type != "Close"))
            return Refuse(res, 400, "malformed team");
        const bool create = path == "/team/CreateTeam";
        int status = 0;
        std::string refusal;
        Json data;
        changeTeams([&](Json& state) {
            Json* team = TeamOf(state, user);
            if (create && team) {
                refusal = "InTeam";
                return false;
            }
            // Covers both a player with no team and a member who is not its leader, with the same
            // 403.
            if (!create && (!team || (*team)["leader"] != user)) {
                status = 403;
                return false;
            }
            if (create) {
                const std::string id = RandomHex(12);
                // The members, board and applications start as empty objects, so later code can
                // index and count them without first checking for null.
                TeamTable(state)[id] = Json{{"id", id},          {"name", name},        {"created", IsoTime(now)},
                                        {"badge", badge},    {"description", description}, {"type", type},
                                        {"requiredLevel", requiredLevel}, {"leader", user}, {"members", Json::object()},
                                        {"boards", Json::object()},       {"applies", Json::object()}};
                // Looked up after the insert, since adding a team can move the others in the
                // table.
                team = &TeamTable(state)[id];
                addMember(state, *team, user, "");
                (*team)["boards"] = Json::object();  // no notice of the founder joining
            } else {
                (*team)["name"] = name;
                (*team)["badge"] = badge;
                (*team)["description"] = description;
                (*team)["type"] = type;
                (*team)["requiredLevel"] = requiredLevel;
            }
            data = TeamJson(*team);
            return true;
        });
        if (status) return Refuse(res, status, "only the leader edits the team");
        if (!refusal.empty()) return Reject(res, refusal);
        return Succeed(res, data);
    }
    if (path == "/team/JoinTeam") {
        std::string teamId, field, name;
        // The client must name the level field, but a single value is accepted; the level itself
        // comes from the stored document and not from the request.
        if (!body.Parse(req, 3) || !body.Text("TeamId", teamId, kMaxId, false) ||
            !body.Text("RequiredLevelField", field, 32) || field != "User.maxlv" ||
            !body.Text("UserName", name, kMaxUserName))
            return Refuse(res, 400, "malformed join");
        const int32_t level = levelOf(user);
        std::string refusal;
        changeTeams([&](Json& state) {
            // The comma expression records the reason and returns false, so a refused join saves
            // nothing. The order of the tests decides which reason a player sees when several
            // apply.
            if (TeamOf(state, user)) return refusal = "InTeam", false;
            Json& teams = TeamTable(state);
            auto t = teams.find(teamId);
            if (t == teams.end()) return refusal = "NoTeam", false;
            Json& team = *t;
            // Reaching the level exactly is enough: with 50 required, level 50 joins and 49 is
            // refused.
            if (level < team["requiredLevel"].get<int>()) return refusal = "RequiredLevel", false;
            if (static_cast<int>(team["members"].size()) >= kTeamLimit) return refusal = "Full", false;
            // An open team takes the player at once. Otherwise an application is filed, and the
            // reply is the same success in both cases.
            if (team["type"] == "Open") {
                addMember(state, team, user, name);
                return true;
            }
            if (!team["applies"].is_object()) team["applies"] = Json::object();
            // A repeated request while an application is pending adds no second one and still
            // answers success, because no refusal is set.
            for (auto it = team["applies"].begin(); it != team["applies"].end(); ++it)
                if ((*it)["UserId"] == user) return false;  // already filed
            const std::string guid = RandomHex(16);
            team["applies"][guid] =
                Json{{"GUID", guid}, {"TeamId", teamId}, {"UserId", user}, {"UserName", name}, {"Created", IsoTime(now)}};
            return true;
        });
        if (!refusal.empty()) return Reject(res, refusal);
        return Done(res);
    }
    if (path == "/team/LeaveTeam" || path == "/team/KickTeam") {
        const bool kick = path == "/team/KickTeam";
        std::string sortText, name, target;
        int sort = -1;
        // A kick carries one member more, "UserId", hence 3 against 2. In a kick "UserName" is the
        // name shown in the notice about the removed player.
        if (!body.Parse(req, kick ? 3 : 2) || !body.Text("AlternateLeaderSort", sortText, 32) ||
            !ReadLeaderSort(sortText, sort) || !body.Text("UserName", name, kMaxUserName) ||
            (kick && !body.Text("UserId", target, kMaxId, false)))
            return Refuse(res, 400, "malformed request");
        int status = 0;
        changeTeams([&](Json& state) {
            Json* team = TeamOf(state, user);
            if (!team) return status = 403, false;
            if (kick) {
                // A leader cannot kick themselves and has to use LeaveTeam, which hands the team
                // over. The leader therefore stays through every kick, so a kick can neither empty
                // the team nor change its leader.
                if ((*team)["leader"] != user || target == user || !(*team)["members"].contains(target))
                    return status = 403, false;
                removeMember(state, *team, target, name, sort);
            } else {
                removeMember(state, *team, user, name, sort);
            }
            return true;
        });
        if (status) return Refuse(res, status, kick ? "only the leader removes a member" : "not in a team");
        return Done(res);
    }
    if (path == "/team/AgreeJoinTeamApply" || path == "/team/RejectJoinTeamApply") {
        std::string guid;
        if (!body.Parse(req, 1) || !body.Text("GUID", guid, kMaxId, false)) return Refuse(res, 400, "malformed request");
        const bool agree = path == "/team/AgreeJoinTeamApply";
        int status = 0;
        std::string refusal;
        changeTeams([&](Json& state) {
            Json* team = TeamOf(state, user);
            if (!team || (*team)["leader"] != user) return status = 403, false;
            if (!(*team)["applies"].is_object() || !(*team)["applies"].contains(guid)) return refusal = "NoApply", false;
            // A copy, not a reference: the entry is erased next, and the applicant's id and name
            // are still needed afterwards.
            const Json apply = (*team)["applies"][guid];
            (*team)["applies"].erase(guid);
            if (!agree) return true;
            const std::string applicant = apply["UserId"].get<std::string>();
            // The player may have joined or founded a team since applying. This refusal and the
            // "Full" one return true, so the application's removal is saved although the leader
            // gets a refusal.
            if (TeamOf(state, applicant)) return refusal = "InTeam", true;
            if (static_cast<int>((*team)["members"].size()) >= kTeamLimit) return refusal = "Full", true;
            addMember(state, *team, applicant, apply["UserName"].get<std::string>());
            return true;
        });
        if (status) return Refuse(res, status, "only the leader answers applications");
        if (!refusal.empty()) return Reject(res, refusal);
        return Done(res);
    }
    if (path == "/team/CreateTeamBoard" || path == "/team/AskLive") {
        const bool chat = path == "/team/CreateTeamBoard";
        std::string name, content, type;
        // Content is required for chat and must be empty for a life request, so the two paths test
        // opposite conditions on the same three members.
        if (!body.Parse(req, 3) || !body.Text("UserName", name, kMaxUserName) ||
            !body.Text("Content", content, kMaxContent, !chat) || !body.Text("Type", type, 16) ||
            type != (chat ? "Chat" : "RequestingLife") || (!chat && !content.empty()))
            return Refuse(res, 400, "malformed message");
        int status = 0;
        std::string refusal;
        changeTeams([&](Json& state) {
            Json* team = TeamOf(state, user);
            if (!team) return status = 403, false;
            Json entry = notice(type, user, name);
            entry["Content"] = content;
            if (!chat) {
                // One request per player at a time: a new one only once the
                // last has ended, and then it replaces it.
                Json& boards = (*team)["boards"];
                std::vector<std::string> old;
                if (boards.is_object()) {
                    for (auto it = boards.begin(); it != boards.end(); ++it) {
                        if ((*it)["Type"] != "RequestingLife" || (*it)["UserId"] != user) continue;
                        // The end time alone decides: a request that already has its five lives
                        // still blocks a new one until its four hours are over.
                        if (it->value("endAt", int64_t{0}) > now) return refusal = "Requesting", false;
                        // Keys are gathered first and erased after the loop, because erasing
                        // inside it would invalidate the iterator.
                        old.push_back(it.key());
                    }
                }
                for (const std::string& k : old) boards.erase(k);
                entry["LifeMax"] = kLifeMax;
                entry["EndTime"] = IsoTime(now + kLifeRequestSeconds);
                // The same moment as "EndTime" kept as a number, for the expiry checks here, in
                // Help and in GetLastRequestingLift.
                entry["endAt"] = now + kLifeRequestSeconds;
            }
            postBoard(*team, std::move(entry));
            return true;
        });
        if (status) return Refuse(res, status, "only a member posts to the team's board");
        if (!refusal.empty()) return Reject(res, refusal);
        return Done(res);
    }
    if (path == "/team/Help" || path == "/team/AddTeamBoardReceiver") {
        const bool help = path == "/team/Help";
        std::string guid, name;
        if (!body.Parse(req, help ? 2 : 1) || !body.Text("GUID", guid, kMaxId, false) ||
            (help && !body.Text("UserName", name, kMaxUserName)))
            return Refuse(res, 400, "malformed request");
        int status = 0;
        std::string refusal;
        changeTeams([&](Json& state) {
            Json* team = TeamOf(state, user);
            if (!team) return status = 403, false;
            Json& boards = (*team)["boards"];
            if (!boards.is_object() || !boards.contains(guid)) return refusal = "NoBoard", false;
            Json& entry = boards[guid];
            if (!help) {
                // Marking an entry as received twice leaves one mark and still answers success.
                for (const Json& r : entry["Receivers"])
                    if (r == user) return false;
                entry["Receivers"].push_back(user);
                return true;
            }
            // The type is tested before the life fields, so chat and join notices are turned away
            // here, as is a player helping their own request.
            if (entry["Type"] != "RequestingLife" || entry["UserId"] == user) return refusal = "CannotHelp", false;
            // Tested before the limit, so someone who has already helped is told "Helped" even
            // when the request is complete.
            for (const Json& s : entry["LifeSenders"])
                if (s == user) return refusal = "Helped", false;
            if (entry["LifeReceived"].get<int>() >= entry["LifeMax"].get<int>() || entry.value("endAt", int64_t{0}) <= now)
                return refusal = "Finished", false;
            entry["LifeSenders"].push_back(user);
            // Kept in step with the LifeSenders list, one sender per life. The fifth help raises 4
            // to 5, and the next helper gets "Finished".
            entry["LifeReceived"] = entry["LifeReceived"].get<int>() + 1;
            // The member record exists, since TeamOf has just found the player in this team.
            Json& helper = (*team)["members"][user];
            helper["Helps"] = helper.value("Helps", 0) + 1;
            const std::string life = RandomHex(16);
            // Lives are filed under the receiving player and not the team, so they remain
            // collectable after that player leaves. "lives" already exists at the top level, so
            // this insert does not move entry or helper.
            state["lives"][entry["UserId"].get<std::string>()][life] =
                Json{{"GUID", life}, {"SendUserId", user}, {"SendUserName", name}};
            return true;
        });
        if (status) return Refuse(res, status, "not in a team");
        if (!refusal.empty()) return Reject(res, refusal);
        return Done(res);
    }
    if (path == "/team/ReceiveLive") {
        std::vector<std::string> ids;
        std::string one;
        // Two body forms are taken: one "GUID", or a "GUIDS" list of at most 100. The list form is
        // tried when the first does not fit.
        if (body.Parse(req, 1) && body.Text("GUID", one, kMaxId, false)) {
            ids.push_back(one);
        } else if (!(body.Parse(req, 1) && engine::json::Read(body.doc(), "GUIDS", ids) && ids.size() <= 100)) {
            return Refuse(res, 400, "malformed request");
        }
        std::string refusal;
        changeTeams([&](Json& state) {
            Json& mine = state["lives"][user];
            if (!mine.is_object()) mine = Json::object();
            // All ids are checked before any is erased, so one unknown id refuses the whole
            // request and no life is used up. An empty list succeeds without removing anything.
            for (const std::string& id : ids)
                if (!mine.contains(id)) return refusal = "NoLive", false;
            for (const std::string& id : ids) mine.erase(id);
            return true;
        });
        if (!refusal.empty()) return Reject(res, refusal);
        return Done(res);
    }
    Refuse(res, 404, "not found");
}

}  // namespace gameservice
