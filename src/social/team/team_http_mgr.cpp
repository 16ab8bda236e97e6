/*
 * A request method builds an address or a JSON body and ends in Get or Post, which pass it to the
 * shared sender together with a completion made by Completion. When the reply comes, the
 * completion runs the envelope reader that fits the reply kind, under the request's key. The
 * clients are made on demand by Made, and each enters itself in its own slot during Awake and
 * leaves it in OnDestroy. The headers live in one member that is rebuilt per request: Post does
 * this itself, while Get relies on its caller to have done it just before.
 */
#include "src/social/team/team_http_mgr.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/log/log.h"
#include "engine/net/http_client.h"
#include "src/data/data_manager.h"
#include "src/data/db.h"
#include "src/data/records_account.h"

namespace DedazAvodu {

namespace {

constexpr double kTimeout = 5.0;
constexpr double kConnectTimeout = 2.0;

// A function-local static, so the slot is built on first use and depends on no start-up order
// between source files.
engine::Ref<TeamHttpMgr>& TeamSlot() {
    static engine::ResetSlot<engine::Ref<TeamHttpMgr>> slot;
    return *slot;
}

engine::Ref<EnergyHttpMgr>& EnergySlot() {
    static engine::ResetSlot<engine::Ref<EnergyHttpMgr>> slot;
    return *slot;
}

// Returns the live client or builds a new kept object for it. The slot is not written here: the
// component's own Awake does that, so a client placed in a scene by other means registers the same
// way.
template <class T>
T* Made(engine::Ref<T>& slot, const char* name) {
    if (T* live = slot.get()) return live;
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<T>();
}

std::string Dump(const engine::json::OrderedJson& body) { return engine::json::Dump(body); }

}  // namespace

// ---- shared requests ----

void ShareHttpMgr::TakeOver() {
    // Both clients set the same two values, so it makes no difference which of them is created
    // first or last.
    OwnHttpMgr::I().Timeout(kTimeout);
    OwnHttpMgr::I().ConnectTimeout(kConnectTimeout);
}

// Empty while no account record is loaded; the requests that carry a name are then sent with an
// empty one.
std::string ShareHttpMgr::PlayerName() { return DB::Account ? DB::Account->GetName() : std::string(); }

void ShareHttpMgr::ReadHeaders() {
    // Clearing first drops the Content-Type that an earlier WriteHeaders left behind, so a plain
    // read goes out without it.
    headers.clear();
    headers["client-version"] = engine::Device::Current().AppVersion();
    // The token is read anew for every request, so one replaced by a later login is used from the
    // next request on.
    headers["Authorization"] = "Bearer " + DataCenter::DataManager::I().sToken;
}

void ShareHttpMgr::WriteHeaders() {
    ReadHeaders();
    headers["Content-Type"] = "application/json";
}

namespace {

// The completion: the reader that fits the reply, under the request's key.
template <class T>
HttpReply Completion(ShareHttpMgr* mgr, const std::string& key, int reply) {
    // The completion may run long after the call, so it holds a Ref and its own copy of the key.
    // If the client is gone by then, the reply is dropped without an event.
    engine::Ref<ShareHttpMgr> self(mgr);
    return [self, key, reply](const engine::HttpResponse* resp) {
        ShareHttpMgr* m = self.get();
        if (!m) return;
        // The kind arrives as an int because Reply is a protected enum that a free function cannot
        // name. The numbers follow its order: Object is 0, List is 1, Plain is 2 and takes the
        // last branch. Reordering the enum would pick the wrong reader. All three branches are
        // compiled for every T, even where only the untyped one runs.
        if (reply == 0) {
            m->template SendInfo<T>(key, resp);
        } else if (reply == 1) {
            m->template SendListInfo<T>(key, resp);
        } else {
            m->SendInfo(key, resp);
        }
    };
}

}  // namespace

// Takes the full address and sends the headers as they stand, so call ReadHeaders or WriteHeaders
// first.
template <class T>
void ShareHttpMgr::Get(const std::string& url, const std::string& key, Reply reply) {
    OwnHttpMgr::I().SendGet(url, &headers, Completion<T>(this, key, static_cast<int>(reply)), key);
}

// Takes only the path and puts serverUrl in front. For a Plain reply T merely satisfies the
// template; listeners then receive the untyped envelope, so changing a request's kind means
// changing its listeners' parameter type too.
template <class T>
void ShareHttpMgr::Post(const std::string& path, const Body& body, const std::string& key, Reply reply) {
    WriteHeaders();
    OwnHttpMgr::I().SendPost(serverUrl + path, &headers, Dump(body), Completion<T>(this, key, static_cast<int>(reply)),
                             key);
}

// The caller chooses the key, so separate screens can each wait for their own event, and requests
// under different keys do not displace one another.
void ShareHttpMgr::GetMyTeam(const std::string& key) {
    ReadHeaders();
    Get<TeamInfo>(serverUrl + "/team/GetMyTeam", key, Reply::Object);
}

void ShareHttpMgr::GetEnergy(const std::string& key) {
    ReadHeaders();
    Get<EnergysInfo>(serverUrl + "/team/GetLives", key, Reply::List);
}

// ---- team requests ----

TeamHttpMgr* TeamHttpMgr::I() { return Made(TeamSlot(), "TeamHttpMgr"); }

void TeamHttpMgr::Awake() {
    // A second client destroys itself before it touches the slot or the time-outs, so the first
    // one stays registered.
    if (TeamSlot() && TeamSlot().get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    HttpMgrBase::Awake();
    TeamSlot() = engine::Ref<TeamHttpMgr>(this);
    TakeOver();
}

void TeamHttpMgr::OnDestroy() {
    // Only the registered client empties the slot; a duplicate being destroyed must not unregister
    // the live one. After that, I() builds a new client.
    if (TeamSlot().get() == this) TeamSlot() = nullptr;
}

void TeamHttpMgr::GetTeams() {
    ReadHeaders();
    Get<TeamInfo>(serverUrl + "/team/GetTeams", GETTEAMSKEY, Reply::List);
}

void TeamHttpMgr::VagueSearch(const std::string& name) {
    // An empty name sends nothing, so no search event follows and a caller must not wait for one.
    if (name.empty()) {
        engine::LogError("vague search name cannot empty!");
        return;
    }
    ReadHeaders();
    Get<TeamInfo>(serverUrl + "/team/GetTeams?name=" + engine::UrlEncode(name), SEARCHKEY, Reply::List);
}

// For team "a1", sort -1 and limit 30, the decoded address ends in query={"Team.TeamId":"a1"}, the
// fixed projection, sort={"User.maxlv":-1} and limit=30. Each JSON value is encoded on its own,
// which keeps the separators between the parameters intact.
std::string TeamHttpMgr::MembersUrl(const std::string& base, const std::string& teamId, int maxlvSort, int limit) {
    // The id goes in as a JSON string: a quote in it stays inside the value.
    const std::string query = "{\"Team.TeamId\":" + engine::json::Dump(engine::json::Json(teamId)) + "}";
    const std::string projection =
        R"({"Account.name":1,"Account.photoUrl":1,"User.sumStar":1,"User.maxlv":1,"Team":1})";
    const std::string sort = "{\"User.maxlv\":" + std::to_string(maxlvSort) + "}";
    return base + "/ranking/get?query=" + engine::UrlEncode(query) + "&projection=" + engine::UrlEncode(projection) +
           "&sort=" + engine::UrlEncode(sort) + "&limit=" + std::to_string(limit);
}

void TeamHttpMgr::GetTeamMembers(const std::string& teamId, const std::string& key, int maxlvSort, int limit) {
    // Unlike the other reads, this one also carries the JSON content type.
    WriteHeaders();
    Get<MemberInfo>(MembersUrl(serverUrl, teamId, maxlvSort, limit), key, Reply::List);
}

// Shared by create and edit so that both send the same fields. An edited but empty description
// goes out as an empty string, which stays distinct from null.
TeamHttpMgr::Body TeamHttpMgr::TeamBody(const std::string& name, const std::string& badge, const std::optional<std::string>& desc,
                                        const std::string& type, int requiredLevel) {
    Body body = Body::object();
    body["name"] = name;
    body["badge"] = badge;
    // Never edited: null, as an absent text goes.
    if (desc) body["description"] = *desc;
    else body["description"] = nullptr;
    body["type"] = type;
    body["requiredLevel"] = requiredLevel;
    return body;
}

void TeamHttpMgr::CreateTeam(const std::string& name, const std::string& badge, const std::optional<std::string>& desc,
                             const std::string& type, int requiredLevel) {
    Post<TeamInfo>("/team/CreateTeam", TeamBody(name, badge, desc, type, requiredLevel), CREATETEAMKEY, Reply::Object);
}

void TeamHttpMgr::EditTeam(const std::string& name, const std::string& badge, const std::optional<std::string>& desc,
                           const std::string& type, int requiredLevel) {
    Post<TeamInfo>("/team/UpdateTeam", TeamBody(name, badge, desc, type, requiredLevel), EDITTEAMKEY, Reply::Object);
}

namespace {

// The result travels as a string inside the JSON body, not as a nested object: -1 gives
// {'User.maxlv':-1}. The single quotes need no escaping there.
std::string LeaderSort(int maxlvSort) { return "{'User.maxlv':" + std::to_string(maxlvSort) + "}"; }

}  // namespace

// Names the level field by the same path that the member query sorts on, so the two must be
// changed together.
void TeamHttpMgr::JoinTeam(const std::string& teamId) {
    Body body = Body::object();
    body["TeamId"] = teamId;
    body["RequiredLevelField"] = "User.maxlv";
    body["UserName"] = PlayerName();
    Post<TeamInfo>("/team/JoinTeam", body, JOINTEAMKEY, Reply::Plain);
}

void TeamHttpMgr::LeaveTeam(int maxlvSort) {
    Body body = Body::object();
    body["AlternateLeaderSort"] = LeaderSort(maxlvSort);
    body["UserName"] = PlayerName();
    Post<TeamInfo>("/team/LeaveTeam", body, LEAVETEAMKEY, Reply::Plain);
}

// UserName here is the name of the member being removed, whereas the other requests send the
// player's own.
void TeamHttpMgr::KickTeam(const std::string& userId, const std::string& userName, int maxlvSort) {
    Body body = Body::object();
    body["UserId"] = userId;
    body["UserName"] = userName;
    body["AlternateLeaderSort"] = LeaderSort(maxlvSort);
    Post<TeamInfo>("/team/KickTeam", body, KICKTEAMKEY, Reply::Plain);
}

void TeamHttpMgr::GetJoinTeamApplies() {
    ReadHeaders();
    Get<ApplyJoinTeamInfo>(serverUrl + "/team/GetJoinTeamApplies", GETJOINTEAMAPPLIESKEY, Reply::List);
}

// The id is the GUID of the application, not of the applicant; the join request rows pass it
// through.
void TeamHttpMgr::AgreeJoinTeamApply(const std::string& id) {
    Post<TeamInfo>("/team/AgreeJoinTeamApply", Body{{"GUID", id}}, AGREEJOINTEAMAPPLYKEY, Reply::Plain);
}

void TeamHttpMgr::RejectJoinTeamApply(const std::string& id) {
    Post<TeamInfo>("/team/RejectJoinTeamApply", Body{{"GUID", id}}, REJECTJOINTEAMAPPLYKEY, Reply::Plain);
}

void TeamHttpMgr::GetBoards(const std::string& key) {
    ReadHeaders();
    Get<BoardsInfo>(serverUrl + "/team/GetBoards", key, Reply::List);
}

// Shares its body fields with AskEnergy, but the two differ in path, Type and key, so a chat line
// and an energy request can be under way together.
void TeamHttpMgr::Chat(const std::string& content) {
    Body body = Body::object();
    body["UserName"] = PlayerName();
    body["Content"] = content;
    body["Type"] = "Chat";
    Post<TeamInfo>("/team/CreateTeamBoard", body, CHAT, Reply::Plain);
}

void TeamHttpMgr::AskEnergy() {
    Body body = Body::object();
    body["UserName"] = PlayerName();
    body["Content"] = "";
    body["Type"] = "RequestingLife";
    Post<TeamInfo>("/team/AskLive", body, ASKENERGYKEY, Reply::Plain);
}

void TeamHttpMgr::EnergyHelp(const std::string& id) {
    Body body = Body::object();
    body["GUID"] = id;
    body["UserName"] = PlayerName();
    Post<TeamInfo>("/team/Help", body, ENERGYHELPKEY, Reply::Plain);
}

void TeamHttpMgr::GetLastRequestingEnergy() {
    ReadHeaders();
    Get<ApplyEnergyInfo>(serverUrl + "/team/GetLastRequestingLift", GETLASTREQUESTINGENERGYKEY, Reply::Object);
}

void TeamHttpMgr::AddReceiversInfo(const std::string& GUID) {
    Post<TeamInfo>("/team/AddTeamBoardReceiver", Body{{"GUID", GUID}}, ADDTEAMBOARDRECEIVER, Reply::Plain);
}

// ---- energy requests ----

EnergyHttpMgr* EnergyHttpMgr::I() { return Made(EnergySlot(), "EnergyHttpMgr"); }

void EnergyHttpMgr::Awake() {
    if (EnergySlot() && EnergySlot().get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    HttpMgrBase::Awake();
    EnergySlot() = engine::Ref<EnergyHttpMgr>(this);
    TakeOver();
}

void EnergyHttpMgr::OnDestroy() {
    if (EnergySlot().get() == this) EnergySlot() = nullptr;
}

// Uses the same path and key as ReceiveAllEnergy. While one is in flight the other is dropped, and
// listeners cannot tell from the event name which was sent.
void EnergyHttpMgr::ReceiveEnergy(const std::string& id) {
    Post<EnergysInfo>("/team/ReceiveLive", Body{{"GUID", id}}, RECEIVEENERGYKEY, Reply::Plain);
}

void EnergyHttpMgr::ReceiveAllEnergy(const std::vector<std::string>& idList) {
    Body body = Body::object();
    // The plural field carries an array, where the single form sends one GUID string. An empty
    // list is not filtered out here.
    body["GUIDS"] = idList;
    Post<EnergysInfo>("/team/ReceiveLive", body, RECEIVEENERGYKEY, Reply::Plain);
}

}  // namespace DedazAvodu
