// The team tab against a scripted game service: the locked tab, the rename
// first for a player without a chosen name, the no-team, member and leader
// button sets, the 10 s poll noticing a removal and an acceptance, a tab
// change cutting the replies off, and the board: its cells, an empty map
// against a missing one, its poll interval and the chat input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/net/fake_http.h"
#include "engine/settings/settings.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/data_manager.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_progress.h"
#include "src/social/ranking/rank_name_dialog.h"
#include "src/social/team/team_board.h"
#include "src/social/team/team_layer.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"
#include "src/ui/word_filter.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using DedazAvodu::TeamLayer;
using engine::FakeHttp;
using engine::HttpMethod;

constexpr const char* kBase = "http://team.test";
// The full addresses serve two ends: as patterns for the fake service's replies and, without a
// trailing star, as prefixes for Sent. The member address ends in a star, so its reply is matched
// whatever query text the layer appends.
const std::string kMyTeam = std::string(kBase) + "/team/GetMyTeam";
const std::string kMembers = std::string(kBase) + "/ranking/get*";
const std::string kBoards = std::string(kBase) + "/team/GetBoards";
const std::string kChat = std::string(kBase) + "/team/CreateTeamBoard";

const char* kTeam = R"({"code":1,"msg":"","data":{"id":"t1","name":"Reds","badge":"team-icon-9","members":3}})";
// A success code with null data is how the scripted service says that the player has no team. A
// failed request is a different case and leaves the layer waiting.
const char* kNoTeam = R"({"code":1,"msg":"","data":null})";

// Builds a two-member reply in which the flag of "me" follows the argument. The second member has
// no IsLeader key at all, so the reply also covers a member record without that field.
std::string Members(bool leader) {
    return std::string(R"({"code":1,"data":[{"userId":"me","projection":{"Team":{"TeamId":"t1","IsLeader":)") +
           (leader ? "true" : "false") + R"(}}},{"userId":"u2","projection":{"Team":{"TeamId":"t1"}}}]})";
}

// Makes one key and value pair for the Boards map, not a whole JSON object. The parts are pasted
// in unescaped, so a quote or backslash in a name or content would break the reply; angle
// brackets, as in the markup test, are fine.
std::string Entry(const std::string& guid, const std::string& type, const std::string& user, const std::string& name,
                  const std::string& content) {
    return "\"" + guid + R"(":{"GUID":")" + guid + R"(","Type":")" + type + R"(","UserId":")" + user +
           R"(","UserName":")" + name + R"(","Content":")" + content + R"(","Created":"2026-03-10T03:59:00Z"})";
}

// Joins the pairs with commas inside a single board set. With no entries it still writes an empty
// Boards map, which the board treats differently from a set that lacks the key.
std::string Boards(const std::vector<std::string>& entries) {
    std::string map;
    for (const std::string& e : entries) map += (map.empty() ? "" : ",") + e;
    return R"({"code":1,"data":[{"Boards":{)" + map + "}}]}";
}

// The world is declared before the screens because the screens are built from it, and members are
// constructed in the order of declaration.
class TeamTab : public ::testing::Test {
protected:
    shelftest::World world;
    shelftest::Screens screens{world};
    FakeHttp* http = nullptr;
    TeamLayer* layer = nullptr;

    // Sets up the ordinary case: signed in, named, and past the unlock with 25 levels against 20.
    // A test that needs another state changes it after this and before Open, since the layer acts
    // on the state as soon as it runs.
    void SetUp() override {
        engine::settings::SetDocument({{"gameServiceBaseUrl", kBase}, {"clientSecret", "00"}});
        ASSERT_TRUE(DB::Init());
        http = &FakeHttp::Install();
        cf_const::teamUnlockLv = 20;
        cf_const::teamMaxMembers = 30;
        DB::Account->Userid("me");
        DB::Account->Name("Me Player");
        DB::User->MaxPassedLevel(25);
        DataCenter::DataManager::I().bLogined = true;
        DataCenter::DataManager::I().sToken = "tok";
    }
    // Puts the layer under the layer manager's root and runs four steps, enough for the first
    // reply to arrive. Replies must be scripted before this call. Tests that need the members and
    // the board as well run four more steps.
    void Open() {
        engine::GameObject* go = engine::Instantiate(TeamLayer::TemplatePath, screens.layers()->gameObject());
        ASSERT_TRUE(go);
        layer = go->GetComponent<TeamLayer>();
        world.Step(4);
    }
    // Counts the requests whose address begins with the prefix: rfind with position 0 can match at
    // the very start and nowhere else. A query string after the prefix therefore doesn't matter.
    size_t Sent(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& r : http->requests()) n += r.url.rfind(prefix, 0) == 0;
        return n;
    }
    // Lists the names of the active buttons in the order written here, not in the order on screen,
    // so expected lists must follow the same order. It reads each button's own active flag and not
    // that of its parents.
    std::vector<std::string> ShownButtons() const {
        std::vector<std::string> out;
        for (MButton* b : {layer->teamsBtn.get(), layer->createTeamBtn.get(), layer->searchBtn.get(),
                           layer->myTeamBtn.get(), layer->joinRequestBtn.get(), layer->boardBtn.get()})
            if (b->gameObject()->activeSelf()) out.push_back(b->gameObject()->name());
        return out;
    }
    // Gives null both when the layer has no board page and when the page is of another type, so a
    // false result means that the board is gone.
    TeamBoard* Board() const { return dynamic_cast<TeamBoard*>(layer->Page(TeamLayer::functionType::Board)); }
    bool MaskShown() const { return screens.Active(layer, "TeamMask"); }
};

// The player is also signed out here, which separates the two steps: the sign-in request goes out
// although the level of 10 is under the unlock at 20, while no team address is asked.
TEST_F(TeamTab, BelowTheUnlockLevelOnlyTheTipAndTheSignIn) {
    DB::User->MaxPassedLevel(10);
    DataCenter::DataManager::I().bLogined = false;
    Open();
    EXPECT_TRUE(layer->locked());
    EXPECT_TRUE(screens.Active(layer, "UnlockTip"));
    EXPECT_EQ(Sent(std::string(kBase) + "/connect/token"), 1u) << "the guest sign-in still starts";
    EXPECT_EQ(Sent(std::string(kBase) + "/team/"), 0u);
    EXPECT_FALSE(MaskShown());
    EXPECT_TRUE(ShownButtons().empty());
}

TEST_F(TeamTab, AGuestWithoutANameRenamesFirstAndClosingKeepsTheShownName) {
    DB::Account->Name("");
    // With the stored name empty, GetName still yields a name to show. It is kept here because
    // closing the dialog should store exactly this text.
    const std::string shown = DB::Account->GetName();
    ASSERT_FALSE(shown.empty());
    http->On(HttpMethod::Get, kMyTeam, FakeHttp::Reply(200, kNoTeam));
    Open();
    auto* dialog = dynamic_cast<RankNameDialog*>(screens.layers()->GetLayerController(3)->CurrentContent());
    ASSERT_TRUE(dialog) << "the rename dialog comes first";
    EXPECT_EQ(Sent(std::string(kBase) + "/team/"), 0u) << "before any team request";
    ASSERT_TRUE(screens.Click(dialog, "CloseButton"));
    // Forty steps carry the dialog through its closing and let the team request that was held back
    // go out and be answered.
    world.Step(40);
    EXPECT_EQ(DB::Account->Name(), shown);
    EXPECT_TRUE(DB::Account->IsEditorName());
    EXPECT_EQ(Sent(kMyTeam), 1u);
    EXPECT_EQ(ShownButtons(), (std::vector<std::string>{"TeamsBtn", "CreateTeamBtn", "SearchBtn"}));
    EXPECT_FALSE(MaskShown());
}

TEST_F(TeamTab, ButtonSetsFollowTheTeamAndThePollNoticesRemovalAndAcceptance) {
    // The team reply is scripted for one request, so the reply set further down answers the poll.
    // The member and board replies stay in place for every request.
    http->Once(HttpMethod::Get, kMyTeam, FakeHttp::Reply(200, kTeam));
    http->On(HttpMethod::Get, kMembers, FakeHttp::Reply(200, Members(false)));
    http->On(HttpMethod::Get, kBoards, FakeHttp::Reply(200, Boards({})));
    Open();
    world.Step(4);
    EXPECT_EQ(ShownButtons(), (std::vector<std::string>{"SearchBtn", "MyTeamBtn", "BoardBtn"}));
    ASSERT_TRUE(Board());
    EXPECT_EQ(screens.Text(Board(), "TeamName"), "Reds");
    // The 3 comes from the team reply, not from the two records in the member reply, and the 30
    // from the configured maximum.
    EXPECT_EQ(screens.Text(Board(), "OnlineMemberCount"), "3/30");
    EXPECT_EQ(DB::Track->TeamStatus(), "Member");

    // Tapping the page shown changes nothing and sends nothing.
    const size_t before = http->requests().size();
    ASSERT_TRUE(world.Click(layer->boardBtn->gameObject()));
    world.Step(2);
    EXPECT_EQ(http->requests().size(), before);

    // Removed by the leader: within 10 s the no-team set and the list.
    http->On(HttpMethod::Get, kMyTeam, FakeHttp::Reply(200, kNoTeam));
    // A second is 64 steps. Some 10 steps have gone by since opening, so this brings the total to
    // about 586, short of the 640 at which the poll is due. The 80 steps that follow take it to
    // about 666 and past that point.
    world.Step(9 * 64);
    EXPECT_TRUE(Board()) << "no poll before 10 s";
    world.Step(80);
    EXPECT_EQ(ShownButtons(), (std::vector<std::string>{"TeamsBtn", "CreateTeamBtn", "SearchBtn"}));
    EXPECT_FALSE(Board());
    EXPECT_TRUE(layer->Page(TeamLayer::functionType::Team));
    // The shared team data must be cleared along with the page, since other screens read it
    // without going through this layer.
    EXPECT_FALSE(TeamDataMgr::I().MyTeamInfo());
    EXPECT_EQ(DB::Track->TeamStatus(), "Player");

    // An application accepted: the next poll finds the team, now as leader.
    http->On(HttpMethod::Get, kMyTeam, FakeHttp::Reply(200, kTeam));
    http->On(HttpMethod::Get, kMembers, FakeHttp::Reply(200, Members(true)));
    // Eleven seconds hold one further poll of 10 s. The member reply now flags the player, so the
    // leader's set with join requests appears instead of the member's with search.
    world.Step(11 * 64);
    EXPECT_EQ(ShownButtons(), (std::vector<std::string>{"MyTeamBtn", "JoinRequestBtn", "BoardBtn"}));
    EXPECT_TRUE(Board());
    EXPECT_EQ(DB::Track->TeamStatus(), "Leader");
}

// A failure takes the mask down but doesn't count as having no team. No button set is shown,
// because the layer still doesn't know which one applies.
TEST_F(TeamTab, AFailedTeamReplyShowsTheNetworkTip) {
    http->On(HttpMethod::Get, kMyTeam, FakeHttp::Reply(500, "oops"));
    Open();
    EXPECT_TRUE(screens.Active(layer, "NetworkTip"));
    EXPECT_FALSE(MaskShown());
    EXPECT_TRUE(ShownButtons().empty()) << "still waiting";
}

// The layer object stays alive here, so this checks that replies are dropped on the event itself
// and not merely because the page was destroyed.
TEST_F(TeamTab, AfterATabChangeRepliesNoLongerReachTheLayerOrItsPage) {
    http->Once(HttpMethod::Get, kMyTeam, FakeHttp::Reply(200, kTeam));
    http->On(HttpMethod::Get, kMembers, FakeHttp::Reply(200, Members(false)));
    http->Once(HttpMethod::Get, kBoards, FakeHttp::Reply(200, Boards({Entry("c1", "Chat", "u2", "Al", "one")})));
    Open();
    world.Step(4);
    ASSERT_TRUE(Board());
    // Fixes the starting count at one, so the two-entry reply below would be noticed if it reached
    // the list.
    ASSERT_EQ(Board()->pScroll->count(), 1);

    DispatcherMgr::Emit("Change_Module_Event");
    // The poll still fires; its reply and a board reply find nobody.
    http->On(HttpMethod::Get, kMyTeam, FakeHttp::Reply(200, kNoTeam));
    http->On(HttpMethod::Get, kBoards,
             FakeHttp::Reply(200, Boards({Entry("c1", "Chat", "u2", "Al", "one"), Entry("c2", "Chat", "u2", "Al", "two")})));
    Board()->_GetBoardsInterface(false);
    world.Step(11 * 64);
    // At least two requests prove that the poll ran after the event. Without this the unchanged
    // page and buttons below could simply mean that no reply had come.
    EXPECT_GE(Sent(kMyTeam), 2u);
    EXPECT_TRUE(Board()) << "the layer stays as it was";
    EXPECT_EQ(Board()->pScroll->count(), 1);
    EXPECT_EQ(ShownButtons(), (std::vector<std::string>{"SearchBtn", "MyTeamBtn", "BoardBtn"}));
}

TEST_F(TeamTab, TheBoardShowsItsCellsAndTellsAnEmptyMapFromAMissingOne) {
    // The word is put in the shared default filter, which the cells use. Each of its four letters
    // becomes a star, so "darn it" reads "**** it".
    Orvel::WordBlocker::TextFilterCenter::Default().LoadKeyWords({"darn"});
    http->Once(HttpMethod::Get, kMyTeam, FakeHttp::Reply(200, kTeam));
    http->On(HttpMethod::Get, kMembers, FakeHttp::Reply(200, Members(false)));
    // One entry for each way a cell is chosen: a join notice, another member's message, the
    // player's own message under an outdated name, and a kind the board doesn't know.
    http->Once(HttpMethod::Get, kBoards,
               FakeHttp::Reply(200, Boards({Entry("j1", "JoinTeam", "u2", "Al", ""),
                                            Entry("c1", "Chat", "u2", "<b>Al</b> darn", "darn it <i>x</i>"),
                                            Entry("c2", "Chat", "me", "old name", "mine"),
                                            Entry("c3", "Odd", "u3", "Cy", "odd kind")})));
    Open();
    world.Step(4);
    TeamBoard* board = Board();
    ASSERT_TRUE(board);
    auto* list = board->pScroll.get();
    ASSERT_EQ(list->count(), 4);
    EXPECT_GT(DB::Team->AddTeamTime(), 0) << "the first board read marks when the player joined";
    EXPECT_EQ(board->TeamIcon->sprite, "Sprites/TeamIcon/team-icon-9");
    EXPECT_GE(board->pollSeconds(), 15);
    EXPECT_LE(board->pollSeconds(), 20);
    // Casting to int and back changes any fraction, so equality here means that the interval is a
    // whole number of seconds.
    EXPECT_EQ(board->pollSeconds(), static_cast<float>(static_cast<int>(board->pollSeconds())));
    EXPECT_TRUE(board->chatBtn->interactable());

    // The last entry is in view; the join notice is its own kind of cell.
    ASSERT_TRUE(list->ItemAt(3));
    // Rows have cells while they are in view, and the list opens at its end. Going back to the top
    // and running two steps builds the cells for the first rows before they are read.
    list->JumpTo(0);
    world.Step(2);
    auto* join = list->ItemAt(0)->GetComponent<JoinOrLeaveItemInBoard>();
    ASSERT_TRUE(join);
    EXPECT_EQ(join->msgTex->color, join->textColors[0]) << "a join, not a leave";
    auto* other = list->ItemAt(1)->GetComponent<ChatItemInBoard>();
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->otherItem->activeSelf());
    EXPECT_FALSE(other->ownItem->activeSelf());
    // The cell holds two sets of widgets, index 0 for the player's own message and index 1 for
    // someone else's. The markup stays in the text as typed, and rich text is off so that it isn't
    // interpreted.
    EXPECT_EQ(other->itemsUI[1].nameTex->text, "<b>Al</b> ****");
    EXPECT_FALSE(other->itemsUI[1].nameTex->supportRichText) << "names and messages are plain text";
    EXPECT_EQ(other->itemsUI[1].contentTex->text, "**** it <i>x</i>");
    EXPECT_FALSE(other->itemsUI[1].contentTex->supportRichText);
    EXPECT_EQ(other->itemsUI[1].timeTex->text, "2026-03-10 03:59:00");
    auto* own = list->ItemAt(2)->GetComponent<ChatItemInBoard>();
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->ownItem->activeSelf());
    EXPECT_EQ(own->itemsUI[0].nameTex->text, "Me Player") << "the account's current name";
    EXPECT_TRUE(list->ItemAt(3)->GetComponent<ChatItemInBoard>()) << "an unknown kind is a chat message";
    // Heights follow the messages.
    EXPECT_FLOAT_EQ(list->HeightOf(1), other->itemsUI[1].contentTex->preferredHeight() + 100);
    EXPECT_EQ(list->HeightOf(0), 90);

    // A set without a map keeps the board; an empty map empties it.
    http->Once(HttpMethod::Get, kBoards, FakeHttp::Reply(200, R"({"code":1,"data":[{}]})"));
    board->_GetBoardsInterface(false);
    world.Step(4);
    EXPECT_EQ(list->count(), 4);
    // Here the data array holds no set at all. It is handled like the set without a map, so the
    // four rows stay.
    http->Once(HttpMethod::Get, kBoards, FakeHttp::Reply(200, R"({"code":1,"data":[]})"));
    board->_GetBoardsInterface(false);
    world.Step(4);
    EXPECT_EQ(list->count(), 4);
    http->Once(HttpMethod::Get, kBoards, FakeHttp::Reply(200, Boards({})));
    board->_GetBoardsInterface(false);
    world.Step(4);
    EXPECT_EQ(list->count(), 0);
}

// Goes through blank text, a message that is accepted and one that is refused, and checks after
// each that the mask isn't left over the screen.
TEST_F(TeamTab, ChatTrimsSendsAndRefreshesAndAFailureTips) {
    http->Once(HttpMethod::Get, kMyTeam, FakeHttp::Reply(200, kTeam));
    http->On(HttpMethod::Get, kMembers, FakeHttp::Reply(200, Members(false)));
    http->On(HttpMethod::Get, kBoards, FakeHttp::Reply(200, Boards({})));
    Open();
    world.Step(4);
    TeamBoard* board = Board();
    ASSERT_TRUE(board);
    const size_t boardsBefore = Sent(kBoards);

    board->_SendChatContent("   \t ");
    world.Step(2);
    EXPECT_EQ(Sent(kChat), 0u) << "blank text sends nothing";
    EXPECT_FALSE(MaskShown());

    http->Once(HttpMethod::Post, kChat, FakeHttp::Reply(200, R"({"code":1,"msg":""})"));
    board->chatInput->SetTextWithoutNotify("  hello team  ");
    board->_SendChatContent(board->chatInput->text());
    // Read before any step has run, so the field is emptied on sending and doesn't wait for the
    // reply. The mask is up during the same wait.
    EXPECT_EQ(board->chatInput->text(), "");
    EXPECT_TRUE(MaskShown());
    world.Step(4);
    ASSERT_EQ(Sent(kChat), 1u);
    // The board request must come after the chat request, or it would be answered without the new
    // message. Looking at the last request sent checks that order.
    EXPECT_EQ(http->requests().back().url.rfind(kBoards, 0), 0u) << "a sent message fetches the board again";
    bool found = false;
    for (const auto& r : http->requests())
        if (r.url == kChat) found = r.body == R"({"UserName":"Me Player","Content":"hello team","Type":"Chat"})";
    EXPECT_TRUE(found);
    EXPECT_GT(Sent(kBoards), boardsBefore);
    EXPECT_FALSE(MaskShown());

    // The service answers with HTTP 200 but code 3, so this is a refusal in the reply itself and
    // not a transport failure.
    http->Once(HttpMethod::Post, kChat, FakeHttp::Reply(200, R"({"code":3,"msg":"no"})"));
    board->_SendChatContent("again");
    world.Step(4);
    EXPECT_FALSE(MaskShown());
    EXPECT_TRUE(world.Logged("Request own server. code:3"));
}

TEST_F(TeamTab, TheOwnLifeRequestJoinsTheBoardUntilTheNextRead) {
    // Starts from an empty set, so the single entry counted below can only be the one added by
    // AddOneAskEnergyData.
    TeamDataMgr::I().MyBoardsInfos({});
    http->Once(HttpMethod::Get, kMyTeam, FakeHttp::Reply(200, kTeam));
    http->On(HttpMethod::Get, kMembers, FakeHttp::Reply(200, Members(false)));
    // The board read fails, so no reply overwrites the entry that is added locally before its cell
    // is checked.
    http->On(HttpMethod::Get, kBoards, FakeHttp::Reply(500, ""));
    Open();
    world.Step(4);
    TeamBoard* board = Board();
    ASSERT_TRUE(board);
    EXPECT_TRUE(screens.Active(layer, "NetworkTip")) << "a failed first read";
    board->AddOneAskEnergyData();
    board->pScroll->RefreshItems();
    ASSERT_EQ(board->pScroll->count(), 1);
    const auto& entry = board->pScroll->boardInfos[0];
    EXPECT_EQ(entry.GetInfoType(), DedazAvodu::BoardInfoType::RequestingEnergy);
    // The local entry has no id from the service yet and carries the player's user id in its
    // place.
    EXPECT_EQ(entry.GUID, "me");
    EXPECT_EQ(entry.LifeMax, 5);
    auto* cell = board->pScroll->ItemAt(0)->GetComponent<RequestItemInBoard>();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->_cellHeartProgressText->text, "0/5");
}

}  // namespace

namespace {

// Starts two flights under the same root, one with a callback and one with a null one. The null
// callback must be skipped at the end, and the prop must be removed in both cases.
TEST(TeamUtilsFly, TheFlyingPropGoesAtTheEndWithOrWithoutACallback) {
    shelftest::World world;
    shelftest::Screens screens{world};
    engine::GameObject* root = screens.layers()->gameObject();
    engine::GameObject* from = engine::GameObject::Create("From", root);
    engine::GameObject* to = engine::GameObject::Create("To", root);
    int called = 0;
    TeamUtils::ShowFlayItemAnim(&root->transform(), &from->transform(), &to->transform(), 2, [&called] { ++called; });
    TeamUtils::ShowFlayItemAnim(&root->transform(), &from->transform(), &to->transform(), 0, nullptr);
    // Counts the direct children of the root that are named "Prop", so it depends on the flying
    // objects being attached right under the parent passed in.
    auto flying = [root] {
        int n = 0;
        for (size_t i = 0; i < root->childCount(); ++i) n += root->child(i)->name() == "Prop";
        return n;
    };
    EXPECT_EQ(flying(), 2);
    // Six seconds is longer than the flights last, so both have ended and the one callback has run
    // exactly once.
    world.Step(6 * 64);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(flying(), 0);
}

}  // namespace
