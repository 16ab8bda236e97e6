// Players on one loopback game service, each on a device of their own: Ann
// makes a team, Bob joins it and opens the team tab on its board, Ann
// writes on the board and Bob's board shows it within one poll; Eve, in no
// team, cannot post to it. And a team's whole life through its pages: a
// closed team founded, an application accepted, the team opened, a search
// and join, lives asked for, sent and taken, a member removed. And one
// open life request per player.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "engine/core/template.h"
#include "engine/settings/settings.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/data_manager.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/social/team/get_energy_layer.h"
#include "src/social/team/team_board.h"
#include "src/social/team/team_create.h"
#include "src/social/team/team_join_request.h"
#include "src/social/team/team_pages.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"
#include "src/social/team/team_http_mgr.h"
#include "src/social/team/team_layer.h"
#include "tests/support/screens.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

using namespace DedazAvodu;

struct Device {
    shelftest::World world;
    shelftest::Screens screens{world};
    servicetest::Login login;

    Device(gameservice::GameService& service, const std::string& device, const std::string& name) {
        engine::settings::SetDocument({{"gameServiceBaseUrl", service.BaseUrl()}, {"clientSecret", "00"}});
        EXPECT_TRUE(DB::Init());
        login = servicetest::Guest(service, device);
        DB::Account->Userid(login.user);
        DB::Account->Name(name);
        DB::User->MaxPassedLevel(40);
        DataCenter::DataManager::I().bLogined = true;
        DataCenter::DataManager::I().sToken = login.token;
        cf_const::teamUnlockLv = 20;
        cf_const::teamMaxMembers = 30;
    }
    // Sends and waits for the key's reply code.
    int Request(const std::string& key, const std::function<void()>& send, std::string* teamId = nullptr) {
        int code = 0;
        DispatcherMgr::On(key, [&code, teamId](std::any a) {
            if (auto* const* root = std::any_cast<TeamRoot*>(&a)) {
                code = (*root)->code;
                if (teamId && (*root)->hasData) *teamId = (*root)->data.id;
            } else if (auto* const* plain = std::any_cast<ServerDataRootBase*>(&a)) {
                code = (*plain)->code;
            }
        });
        send();
        world.RunUntil([&] { return code != 0; }, 10);
        DispatcherMgr::Off(key);
        return code;
    }
};

std::vector<std::string> Contents(TeamBoard* board) {
    std::vector<std::string> out;
    for (const auto& e : board->pScroll->boardInfos) out.push_back(e.UserName + ":" + e.Content);
    return out;
}

TEST(TeamPlayers, AMessageOnTheBoardReachesTheOtherMemberWithinOnePoll) {
    shelftest::TempFolder dir("team-players");
    gameservice::GameService service(servicetest::ServiceOptions(dir.path()));
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;

    std::string teamId;
    servicetest::Login ann;
    {
        Device a(service, "device-ann", "Ann");
        ann = a.login;
        ASSERT_EQ(a.Request(TeamHttpMgr::CREATETEAMKEY,
                            [] { TeamHttpMgr::I()->CreateTeam("Shelf Stars", "team-icon-12", "Daily", "Open", 0); },
                            &teamId),
                  1);
        ASSERT_FALSE(teamId.empty());
    }
    {
        Device b(service, "device-bob", "Bob");
        ASSERT_EQ(b.Request(TeamHttpMgr::JOINTEAMKEY, [&] { TeamHttpMgr::I()->JoinTeam(teamId); }), 1);
        engine::GameObject* go = engine::Instantiate(TeamLayer::TemplatePath, b.screens.layers()->gameObject());
        ASSERT_TRUE(go);
        auto* layer = go->GetComponent<TeamLayer>();
        auto board = [layer] { return dynamic_cast<TeamBoard*>(layer->Page(TeamLayer::functionType::Board)); };
        ASSERT_TRUE(b.world.RunUntil([&] { return board() && board()->pScroll->count() == 1; }, 10));
        EXPECT_EQ(b.screens.Text(board(), "TeamName"), "Shelf Stars");
        EXPECT_EQ(b.screens.Text(board(), "OnlineMemberCount"), "2/30");
        EXPECT_EQ(board()->pScroll->boardInfos[0].GetInfoType(), BoardInfoType::Join);

        // Ann writes meanwhile, from her device's session.
        httplib::Client client("127.0.0.1", service.port());
        auto res = client.Post("/team/CreateTeamBoard",
                               {{"Authorization", "Bearer " + ann.token}, {"client-version", "1"}},
                               R"({"UserName":"Ann","Content":"Welcome, Bob!","Type":"Chat"})", "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);

        // Within one poll of the board (at most 20 s of game time).
        const float poll = board()->pollSeconds();
        b.world.Step(static_cast<int>((poll - 1) * 64));
        EXPECT_EQ(board()->pScroll->count(), 1) << "not before the poll";
        ASSERT_TRUE(b.world.RunUntil([&] { return board()->pScroll->count() == 2; }, 10));
        EXPECT_EQ(Contents(board()), (std::vector<std::string>{"Bob:", "Ann:Welcome, Bob!"}));
        auto* cell = board()->pScroll->ItemAt(1)->GetComponent<ChatItemInBoard>();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->itemsUI[1].nameTex->text, "Ann");
        EXPECT_EQ(cell->itemsUI[1].contentTex->text, "Welcome, Bob!");
    }
    {
        Device e(service, "device-eve", "Eve");
        EXPECT_EQ(e.Request(TeamHttpMgr::CHAT, [] { TeamHttpMgr::I()->Chat("let me in"); }), -1);
    }
    int refused = 0;
    for (const auto& entry : service.RequestLog())
        refused += entry.target == "/team/CreateTeamBoard" && entry.status == 403;
    EXPECT_EQ(refused, 1) << "the service refused the outsider";
}

// A page of the device's, made under its canvas.
template <class T>
T* PageOn(Device& d, const std::string& path) {
    engine::GameObject* go = engine::Instantiate(path, d.screens.layers()->gameObject());
    return go ? go->GetComponent<T>() : nullptr;
}

// Opens the team tab, waits for its board to show a life request and sends
// one life to it; true when the gold for it arrived.
bool HelpOnTheBoard(Device& d) {
    engine::GameObject* go = engine::Instantiate(TeamLayer::TemplatePath, d.screens.layers()->gameObject());
    auto* layer = go->GetComponent<TeamLayer>();
    auto board = [layer] { return dynamic_cast<TeamBoard*>(layer->Page(TeamLayer::functionType::Board)); };
    RequestItemInBoard* cell = nullptr;
    d.world.RunUntil(
        [&] {
            TeamBoard* b = board();
            if (!b) return false;
            for (int i = 0; i < b->pScroll->count(); ++i)
                if (engine::GameObject* item = b->pScroll->ItemAt(i))
                    if (auto* c = item->GetComponent<RequestItemInBoard>(); c && c->helpBtn->interactable()) cell = c;
            return cell != nullptr;
        },
        10);
    if (!cell) return false;
    const int gold = DB::Bag->GetProp(PropID::Money);
    d.world.Step(40);  // the mask of the first reads is gone
    if (!d.world.Click(cell->helpBtn->gameObject())) return false;
    return d.world.RunUntil([&] { return DB::Bag->GetProp(PropID::Money) == gold + 1; }, 10);
}

int Post(gameservice::GameService& service, const std::string& token, const std::string& path, const std::string& body) {
    httplib::Client client("127.0.0.1", service.port());
    auto res = client.Post(path, {{"Authorization", "Bearer " + token}, {"client-version", "1"}}, body,
                           "application/json");
    return res ? res->status : 0;
}

TEST(TeamPlayers, ATeamFoundedOpenedJoinedHelpedAndThinnedOut) {
    shelftest::TempFolder dir("team-road");
    gameservice::GameService service(servicetest::ServiceOptions(dir.path()));
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    servicetest::Login ann, bob, cy;

    // Ann founds a closed team with the create page: it costs her its price.
    {
        Device a(service, "device-ann", "Ann");
        ann = a.login;
        cf_const::costOfCreateTeam = 500;
        DB::Bag->SetProp("Money", 600);
        auto* create = PageOn<TeamCreate>(a, TeamCreate::TemplatePath);
        create->Show(false);
        create->baseInfoUI->_NameEndEdit("Night Owls");
        ASSERT_TRUE(a.world.Click(create->limitInfoUI->typeRightBtn->gameObject()));
        ASSERT_EQ(create->limitInfoUI->teamType, "Close");
        ASSERT_TRUE(a.world.Click(create->createBtn->gameObject()));
        ASSERT_TRUE(a.world.RunUntil([] { return TeamDataMgr::I().MyTeamInfo().has_value(); }, 10));
        EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 100);
        EXPECT_EQ(TeamDataMgr::I().MyTeamInfo()->type, "Close");
    }
    std::string teamId;
    {
        Device b(service, "device-bob", "Bob");
        bob = b.login;
        ASSERT_EQ(b.Request(TeamHttpMgr::JOINTEAMKEY, [&] {
            httplib::Client client("127.0.0.1", service.port());
            auto res = client.Get("/team/GetTeams", {{"Authorization", "Bearer " + bob.token}});
            teamId = nlohmann::json::parse(res->body)["data"][0]["id"].get<std::string>();
            TeamHttpMgr::I()->JoinTeam(teamId);
        }), 1);
        EXPECT_EQ(b.Request(ShareHttpMgr::GETMYTEAMKEY, [] { TeamHttpMgr::I()->GetMyTeam(ShareHttpMgr::GETMYTEAMKEY); }),
                  1);
        EXPECT_FALSE(TeamDataMgr::I().MyTeamInfo()) << "an application, not yet a member";
    }
    // Ann accepts Bob on the requests page, then opens the team to all.
    {
        Device a(service, "device-ann", "Ann");
        auto* requests = PageOn<TeamJoinRequest>(a, TeamJoinRequest::TemplatePath);
        ASSERT_TRUE(a.world.RunUntil([&] { return requests->pScroll->count() == 1; }, 10));
        ASSERT_TRUE(a.world.Click(shelftest::World::FindPart(requests->pScroll->ItemAt(0), "BtnYes")));
        ASSERT_TRUE(a.world.RunUntil([&] { return requests->pScroll->count() == 0; }, 10));
        ASSERT_EQ(a.Request(TeamHttpMgr::EDITTEAMKEY,
                            [] { TeamHttpMgr::I()->EditTeam("Night Owls", "team-icon-1", "", "Open", 0); }),
                  1);
    }
    // Cy finds it by a part of its name and is in at once.
    {
        Device c(service, "device-cy", "Cy");
        cy = c.login;
        auto* search = PageOn<TeamSearch>(c, TeamSearch::TemplatePath);
        int joined = 0;
        search->onJoinSuccess = [&joined] { ++joined; };
        search->Show(false);
        search->inputName->SetTextWithoutNotify("owls");
        ASSERT_TRUE(c.world.Click(search->searchBtn->gameObject()));
        ASSERT_TRUE(c.world.RunUntil([&] { return search->pScroll->count() == 1; }, 10));
        ASSERT_TRUE(c.world.Click(shelftest::World::FindPart(search->pScroll->ItemAt(0), "JoinBtn")));
        c.world.Step(30);
        auto* dialog = dynamic_cast<TeamJoinDialog*>(c.screens.layers()->GetLayerController(3)->CurrentContent());
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(c.world.RunUntil([&] { return dialog->pScroll->count() == 2; }, 10)) << "Ann and Bob";
        ASSERT_TRUE(c.world.Click(dialog->joinBtn->gameObject()));
        ASSERT_TRUE(c.world.RunUntil([&] { return joined == 1; }, 10));
        EXPECT_GT(DB::Team->AddTeamTime(), 0);
    }
    // Bob asks for lives; Ann and Cy each send one from their boards.
    {
        Device b(service, "device-bob", "Bob");
        ASSERT_EQ(b.Request(TeamHttpMgr::ASKENERGYKEY, [] { TeamHttpMgr::I()->AskEnergy(); }), 1);
    }
    {
        Device a(service, "device-ann", "Ann");
        EXPECT_TRUE(HelpOnTheBoard(a));
    }
    {
        Device c(service, "device-cy", "Cy");
        EXPECT_TRUE(HelpOnTheBoard(c));
    }
    // Bob, three lives below the cap, takes both on the get-energy tab.
    {
        Device b(service, "device-bob", "Bob");
        cf_const::maxEnergyRecover = 5;
        cf_const::maxEnergyUpperLimit = 99;
        auto* page = PageOn<GetEnergyLayer>(b, GetEnergyLayer::TemplatePath);
        ASSERT_TRUE(b.world.RunUntil([&] { return page->pScroll->count() == 2; }, 10));
        // The first replies settle first.
        b.world.Step(64);
        ASSERT_TRUE(b.world.RunUntil([&] { return !b.screens.Active(page, "GetEnergyMask"); }, 10));
        DB::Bag->SetProp("Energy", 2);
        for (int left = 1; left >= 0; --left) {
            // Each taken gift keeps the mask up until the fresh list arrives.
            ASSERT_TRUE(b.world.RunUntil([&] { return !b.screens.Active(page, "GetEnergyMask"); }, 10));
            b.world.Step(8);
            ASSERT_TRUE(b.world.RunUntil([&] { return !b.screens.Active(page, "GetEnergyMask"); }, 10));
            ASSERT_TRUE(b.world.Click(shelftest::World::FindPart(page->pScroll->ItemAt(0), "BtnGet")));
            ASSERT_TRUE(b.world.RunUntil([&] { return page->pScroll->count() == left; }, 10));
        }
        EXPECT_EQ(DB::Bag->GetProp(PropID::Energy), 4);
        ASSERT_TRUE(b.world.RunUntil([&] { return page->objTips->activeSelf(); }, 10)) << "no gifts left";
        // Only the leader removes a member.
        EXPECT_EQ(Post(service, bob.token, "/team/KickTeam",
                       R"({"UserId":")" + cy.user + R"(","UserName":"Cy","AlternateLeaderSort":"{'User.maxlv':-1}"})"),
                  403);
    }
    // Cy's team tab is open when Ann removes Cy: within one poll Cy sees the teams page.
    {
        Device c(service, "device-cy", "Cy");
        engine::GameObject* go = engine::Instantiate(TeamLayer::TemplatePath, c.screens.layers()->gameObject());
        auto* layer = go->GetComponent<TeamLayer>();
        ASSERT_TRUE(c.world.RunUntil([&] { return layer->Page(TeamLayer::functionType::Board) != nullptr; }, 10));
        ASSERT_EQ(Post(service, ann.token, "/team/KickTeam",
                       R"({"UserId":")" + cy.user + R"(","UserName":"Cy","AlternateLeaderSort":"{'User.maxlv':-1}"})"),
                  200);
        int stepped = 0;
        ASSERT_TRUE(c.world.RunUntil(
            [&] {
                ++stepped;
                return layer->Page(TeamLayer::functionType::Team) != nullptr;
            },
            15));
        EXPECT_LE(stepped, static_cast<int>(TeamLayer::LoopSeconds * 64) + 64) << "within one poll";
        EXPECT_FALSE(TeamDataMgr::I().MyTeamInfo());
    }
}

// A player has one life request at a time: a second ask while the first
// is open is refused and leaves the first with its lives and helpers; once
// it has ended, a new one takes its place.
TEST(TeamPlayers, ANewLifeRequestWaitsUntilTheLastHasEnded) {
    shelftest::TempFolder dir("team-lives");
    auto options = servicetest::ServiceOptions(dir.path());
    auto clock = std::make_shared<std::atomic<int64_t>>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    options.clock = [clock] { return clock->load(); };
    gameservice::GameService service(options);
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    servicetest::Login ann;
    std::string teamId;
    auto requests = [&] {
        httplib::Client client("127.0.0.1", service.port());
        auto res = client.Get("/team/GetBoards", {{"Authorization", "Bearer " + ann.token}, {"client-version", "1"}});
        std::vector<nlohmann::json> out;
        if (!res || res->status != 200) return out;
        const nlohmann::json reply = nlohmann::json::parse(res->body);
        for (const auto& e : reply["data"][0]["Boards"])
            if (e["Type"] == "RequestingLife") out.push_back(e);
        return out;
    };
    {
        Device a(service, "device-ann", "Ann");
        ann = a.login;
        ASSERT_EQ(a.Request(TeamHttpMgr::CREATETEAMKEY,
                            [] { TeamHttpMgr::I()->CreateTeam("Larks", "team-icon-3", "", "Open", 0); }, &teamId),
                  1);
        ASSERT_EQ(a.Request(TeamHttpMgr::ASKENERGYKEY, [] { TeamHttpMgr::I()->AskEnergy(); }), 1);
    }
    {
        Device b(service, "device-bob", "Bob");
        ASSERT_EQ(b.Request(TeamHttpMgr::JOINTEAMKEY, [&] { TeamHttpMgr::I()->JoinTeam(teamId); }), 1);
        ASSERT_TRUE(HelpOnTheBoard(b));
    }
    ASSERT_EQ(requests().size(), 1u);
    const std::string first = requests()[0]["GUID"].get<std::string>();
    {
        Device a(service, "device-ann", "Ann");
        // An hour on, the request is still open.
        *clock += 3600;
        EXPECT_EQ(a.Request(TeamHttpMgr::ASKENERGYKEY, [] { TeamHttpMgr::I()->AskEnergy(); }), 2);
        auto open = requests();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0]["GUID"], first);
        EXPECT_EQ(open[0]["LifeReceived"], 1) << "the lives sent stay";
        EXPECT_EQ(open[0]["LifeSenders"].size(), 1u);
        // Past its four hours it has ended: a new one replaces it.
        *clock += 3 * 3600 + 1;
        EXPECT_EQ(a.Request(TeamHttpMgr::ASKENERGYKEY, [] { TeamHttpMgr::I()->AskEnergy(); }), 1);
        auto fresh = requests();
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_NE(fresh[0]["GUID"], first);
        EXPECT_EQ(fresh[0]["LifeReceived"], 0);
    }
    int answered = 0;
    for (const auto& entry : service.RequestLog()) answered += entry.target == "/team/AskLive" && entry.status == 200;
    EXPECT_EQ(answered, 3) << "a refusal is an answer, not an error";
}

}  // namespace
