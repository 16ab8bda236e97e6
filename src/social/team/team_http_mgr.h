// The team service client: every team request builds its address, headers
// and compact JSON body, goes through the shared sender OwnHttpMgr under its
// request key, and its reply (or the network-failure envelope) is emitted as
// the string event named after that key, with the envelope as its one
// argument (a pointer to its exact type). Nothing is called back directly.
//
//   DispatcherMgr::On("TeamHttp_GetBoards", this, &Page::OnBoards);  // void OnBoards(BoardsRoot*)
//   DedazAvodu::TeamHttpMgr::I()->GetBoards("TeamHttp_GetBoards");
//
// A second request under a key still in flight is dropped by the sender: no
// request, no event. Creating either client sets the shared sender's
// time-outs to 5 s (request) and 2 s (connect) for the rest of the process.
// Both clients live on kept scene objects made on first use. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "src/service/envelope.h"
#include "src/service/http_senders.h"
#include "src/social/team/team_records.h"

namespace DedazAvodu {

using TeamRoot = ServerDataRoot<TeamInfo>;
using TeamListRoot = ServerDataListRoot<TeamInfo>;
using MemberListRoot = ServerDataListRoot<MemberInfo>;
using BoardsRoot = ServerDataListRoot<BoardsInfo>;
using EnergysRoot = ServerDataListRoot<EnergysInfo>;
using ApplyEnergyRoot = ServerDataRoot<ApplyEnergyInfo>;
using AppliesRoot = ServerDataListRoot<ApplyJoinTeamInfo>;

class ShareHttpMgr : public HttpMgrBase {
public:
    static constexpr const char* GETMYTEAMKEY = "TeamHttp_GetMyTeam";
    static constexpr const char* GETENERGYKEY = "TeamHttp_GetEnergy";

    void GetMyTeam(const std::string& key);
    void GetEnergy(const std::string& key);

protected:
    enum class Reply { Object, List, Plain };
    using Body = engine::json::OrderedJson;

    // Header set G: the client version and the bearer token of the login.
    void ReadHeaders();
    // Header set P: G plus the JSON content type.
    void WriteHeaders();
    template <class T>
    void Get(const std::string& url, const std::string& key, Reply reply);
    template <class T>
    void Post(const std::string& path, const Body& body, const std::string& key, Reply reply);
    // The player's display name, as the account shows it.
    static std::string PlayerName();
    // The registration of a created client and the shared time-outs.
    void TakeOver();
};

class TeamHttpMgr : public ShareHttpMgr {
public:
    static constexpr const char* GETTEAMSKEY = "TeamHttp_GetTeams";
    static constexpr const char* SEARCHKEY = "TeamHttp_Search";
    static constexpr const char* GETTEAMMEMBERSKEY = "TeamHttp_GetTeamMembers";
    static constexpr const char* CREATETEAMKEY = "TeamHttp_CreateTeam";
    static constexpr const char* EDITTEAMKEY = "TeamHttp_EditTeam";
    static constexpr const char* JOINTEAMKEY = "TeamHttp_JoinTeam";
    static constexpr const char* LEAVETEAMKEY = "TeamHttp_LeaveTeam";
    static constexpr const char* KICKTEAMKEY = "TeamHttp_KickTeam";
    static constexpr const char* GETJOINTEAMAPPLIESKEY = "TeamHttp_GetJoinTeamApplies";
    static constexpr const char* AGREEJOINTEAMAPPLYKEY = "TeamHttp_AgreeJoinTeamApply";
    static constexpr const char* REJECTJOINTEAMAPPLYKEY = "TeamHttp_RejectJoinTeamApply";
    static constexpr const char* GETBOARDSKEY = "TeamHttp_GetBoards";
    static constexpr const char* ASKENERGYKEY = "TeamHttp_AskEnergy";
    static constexpr const char* ENERGYHELPKEY = "TeamHttp_EnergyHelp";
    static constexpr const char* GETLASTREQUESTINGENERGYKEY = "TeamHttp_GetLastRequestingEnergy";
    static constexpr const char* CHAT = "TeamHttp_Chat";
    static constexpr const char* ADDTEAMBOARDRECEIVER = "TeamHttp_AddTeamBoardReceiver";

    // The live client, made on a kept object "TeamHttpMgr" when there is none.
    static TeamHttpMgr* I();

    void GetTeams();
    void VagueSearch(const std::string& name);
    void GetTeamMembers(const std::string& teamId, const std::string& key, int maxlvSort, int limit);
    void CreateTeam(const std::string& name, const std::string& badge, const std::optional<std::string>& desc,
                    const std::string& type, int requiredLevel);
    void EditTeam(const std::string& name, const std::string& badge, const std::optional<std::string>& desc,
                  const std::string& type, int requiredLevel);
    void JoinTeam(const std::string& teamId);
    void LeaveTeam(int maxlvSort);
    void KickTeam(const std::string& userId, const std::string& userName, int maxlvSort);
    void GetJoinTeamApplies();
    void AgreeJoinTeamApply(const std::string& id);
    void RejectJoinTeamApply(const std::string& id);
    void GetBoards(const std::string& key);
    void Chat(const std::string& content);
    void AskEnergy();
    void EnergyHelp(const std::string& id);
    void GetLastRequestingEnergy();
    void AddReceiversInfo(const std::string& GUID);

    // The member query's address: a query over the players' documents of
    // one team, every value JSON-escaped and percent-encoded.
    static std::string MembersUrl(const std::string& serverUrl, const std::string& teamId, int maxlvSort, int limit);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static Body TeamBody(const std::string& name, const std::string& badge, const std::optional<std::string>& desc,
                         const std::string& type, int requiredLevel);
};

class EnergyHttpMgr : public ShareHttpMgr {
public:
    static constexpr const char* RECEIVEENERGYKEY = "TeamHttp_ReceiveEnergy";

    static EnergyHttpMgr* I();

    void ReceiveEnergy(const std::string& id);
    void ReceiveAllEnergy(const std::vector<std::string>& idList);

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace DedazAvodu
