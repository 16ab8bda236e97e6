// Players on one loopback game service, each on a device of their own: Ann
// makes a team, Bob joins it and opens the team tab on its board, Ann
// writes on the board and Bob's board shows it within one poll; Eve, in no
// team, cannot post to it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/template.h"
#include "engine/settings/settings.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/data_manager.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/social/team/team_board.h"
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

}  // namespace
