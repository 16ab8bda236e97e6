/*
 * Turns the team service's JSON answers into records and keeps what is known of the player's own
 * team. Each ReadEnvelopeData refuses a value that is not an object, fills a fresh local record
 * and moves it into out at the end, so out is untouched on failure and keeps nothing old on
 * success. TeamDataMgr works out the player's role from two optional parts, the team and its
 * member list, either of which may be empty. TeamUtils reduces badge text to a fixed set of sprite
 * names.
 */
#include "src/social/team/team_records.h"

#include <charconv>

#include "engine/core/service.h"
#include "src/data/db.h"
#include "src/data/records_account.h"

namespace DedazAvodu {

namespace {

using engine::json::Json;
using engine::json::OrderedJson;
using engine::json::ReadIgnoreCase;

// A template because boards and lives are read from OrderedJson and the other records from Json.
// The result is null when the key is absent.
template <class J>
const J* Member(const J& obj, const char* key) {
    return engine::json::FindIgnoreCase(obj, key);
}

// A member that is an object, or null.
template <class J>
const J* Object(const J& obj, const char* key) {
    const J* v = Member(obj, key);
    // A member of the wrong kind counts as missing, so callers skip it and keep their defaults.
    return v && v->is_object() ? v : nullptr;
}

// Null and absent stay empty; any other value is present (text as it is,
// anything else as its JSON text).
template <class J>
void ReadPresent(const J& obj, const char* key, std::optional<std::string>& out) {
    const J* v = Member(obj, key);
    if (!v || v->is_null()) return;
    // The number 5 becomes the text 5, while a string is stored without its quotes. The template
    // keyword is required because the type of v depends on J.
    out = v->is_string() ? v->template get<std::string>() : engine::json::Dump(*v);
}

}  // namespace

// Compares exactly, case included, unlike the key lookups. A board with no type or an unknown one
// counts as chat, so a new kind from the service still gets a valid value.
BoardInfoType BoardsInfo::BoardInfo::GetInfoType() const {
    if (!Type) return BoardInfoType::Chat;
    if (*Type == "JoinTeam") return BoardInfoType::Join;
    if (*Type == "LeaveTeam") return BoardInfoType::Leave;
    if (*Type == "RequestingLife") return BoardInfoType::RequestingEnergy;
    if (*Type == "BattlePassActivity") return BoardInfoType::BattlePass;
    return BoardInfoType::Chat;
}

// Only the outer shape decides the result: an empty object still returns true, with the fields
// left at their defaults.
bool ReadEnvelopeData(const Json& v, TeamInfo& out) {
    if (!v.is_object()) return false;
    TeamInfo t;
    ReadIgnoreCase(v, "id", t.id);
    ReadIgnoreCase(v, "name", t.name);
    ReadIgnoreCase(v, "created", t.created);
    ReadIgnoreCase(v, "badge", t.badge);
    ReadIgnoreCase(v, "description", t.description);
    ReadIgnoreCase(v, "type", t.type);
    ReadIgnoreCase(v, "requiredLevel", t.requiredLevel);
    ReadIgnoreCase(v, "members", t.members);
    ReadIgnoreCase(v, "limit", t.limit);
    out = std::move(t);
    return true;
}

bool ReadEnvelopeData(const Json& v, MemberInfo& out) {
    if (!v.is_object()) return false;
    MemberInfo m;
    ReadIgnoreCase(v, "userId", m.userId);
    // Each nested part is optional by itself, so a member without "User" still gets its "Team"
    // values. IsLeader and IsMyTeamMemberInfos depend on that "Team" part.
    if (const Json* p = Object(v, "projection")) {
        if (const Json* id = Object(*p, "_id")) {
            ReadIgnoreCase(*id, "timestamp", m.projection._id.timestamp);
            ReadIgnoreCase(*id, "machine", m.projection._id.machine);
            ReadIgnoreCase(*id, "pid", m.projection._id.pid);
            ReadIgnoreCase(*id, "increment", m.projection._id.increment);
            ReadIgnoreCase(*id, "creationTime", m.projection._id.creationTime);
        }
        if (const Json* u = Object(*p, "User")) {
            ReadIgnoreCase(*u, "maxlv", m.projection.User.maxlv);
            ReadIgnoreCase(*u, "sumStar", m.projection.User.sumStar);
        }
        if (const Json* a = Object(*p, "Account")) {
            ReadIgnoreCase(*a, "name", m.projection.Account.name);
            ReadIgnoreCase(*a, "photoUrl", m.projection.Account.photoUrl);
        }
        if (const Json* t = Object(*p, "Team")) {
            ReadIgnoreCase(*t, "TeamId", m.projection.Team.TeamId);
            ReadIgnoreCase(*t, "Helps", m.projection.Team.Helps);
            ReadIgnoreCase(*t, "IsLeader", m.projection.Team.IsLeader);
            ReadIgnoreCase(*t, "LastActivated", m.projection.Team.LastActivated);
        }
    }
    out = std::move(m);
    return true;
}

namespace {

void ReadBoard(const OrderedJson& v, BoardsInfo::BoardInfo& b) {
    ReadIgnoreCase(v, "_t", b._t);
    ReadIgnoreCase(v, "GUID", b.GUID);
    std::string type;
    // Type is set only when the read succeeds; otherwise it stays empty, which GetInfoType treats
    // as chat.
    if (ReadIgnoreCase(v, "Type", type)) b.Type = type;
    ReadIgnoreCase(v, "UserId", b.UserId);
    ReadIgnoreCase(v, "UserName", b.UserName);
    ReadIgnoreCase(v, "Receivers", b.Receivers);
    ReadPresent(v, "Extension", b.Extension);
    ReadIgnoreCase(v, "Created", b.Created);
    ReadIgnoreCase(v, "Content", b.Content);
    ReadIgnoreCase(v, "LifeReceived", b.LifeReceived);
    ReadIgnoreCase(v, "LifeMax", b.LifeMax);
    ReadIgnoreCase(v, "LifeSenders", b.LifeSenders);
    ReadIgnoreCase(v, "EndTime", b.EndTime);
}

}  // namespace

bool ReadEnvelopeData(const OrderedJson& v, BoardsInfo& out) {
    if (!v.is_object()) return false;
    BoardsInfo info;
    if (const OrderedJson* boards = Object(v, "Boards")) {
        // Created before the loop so that an empty "Boards" object gives an empty collection,
        // while a missing one leaves the optional unset. Callers can tell the two apart.
        info.Boards.emplace();
        for (auto it = boards->begin(); it != boards->end(); ++it) {
            // One malformed entry is skipped without failing the whole answer.
            if (!it->is_object()) continue;
            BoardsInfo::BoardInfo b;
            ReadBoard(*it, b);
            (*info.Boards)[it.key()] = std::move(b);
        }
    }
    out = std::move(info);
    return true;
}

bool ReadEnvelopeData(const OrderedJson& v, EnergysInfo& out) {
    if (!v.is_object()) return false;
    EnergysInfo info;
    // The service's "Lives" are the energies of this code. With {"a": {...}, "b": 3} inside, only
    // "a" is kept, since 3 is not an object.
    if (const OrderedJson* lives = Object(v, "Lives")) {
        info.Lives.emplace();
        for (auto it = lives->begin(); it != lives->end(); ++it) {
            if (!it->is_object()) continue;
            EnergysInfo::EnergyInfo e;
            ReadIgnoreCase(*it, "GUID", e.GUID);
            ReadIgnoreCase(*it, "SendUserId", e.SendUserId);
            ReadIgnoreCase(*it, "SendUserName", e.SendUserName);
            (*info.Lives)[it.key()] = std::move(e);
        }
    }
    out = std::move(info);
    return true;
}

bool ReadEnvelopeData(const Json& v, ApplyEnergyInfo& out) {
    if (!v.is_object()) return false;
    ApplyEnergyInfo a;
    ReadIgnoreCase(v, "guid", a.guid);
    ReadIgnoreCase(v, "type", a.type);
    ReadIgnoreCase(v, "userId", a.userId);
    ReadIgnoreCase(v, "userName", a.userName);
    ReadIgnoreCase(v, "lifeReceived", a.lifeReceived);
    ReadIgnoreCase(v, "lifeMax", a.lifeMax);
    ReadIgnoreCase(v, "lifeSenders", a.lifeSenders);
    ReadIgnoreCase(v, "created", a.created);
    ReadIgnoreCase(v, "endTime", a.endTime);
    ReadIgnoreCase(v, "endTimeSpan", a.endTimeSpan);
    ReadIgnoreCase(v, "canHelp", a.canHelp);
    out = std::move(a);
    return true;
}

bool ReadEnvelopeData(const Json& v, ApplyJoinTeamInfo& out) {
    if (!v.is_object()) return false;
    ApplyJoinTeamInfo a;
    // A missing "JoinTeamApply" still returns true with a default record, so the return value
    // alone does not show that an application was present.
    if (const Json* i = Object(v, "JoinTeamApply")) {
        ReadIgnoreCase(*i, "GUID", a.JoinTeamApply.GUID);
        ReadIgnoreCase(*i, "TeamId", a.JoinTeamApply.TeamId);
        ReadIgnoreCase(*i, "UserId", a.JoinTeamApply.UserId);
        ReadIgnoreCase(*i, "UserName", a.JoinTeamApply.UserName);
        ReadIgnoreCase(*i, "Created", a.JoinTeamApply.Created);
    }
    out = std::move(a);
    return true;
}

}  // namespace DedazAvodu

// ---- team state ----

TeamDataMgr& TeamDataMgr::I() {
    static engine::ResetSlot<TeamDataMgr> slot;
    return *slot;
}

// The pointer leads into myTeamMemberInfos, so it must not be kept across a change of that list,
// such as the erase in RemoveKickMember. Null means the list is not set or the player is not in
// it.
const DedazAvodu::MemberInfo* TeamDataMgr::GetMyMemberInfo() const {
    if (!myTeamMemberInfos) return nullptr;
    const std::string me = DB::Account ? DB::Account->Userid() : std::string();
    for (const DedazAvodu::MemberInfo& m : *myTeamMemberInfos)
        if (m.userId == me) return &m;
    return nullptr;
}

bool TeamDataMgr::IsLeader() const {
    const DedazAvodu::MemberInfo* mine = GetMyMemberInfo();
    return mine && mine->projection.Team.IsLeader;
}

TeamStatusType TeamDataMgr::GetTeamStatusType() const {
    // Leadership comes from the member list and membership from myTeamInfo. While the team is set
    // but the member list is not, a leader is therefore reported as Member.
    if (IsLeader()) return TeamStatusType::Leader;
    return myTeamInfo ? TeamStatusType::Member : TeamStatusType::NoTeam;
}

bool TeamDataMgr::IsMyTeamMemberInfos(const std::vector<DedazAvodu::MemberInfo>* infos) const {
    // Only the first entry is compared, which relies on a list holding members of a single team.
    // An empty list is never taken for the player's own.
    return infos && !infos->empty() && myTeamInfo && infos->front().projection.Team.TeamId == myTeamInfo->id;
}

bool TeamDataMgr::RemoveKickMember() {
    if (!myTeamMemberInfos) return false;
    for (auto it = myTeamMemberInfos->begin(); it != myTeamMemberInfos->end(); ++it) {
        if (it->userId == curKickUserId) {
            // Erasing invalidates the iterator, so the method returns at once; at most one entry
            // is removed per call.
            myTeamMemberInfos->erase(it);
            return true;
        }
    }
    return false;
}

// ---- badges ----

namespace TeamUtils {

// Returns the badge unchanged only if it is the prefix plus a number from 1 to 68. "team-icon-12"
// passes; "team-icon-07", "team-icon-69" and "team-icon-3x" all become "team-icon-1".
std::string SafeBadge(const std::string& badge) {
    constexpr std::string_view prefix = "team-icon-";
    // The size must be strictly greater, so at least one character follows the prefix and *first
    // below can be read.
    if (badge.size() > prefix.size() && badge.compare(0, prefix.size(), prefix) == 0) {
        const char* first = badge.data() + prefix.size();
        const char* last = badge.data() + badge.size();
        int n = 0;
        // from_chars stops at the first character that is not a digit, which is why end is
        // compared with last. A number too large for int is reported in ec, and a minus sign is
        // accepted here but fails n >= 1.
        auto [end, ec] = std::from_chars(first, last, n);
        // Digits only, no leading zero.
        if (ec == std::errc() && end == last && *first != '0' && n >= 1 && n <= 68) return badge;
    }
    return "team-icon-1";
}

// Going through SafeBadge means the path ends in one of 68 names, whatever text the badge holds.
std::string BadgeSprite(const std::string& badge) { return "Sprites/TeamIcon/" + SafeBadge(badge); }

}  // namespace TeamUtils
