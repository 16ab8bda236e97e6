// The team pages drawn in the window, for a person to look at: founding a
// team, search results, my team with three members, and the lives team
// mates sent on the get-energy tab. Pictures go to the build folder's
// "screenshots".
#include <gtest/gtest.h>

#include <functional>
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
#include "src/social/team/get_energy_layer.h"
#include "src/social/team/team_layer.h"
#include "src/social/team/team_pages.h"
#include "src/ui/mbutton.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

// Shows team pages against a fake server whose canned JSON stands in for the network. Shot
// registers the replies, sets up a logged-in player and then lets the test's lambda build a page
// and press its buttons, so that requests made from there find their answers. After that it runs
// the frames, saves the picture and tears everything down, leaving the test only pixels to check.
// The replies have to agree with each other and with the player: the id "me" and the team "t1" tie
// them together.
constexpr const char* kBase = "http://team.test";

// The count of three matches the number of entries in kMembers.
const char* kTeam =
    R"({"code":1,"msg":"","data":{"id":"t1","name":"Shelf Stars","badge":"team-icon-12","type":"Open","members":3}})";
// The leader comes first and the player's own entry second, an order the colour checks rely on.
// The third entry has no Account part, so this member is listed without a name.
const char* kMembers = R"({"code":1,"data":[
  {"userId":"u2","projection":{"Account":{"name":"Maple"},"User":{"maxlv":88},"Team":{"TeamId":"t1","Helps":14,"IsLeader":true}}},
  {"userId":"me","projection":{"Account":{"name":"You"},"User":{"maxlv":41},"Team":{"TeamId":"t1","Helps":6}}},
  {"userId":"0123456789ab","projection":{"User":{"maxlv":23},"Team":{"TeamId":"t1","Helps":2}}}]})";
// The names all contain "star", the word typed in the search test. The second team is closed and
// has 30 members, equal to the teamMaxMembers set in Shot.
const char* kTeams = R"({"code":1,"data":[
  {"id":"t1","name":"Shelf Stars","badge":"team-icon-12","type":"Open","members":3},
  {"id":"t2","name":"Star Pickers","badge":"team-icon-30","type":"Close","members":30},
  {"id":"t3","name":"Stardust Jars","badge":"team-icon-47","type":"Open","members":17}]})";
// Three gifts keyed by their own GUID, each from a different sender and none from the player.
const char* kLives = R"({"code":1,"data":[{"Lives":{
  "g1":{"GUID":"g1","SendUserId":"u2","SendUserName":"Maple"},
  "g2":{"GUID":"g2","SendUserId":"u3","SendUserName":"Otto"},
  "g3":{"GUID":"g3","SendUserId":"u4","SendUserName":"Juniper"}}}]})";

// Draws what open builds under the screen root and keeps it as file.
engine::window::Pixels Shot(const char* file, bool inTeam,
                            const std::function<void(shelftest::World&, shelftest::Screens&)>& open) {
    // World is declared before the window and the screens, so it is destroyed after both.
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        // The base address must be the same kBase that the routes below are registered under, or
        // requests would not match them.
        engine::settings::SetDocument({{"gameServiceBaseUrl", kBase}, {"clientSecret", "00"}});
        EXPECT_TRUE(DB::Init());
        auto& http = engine::FakeHttp::Install();
        // Registers a GET route that answers with status 200; failures are expressed only inside
        // the body.
        auto on = [&http](const std::string& path, const std::string& body) {
            http.On(engine::HttpMethod::Get, std::string(kBase) + path, engine::FakeHttp::Reply(200, body));
        };
        // A player without a team gets a successful reply with null data, not an error.
        on("/team/GetMyTeam", inTeam ? kTeam : R"({"code":1,"data":null})");
        // The trailing star matches whatever follows the path, so the reply does not depend on the
        // query.
        on("/ranking/get*", kMembers);
        on("/team/GetBoards", R"({"code":1,"data":[{"Boards":{}}]})");
        on("/team/GetTeams*", kTeams);
        on("/team/GetLives", kLives);
        on("/team/GetLastRequestingLift", R"({"code":1,"data":null})");
        // The player set below has passed level 40, well above this unlock level of 20.
        cf_const::teamUnlockLv = 20;
        cf_const::teamMaxMembers = 30;
        cf_const::costOfCreateTeam = 500;
        DB::Account->Userid("me");
        DB::Account->Name("You");
        DB::User->MaxPassedLevel(40);
        // Set by hand, since no login takes place in this test; it comes before open, so that the
        // pages find a logged-in player.
        DataCenter::DataManager::I().bLogined = true;
        open(world, screens);
        // Eight undrawn frames let the opened page settle, then 80 drawn ones give animations 1.25
        // s before the picture.
        for (int i = 0; i < 8; ++i) engine::Frame(1.0 / 64);
        gwtest::Frames(*window, 80);
        pixels = gwtest::Save(*window, file);
    }
    // The screens have gone out of scope by now; the window is closed only after the engine reset.
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(TeamPagesWindow, FoundingATeam) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shot("team_create.png", false, [](shelftest::World&, shelftest::Screens& screens) {
        auto* layer = engine::Instantiate(DedazAvodu::TeamLayer::TemplatePath, screens.layers()->gameObject())
                          ->GetComponent<DedazAvodu::TeamLayer>();
        // The layer gets a few frames to start and take in its first replies before a button is
        // pressed.
        for (int i = 0; i < 8; ++i) engine::Frame(1.0 / 64);
        layer->createTeamBtn->ClickSelf();
    });
    // The cream panel in the middle of the blue page.
    Rgb panel = At(p, 200, 960 - 470);
    // Above 600 of 765 each channel averages over 200, which a light cream reaches and a saturated
    // blue does not.
    EXPECT_GT(panel.Sum(), 600);
    Rgb page = At(p, 8, 300);
    EXPECT_GT(page.b, page.r + 40);
}

TEST(TeamPagesWindow, SearchResults) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shot("team_search.png", false, [](shelftest::World&, shelftest::Screens& screens) {
        auto* layer = engine::Instantiate(DedazAvodu::TeamLayer::TemplatePath, screens.layers()->gameObject())
                          ->GetComponent<DedazAvodu::TeamLayer>();
        for (int i = 0; i < 8; ++i) engine::Frame(1.0 / 64);
        layer->searchBtn->ClickSelf();
        // Page is asked for by kind and the result cast to the concrete page; a page of another
        // type gives null and ends the lambda at the assertion.
        auto* search = dynamic_cast<DedazAvodu::TeamSearch*>(layer->Page(DedazAvodu::TeamLayer::functionType::search));
        ASSERT_TRUE(search);
        // The text is set without change callbacks, so the search is started by the button press
        // alone. The fake server returns the same three teams whatever is typed.
        search->inputName->SetTextWithoutNotify("star");
        search->searchBtn->ClickSelf();
    });
    // Three cream rows under the search bar.
    for (int y : {960 - 150 - 90 - 52, 960 - 150 - 90 - 157}) {
        // The two samples lie at y 668 and 563, that is 105 pixels apart, to land on different
        // rows.
        Rgb row = At(p, 200, y);
        EXPECT_GT(row.Sum(), 600) << y;
    }
}

TEST(TeamPagesWindow, MyTeamWithThreeMembers) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shot("team_my_team.png", true, [](shelftest::World&, shelftest::Screens& screens) {
        auto* layer = engine::Instantiate(DedazAvodu::TeamLayer::TemplatePath, screens.layers()->gameObject())
                          ->GetComponent<DedazAvodu::TeamLayer>();
        for (int i = 0; i < 8; ++i) engine::Frame(1.0 / 64);
        // The page is reached by its button, as a player would, with the reply for a team member
        // in place.
        layer->myTeamBtn->ClickSelf();
    });
    // The own row (second) is blue, the others cream.
    Rgb first = At(p, 300, 960 - 290);
    // At y 580, 90 pixels below the sample of the first row at 670.
    Rgb own = At(p, 300, 960 - 380);
    EXPECT_GT(first.Sum(), 600);
    // Blue has to lead red by more than 30; on cream, red is not below blue, so a row in the
    // common colour fails.
    EXPECT_GT(own.b, own.r + 30);
}

TEST(TeamPagesWindow, LivesOnTheGetEnergyTab) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shot("team_get_energy.png", true, [](shelftest::World&, shelftest::Screens& screens) {
        // This layer is created directly under the screen root, not through TeamLayer. A failure
        // is recorded without stopping, so the picture is still saved.
        EXPECT_TRUE(engine::Instantiate(DedazAvodu::GetEnergyLayer::TemplatePath, screens.layers()->gameObject()));
    });
    // Three gift rows from the top, each with its green button.
    Rgb row = At(p, 150, 960 - 75 - 50);
    EXPECT_GT(row.Sum(), 600);
    // At y 815, 20 pixels below the row sample at 835 and further right, where the first row has
    // its button.
    Rgb button = At(p, 412, 960 - 145);
    EXPECT_GT(button.g, button.r + 30);
}

}  // namespace
