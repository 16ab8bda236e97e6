// What the team features exchange with the game service and keep in
// memory: the JSON records inside the reply envelope (read without regard
// to the letter case of member names; undeclared members ignored, missing
// ones left empty), the shared team state TeamDataMgr::I() the team pages
// fill from their replies, and the badge check every team page applies.
//
//   auto* root = ...;   // a ServerDataRoot<DedazAvodu::TeamInfo>* from "TeamLayer_MyTeam"
//   if (root->code == 1) TeamDataMgr::I().MyTeamInfo(root->hasData ? std::optional(root->data) : std::nullopt);
//   if (TeamDataMgr::I().IsLeader()) ...
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ordered_map.h"
#include "engine/json/json.h"
#include "src/service/envelope.h"

namespace DedazAvodu {

struct TeamInfo {
    std::string id;
    std::string name;
    std::string created;
    std::string badge;
    std::string description;
    std::string type;  // "Open" or "Close"
    int32_t requiredLevel = 0;
    int32_t members = 0;
    int32_t limit = 0;
};

struct MemberInfo {
    struct Id {
        int32_t timestamp = 0;
        int32_t machine = 0;
        int32_t pid = 0;
        int32_t increment = 0;
        std::string creationTime;
    };
    struct User {
        int32_t maxlv = 0;
        int32_t sumStar = 0;
    };
    struct Account {
        std::string name;
        std::string photoUrl;
    };
    struct Team {
        std::string TeamId;
        int32_t Helps = 0;
        bool IsLeader = false;
        std::string LastActivated;
    };
    struct Projection {
        MemberInfo::Id _id;
        MemberInfo::User User;
        MemberInfo::Account Account;
        MemberInfo::Team Team;
    };
    std::string userId;
    Projection projection;
};

enum class BoardInfoType { Join = 0, Leave = 1, RequestingEnergy = 2, Chat = 3, BattlePass = 4 };

struct BoardsInfo {
    struct BoardInfo {
        std::string _t;
        std::string GUID;
        std::optional<std::string> Type;
        std::string UserId;
        std::string UserName;
        std::vector<std::string> Receivers;
        // Present (any value but null): the battle-pass style; its text is not read.
        std::optional<std::string> Extension;
        std::string Created;
        std::string Content;
        int32_t LifeReceived = 0;
        int32_t LifeMax = 0;
        std::vector<std::string> LifeSenders;
        std::string EndTime;

        BoardInfoType GetInfoType() const;
    };
    // Missing (not just empty) when the reply leaves it out.
    std::optional<engine::OrderedMap<std::string, BoardInfo>> Boards;
};

struct EnergysInfo {
    struct EnergyInfo {
        std::string GUID;
        std::string SendUserId;
        std::string SendUserName;
    };
    std::optional<engine::OrderedMap<std::string, EnergyInfo>> Lives;
};

struct ApplyEnergyInfo {
    std::string guid;
    std::string type;
    std::string userId;
    std::string userName;
    int32_t lifeReceived = 0;
    int32_t lifeMax = 0;
    std::vector<std::string> lifeSenders;
    std::string created;
    std::string endTime;
    int64_t endTimeSpan = 0;  // ticks of 100 ns
    bool canHelp = false;
};

struct ApplyJoinTeamInfo {
    struct ApplyInfo {
        std::string GUID;
        std::string TeamId;
        std::string UserId;
        std::string UserName;
        std::string Created;
    };
    ApplyInfo JoinTeamApply;
};

// Envelope data readers: false only when the value is no object.
bool ReadEnvelopeData(const engine::json::Json& value, TeamInfo& out);
bool ReadEnvelopeData(const engine::json::Json& value, MemberInfo& out);
// The board and the lives are shown in the reply's order.
bool ReadEnvelopeData(const engine::json::OrderedJson& value, BoardsInfo& out);
bool ReadEnvelopeData(const engine::json::OrderedJson& value, EnergysInfo& out);
bool ReadEnvelopeData(const engine::json::Json& value, ApplyEnergyInfo& out);
bool ReadEnvelopeData(const engine::json::Json& value, ApplyJoinTeamInfo& out);

}  // namespace DedazAvodu

template <>
struct Envelope::ReadsInOrder<DedazAvodu::BoardsInfo> : std::true_type {};
template <>
struct Envelope::ReadsInOrder<DedazAvodu::EnergysInfo> : std::true_type {};

enum class TeamStatusType { NoTeam = 0, Leader = 1, Member = 2 };

class TeamDataMgr {
public:
    static TeamDataMgr& I();

    const std::optional<DedazAvodu::TeamInfo>& MyTeamInfo() const { return myTeamInfo; }
    void MyTeamInfo(std::optional<DedazAvodu::TeamInfo> v) { myTeamInfo = std::move(v); }
    const std::optional<std::vector<DedazAvodu::MemberInfo>>& MyTeamMemberInfos() const { return myTeamMemberInfos; }
    void MyTeamMemberInfos(std::optional<std::vector<DedazAvodu::MemberInfo>> v) { myTeamMemberInfos = std::move(v); }
    std::vector<DedazAvodu::BoardsInfo>& MyBoardsInfos() { return myBoardsInfos; }
    void MyBoardsInfos(std::vector<DedazAvodu::BoardsInfo> v) { myBoardsInfos = std::move(v); }
    const std::string& CurKickUserId() const { return curKickUserId; }
    void CurKickUserId(std::string v) { curKickUserId = std::move(v); }

    // The player's own row of the member list, or null.
    const DedazAvodu::MemberInfo* GetMyMemberInfo() const;
    bool IsLeader() const;
    TeamStatusType GetTeamStatusType() const;
    bool IsMyTeamMemberInfos(const std::vector<DedazAvodu::MemberInfo>* infos) const;
    bool RemoveKickMember();

private:
    std::optional<DedazAvodu::TeamInfo> myTeamInfo;
    std::optional<std::vector<DedazAvodu::MemberInfo>> myTeamMemberInfos;
    std::vector<DedazAvodu::BoardsInfo> myBoardsInfos;
    std::string curKickUserId;
};

namespace TeamUtils {

// The badge a team page shows: "team-icon-1" ... "team-icon-68" as sent,
// anything else "team-icon-1" (a badge is a resource name from outside).
std::string SafeBadge(const std::string& badge);
// "Sprites/TeamIcon/" + the safe badge.
std::string BadgeSprite(const std::string& badge);

}  // namespace TeamUtils
