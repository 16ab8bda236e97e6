// The team client against the loopback game service in-process: every
// operation's request as sent (method, address, headers, body bytes) and
// the event its reply raises, the member query with a quote in the team id,
// failures, the in-flight refusal, the shared time-outs and the records'
// reading.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/net/http_client.h"
#include "engine/settings/settings.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/data_manager.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/social/team/team_http_mgr.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

using namespace DedazAvodu;

// The real client, with every request kept as it was handed over.
class RecordingHttp final : public engine::HttpClient {
public:
    // Requests still travel to the loopback service through the default client; this class just
    // sits in between.
    std::shared_ptr<engine::HttpClient> real = engine::HttpClient::MakeDefaultService();
    std::vector<engine::HttpRequest> sent;
    engine::HttpHandle Send(engine::HttpRequest request, engine::HttpCallback onDone) override {
        // The copy must be taken before the next line moves the request away.
        sent.push_back(request);
        return real->Send(std::move(request), std::move(onDone));
    }
};

// The code and message of any team envelope.
struct Seen {
    // A common view of the different reply roots, so a test can check code and message without
    // knowing the type. The defaults describe an event of an unknown type: code 0, which no test
    // here expects.
    int code = 0;
    std::string msg;
    bool hasData = false;
    size_t listSize = 0;
    // Holds the whole root by value, for tests that cast it back to its own type to read the data.
    std::any box;  // a copy of the root
};

// The event carries a pointer to its root inside the any. The cast succeeds for exactly that
// pointer type, so a false result means another type or a null pointer, and out is then left
// untouched.
template <class R>
bool Take(const std::any& a, Seen& out) {
    R* const* p = std::any_cast<R*>(&a);
    if (!p || !*p) return false;
    out.box = **p;  // the root lives only while the event runs
    out.code = (*p)->code;
    out.msg = (*p)->msg;
    // The two checks are made at compile time, so one template serves roots with a data flag,
    // roots with a list and roots with neither.
    if constexpr (requires { (*p)->hasData; }) out.hasData = (*p)->hasData;
    if constexpr (requires { (*p)->data.size(); }) out.listSize = (*p)->data.size();
    return true;
}

// Tries the root types in turn and stops at the first that fits. As each cast needs the exact
// type, at most one can match.
Seen Read(const std::any& a) {
    Seen s;
    Take<TeamRoot>(a, s) || Take<TeamListRoot>(a, s) || Take<MemberListRoot>(a, s) || Take<BoardsRoot>(a, s) ||
        Take<EnergysRoot>(a, s) || Take<ApplyEnergyRoot>(a, s) || Take<AppliesRoot>(a, s) ||
        Take<ServerDataRootBase>(a, s);
    return s;
}

// Runs the service inside the test process on its own folder. The folder is declared before the
// service, so the service is destroyed first and the folder outlives it.
class TeamClient : public ::testing::Test {
protected:
    shelftest::World world;
    shelftest::TempFolder dir{"team-service"};
    std::unique_ptr<gameservice::GameService> service;
    std::shared_ptr<RecordingHttp> http = std::make_shared<RecordingHttp>();
    servicetest::Login ann, bob;

    // The service has to be started before its address goes into the settings, and the recorder is
    // installed before a test sends its first request.
    void SetUp() override {
        service = std::make_unique<gameservice::GameService>(servicetest::ServiceOptions(dir.path()));
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
        engine::settings::SetDocument({{"gameServiceBaseUrl", service->BaseUrl()}, {"clientSecret", "00"}});
        ASSERT_TRUE(DB::Init());
        engine::Service<engine::HttpClient>::Install(http);
        ann = servicetest::Guest(*service, "device-ann");
        bob = servicetest::Guest(*service, "device-bob");
        ASSERT_FALSE(ann.token.empty());
        // The levels are chosen for the later checks: Ann's 30 sorts above Bob's 12, and 12 is
        // enough for a team that asks for 5 but not for one that asks for 20.
        ASSERT_TRUE(PutLevel(ann, 30) && PutLevel(bob, 12));
    }
    // Posts with a separate client, so the call does not show up among the recorded requests. A
    // missing reply and a status other than 200 both give false.
    bool PutLevel(const servicetest::Login& who, int level) {
        httplib::Client client("127.0.0.1", service->port());
        auto res = client.Post("/data", {{"Authorization", "Bearer " + who.token}, {"client-version", "1"}},
                               R"({"User.maxPassedLevel":)" + std::to_string(level) + "}", "application/json");
        return res && res->status == 200;
    }
    // The client acts for one account per process, so a test switches player by replacing the
    // token, user id and name together. It must be called before each change of player; otherwise
    // the request carries the previous one's token.
    void As(const servicetest::Login& who, const std::string& name) {
        DataCenter::DataManager::I().sToken = who.token;
        DB::Account->Userid(who.user);
        DB::Account->Name(name);
    }
    // Sends, then waits for the key's one event.
    Seen Call(const std::string& key, const std::function<void()>& send) {
        // Listens before sending, so a reply raised at once is not missed. The two extra steps
        // after the first event give a wrongly repeated one time to arrive. The handler writes to
        // this local list, so it has to be removed before the function returns.
        std::vector<Seen> got;
        DispatcherMgr::On(key, [&got](std::any a) { got.push_back(Read(a)); });
        send();
        world.RunUntil([&] { return !got.empty(); }, 10);
        world.Step(2);
        DispatcherMgr::Off(key);
        EXPECT_EQ(got.size(), 1u) << key;
        // Without an event the default value goes back, and the caller's check of the code fails
        // instead of reading an empty list.
        return got.empty() ? Seen{} : got.front();
    }
    std::string Base() const { return service->BaseUrl(); }
};

// The rows form one story in which Ann creates a team, Bob joins, chats and helps, and Ann
// collects, kicks and leaves. Each row also compares the request as sent, byte for byte in the
// body.
TEST_F(TeamClient, EveryOperationSendsItsRequestAndRaisesItsKey) {
    TeamHttpMgr* team = TeamHttpMgr::I();
    EnergyHttpMgr* energy = EnergyHttpMgr::I();
    // Filled from the replies of earlier rows and read by later ones; the lambdas below capture
    // them by reference for that reason.
    std::string teamId, chatGuid, askGuid, lifeGuid;

    // The address and body are functions because some hold ids that are unknown while the table is
    // being built; they are evaluated after the row's request has gone out.
    struct Op {
        std::string name;
        const servicetest::Login* who;
        std::string key;
        std::function<void()> send;
        std::string method;
        std::function<std::string()> url;
        std::function<std::string()> body;  // empty: a read
        int code;
        std::string msg = {};
    };
    // Wraps a constant body as a function. The inner lambda keeps its own copy of the text.
    auto fixed = [](std::string s) { return [s] { return s; }; };
    // The sort order travels as a string with single quotes inside, not as a nested object. Its -1
    // is the argument given to KickTeam and LeaveTeam.
    const std::string leaderSort = R"("AlternateLeaderSort":"{'User.maxlv':-1}")";
    // The order of the rows is part of the test. Help needs the request id found by the board row,
    // collecting one life needs the id from the lives row, which exists only after Bob's help, and
    // kicking Bob needs him to have joined. Ids such as x1 and g1 are made up, so those rows
    // expect code 2 with a reason.
    std::vector<Op> ops = {
        {"my team, none yet", &ann, "K_MyTeam", [&] { team->GetMyTeam("K_MyTeam"); }, "GET",
         [&] { return Base() + "/team/GetMyTeam"; }, nullptr, 1},
        {"create", &ann, TeamHttpMgr::CREATETEAMKEY,
         [&] { team->CreateTeam("Blue & Co", "team-icon-5", "We \"play\"", "Open", 3); }, "POST",
         [&] { return Base() + "/team/CreateTeam"; },
         fixed(R"({"name":"Blue & Co","badge":"team-icon-5","description":"We \"play\"","type":"Open","requiredLevel":3})"),
         1},
        {"edit", &ann, TeamHttpMgr::EDITTEAMKEY,
         [&] { team->EditTeam("Blue & Co", "team-icon-6", "", "Open", 5); }, "POST",
         [&] { return Base() + "/team/UpdateTeam"; },
         fixed(R"({"name":"Blue & Co","badge":"team-icon-6","description":"","type":"Open","requiredLevel":5})"), 1},
        {"teams", &ann, TeamHttpMgr::GETTEAMSKEY, [&] { team->GetTeams(); }, "GET",
         [&] { return Base() + "/team/GetTeams"; }, nullptr, 1},
        {"search", &ann, TeamHttpMgr::SEARCHKEY, [&] { team->VagueSearch("blue & co"); }, "GET",
         [&] { return Base() + "/team/GetTeams?name=blue%20%26%20co"; }, nullptr, 1},
        {"join", &bob, TeamHttpMgr::JOINTEAMKEY, [&] { team->JoinTeam(teamId); }, "POST",
         [&] { return Base() + "/team/JoinTeam"; },
         [&] { return R"({"TeamId":")" + teamId + R"(","RequiredLevelField":"User.maxlv","UserName":"Bob"})"; }, 1},
        {"members", &ann, "K_Members", [&] { team->GetTeamMembers(teamId, "K_Members", -1, 50); }, "GET",
         [&] { return TeamHttpMgr::MembersUrl(Base(), teamId, -1, 50); }, nullptr, 1},
        {"chat", &bob, TeamHttpMgr::CHAT, [&] { team->Chat("hi all"); }, "POST",
         [&] { return Base() + "/team/CreateTeamBoard"; }, fixed(R"({"UserName":"Bob","Content":"hi all","Type":"Chat"})"),
         1},
        {"ask for lives", &ann, TeamHttpMgr::ASKENERGYKEY, [&] { team->AskEnergy(); }, "POST",
         [&] { return Base() + "/team/AskLive"; },
         fixed(R"({"UserName":"Ann","Content":"","Type":"RequestingLife"})"), 1},
        {"board", &ann, TeamHttpMgr::GETBOARDSKEY, [&] { team->GetBoards(TeamHttpMgr::GETBOARDSKEY); }, "GET",
         [&] { return Base() + "/team/GetBoards"; }, nullptr, 1},
        {"last life request", &ann, TeamHttpMgr::GETLASTREQUESTINGENERGYKEY, [&] { team->GetLastRequestingEnergy(); },
         "GET", [&] { return Base() + "/team/GetLastRequestingLift"; }, nullptr, 1},
        {"help", &bob, TeamHttpMgr::ENERGYHELPKEY, [&] { team->EnergyHelp(askGuid); }, "POST",
         [&] { return Base() + "/team/Help"; }, [&] { return R"({"GUID":")" + askGuid + R"(","UserName":"Bob"})"; }, 1},
        {"receiver", &ann, TeamHttpMgr::ADDTEAMBOARDRECEIVER, [&] { team->AddReceiversInfo(chatGuid); }, "POST",
         [&] { return Base() + "/team/AddTeamBoardReceiver"; }, [&] { return R"({"GUID":")" + chatGuid + R"("})"; }, 1},
        {"lives", &ann, "K_Lives", [&] { energy->GetEnergy("K_Lives"); }, "GET",
         [&] { return Base() + "/team/GetLives"; }, nullptr, 1},
        {"collect one", &ann, EnergyHttpMgr::RECEIVEENERGYKEY, [&] { energy->ReceiveEnergy(lifeGuid); }, "POST",
         [&] { return Base() + "/team/ReceiveLive"; }, [&] { return R"({"GUID":")" + lifeGuid + R"("})"; }, 1},
        {"collect all", &ann, EnergyHttpMgr::RECEIVEENERGYKEY, [&] { energy->ReceiveAllEnergy({"x1", "x2"}); },
         "POST", [&] { return Base() + "/team/ReceiveLive"; }, fixed(R"({"GUIDS":["x1","x2"]})"), 2, "NoLive"},
        {"applications", &ann, TeamHttpMgr::GETJOINTEAMAPPLIESKEY, [&] { team->GetJoinTeamApplies(); }, "GET",
         [&] { return Base() + "/team/GetJoinTeamApplies"; }, nullptr, 1},
        {"agree", &ann, TeamHttpMgr::AGREEJOINTEAMAPPLYKEY, [&] { team->AgreeJoinTeamApply("g1"); }, "POST",
         [&] { return Base() + "/team/AgreeJoinTeamApply"; }, fixed(R"({"GUID":"g1"})"), 2, "NoApply"},
        {"reject", &ann, TeamHttpMgr::REJECTJOINTEAMAPPLYKEY, [&] { team->RejectJoinTeamApply("g2"); }, "POST",
         [&] { return Base() + "/team/RejectJoinTeamApply"; }, fixed(R"({"GUID":"g2"})"), 2, "NoApply"},
        {"kick", &ann, TeamHttpMgr::KICKTEAMKEY, [&] { team->KickTeam(bob.user, "Bob", -1); }, "POST",
         [&] { return Base() + "/team/KickTeam"; },
         [&] { return R"({"UserId":")" + bob.user + R"(","UserName":"Bob",)" + leaderSort + "}"; }, 1},
        {"leave", &ann, TeamHttpMgr::LEAVETEAMKEY, [&] { team->LeaveTeam(-1); }, "POST",
         [&] { return Base() + "/team/LeaveTeam"; }, [&] { return "{" + leaderSort + R"(,"UserName":"Ann"})"; }, 1},
    };

    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        As(*op.who, op.who == &ann ? "Ann" : "Bob");
        const size_t before = http->sent.size();
        Seen seen = Call(op.key, op.send);
        // Exactly one request for each operation, neither a repeat nor a hidden extra read.
        ASSERT_EQ(http->sent.size(), before + 1);
        const engine::HttpRequest& r = http->sent.back();
        EXPECT_EQ(r.method, op.method == "GET" ? engine::HttpMethod::Get : engine::HttpMethod::Post);
        EXPECT_EQ(r.url, op.url());
        // Compared as maps, so the order of the headers does not matter but a missing or
        // additional one fails.
        std::map<std::string, std::string> headers;
        for (const auto& h : r.headers) headers[h.name] = h.value;
        std::map<std::string, std::string> want = {{"client-version", engine::Device::Current().AppVersion()},
                                                   {"Authorization", "Bearer " + op.who->token}};
        // The member read carries the JSON content type too.
        if (op.body || op.key == "K_Members") want["Content-Type"] = "application/json";
        EXPECT_EQ(headers, want);
        // A row without a body function is a read and must send an empty body.
        EXPECT_EQ(r.body, op.body ? op.body() : std::string());
        EXPECT_EQ(seen.code, op.code) << seen.msg;
        // The message is compared just for rows that name one; the others are judged by their
        // code.
        if (!op.msg.empty()) {
            EXPECT_EQ(seen.msg, op.msg);
        }

        // What later rows need from the replies.
        if (op.name == "my team, none yet") {
            EXPECT_FALSE(seen.hasData) << "no team: data null";
        }
        // Asserts rather than expects, because with an empty team id the join and member rows
        // would fail for a misleading reason.
        if (op.name == "create") {
            auto* root = std::any_cast<TeamRoot>(&seen.box);
            ASSERT_TRUE(root);
            ASSERT_TRUE(root->hasData);
            teamId = root->data.id;
            EXPECT_EQ(root->data.members, 1);
            EXPECT_EQ(root->data.badge, "team-icon-5");
        }
        if (op.name == "search") {
            // The team is named "Blue & Co" and the search text is "blue & co".
            EXPECT_EQ(seen.listSize, 1u) << "found by part of the name, any case";
        }
        if (op.name == "members") {
            auto* root = std::any_cast<MemberListRoot>(&seen.box);
            ASSERT_TRUE(root);
            // Bob joined two rows earlier, so both players are listed, with Ann's 30 ahead of
            // Bob's 12.
            ASSERT_EQ(root->data.size(), 2u);
            EXPECT_EQ(root->data[0].userId, ann.user) << "highest level first";
            EXPECT_EQ(root->data[0].projection.User.maxlv, 30);
            EXPECT_TRUE(root->data[0].projection.Team.IsLeader);
            EXPECT_EQ(root->data[1].projection.Account.name, "Bob");
            EXPECT_EQ(root->data[1].projection.Team.TeamId, teamId);
        }
        if (op.name == "board") {
            auto* root = std::any_cast<BoardsRoot>(&seen.box);
            ASSERT_TRUE(root);
            ASSERT_EQ(root->data.size(), 1u);
            ASSERT_TRUE(root->data[0].Boards);
            std::vector<BoardInfoType> kinds;
            // Walks the entries in the order the reply gave them and picks up the two ids that the
            // help and receiver rows send back.
            for (const auto& [guid, entry] : *root->data[0].Boards) {
                kinds.push_back(entry.GetInfoType());
                if (entry.GetInfoType() == BoardInfoType::Chat) chatGuid = guid;
                if (entry.GetInfoType() == BoardInfoType::RequestingEnergy) askGuid = guid;
            }
            // Bob's joining, his chat line and Ann's request each left one entry; creating the
            // team left none.
            EXPECT_EQ(kinds, (std::vector<BoardInfoType>{BoardInfoType::Join, BoardInfoType::Chat,
                                                         BoardInfoType::RequestingEnergy}));
        }
        if (op.name == "last life request") {
            auto* root = std::any_cast<ApplyEnergyRoot>(&seen.box);
            ASSERT_TRUE(root);
            ASSERT_TRUE(root->hasData);
            EXPECT_EQ(root->data.lifeMax, 5);
            EXPECT_TRUE(root->data.canHelp);
        }
        if (op.name == "lives") {
            auto* root = std::any_cast<EnergysRoot>(&seen.box);
            ASSERT_TRUE(root);
            ASSERT_EQ(root->data.size(), 1u);
            ASSERT_TRUE(root->data[0].Lives);
            ASSERT_EQ(root->data[0].Lives->size(), 1u);
            // The one life waiting for Ann is the one Bob sent in the help row, and its id is what
            // the next row collects.
            lifeGuid = root->data[0].Lives->begin()->second.GUID;
            EXPECT_EQ(root->data[0].Lives->begin()->second.SendUserName, "Bob");
        }
    }
}

// Follows a closed team from creation to a change of leader. A code of -1 marks a refusal, while
// code 2 marks a request that was understood but declined with a reason.
TEST_F(TeamClient, TheServiceChecksRolesMembershipAndClosedTeams) {
    TeamHttpMgr* team = TeamHttpMgr::I();
    As(ann, "Ann");
    // The required level of 20 lies between Bob's level now, 12, and the 25 he gets later, so the
    // same join is first declined and then accepted.
    Seen made = Call(TeamHttpMgr::CREATETEAMKEY, [&] { team->CreateTeam("Closed", "team-icon-2", "", "Close", 20); });
    auto* created = std::any_cast<TeamRoot>(&made.box);
    ASSERT_TRUE(created);
    const std::string id = created->data.id;

    As(bob, "Bob");
    // Bob is in no team: he may neither post nor read the board, nor edit.
    EXPECT_EQ(Call(TeamHttpMgr::CHAT, [&] { team->Chat("let me in"); }).code, -1);
    EXPECT_EQ(Call(TeamHttpMgr::GETBOARDSKEY, [&] { team->GetBoards(TeamHttpMgr::GETBOARDSKEY); }).code, -1);
    EXPECT_EQ(Call(TeamHttpMgr::EDITTEAMKEY, [&] { team->EditTeam("Mine", "team-icon-1", "", "Open", 0); }).code, -1);
    // Below the required level.
    Seen low = Call(TeamHttpMgr::JOINTEAMKEY, [&] { team->JoinTeam(id); });
    // The level is checked before an application is filed, so this attempt leaves nothing for Ann
    // to see; one application is found further down, not two.
    EXPECT_EQ(low.code, 2);
    EXPECT_EQ(low.msg, "RequiredLevel");
    ASSERT_TRUE(PutLevel(bob, 25));
    // A closed team only files the application.
    EXPECT_EQ(Call(TeamHttpMgr::JOINTEAMKEY, [&] { team->JoinTeam(id); }).code, 1);
    // The join was answered with code 1, yet Bob has no team: on a closed team success means that
    // the application was filed.
    EXPECT_FALSE(Call("K_Mine", [&] { team->GetMyTeam("K_Mine"); }).hasData);
    EXPECT_EQ(Call(TeamHttpMgr::GETJOINTEAMAPPLIESKEY, [&] { team->GetJoinTeamApplies(); }).code, -1)
        << "only the leader sees applications";

    As(ann, "Ann");
    Seen filed = Call(TeamHttpMgr::GETJOINTEAMAPPLIESKEY, [&] { team->GetJoinTeamApplies(); });
    auto* applies = std::any_cast<AppliesRoot>(&filed.box);
    ASSERT_TRUE(applies);
    ASSERT_EQ(applies->data.size(), 1u);
    // Copied out for the two answers below: Bob's own attempt is refused, and the application must
    // still be there for Ann to accept.
    const std::string guid = applies->data[0].JoinTeamApply.GUID;
    EXPECT_EQ(applies->data[0].JoinTeamApply.UserName, "Bob");

    As(bob, "Bob");
    EXPECT_EQ(Call(TeamHttpMgr::AGREEJOINTEAMAPPLYKEY, [&] { team->AgreeJoinTeamApply(guid); }).code, -1)
        << "the applicant cannot accept himself";
    As(ann, "Ann");
    EXPECT_EQ(Call(TeamHttpMgr::AGREEJOINTEAMAPPLYKEY, [&] { team->AgreeJoinTeamApply(guid); }).code, 1);

    As(bob, "Bob");
    // Ann's acceptance is what makes Bob a member; he sends no second join.
    EXPECT_TRUE(Call("K_Mine", [&] { team->GetMyTeam("K_Mine"); }).hasData);
    EXPECT_EQ(Call(TeamHttpMgr::KICKTEAMKEY, [&] { team->KickTeam(ann.user, "Ann", -1); }).code, -1)
        << "a member does not kick";
    // The leader leaves: the other member leads.
    As(ann, "Ann");
    EXPECT_EQ(Call(TeamHttpMgr::LEAVETEAMKEY, [&] { team->LeaveTeam(-1); }).code, 1);
    As(bob, "Bob");
    Seen listed = Call("K_Members", [&] { team->GetTeamMembers(id, "K_Members", -1, 50); });
    auto* members = std::any_cast<MemberListRoot>(&listed.box);
    ASSERT_TRUE(members);
    // Ann is gone from the list, and leadership has passed to Bob although he did nothing himself.
    ASSERT_EQ(members->data.size(), 1u);
    EXPECT_TRUE(members->data[0].projection.Team.IsLeader);

    // A network failure also gives code -1, so the service's log is counted to tell them apart.
    // The six are the chat, the board, the edit, Bob's look at the applications, his attempt to
    // accept himself and the kick.
    int forbidden = 0;
    for (const auto& e : service->RequestLog()) forbidden += e.status == 403;
    EXPECT_EQ(forbidden, 6) << "each refusal is the service's";
}

TEST_F(TeamClient, AQuoteInTheTeamIdStaysInsideTheMemberQuery) {
    As(ann, "Ann");
    // Unescaped, this id would close the filter object and add a second key to it. In the expected
    // address each quote of the id appears as %5C%22, a backslash and a quote, so the id remains
    // one string value.
    const std::string url = TeamHttpMgr::MembersUrl("http://s", "a\"},\"x\":{\"b", -1, 50);
    EXPECT_EQ(url,
              "http://s/ranking/get?query=%7B%22Team.TeamId%22%3A%22a%5C%22%7D%2C%5C%22x%5C%22%3A%7B%5C%22b%22%7D"
              "&projection=%7B%22Account.name%22%3A1%2C%22Account.photoUrl%22%3A1%2C%22User.sumStar%22%3A1%2C%22User."
              "maxlv%22%3A1%2C%22Team%22%3A1%7D&sort=%7B%22User.maxlv%22%3A-1%7D&limit=50");
    // The service reads it as one filter by that odd id: no rows, no refusal.
    Seen seen = Call("K_Members", [&] { TeamHttpMgr::I()->GetTeamMembers("a\"},\"x\":{\"b", "K_Members", -1, 50); });
    // Code 1 with an empty list means that the query was accepted and matched nobody; a changed
    // shape would have been refused.
    EXPECT_EQ(seen.code, 1);
    EXPECT_EQ(seen.listSize, 0u);
    // A query of another shape is refused.
    httplib::Client client("127.0.0.1", service->port());
    // Sent by hand, because the team client builds the member query in one fixed shape. The empty
    // filter names no team, and the service answers it with 400.
    auto res = client.Get(
        "/ranking/get?query=%7B%7D&projection=%7B%7D&sort=%7B%22User.maxlv%22%3A-1%7D&limit=50",
        {{"Authorization", "Bearer " + ann.token}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

// The order matters: the default time-outs have to be seen before a team client is created, and
// the service is stopped last because the steps before it need replies.
TEST_F(TeamClient, FailuresRefusalsAndTimeOuts) {
    As(ann, "Ann");
    // Before a team client exists the sender has its defaults.
    OwnHttpMgr::I().SendGet(Base() + "/common/time", nullptr, [](const engine::HttpResponse*) {}, "plain");
    EXPECT_EQ(http->sent.back().timeout, 60);
    EXPECT_EQ(http->sent.back().connectTimeout, 20);
    // Asking for the instance is enough to shorten the time-outs of the shared sender, from 60 to
    // 5 and from 20 to 2, also for requests that have nothing to do with teams.
    EnergyHttpMgr::I();
    OwnHttpMgr::I().SendGet(Base() + "/common/time", nullptr, [](const engine::HttpResponse*) {}, "plain2");
    EXPECT_EQ(http->sent.back().timeout, 5) << "every request of the process from now on";
    EXPECT_EQ(http->sent.back().connectTimeout, 2);
    // Gives the two plain reads time to finish before requests are counted.
    world.Step(4);

    // Two reads under one key before the reply: one request, one event.
    TeamHttpMgr* team = TeamHttpMgr::I();
    int events = 0;
    DispatcherMgr::On(TeamHttpMgr::GETTEAMSKEY, [&events](std::any) { ++events; });
    const size_t before = http->sent.size();
    team->GetTeams();
    // Sent without a step in between, so the first request is still in flight and the second is
    // dropped rather than queued.
    team->GetTeams();
    world.RunUntil([&] { return events > 0; }, 10);
    // Runs on after the first event so that a second one, if raised, would be counted.
    world.Step(4);
    EXPECT_EQ(http->sent.size(), before + 1);
    EXPECT_EQ(events, 1);

    // An empty search logs and sends nothing.
    team->VagueSearch("");
    EXPECT_EQ(http->sent.size(), before + 1);
    EXPECT_TRUE(world.Logged("vague search name cannot empty!"));

    // Without a service: the network-failure envelopes.
    service->Stop();
    Seen list = Call(TeamHttpMgr::GETBOARDSKEY, [&] { team->GetBoards(TeamHttpMgr::GETBOARDSKEY); });
    EXPECT_EQ(list.code, -1);
    EXPECT_EQ(list.msg, "Please check the network！");
    EXPECT_EQ(list.listSize, 0u);
    // The listener still gets the type it expects, a board root with an empty list, so it can read
    // it as it would a normal reply.
    EXPECT_TRUE(std::any_cast<BoardsRoot>(&list.box)->data.empty());
    Seen object = Call("K_Mine", [&] { team->GetMyTeam("K_Mine"); });
    EXPECT_EQ(object.code, -1);
    // For a single object the flag is what tells that there is no data; listeners have to look at
    // it before using the fields.
    EXPECT_FALSE(object.hasData);
    EXPECT_TRUE(world.Logged("Request own server. code:-1   error:Please check the network！"));
}

// Needs no world or service, as the records are read straight from text.
TEST(TeamRecords, ReadWithoutLetterCaseKindsAndBadges) {
    engine::json::Json doc;
    ASSERT_TRUE(engine::json::Parse(
        R"({"ID":"t1","NAME":"Reds","members":3,"REQUIREDLEVEL":7,"extra":1,
            "boards":{"b1":{"type":"JoinTeam","USERNAME":"Al"},"b2":{"Type":"Hello","extension":{"a":1}},
                      "b3":{},"b4":{"Type":"BattlePassActivity"},"b5":{"Type":"RequestingLife","LIFEMAX":5},
                      "b6":{"Type":"LeaveTeam"},"b7":{"Type":""}}})",
        doc));
    // One document is read as two kinds of record. Here the capitalised keys must still find their
    // fields, and keys the team record does not know must not make the read fail.
    TeamInfo team;
    ASSERT_TRUE(ReadEnvelopeData(doc, team));
    EXPECT_EQ(team.id, "t1");
    EXPECT_EQ(team.name, "Reds");
    EXPECT_EQ(team.members, 3);
    EXPECT_EQ(team.requiredLevel, 7);
    // The boards are read from an ordered document, so the text is written out and parsed again.
    // The keys b1 to b7 are already in alphabetical order, so the expected sequence holds even if
    // the first form sorts them.
    engine::json::OrderedJson ordered;
    ASSERT_TRUE(engine::json::Parse(engine::json::Dump(doc), ordered));
    BoardsInfo boards;
    ASSERT_TRUE(ReadEnvelopeData(ordered, boards));
    ASSERT_TRUE(boards.Boards);
    std::vector<BoardInfoType> kinds;
    for (const auto& [key, b] : *boards.Boards) kinds.push_back(b.GetInfoType());
    // An unknown type (b2), a missing one (b3) and an empty one (b7) all count as chat, so an
    // unfamiliar entry still has a kind.
    EXPECT_EQ(kinds, (std::vector<BoardInfoType>{BoardInfoType::Join, BoardInfoType::Chat, BoardInfoType::Chat,
                                                 BoardInfoType::BattlePass, BoardInfoType::RequestingEnergy,
                                                 BoardInfoType::Leave, BoardInfoType::Chat}));
    EXPECT_EQ(boards.Boards->at("b1").UserName, "Al");
    // A present extension is kept even though the entry's type is unknown, and an absent one stays
    // empty rather than becoming an empty object.
    EXPECT_TRUE(boards.Boards->at("b2").Extension.has_value());
    EXPECT_FALSE(boards.Boards->at("b3").Extension.has_value());
    EXPECT_EQ(boards.Boards->at("b5").LifeMax, 5);
    // A set without a map has none, an empty map is one.
    BoardsInfo none, empty;
    // Both reads succeed, so success alone does not say that there is a map; code that uses Boards
    // has to test it first.
    ASSERT_TRUE(ReadEnvelopeData(engine::json::OrderedJson::parse("{}"), none));
    ASSERT_TRUE(ReadEnvelopeData(engine::json::OrderedJson::parse(R"({"Boards":{}})"), empty));
    EXPECT_FALSE(none.Boards);
    ASSERT_TRUE(empty.Boards);
    EXPECT_TRUE(empty.Boards->empty());

    // Numbers 1 to 68 pass unchanged, tested at both ends. What does not match exactly becomes the
    // first icon: 0 and 69 are out of range, 07 has a leading zero, 5x has a trailing letter, and
    // a path or an empty text is no badge name.
    const std::vector<std::pair<std::string, std::string>> badges = {
        {"team-icon-1", "team-icon-1"}, {"team-icon-68", "team-icon-68"}, {"team-icon-69", "team-icon-1"},
        {"team-icon-0", "team-icon-1"}, {"team-icon-07", "team-icon-1"},  {"../../etc", "team-icon-1"},
        {"team-icon-5x", "team-icon-1"}, {"", "team-icon-1"}};
    for (const auto& [in, out] : badges) EXPECT_EQ(TeamUtils::SafeBadge(in), out) << in;
}

}  // namespace
