// The team pages against a scripted game service: the get-energy tab (its
// tips, the energy cap, a gift counted at once and announced on arrival),
// the ask-for-lives button and helping a request, create with its level
// steps and price, the team rows and the join dialog, the join requests,
// and my team with its rows, kick, the kick confirmation and leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/net/fake_http.h"
#include "engine/settings/settings.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/data/data_manager.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_progress.h"
#include "engine/time/clock.h"
#include "src/ui/scene_mgr.h"
#include "src/social/team/get_energy_layer.h"
#include "src/social/team/my_team.h"
#include "src/social/team/team_board.h"
#include "src/social/team/team_create.h"
#include "src/social/team/team_home.h"
#include "src/social/team/team_join_request.h"
#include "src/social/team/team_layer.h"
#include "src/social/team/team_pages.h"
#include "src/ui/common_boxes.h"
#include "src/ui/language.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"
#include "tests/support/screens.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/support/world.h"

namespace {

using namespace DedazAvodu;
using engine::FakeHttp;
using engine::GameObject;
using engine::HttpMethod;

constexpr const char* kBase = "http://team.test";
std::string Url(const std::string& path) { return std::string(kBase) + path; }

const char* kOk = R"({"code":1,"msg":"success"})";
// The same reply serves the team query and the query for the last life request. In the second case
// null data means that no request is open.
const char* kNoTeam = R"({"code":1,"msg":"","data":null})";

// Returns a bare team object, which One wraps for a single team and List for several. The id is
// part of the name, so "t2" gives "Reds t2" and rows can be told apart.
std::string TeamJson(const std::string& id, const std::string& type, int members, int requiredLevel = 0) {
    return R"({"id":")" + id + R"(","name":"Reds )" + id + R"(","badge":"team-icon-9","description":"hi","type":")" +
           type + R"(","requiredLevel":)" + std::to_string(requiredLevel) + R"(,"members":)" + std::to_string(members) +
           "}";
}
std::string One(const std::string& data) { return R"({"code":1,"msg":"","data":)" + data + "}"; }

// An empty name leaves out the whole Account object instead of writing an empty string. That is
// the record of a player who has no name yet, for whom the pages have to build a fallback.
std::string Member(const std::string& id, const std::string& name, int maxlv, int helps, bool leader) {
    std::string account = name.empty() ? "" : R"("Account":{"name":")" + name + R"("},)";
    return R"({"userId":")" + id + R"(","projection":{)" + account + R"("User":{"maxlv":)" + std::to_string(maxlv) +
           R"(},"Team":{"TeamId":"t1","Helps":)" + std::to_string(helps) + R"(,"IsLeader":)" +
           (leader ? "true" : "false") + "}}}";
}
// Wraps ready-made JSON objects in a success reply. No items give an empty array, which is a valid
// answer and not a missing one.
std::string List(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ",") + i;
    return R"({"code":1,"msg":"","data":[)" + out + "]}";
}
// Derives the sender from each gift's id: "g1" comes from user "ug1", named "Friend g1". An empty
// list still writes the Lives map, so it differs from a reply whose data array is empty.
std::string Lives(const std::vector<std::string>& guids) {
    std::string map;
    for (const auto& g : guids)
        map += (map.empty() ? "" : ",") + ("\"" + g + R"(":{"GUID":")" + g + R"(","SendUserId":"u)" + g +
                                            R"(","SendUserName":"Friend )" + g + R"("})");
    return R"({"code":1,"msg":"","data":[{"Lives":{)" + map + "}}]}";
}

// The home's icons, so flights have somewhere to go.
class FakeHome final : public ITeamHome {
public:
    engine::Ref<engine::Transform> gold, energy;
    int teamTabs = 0;
    engine::Transform* GoldIcon() override { return gold.get(); }
    engine::Transform* EnergyIcon() override { return energy.get(); }
    void ClickBtnTeam() override { ++teamTabs; }
};

// Holds what the page tests share. Most pages are created directly with Page, without the team
// layer around them, so each test scripts the replies its page asks for.
class TeamPages : public ::testing::Test {
protected:
    shelftest::World world;
    shelftest::Screens screens{world};
    FakeHttp* http = nullptr;
    // The test keeps its own share of the home object, so it can still read the tab count after
    // the object has been installed as a service.
    std::shared_ptr<FakeHome> home = std::make_shared<FakeHome>();

    void SetUp() override {
        // The shipped English texts, so tips and labels read as the player sees them.
        std::ifstream file(std::string(SHELF_SOURCE_DIR) + "/content/bundles/config/language/English.json");
        std::stringstream table;
        table << file.rdbuf();
        uitest::InstallEnglish(table.str());
        engine::settings::SetDocument({{"gameServiceBaseUrl", kBase}, {"clientSecret", "00"}});
        ASSERT_TRUE(DB::Init());
        http = &FakeHttp::Install();
        cf_const::teamUnlockLv = 20;
        cf_const::teamMaxMembers = 30;
        cf_const::costOfCreateTeam = 500;
        // This is the cap that gifts are measured against, 5, and not the upper limit of 99 set on
        // the next line. The gift tests rely on the two being far apart.
        cf_const::maxEnergyRecover = 5;
        cf_const::maxEnergyUpperLimit = 99;
        DB::Account->Userid("me");
        DB::Account->Name("Me Player");
        DB::User->MaxPassedLevel(25);
        DataCenter::DataManager::I().bLogined = true;
        DataCenter::DataManager::I().sToken = "tok";
        GameObject* root = screens.layers()->gameObject();
        home->gold = &GameObject::Create("GoldIcon", root)->transform();
        home->energy = &GameObject::Create("EnergyIcon", root)->transform();
        engine::Service<ITeamHome>::Install(home);
    }
    // Creates a page under the layer manager's root and returns its component, or null if the
    // template or the component isn't there. It runs no steps, so a test can set callbacks or call
    // Show before the first one.
    template <class T>
    T* Page(const std::string& path) {
        GameObject* go = engine::Instantiate(path, screens.layers()->gameObject());
        return go ? go->GetComponent<T>() : nullptr;
    }
    size_t Sent(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : http->requests()) n += r.url.rfind(Url(path), 0) == 0;
        return n;
    }
    // Later matches overwrite earlier ones, so this is the body of the latest request to that
    // path. It is empty if there was none.
    std::string LastBody(const std::string& path) const {
        std::string body;
        for (const auto& r : http->requests())
            if (r.url.rfind(Url(path), 0) == 0) body = r.body;
        return body;
    }
    // Reads the tip on layer 5, or an empty string if none is shown. A tip stays up for a while,
    // so a test that expects a new one, or none, must first let the old one fade.
    std::string Tip() const {
        auto* tip = dynamic_cast<MsgTip*>(screens.layers()->GetLayerController(5)->CurrentContent());
        return tip ? shelftest::World::TextOf(tip->gameObject()) : std::string();
    }
    // Looks the text up in the loaded table and returns the key itself when there is no entry.
    static std::string Lang(const std::string& key) {
        Language::LanguageData* e = Language::LanguageManager::Instance().GetLanguageDataByKey(key);
        return e ? e->value : key;
    }
    bool ClickIn(GameObject* go, const std::string& name) { return world.Click(shelftest::World::FindPart(go, name)); }
    static std::string TextIn(GameObject* go, const std::string& name) {
        return shelftest::World::TextOf(shelftest::World::FindPart(go, name));
    }
    // Dialogs sit on layer 3. Null means that none is open, which the tests use to check that a
    // dialog has gone or was not opened.
    engine::Component* Top() const { return screens.layers()->GetLayerController(3)->CurrentContent(); }
    int Gold() const { return DB::Bag->GetProp(PropID::Money); }
    int Energy() const { return DB::Bag->GetProp(PropID::Energy); }
};

// ---- get energy ----

TEST_F(TeamPages, GetEnergyTipsTellNoTeamFromNoGifts) {
    // A null team stands for a player who has one, in which case the reply is built in the loop.
    // The request count tells how far the page got: 0 when the level stops it, 1 after the team
    // query, 2 after the gift query as well.
    struct Case {
        int passed;
        const char* team;
        std::string lives;
        const char* tip;
        const char* button;
        size_t requests;
    };
    const Case cases[] = {
        {18, kNoTeam, "", "Language249", "Language167", 0},  // current level 19, one below the unlock
        {25, kNoTeam, "", "Language249", "Language167", 1},
        {25, nullptr, Lives({}), "Language250", "Language210", 2},
        {25, nullptr, R"({"code":1,"msg":"","data":[]})", "Language250", "Language210", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip + std::string(" ") + std::to_string(c.passed));
        // A fresh fake for each case starts the request count at zero and drops the replies of the
        // case before.
        http = &FakeHttp::Install();
        DB::User->MaxPassedLevel(c.passed);
        http->On(HttpMethod::Get, Url("/team/GetMyTeam"), FakeHttp::Reply(200, c.team ? c.team : One(TeamJson("t1", "Open", 3))));
        http->On(HttpMethod::Get, Url("/team/GetLives"), FakeHttp::Reply(200, c.lives));
        auto* page = Page<GetEnergyLayer>(GetEnergyLayer::TemplatePath);
        ASSERT_TRUE(page);
        world.Step(6);
        EXPECT_EQ(http->requests().size(), c.requests);
        EXPECT_TRUE(page->objTips->activeSelf());
        EXPECT_FALSE(page->_tips2->activeSelf());
        EXPECT_EQ(page->textTips->text, Lang(c.tip));
        EXPECT_EQ(page->textBtnWord->text, Lang(c.button));
        EXPECT_FALSE(screens.Active(page, "GetEnergyMask"));
        // The button has two labels, one for joining a team and one for going to it, but leads to
        // the team tab in both cases. That gives one count per case, four in all.
        ASSERT_TRUE(screens.Click(page, "BtnJoin"));
        engine::Destroy(page->gameObject());
        world.Step();
    }
    EXPECT_EQ(home->teamTabs, 4) << "the tip's button goes to the team tab";
}

// Separates the two moments of a gift: the bag changes when the reply comes, the listeners hear of
// it when the icon lands. The difference matters because the counter on screen follows the
// announcement.
TEST_F(TeamPages, GiftsCountAtOnceAnnounceOnArrivalAndStopAtTheRecoveryCap) {
    DB::Bag->SetProp("Energy", 3);
    http->On(HttpMethod::Get, Url("/team/GetMyTeam"), FakeHttp::Reply(200, One(TeamJson("t1", "Open", 3))));
    http->Once(HttpMethod::Get, Url("/team/GetLives"), FakeHttp::Reply(200, Lives({"g1", "g2", "g3"})));
    http->On(HttpMethod::Post, Url("/team/ReceiveLive"), FakeHttp::Reply(200, kOk));
    std::vector<std::pair<int, int>> shown;
    // Records the values before and after each announcement, so both a missing and a doubled one
    // would show in the list.
    DispatcherMgr::On("UpdateEnergy", [&shown](int from, int to) { shown.emplace_back(from, to); });
    auto* page = Page<GetEnergyLayer>(GetEnergyLayer::TemplatePath);
    world.Step(6);
    ASSERT_EQ(page->pScroll->count(), 3);
    EXPECT_TRUE(page->_tips2->activeSelf());
    EXPECT_EQ(TextIn(page->pScroll->ItemAt(0), "Name"), "Friend g1");

    // One below the cap: taken, counted now, shown when the icon lands.
    http->Once(HttpMethod::Get, Url("/team/GetLives"), FakeHttp::Reply(200, Lives({"g2", "g3"})));
    // The energy goes from 3 to 4 after the page has loaded. The tap must therefore use the bag's
    // current value: one gift takes it to 5, which is the cap.
    DB::Bag->SetProp("Energy", 4);
    ASSERT_TRUE(ClickIn(page->pScroll->ItemAt(0), "BtnGet"));
    // Two steps are enough for the reply but not for the flight, which is the gap that the next
    // checks need.
    world.Step(2);
    EXPECT_EQ(LastBody("/team/ReceiveLive"), R"({"GUID":"g1"})");
    EXPECT_EQ(Energy(), 5) << "at once";
    EXPECT_TRUE(shown.empty()) << "not announced before the icon arrives";
    world.Step(6 * 64);
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{4, 5}}));
    ASSERT_EQ(page->pScroll->count(), 2);
    // The page asked for its gifts again after the success, so the row of "g1" is gone and "g2"
    // has moved up to the front.
    EXPECT_EQ(page->pScroll->infos[0].GUID, "g2");

    // At the cap, and with unlimited energy: refused here, nothing sent.
    const size_t before = Sent("/team/ReceiveLive");
    ASSERT_TRUE(ClickIn(page->pScroll->ItemAt(0), "BtnGet"));
    EXPECT_EQ(Tip(), Lang("Language238"));
    // The energy is put back to 1 so that the cap can't be the reason for this refusal. What
    // remains is the unlimited period, which runs for another hour.
    DB::Bag->SetProp("Energy", 1);
    DB::Bag->EnergyUnlimitedUTCTime(engine::Clock::UtcNowSeconds() + 3600);
    ASSERT_TRUE(ClickIn(page->pScroll->ItemAt(0), "BtnGet"));
    world.Step(2);
    EXPECT_EQ(Sent("/team/ReceiveLive"), before);
    EXPECT_EQ(Energy(), 1);
}

TEST_F(TeamPages, TheLastGiftTakenLeavesTheNoGiftsTipAndARefusalShowsTheServicesMessage) {
    DB::Bag->SetProp("Energy", 0);
    http->On(HttpMethod::Get, Url("/team/GetMyTeam"), FakeHttp::Reply(200, One(TeamJson("t1", "Open", 3))));
    http->Once(HttpMethod::Get, Url("/team/GetLives"), FakeHttp::Reply(200, Lives({"g1"})));
    auto* page = Page<GetEnergyLayer>(GetEnergyLayer::TemplatePath);
    world.Step(6);
    ASSERT_EQ(page->pScroll->count(), 1);

    // The service's message is itself a language key, so the player sees the text behind it. With
    // a code other than 1 the gift isn't counted and the row stays for another try.
    http->Once(HttpMethod::Post, Url("/team/ReceiveLive"), FakeHttp::Reply(200, R"({"code":2,"msg":"Language55"})"));
    ASSERT_TRUE(ClickIn(page->pScroll->ItemAt(0), "BtnGet"));
    world.Step(2);
    EXPECT_EQ(Tip(), Lang("Language55"));
    EXPECT_EQ(Energy(), 0);
    EXPECT_EQ(page->pScroll->count(), 1) << "the row stays";

    http->Once(HttpMethod::Post, Url("/team/ReceiveLive"), FakeHttp::Reply(200, kOk));
    // The reload after the last gift brings an empty map. The page must then change from the list
    // to its tip, just as if it had opened without gifts.
    http->Once(HttpMethod::Get, Url("/team/GetLives"), FakeHttp::Reply(200, Lives({})));
    ASSERT_TRUE(ClickIn(page->pScroll->ItemAt(0), "BtnGet"));
    world.Step(4);
    EXPECT_EQ(Energy(), 1);
    EXPECT_EQ(page->pScroll->count(), 0);
    EXPECT_TRUE(page->objTips->activeSelf());
    EXPECT_EQ(page->textTips->text, Lang("Language250"));
}

// A life the service handed over is the player's, whatever became of the page.
TEST_F(TeamPages, AGiftTakenWhileTheTabGoesAwayStillCounts) {
    DB::Bag->SetProp("Energy", 1);
    http->On(HttpMethod::Get, Url("/team/GetMyTeam"), FakeHttp::Reply(200, One(TeamJson("t1", "Open", 3))));
    http->On(HttpMethod::Get, Url("/team/GetLives"), FakeHttp::Reply(200, Lives({"g1"})));
    // The reply is held back for four steps, which leaves time to destroy the page between the tap
    // and the answer.
    http->Once(HttpMethod::Post, Url("/team/ReceiveLive"), FakeHttp::Reply(200, kOk).After(4));
    std::vector<std::pair<int, int>> shown;
    DispatcherMgr::On("UpdateEnergy", [&shown](int from, int to) { shown.emplace_back(from, to); });
    auto* page = Page<GetEnergyLayer>(GetEnergyLayer::TemplatePath);
    world.Step(6);
    ASSERT_TRUE(ClickIn(page->pScroll->ItemAt(0), "BtnGet"));
    engine::Destroy(page->gameObject());
    world.Step(2);
    EXPECT_EQ(Energy(), 1) << "nothing before the reply";
    world.Step(6);
    EXPECT_EQ(Energy(), 2);
    // With the page gone there is no icon to wait for, so the announcement comes together with the
    // reply.
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 2}}));
}

// ---- the ask button and helping ----

class BoardPages : public TeamPages {
protected:
    TeamLayer* layer = nullptr;
    // Scripts the chain that leads to the board: the team, its members with the player as an
    // ordinary one, the board entries and the last life request. Eight steps let these replies
    // follow one another.
    void OpenBoard(const std::string& boards, const std::string& lastRequest) {
        http->Once(HttpMethod::Get, Url("/team/GetMyTeam"), FakeHttp::Reply(200, One(TeamJson("t1", "Open", 3))));
        http->On(HttpMethod::Get, Url("/ranking/get*"),
                 FakeHttp::Reply(200, List({Member("me", "Me Player", 30, 4, false), Member("u2", "Al", 20, 0, true)})));
        http->On(HttpMethod::Get, Url("/team/GetBoards"), FakeHttp::Reply(200, boards));
        http->On(HttpMethod::Get, Url("/team/GetLastRequestingLift"), FakeHttp::Reply(200, lastRequest));
        http->On(HttpMethod::Get, Url("/team/GetLives"), FakeHttp::Reply(200, Lives({})));
        GameObject* go = engine::Instantiate(TeamLayer::TemplatePath, screens.layers()->gameObject());
        layer = go->GetComponent<TeamLayer>();
        world.Step(8);
    }
    TeamBoard* Board() const { return dynamic_cast<TeamBoard*>(layer->Page(TeamLayer::functionType::Board)); }
    // Makes one life request for the Boards map. The senders are raw JSON, so the caller writes
    // the quotes: a value with "me" in quotes marks the player as someone who has already helped.
    static std::string Request(const std::string& guid, const std::string& user, int received,
                               const std::string& senders = "") {
        return "\"" + guid + R"(":{"GUID":")" + guid + R"(","Type":"RequestingLife","UserId":")" + user +
               R"(","UserName":"Al","LifeReceived":)" + std::to_string(received) + R"(,"LifeMax":5,"LifeSenders":[)" +
               senders + "]}";
    }
    static std::string Boards(const std::vector<std::string>& entries) {
        std::string map;
        for (const auto& e : entries) map += (map.empty() ? "" : ",") + e;
        return R"({"code":1,"data":[{"Boards":{)" + map + "}}]}";
    }
};

TEST_F(BoardPages, TheAskButtonCountsDownToTheLastRequestsEnd) {
    // The time left is given in ticks of 100 ns, 10,000,000 to the second, and may be negative
    // when the request has already ended.
    struct Case {
        int64_t ticks;
        bool usable;
        const char* time;
    };
    const Case cases[] = {
        {4000000, true, ""},             // 0.4 s left counts as ended
        {-10000000, true, ""},           // ended a second ago
        {3545LL * 10000000, false, "00:59:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        http = &FakeHttp::Install();
        OpenBoard(Boards({}), One(R"({"guid":"r1","endTimeSpan":)" + std::to_string(c.ticks) + "}"));
        RequestEnergyBtn* ask = Board()->requestEnergyBtn.get();
        ASSERT_TRUE(ask);
        // The gifts are asked for when no request is running and not while one counts down, so
        // this count shows which way the button went.
        EXPECT_EQ(Sent("/team/GetLives"), c.usable ? 1u : 0u);
        EXPECT_EQ(ask->askBtn->interactable(), c.usable);
        EXPECT_EQ(ask->noCanAskObj->activeSelf(), !c.usable);
        if (!c.usable) {
            // The 3545 seconds left are 59 minutes, or 3540 seconds, and 5 more, which gives
            // 00:59:05.
            EXPECT_EQ(ask->timeTex->text, c.time);
            // At its end the service is asked again; now nothing is open.
            http->On(HttpMethod::Get, Url("/team/GetLastRequestingLift"), FakeHttp::Reply(200, kNoTeam));
            // One second short of the end nothing new has been asked. Two more seconds pass the
            // end, and that brings the second query.
            world.Step(3544 * 64);
            EXPECT_EQ(Sent("/team/GetLastRequestingLift"), 1u);
            world.Step(2 * 64);
            EXPECT_EQ(Sent("/team/GetLastRequestingLift"), 2u);
            EXPECT_TRUE(ask->askBtn->interactable());
        }
        // The layer has to go before the next case opens its own, or the old one's polls would be
        // counted by the new fake as well.
        engine::Destroy(layer->gameObject());
        world.Step();
    }
    // Hours aren't folded into days and may take more than two digits.
    EXPECT_EQ(RequestEnergyBtn::CountdownText(100 * 3600), "100:00:00");
}

TEST_F(BoardPages, AskingAppendsTheOwnRequestAndAFailureRetriesTheQueryQuietly) {
    http->On(HttpMethod::Get, Url("/team/GetLastRequestingLift"), FakeHttp::Reply(500, ""));
    OpenBoard(Boards({}), "");
    // OpenBoard has registered its own reply for this query, here a 200 with an empty body. The
    // failing reply is set again after it so that the retries get the 500.
    http->On(HttpMethod::Get, Url("/team/GetLastRequestingLift"), FakeHttp::Reply(500, ""));
    RequestEnergyBtn* ask = Board()->requestEnergyBtn.get();
    const size_t first = Sent("/team/GetLastRequestingLift");
    world.Step(2 * 64 + 4);
    // Exactly one more, so a failure leads to a single retry after the pause and not to a burst of
    // them.
    EXPECT_EQ(Sent("/team/GetLastRequestingLift"), first + 1) << "again after 2 s";
    EXPECT_FALSE(ask->askBtn->interactable());

    http->On(HttpMethod::Get, Url("/team/GetLastRequestingLift"), FakeHttp::Reply(200, kNoTeam));
    world.Step(2 * 64 + 4);
    ASSERT_TRUE(ask->askBtn->interactable());
    // The refusal must leave the button usable, because the same button is tapped again below, and
    // must not add an entry to the board.
    http->Once(HttpMethod::Post, Url("/team/AskLive"), FakeHttp::Reply(200, R"({"code":2,"msg":"Requesting"})"));
    ASSERT_TRUE(world.Click(ask->askBtn->gameObject()));
    world.Step(2);
    EXPECT_EQ(Tip(), Lang("Language243"));
    http->Once(HttpMethod::Post, Url("/team/AskLive"), FakeHttp::Reply(200, kOk));
    ASSERT_TRUE(world.Click(ask->askBtn->gameObject()));
    world.Step(2);
    EXPECT_EQ(LastBody("/team/AskLive"), R"({"UserName":"Me Player","Content":"","Type":"RequestingLife"})");
    auto& list = *Board()->pScroll;
    // One row after two taps: the accepted request was appended on the spot without waiting for
    // the next board read, and the refused one left nothing behind.
    ASSERT_EQ(list.count(), 1);
    auto* cell = list.ItemAt(0)->GetComponent<RequestItemInBoard>();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->_cellHeartProgressText->text, "0/5");
    EXPECT_FALSE(cell->helpBtn->gameObject()->activeSelf()) << "no help on the own request";
    EXPECT_TRUE(cell->_imageMeSay->enabled());
    EXPECT_FALSE(cell->_imageHeSay->enabled());
}

// Each of the three requests stands for one rule: "a" is open, the senders of "b" include the
// player, and "c" has all 5 of its lives.
TEST_F(BoardPages, RequestCellsOfferHelpOnlyWhereThePlayerMaySendOne) {
    OpenBoard(Boards({Request("a", "u2", 1), Request("b", "u3", 2, R"("me")"), Request("c", "u4", 5)}), kNoTeam);
    auto& list = *Board()->pScroll;
    ASSERT_EQ(list.count(), 3);
    list.JumpTo(0);
    world.Step(2);
    auto cell = [&](int i) { return list.ItemAt(i)->GetComponent<RequestItemInBoard>(); };
    EXPECT_TRUE(cell(0)->helpBtn->interactable());
    EXPECT_FALSE(cell(1)->helpBtn->interactable()) << "helped already";
    EXPECT_FALSE(cell(2)->helpBtn->interactable()) << "full";
    EXPECT_EQ(cell(2)->_cellHeartProgressText->text, "5/5");
    EXPECT_FLOAT_EQ(cell(2)->_cellHeartProgress->fillAmount(), 1.0f);
    // The bar is filled by lives received over the maximum, so 1 of 5 gives 0.2.
    EXPECT_FLOAT_EQ(cell(0)->_cellHeartProgress->fillAmount(), 0.2f);
}

// The own request shows the name it was made under: a guest's generated
// one while the account has no name of its own, in the style the entry asks for.
TEST_F(BoardPages, AGuestsOwnRequestShowsTheNameItWasMadeUnder) {
    const std::string guest = "Player98765432";
    // The extension is pasted in after the last field, so it must start with its own comma or be
    // empty. The entry that has one uses the other name label.
    auto entry = [&](const std::string& guid, const std::string& extension) {
        return "\"" + guid + R"(":{"GUID":")" + guid + R"(","Type":"RequestingLife","UserId":"me","UserName":")" +
               guest + R"(","LifeReceived":0,"LifeMax":5,"LifeSenders":[])" + extension + "}";
    };
    OpenBoard(Boards({entry("plain", ""), entry("pass", R"(,"Extension":{"season":1})")}), kNoTeam);
    // The player is a guest who never set a name when the cells are drawn.
    DB::Account->Name("");
    auto& list = *Board()->pScroll;
    list.RefreshItems();
    ASSERT_EQ(list.count(), 2);
    list.JumpTo(0);
    world.Step(2);
    for (int i = 0; i < 2; ++i) {
        auto* cell = list.ItemAt(i)->GetComponent<RequestItemInBoard>();
        ASSERT_TRUE(cell);
        // The style is worked out from the entry's own id and not from the row number, so the
        // check doesn't depend on the order in which the map is read.
        const bool pass = cell->boardInfo.GUID == "pass";
        SCOPED_TRACE(cell->boardInfo.GUID);
        EXPECT_EQ(cell->_battlePassName->gameObject()->activeSelf(), pass);
        EXPECT_EQ(cell->_normalName->gameObject()->activeSelf(), !pass);
        EXPECT_EQ((pass ? cell->_battlePassName : cell->_normalName)->text, guest);
    }
}

// The gold for a help is the service's answer and lands with its flying
// icon: not before; at once when the cell goes while the icon flies or
// before the answer came; one gold per help, never twice.
TEST_F(BoardPages, HelpGoldLandsWithItsIconAndIsNotLostWithTheBoard) {
    OpenBoard(Boards({Request("a", "u2", 1), Request("b", "u3", 0)}), kNoTeam);
    auto& list = *Board()->pScroll;
    list.JumpTo(0);
    world.Step(2);
    const int gold = Gold();
    // Finds the cell by its request id and skips rows that have no cell at the moment. It is
    // called anew for each use, because a list may give a cell to another row when it is redrawn.
    auto cellOf = [&](const std::string& guid) -> GameObject* {
        for (int i = 0; i < list.count(); ++i)
            if (GameObject* go = list.ItemAt(i); go && go->GetComponent<RequestItemInBoard>()->boardInfo.GUID == guid)
                return go;
        return nullptr;
    };

    // A request that was finished by others in the meantime gives a tip and no gold, and leaves
    // the help button working for the next attempt.
    http->Once(HttpMethod::Post, Url("/team/Help"), FakeHttp::Reply(200, R"({"code":2,"msg":"Finished"})"));
    ASSERT_TRUE(ClickIn(cellOf("a"), "HelpBtn"));
    world.Step(2);
    EXPECT_EQ(Tip(), Lang("Language55"));
    EXPECT_EQ(Gold(), gold);

    // The reply needs four steps and the flight about a second more. Six steps therefore fall
    // between the two: the count has gone from 1 to 2, the gold hasn't come yet.
    http->Once(HttpMethod::Post, Url("/team/Help"), FakeHttp::Reply(200, kOk).After(4));
    ASSERT_TRUE(ClickIn(cellOf("a"), "HelpBtn"));
    EXPECT_EQ(LastBody("/team/Help"), R"({"GUID":"a","UserName":"Me Player"})");
    world.Step(6);
    auto* helped = cellOf("a")->GetComponent<RequestItemInBoard>();
    EXPECT_EQ(helped->_cellHeartProgressText->text, "2/5") << "the reply is in";
    EXPECT_FALSE(helped->helpBtn->interactable());
    EXPECT_EQ(Gold(), gold) << "the icon is still flying";
    world.Step(64);
    EXPECT_EQ(Gold(), gold + 1) << "landed";

    // The icon of the second help is flying when the team tab goes away.
    http->Once(HttpMethod::Post, Url("/team/Help"), FakeHttp::Reply(200, kOk).After(4));
    ASSERT_TRUE(ClickIn(cellOf("b"), "HelpBtn"));
    world.Step(6);
    EXPECT_EQ(Gold(), gold + 1);
    // Destroying the layer takes the cell with it in mid-flight. The gold still owed must be paid
    // at that moment, as nothing would be left to pay it on landing.
    engine::Destroy(layer->gameObject());
    world.Step();
    EXPECT_EQ(Gold(), gold + 2) << "at once with the cell";
    world.Step(64);
    EXPECT_EQ(Gold(), gold + 2) << "not again when the icon lands";
}

// The answer to a help comes after the team tab went away: the gold comes
// with it, once.
TEST_F(BoardPages, HelpGoldComesWithALateAnswerWhenTheBoardIsGone) {
    OpenBoard(Boards({Request("a", "u2", 1)}), kNoTeam);
    auto& list = *Board()->pScroll;
    list.JumpTo(0);
    world.Step(2);
    const int gold = Gold();
    http->Once(HttpMethod::Post, Url("/team/Help"), FakeHttp::Reply(200, kOk).After(4));
    ASSERT_TRUE(ClickIn(list.ItemAt(0), "HelpBtn"));
    engine::Destroy(layer->gameObject());
    // Two of the four steps of delay: leaving the board alone must not pay, since the service
    // could still refuse.
    world.Step(2);
    EXPECT_EQ(Gold(), gold) << "no answer yet";
    world.Step(4);
    EXPECT_EQ(Gold(), gold + 1);
    world.Step(2 * 64);
    EXPECT_EQ(Gold(), gold + 1) << "exactly one gold per help";
}

// ---- create and edit ----

TEST_F(TeamPages, TheRequiredLevelStepsUpToWhatThePlayerReaches) {
    struct Case {
        int passed;
        int presses;
        int level;
        bool tip;
    };
    const Case cases[] = {{48, 1, 0, true}, {49, 1, 50, false}, {99, 2, 100, false}, {99, 3, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.passed) + " x" + std::to_string(c.presses));
        DB::User->MaxPassedLevel(c.passed);
        auto* page = Page<TeamCreate>(TeamCreate::TemplatePath);
        page->Show(false);
        // The empty tip checked next matters, because a case that expects no tip could otherwise
        // read the one left by the case before.
        world.Step(30 * 64);  // any tip of the last case fades away
        ASSERT_EQ(Tip(), "");
        for (int i = 0; i < c.presses; ++i)
            ASSERT_TRUE(world.Click(page->limitInfoUI->requiredLvRightBtn->gameObject()));
        EXPECT_EQ(page->limitInfoUI->requiredLv, c.level);
        EXPECT_EQ(page->limitInfoUI->requiredLvTex->text, std::to_string(c.level));
        EXPECT_EQ(Tip(), c.tip ? Lang("Language220") : "");
        ASSERT_TRUE(world.Click(page->limitInfoUI->requiredLvLiftBtn->gameObject()));
        // The left button takes off 50 and stops at 0, so 100 becomes 50, while 50 and 0 both end
        // at 0.
        EXPECT_EQ(page->limitInfoUI->requiredLv, std::max(0, c.level - 50));
        engine::Destroy(page->gameObject());
        world.Step();
    }
}

// Follows the order of the checks: name, money, then the service. The gold is taken after the
// service accepts, so neither a local refusal nor one by the service may change it.
TEST_F(TeamPages, CreatingPaysTheCostOnceAfterTheServiceAcceptsAndARefusalCostsNothing) {
    auto* page = Page<TeamCreate>(TeamCreate::TemplatePath);
    int made = 0;
    page->onCreateSucc = [&made] { ++made; };
    page->Show(false);
    world.Step();
    EXPECT_EQ(page->limitInfoUI->teamTypeTex->text, "Open");
    EXPECT_EQ(page->baseInfoUI->teamIconName, "team-icon-1");

    // The money suffices here, so the missing name is what stops the creation. Further down the
    // name is set and the money is one short, which tests the other check alone.
    DB::Bag->SetProp("Money", 500);
    ASSERT_TRUE(screens.Click(page, "CreateBtn"));
    EXPECT_EQ(Tip(), Lang("Language240")) << "no name yet";
    page->baseInfoUI->_NameEndEdit("  Night Owls ");
    DB::Bag->SetProp("Money", 499);
    ASSERT_TRUE(screens.Click(page, "CreateBtn"));
    EXPECT_EQ(Tip(), Lang("Language53"));
    EXPECT_EQ(Sent("/team/CreateTeam"), 0u);

    DB::Bag->SetProp("Money", 500);
    // One press moves the type from Open to Close, which shows up in the request body below.
    ASSERT_TRUE(world.Click(page->limitInfoUI->typeRightBtn->gameObject()));
    http->Once(HttpMethod::Post, Url("/team/CreateTeam"), FakeHttp::Reply(200, R"({"code":2,"msg":"InTeam"})"));
    ASSERT_TRUE(screens.Click(page, "CreateBtn"));
    world.Step(2);
    // The name has lost the spaces around it, and a description that was never typed is sent as
    // null and not as an empty string.
    EXPECT_EQ(LastBody("/team/CreateTeam"),
              R"({"name":"Night Owls","badge":"team-icon-1","description":null,"type":"Close","requiredLevel":0})");
    EXPECT_EQ(Tip(), Lang("Language245"));
    EXPECT_EQ(Gold(), 500);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(TeamDataMgr::I().MyTeamInfo());

    http->Once(HttpMethod::Post, Url("/team/CreateTeam"), FakeHttp::Reply(200, One(TeamJson("t9", "Close", 1))));
    ASSERT_TRUE(screens.Click(page, "CreateBtn"));
    world.Step(2);
    EXPECT_EQ(Gold(), 0) << "exactly the cost";
    EXPECT_EQ(made, 1);
    // The new team is stored straight from the reply, so its id is the service's "t9" without
    // another query.
    ASSERT_TRUE(TeamDataMgr::I().MyTeamInfo());
    EXPECT_EQ(TeamDataMgr::I().MyTeamInfo()->id, "t9");
    EXPECT_EQ(DB::Team->AddTeamTime(), engine::Clock::UtcNowSeconds());
}

// Unlike the create page, the dialog is filled from the stored team. A refusal must keep both the
// dialog and the edits, so that saving can simply be tried again.
TEST_F(TeamPages, TheEditDialogStartsFromTheTeamAndKeepsItOpenOnARefusal) {
    TeamDataMgr::I().MyTeamInfo(TeamInfo{"t1", "Reds", "", "team-icon-4", "hi", "Close", 150, 3, 30});
    // With 220 passed, one press from the team's level of 150 may go to 200.
    DB::User->MaxPassedLevel(220);
    auto* dialog = screens.Open<ModifyTeamDialog>(ModifyTeamDialog::TemplatePath, 3);
    int saved = 0;
    dialog->Show([&saved] { ++saved; });
    world.Step(30);
    EXPECT_EQ(dialog->limitInfoUI->teamTypeTex->text, "Close");
    EXPECT_EQ(dialog->baseInfoUI->nameField->text(), "Reds");
    ASSERT_TRUE(world.Click(dialog->limitInfoUI->typeLiftBtn->gameObject()));
    EXPECT_EQ(dialog->limitInfoUI->teamTypeTex->text, "Open");
    ASSERT_TRUE(world.Click(dialog->limitInfoUI->requiredLvRightBtn->gameObject()));
    EXPECT_EQ(dialog->limitInfoUI->requiredLv, 200);

    http->Once(HttpMethod::Post, Url("/team/UpdateTeam"), FakeHttp::Reply(200, R"({"code":403,"msg":"no"})"));
    ASSERT_TRUE(screens.Click(dialog, "SaveBtn"));
    world.Step(2);
    EXPECT_EQ(Tip(), Lang("Language246"));
    EXPECT_EQ(Top(), dialog);
    http->Once(HttpMethod::Post, Url("/team/UpdateTeam"), FakeHttp::Reply(200, One(TeamJson("t1", "Open", 3, 200))));
    ASSERT_TRUE(screens.Click(dialog, "SaveBtn"));
    world.Step(40);
    EXPECT_EQ(LastBody("/team/UpdateTeam"),
              R"({"name":"Reds","badge":"team-icon-4","description":"hi","type":"Open","requiredLevel":200})");
    // Saving was tapped twice, but the callback ran once, for the attempt that the service
    // accepted.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(TeamDataMgr::I().MyTeamInfo()->type, "Open");
    EXPECT_NE(Top(), dialog);
}

// Children count from 0 and badge names from 1, so child 67 is badge 68 and child 11 is badge 12.
TEST_F(TeamPages, TheBadgePickerOffersSixtyEightBadgesInOrder) {
    auto* page = Page<TeamCreate>(TeamCreate::TemplatePath);
    page->Show(false);
    ASSERT_TRUE(world.Click(page->baseInfoUI->SelectedBtn->gameObject()));
    world.Step(30);
    auto* picker = dynamic_cast<TeamSelectBadge*>(Top());
    ASSERT_TRUE(picker);
    GameObject* items = picker->tfItemRoot.get();
    ASSERT_EQ(items->childCount(), 68u);
    EXPECT_EQ(items->child(67)->GetComponent<TeamBadgeCellItem>()->ImageIcon->sprite, "Sprites/TeamIcon/team-icon-68");
    items->child(11)->GetComponent<TeamBadgeCellItem>()->OnClickSelect(nullptr);
    // The choice goes back to the page that opened the picker and changes both the stored name and
    // the picture. The name is what the create request sends.
    world.Step(2);
    EXPECT_EQ(page->baseInfoUI->teamIconName, "team-icon-12");
    EXPECT_EQ(page->baseInfoUI->iconImg->sprite, "Sprites/TeamIcon/team-icon-12");
}

// ---- list, search, join ----

TEST_F(TeamPages, AFullTeamCannotBeOpenedAndAPlayerInATeamMayLookButNotJoin) {
    http->On(HttpMethod::Get, Url("/team/GetTeams"),
             FakeHttp::Reply(200, List({TeamJson("t1", "Open", 30), TeamJson("t2", "Open", 4)})));
    http->On(HttpMethod::Get, Url("/ranking/get*"), FakeHttp::Reply(200, List({Member("u9", "", 10, 1, true)})));
    auto* page = Page<TeamList>(TeamList::TemplatePath);
    page->Show(true);
    world.Step(4);
    ASSERT_EQ(page->pScroll->count(), 2);
    auto* full = page->pScroll->ItemAt(0)->GetComponentInChildren<TeamItem>();
    EXPECT_FALSE(full->joinBtn->interactable());
    EXPECT_EQ(full->textJoinBtn->text, Lang("Language322"));
    EXPECT_EQ(full->membersTex->text, "30/30");
    auto* open = page->pScroll->ItemAt(1)->GetComponentInChildren<TeamItem>();
    EXPECT_EQ(open->textJoinBtn->text, Lang("Language163"));

    // Searching while in a team: the row opens, its join button does not work.
    TeamInfo mine;
    // The player's team has another id than the one found, so it is being in any team at all that
    // blocks the join, not being in this one.
    mine.id = "t7";
    TeamDataMgr::I().MyTeamInfo(mine);
    // The search address has a pattern of its own, so the plain list address used above keeps its
    // two teams.
    http->On(HttpMethod::Get, Url("/team/GetTeams?name=*"), FakeHttp::Reply(200, List({TeamJson("t2", "Open", 4)})));
    auto* search = Page<TeamSearch>(TeamSearch::TemplatePath);
    search->Show(false);
    search->inputName->SetTextWithoutNotify("   ");
    ASSERT_TRUE(screens.Click(search, "SearchBtn"));
    EXPECT_EQ(Sent("/team/GetTeams?name="), 0u) << "blank sends nothing";
    search->inputName->SetTextWithoutNotify(" Reds ");
    ASSERT_TRUE(screens.Click(search, "SearchBtn"));
    world.Step(2);
    // The text goes into the query without the spaces around it, so " Reds " asks for "Reds".
    EXPECT_EQ(http->requests().back().url, Url("/team/GetTeams?name=Reds"));
    ASSERT_EQ(search->pScroll->count(), 1);
    ASSERT_TRUE(ClickIn(search->pScroll->ItemAt(0), "JoinBtn"));
    world.Step(30);
    auto* dialog = dynamic_cast<TeamJoinDialog*>(Top());
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->joinBtn->interactable());
    ASSERT_EQ(dialog->pScroll->count(), 1);
    // The member record has no account name, so the row builds one from "Player" and the user id
    // "u9".
    EXPECT_EQ(TextIn(dialog->pScroll->ItemAt(0), "Name"), "Playeru9");

    dialog->Close();
    world.Step(2);
    // Searching again without a result must also clear away the earlier row: the list is hidden
    // and a tip takes its place.
    http->On(HttpMethod::Get, Url("/team/GetTeams?name=*"), FakeHttp::Reply(200, List({})));
    ASSERT_TRUE(screens.Click(search, "SearchBtn"));
    world.Step(2);
    EXPECT_FALSE(search->pScroll->gameObject()->activeSelf());
    EXPECT_EQ(search->textTip->text, Lang("Language241"));
}

TEST_F(TeamPages, JoinRepliesMapToTheirTipsAndAClosedTeamOnlyApplies) {
    http->On(HttpMethod::Get, Url("/ranking/get*"), FakeHttp::Reply(200, List({})));
    // The closed field says whether the dialog goes away. It also serves for the join time,
    // because both happen in the two successful cases, while the joined callback is for the open
    // team alone.
    struct Case {
        const char* type;
        FakeHttp::Answer reply;
        const char* tip;
        bool joined;
        bool closed;
    };
    const Case cases[] = {
        {"Open", FakeHttp::Reply(500, ""), "Language55", false, false},
        {"Open", FakeHttp::Reply(200, R"({"code":2,"msg":"RequiredLevel"})"), "Language248", false, false},
        {"Open", FakeHttp::Reply(200, R"({"code":2,"msg":"Full"})"), "Language219", false, false},
        {"Open", FakeHttp::Reply(200, R"({"code":2,"msg":"InTeam"})"), "Language247", false, false},
        {"Close", FakeHttp::Reply(200, kOk), "Language242", false, true},
        {"Open", FakeHttp::Reply(200, kOk), "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        // Set back to zero, so that a time above zero below can only have been written by this
        // case.
        DB::Team->AddTeamTime(0);
        world.Step(30 * 64);
        auto* dialog = SceneMgr::AddTopNode<TeamJoinDialog>(TeamJoinDialog::TemplatePath);
        int joined = 0;
        dialog->onJoinSuccess = [&joined] { ++joined; };
        // The team record exists until the end of this statement, yet the join button is tapped
        // later. The dialog must therefore keep what it needs and not a reference to its argument.
        dialog->Show(*std::make_unique<TeamInfo>(TeamInfo{"t3", "Blues", "", "team-icon-2", "", c.type, 0, 5, 30}), true);
        world.Step(30);
        http->Once(HttpMethod::Post, Url("/team/JoinTeam"), c.reply);
        ASSERT_TRUE(screens.Click(dialog, "JoinBtn"));
        world.Step(40);
        EXPECT_EQ(Tip(), c.tip[0] ? Lang(c.tip) : "");
        EXPECT_EQ(joined, c.joined ? 1 : 0);
        EXPECT_EQ(DB::Team->AddTeamTime() > 0, c.closed) << "the join time is written on success";
        EXPECT_EQ(Top() == dialog, !c.closed);
        // After a success the dialog is already gone, so its pointer may be used here only in the
        // cases that left it open.
        if (!c.closed) dialog->Close();
        world.Step(2);
    }
}

// ---- join requests ----

TEST_F(TeamPages, JoinRequestsPollFromEachReplyAndAcceptingTheLastEmptiesTheList) {
    const std::string apply = R"({"JoinTeamApply":{"GUID":"ap1","TeamId":"t1","UserId":"u5","UserName":"Bo"}})";
    http->On(HttpMethod::Get, Url("/team/GetJoinTeamApplies"), FakeHttp::Reply(200, List({apply})));
    auto* page = Page<TeamJoinRequest>(TeamJoinRequest::TemplatePath);
    world.Step(2);
    EXPECT_EQ(Sent("/team/GetJoinTeamApplies"), 1u) << "one at once";
    ASSERT_EQ(page->pScroll->count(), 1);
    EXPECT_EQ(TextIn(page->pScroll->ItemAt(0), "Name"), "Bo");
    const float poll = page->pollSeconds();
    EXPECT_GE(poll, 10);
    EXPECT_LE(poll, 15);
    // Two steps have already run, so with a poll of 10 s this stops at step 634 of 640. The 16
    // steps after it reach 650 and bring the second request.
    world.Step(static_cast<int>(poll * 64) - 8);
    EXPECT_EQ(Sent("/team/GetJoinTeamApplies"), 1u);
    world.Step(16);
    EXPECT_EQ(Sent("/team/GetJoinTeamApplies"), 2u);

    // A refused decision keeps the row and polls on.
    http->Once(HttpMethod::Post, Url("/team/AgreeJoinTeamApply"), FakeHttp::Reply(200, R"({"code":2,"msg":"InTeam"})"));
    // The service refuses because the applicant is in a team by now. This gets its own text,
    // different from the one a joining player sees for the same message.
    ASSERT_TRUE(ClickIn(page->pScroll->ItemAt(0), "BtnYes"));
    world.Step(2);
    EXPECT_EQ(Tip(), Lang("Language321"));
    EXPECT_EQ(page->pScroll->count(), 1);

    http->Once(HttpMethod::Post, Url("/team/AgreeJoinTeamApply"), FakeHttp::Reply(200, kOk));
    // Set before the tap, because the reload follows the decision at once. This reply has no data
    // field at all, and the page must take that as an empty list.
    http->On(HttpMethod::Get, Url("/team/GetJoinTeamApplies"), FakeHttp::Reply(200, R"({"code":1,"msg":""})"));
    const size_t before = Sent("/team/GetJoinTeamApplies");
    ASSERT_TRUE(ClickIn(page->pScroll->ItemAt(0), "BtnYes"));
    world.Step(4);
    EXPECT_EQ(LastBody("/team/AgreeJoinTeamApply"), R"({"GUID":"ap1"})");
    EXPECT_EQ(Sent("/team/GetJoinTeamApplies"), before + 1) << "the list at once after the decision";
    EXPECT_EQ(page->pScroll->count(), 0);
}

// ---- my team ----

class MyTeamPages : public TeamPages {
protected:
    MyTeam* page = nullptr;
    // Puts the team and five members straight into the shared data, so the page opens without any
    // request. The player is in the second row either way; the first member leads unless the
    // argument makes the player the leader.
    void Open(bool leader) {
        TeamDataMgr::I().MyTeamInfo(TeamInfo{"t1", "Reds", "", "team-icon-9", "", "Open", 0, 5, 30});
        std::vector<MemberInfo> members;
        auto add = [&](const std::string& id, const std::string& name, int lv, bool isLeader) {
            MemberInfo m;
            m.userId = id;
            m.projection.Account.name = name;
            m.projection.User.maxlv = lv;
            // Helps are a tenth of the level, so a row's two numbers can't be mixed up unnoticed.
            m.projection.Team.Helps = lv / 10;
            m.projection.Team.IsLeader = isLeader;
            members.push_back(m);
        };
        add("u1", "Ada", 90, !leader);
        add("me", "Me Player", 80, leader);
        // A member without a name but with a 12-character id, for the shortened fallback name.
        add("0123456789ab", "", 70, false);
        add("u4", "Dee", 60, false);
        add("u5", "Eli", 50, false);
        TeamDataMgr::I().MyTeamMemberInfos(members);
        page = Page<MyTeam>(MyTeam::TemplatePath);
        page->Show(false);
        world.Step(2);
    }
    MyTeamMemberItem* Row(int i) const { return page->pScroll->ItemAt(i)->GetComponentInChildren<MyTeamMemberItem>(); }
};

TEST_F(MyTeamPages, MemberRowsShowPlacesTheOwnRowTheLeaderAndAFallbackName) {
    Open(false);
    EXPECT_EQ(screens.Text(page, "TeamName"), "Reds");
    EXPECT_EQ(screens.Text(page, "MemberCount"), "5/30");
    ASSERT_EQ(page->pScroll->count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        MyTeamMemberItem* row = Row(i);
        // The first three places have a picture and the others a number. The number text is set in
        // every row, even where it is hidden, so the check below holds for all five.
        EXPECT_EQ(row->imageIndex->gameObject()->activeSelf(), i < 3);
        EXPECT_EQ(row->textIndex->gameObject()->activeSelf(), i >= 3);
        EXPECT_EQ(row->textIndex->text, std::to_string(i + 1));
        EXPECT_EQ(row->itemBg->color, row->itemBgTints[i == 1 ? 1 : 0]) << "the own row";
        EXPECT_EQ(row->textName->color, row->_textColors[i == 1 ? 1 : 0]);
        EXPECT_EQ(row->textLeader->gameObject()->activeSelf(), i == 0);
        // The leader's name is moved up by 28 in the row where the leader label is shown, and
        // stays at 0 in the others.
        EXPECT_EQ(row->textName->transform().localPosition().y, i == 0 ? 28.0f : 0.0f);
    }
    // The fallback takes the first eight characters of the id, so "0123456789ab" gives "01234567"
    // after "Player".
    EXPECT_EQ(Row(2)->textName->text, "Player01234567");
    EXPECT_EQ(Row(3)->textLevelCnt->text, "60");
    EXPECT_EQ(Row(3)->textHelpCnt->text, "6");

    // Not the leader: no row opens the kick.
    ASSERT_TRUE(world.Click(Row(3)->itemBg->gameObject()));
    world.Step(30);
    EXPECT_EQ(Top(), nullptr);
}

// Two dialogs come one after the other, the kick pop-up and then the question, and nothing is sent
// to the service until yes is tapped in the second.
TEST_F(MyTeamPages, TheLeaderKicksAnotherMemberAndTheListIsLoadedAgain) {
    Open(true);
    const float poll = page->pollSeconds();
    ASSERT_TRUE(world.Click(Row(1)->itemBg->gameObject()));
    world.Step(30);
    EXPECT_EQ(Top(), nullptr) << "not over the own row";

    ASSERT_TRUE(world.Click(Row(3)->itemBg->gameObject()));
    world.Step(30);
    auto* kick = dynamic_cast<TeamMemberKick*>(Top());
    ASSERT_TRUE(kick);
    EXPECT_EQ(kick->userId, "u4");
    ASSERT_TRUE(screens.Click(kick, "KickBtn"));
    world.Step(30);
    auto* box = Top();
    // The question has been put on the same layer and is now on top instead of the pop-up.
    ASSERT_NE(box, kick);
    EXPECT_EQ(screens.Text(box, "Content"), "Remove Dee from the team?");

    http->Once(HttpMethod::Post, Url("/team/KickTeam"), FakeHttp::Reply(200, kOk));
    http->On(HttpMethod::Get, Url("/team/GetMyTeam"), FakeHttp::Reply(200, One(TeamJson("t1", "Open", 4))));
    // Three members here against a count of 4 in the team reply. The numbers differ so that the
    // checks below can tell the rows, taken from the member reply, from the label, taken from the
    // team.
    http->On(HttpMethod::Get, Url("/ranking/get*"),
             FakeHttp::Reply(200, List({Member("u1", "Ada", 90, 9, false), Member("me", "Me Player", 80, 8, true),
                                        Member("u5", "Eli", 50, 5, false)})));
    ASSERT_TRUE(screens.Click(box, "BtnYes"));
    world.Step(40);
    EXPECT_EQ(LastBody("/team/KickTeam"), R"({"UserId":"u4","UserName":"Dee","AlternateLeaderSort":"{'User.maxlv':-1}"})");
    EXPECT_EQ(TeamDataMgr::I().CurKickUserId(), "u4");
    EXPECT_EQ(Sent("/team/GetMyTeam"), 1u) << "the team and then its members again";
    EXPECT_EQ(page->pScroll->count(), 3);
    EXPECT_EQ(screens.Text(page, "MemberCount"), "4/30");
    EXPECT_EQ(Top(), nullptr) << "the pop-up is gone";
    const size_t members = Sent("/ranking/get");
    // The member reply came within the 40 steps above. They and these add up to 10 steps less than
    // the interval, so no poll is due yet. The next 60 steps pass it by about 50, and one more
    // request goes out.
    world.Step(static_cast<int>(poll * 64) - 50);
    EXPECT_EQ(Sent("/ranking/get"), members) << "polling counts from the member reply";
    world.Step(60);
    EXPECT_EQ(Sent("/ranking/get"), members + 1);
}

TEST_F(MyTeamPages, LeavingClearsTheTeamAndARefusalKeepsIt) {
    Open(false);
    int left = 0;
    page->onLevelCallback = [&left] { ++left; };
    // Any value other than zero will do: it makes the reset on leaving visible.
    DB::Team->AddTeamTime(123);
    ASSERT_TRUE(screens.Click(page, "BtnInfo"));
    world.Step(30);
    auto* info = dynamic_cast<MyTeamInfoDialog*>(Top());
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->updateBtn->gameObject()->activeSelf()) << "only the leader edits";
    // The dialog adds up the members: 90, 80, 70, 60 and 50 make 350. The helps, 9, 8, 7, 6 and 5,
    // make 35.
    EXPECT_EQ(info->dataInfoUI->lvTex->text, "350");
    EXPECT_EQ(info->dataInfoUI->helpsTex->text, "35");

    // A refusal shows a tip and leaves the dialog open with the team untouched, so the button can
    // be tapped again below.
    http->Once(HttpMethod::Post, Url("/team/LeaveTeam"), FakeHttp::Reply(200, R"({"code":2,"msg":"no"})"));
    ASSERT_TRUE(screens.Click(info, "LeaveBtn"));
    world.Step(2);
    EXPECT_EQ(Tip(), Lang("Language246"));
    EXPECT_TRUE(TeamDataMgr::I().MyTeamInfo());

    http->Once(HttpMethod::Post, Url("/team/LeaveTeam"), FakeHttp::Reply(200, kOk));
    ASSERT_TRUE(screens.Click(info, "LeaveBtn"));
    world.Step(4);
    EXPECT_EQ(LastBody("/team/LeaveTeam"), R"({"AlternateLeaderSort":"{'User.maxlv':-1}","UserName":"Me Player"})");
    EXPECT_EQ(left, 1);
    // Leaving has to clear everything that says the player has a team: the team, its members, the
    // join time and the status for tracking. One left behind would contradict the others.
    EXPECT_FALSE(TeamDataMgr::I().MyTeamInfo());
    EXPECT_FALSE(TeamDataMgr::I().MyTeamMemberInfos());
    EXPECT_EQ(DB::Team->AddTeamTime(), 0);
    EXPECT_EQ(DB::Track->TeamStatus(), "Player");
}

// The dedicated kick confirmation: the member's name in its message, the
// callback only on yes and only once the dialog has gone, and no kick on no.
TEST_F(TeamPages, TheKickConfirmationNamesTheMemberAndKicksOnlyOnYes) {
    std::vector<std::string> logged;
    // The listener writes into a local vector, so it has to be removed by its token before the
    // test returns.
    const int token = engine::AddLogListener([&logged](const engine::LogMessage& m) { logged.push_back(m.text); });
    std::vector<std::string> trace;
    auto* yes = screens.Open<KickTipsDialog>(KickTipsDialog::TemplatePath, 3);
    ASSERT_TRUE(yes);
    // The callback notes whether a dialog is still on top when it runs, so the trace also shows if
    // the kick came too early.
    yes->InitData("Dee", [&] { trace.push_back(Top() ? "kick while shown" : "kick"); });
    EXPECT_EQ(screens.Text(yes, "Msg"), "Remove Dee from the team?");
    EXPECT_EQ(screens.Text(yes, "Title"), Lang("Language202"));
    ASSERT_TRUE(screens.Click(yes, "YesBtn"));
    // The result is ignored on purpose, as the button may or may not still take the tap. What
    // counts is that the callback and the log entry come once.
    screens.Click(yes, "YesBtn");  // a second tap during the motion
    EXPECT_TRUE(trace.empty()) << "not before the closing motion";
    world.Step(40);
    EXPECT_EQ(trace, std::vector<std::string>{"kick"});
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Kick"), 1);

    auto* no = screens.Open<KickTipsDialog>(KickTipsDialog::TemplatePath, 3);
    ASSERT_TRUE(no);
    no->InitData("Eve", [&] { trace.push_back("kick"); });
    EXPECT_EQ(screens.Text(no, "Msg"), "Remove Eve from the team?");
    ASSERT_TRUE(screens.Click(no, "NoBtn"));
    world.Step(40);
    EXPECT_EQ(Top(), nullptr);
    // The trace still holds the single kick from the first dialog, so answering no closed the
    // second without calling back.
    EXPECT_EQ(trace.size(), 1u);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Kick"), 1);
    engine::RemoveLogListener(token);
}

}  // namespace
