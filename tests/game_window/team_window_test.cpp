// The team tab drawn in the window, for a person to look at: a player in
// no team with the teams on offer, and a member on the team's board with three messages (two of
// team mates, one of their own). Pictures go to the build folder's
// "screenshots".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/net/fake_http.h"
#include "engine/settings/settings.h"
#include "engine/window/window.h"
#include "src/config/cf_const.h"
#include "src/data/data_manager.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/social/team/team_layer.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

// Shows the same team tab in two states, chosen by what the fake server says about the player's
// team. TeamTab registers the canned replies, sets up a logged-in player, creates the layer and
// runs frames until the page has settled, then saves and returns the picture. No button is
// pressed, so what is seen is the page the layer opens by itself. The tests sample the picture at
// fixed points, with y counted from the bottom of the 960 pixel frame.
constexpr const char* kBase = "http://team.test";

// The team's own count says three, while kMembers lists just the player; the two are separate
// replies.
const char* kTeam = R"({"code":1,"msg":"","data":{"id":"t1","name":"Shelf Stars","badge":"team-icon-12","members":3}})";
// IsLeader is false, so the board is seen as an ordinary member sees it.
const char* kMembers =
    R"({"code":1,"data":[{"userId":"me","projection":{"Team":{"TeamId":"t1","IsLeader":false}}}]})";
// The messages are eleven minutes apart from first to last and in order of time. The middle one
// carries the player's id "me", the others those of team mates, and the last is by far the longest
// text.
const char* kBoard = R"({"code":1,"data":[{"Boards":{
  "m1":{"GUID":"m1","Type":"Chat","UserId":"u2","UserName":"Maple","Created":"2026-03-10T03:41:00Z",
        "Content":"Morning team! Who needs lives today?"},
  "m2":{"GUID":"m2","Type":"Chat","UserId":"me","UserName":"You","Created":"2026-03-10T03:45:00Z",
        "Content":"Me please, stuck on level 41."},
  "m3":{"GUID":"m3","Type":"Chat","UserId":"u3","UserName":"Otto","Created":"2026-03-10T03:52:00Z",
        "Content":"Sent you one. The trick on 41 is to clear the top shelf first, then the jars fall into place."}}}]})";

// One open team with room and one closed team at 30 members, the limit set in TeamTab.
const char* kTeams = R"({"code":1,"data":[
  {"id":"t1","name":"Shelf Stars","badge":"team-icon-12","type":"Open","members":3},
  {"id":"t2","name":"Jar Jugglers","badge":"team-icon-40","type":"Close","members":30}]})";

// inTeam changes a single reply, that of GetMyTeam; the other routes are registered alike in both
// cases. If no window opens, the returned picture is empty.
engine::window::Pixels TeamTab(const char* file, bool inTeam) {
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        // Has to carry the same kBase as the routes, since they are matched on the full address.
        engine::settings::SetDocument({{"gameServiceBaseUrl", kBase}, {"clientSecret", "00"}});
        EXPECT_TRUE(DB::Init());
        // The fake and its routes are in place before the layer is created, so that its first
        // requests are answered.
        auto& http = engine::FakeHttp::Install();
        http.On(engine::HttpMethod::Get, std::string(kBase) + "/team/GetMyTeam",
                engine::FakeHttp::Reply(200, inTeam ? kTeam : R"({"code":1,"data":null})"));
        http.On(engine::HttpMethod::Get, std::string(kBase) + "/ranking/get*", engine::FakeHttp::Reply(200, kMembers));
        http.On(engine::HttpMethod::Get, std::string(kBase) + "/team/GetBoards", engine::FakeHttp::Reply(200, kBoard));
        http.On(engine::HttpMethod::Get, std::string(kBase) + "/team/GetTeams", engine::FakeHttp::Reply(200, kTeams));
        // Lower than the player's level 40 set below, which keeps the team feature unlocked.
        cf_const::teamUnlockLv = 20;
        cf_const::teamMaxMembers = 30;
        // The same id as in kMembers and in message m2, which is how the player's own entries can
        // be told from the others.
        DB::Account->Userid("me");
        DB::Account->Name("You");
        DB::User->MaxPassedLevel(40);
        DataCenter::DataManager::I().bLogined = true;
        EXPECT_TRUE(engine::Instantiate(DedazAvodu::TeamLayer::TemplatePath, screens.layers()->gameObject()));
        // Eight frames run undrawn before the 80 drawn ones, 88 in all or 1.375 s of game time.
        for (int i = 0; i < 8; ++i) engine::Frame(1.0 / 64);
        gwtest::Frames(*window, 80);
        pixels = gwtest::Save(*window, file);
    }
    // Runs after the block has destroyed the screens and while the window is still open.
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(TeamWindow, TheTeamTabWithoutATeam) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = TeamTab("team_no_team.png", false);
    // The first team's cream row under the page buttons.
    Rgb row = At(p, 330, 960 - 240);
    // The sum must pass 600 of 765, an average over 200 per channel, so the blue page cannot pass
    // for a row.
    EXPECT_GT(row.r + row.g + row.b, 600);
    Rgb page = At(p, 20, 300);
    // A margin of 40 between blue and red tells the page from the cream rows by hue, whatever its
    // brightness.
    EXPECT_GT(page.b, page.r + 40) << "the blue page around it";
}

TEST(TeamWindow, TheBoardWithThreeMessages) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = TeamTab("team_board.png", true);
    // The header's cream band at the top and the chat bar at the bottom.
    Rgb header = At(p, 330, 960 - 235);
    EXPECT_GT(header.r + header.g + header.b, 600);
    // Close to the lower left corner, 40 pixels above the bottom edge.
    Rgb bar = At(p, 20, 40);
    EXPECT_GT(bar.r + bar.g + bar.b, 600);
}

}  // namespace
