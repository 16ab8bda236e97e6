// The ranking page against a scripted rank service: rows and the pinned
// own row, paging and its end, merging repeated players and the player's
// own row, aborts, failures, guest logins and a rename.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/guid.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/net/fake_http.h"
#include "engine/settings/settings.h"
#include "engine/ui/shadow.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_activity.h"
#include "src/data/records_progress.h"
#include "src/service/own_server_login.h"
#include "src/ui/common_boxes.h"
#include "src/social/make_sure_rename_dialog.h"
#include "src/social/ranking/ranking_pages.h"
#include "src/ui/mesh_effects.h"
#include "src/ui/word_filter.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using Ranking::RankingData;

// SetUp puts this base into the settings document, and the full addresses below are what the
// scripted replies and the request counts compare with.
constexpr const char* kBase = "http://rank.test";
const std::string kTotalUrl = std::string(kBase) + "/rank/api/v1/app/findTotalRank";
const std::string kMonthUrl = std::string(kBase) + "/rank/api/v1/app/findRank";

// Builds one row as raw JSON text. Nothing is escaped, and addition is pasted in as it stands, so
// it must already be a complete JSON value with its own quotes. A null addition leaves the field
// out: Row("a", "A", 9, nullptr) gives {"uid":"a","name":"A","weight":9}.
std::string Row(const std::string& uid, const std::string& name, int weight, const char* addition) {
    std::string row = R"({"uid":")" + uid + R"(","name":")" + name + R"(","weight":)" + std::to_string(weight);
    if (addition) row += std::string(R"(,"addition":)") + addition;
    return row + "}";
}

// Joins the rows with a comma before each one but the first. The default self of 0 stands for a
// player without a reported place, which the pinned row's text depends on.
std::string TotalReply(const std::vector<std::string>& rows, int self = 0) {
    std::string list;
    for (const std::string& r : rows) list += (list.empty() ? "" : ",") + r;
    return R"({"code":1,"msg":"","data":{"total":0,"selfTotalRank":)" + std::to_string(self) + R"(,"list":[)" + list +
           "]}}";
}

// The month reply nests one level deeper than the total one: its list holds a single month, and
// the rows sit in that month's monthList. The period 2026-03 is read back from the user record in
// the abort test.
std::string MonthReply(const std::vector<std::string>& rows) {
    std::string list;
    for (const std::string& r : rows) list += (list.empty() ? "" : ",") + r;
    return R"({"code":1,"data":{"list":[{"monthPeriod":"2026-03","selfMonthRank":0,"monthList":[)" + list + "]}]}}";
}

// The addition is JSON inside a JSON string, so the outer quotes and the backslashes belong to the
// text and the page has to parse it a second time.
const char* kNotBought = R"("{\"isBoughtBattlePass\":false}")";
const char* kBought = R"("{\"isBoughtBattlePass\":true}")";

// Screens is built from world, so world must stay declared first. The page pointer is null until a
// test creates the page, and the board helpers below dereference it without a check.
class RankingPage : public ::testing::Test {
protected:
    shelftest::World world;
    shelftest::Screens screens{world};
    engine::FakeHttp* http = nullptr;
    RankingRootControl* page = nullptr;

    // The five stars matter: they lie below the lowest scripted score of the first test, 10, which
    // keeps the player out of the list there.
    void SetUp() override {
        engine::settings::SetDocument({{"gameServiceBaseUrl", kBase}, {"clientSecret", "00"}});
        ASSERT_TRUE(DB::Init());
        http = &engine::FakeHttp::Install();
        DB::Account->Userid("me");
        DB::Account->Name("Me Player");
        DB::User->SumStar(5);
    }
    // Four steps are enough for an undelayed reply to arrive and be shown. A test that wants to
    // see the page while it loads creates it directly instead.
    void Open() {
        page = RankingRootControl::Create(screens.layers()->gameObject());
        ASSERT_TRUE(page);
        world.Step(4);
    }
    Ranking::StarRankingControl& Total() { return *page->pRControlStarCtrl; }
    Ranking::MonthRankingControl& Month() { return *page->pRControlStarMonthCtrl; }
    engine::GameObject* OwnItem() { return screens.Part(page, "OwnItem"); }
    std::string OwnText(const std::string& part) { return shelftest::World::TextOf(Find(OwnItem(), part)); }
    static engine::GameObject* Find(engine::GameObject* root, const std::string& name) {
        return shelftest::World::FindPart(root, name);
    }
    // Counts exact address matches, so requests of the two boards are told apart by their
    // different endpoints.
    size_t RequestsTo(const std::string& url) const {
        size_t n = 0;
        for (const auto& r : http->requests()) n += r.url == url;
        return n;
    }
    // Reads the board's stored rows in order, whether or not a list cell shows them.
    std::vector<std::string> Uids(const Ranking::RankingControlBase& board) const {
        std::vector<std::string> out;
        for (const RankingData& d : board.Data) out.push_back(d.userID);
        return out;
    }
    // A shown list cell by the row it shows.
    Ranking::RankingCellItem* Cell(int index) {
        // The scroll may have no item for the index, and the helper then returns null, so tests
        // assert the cell before using it.
        engine::GameObject* item = page->pScroll->ItemAt(index);
        return item ? item->GetComponent<Ranking::RankingCellItem>() : nullptr;
    }
};

// The reply lists scores 40, 90, 30, 20 and 10, so the expected order a, b, c, d, e proves that
// the board sorts by weight.
TEST_F(RankingPage, TotalBoardShowsRowsAndThePinnedOwnRow) {
    // Rows come in any order; one has no addition and one an unreadable one.
    http->Once(engine::HttpMethod::Post, kTotalUrl,
               engine::FakeHttp::Reply(200, TotalReply({Row("b", "Bee", 40, kNotBought), Row("a", "Ace", 90, kBought),
                                                        Row("c", "<b>Cy</b>", 30, nullptr),
                                                        Row("d", "Dee", 20, R"("{oops")"), Row("e", "Eve", 10, "\"\"")})));
    // Loaded before the page opens, so the word is known when the cells are first filled. Row d
    // has exactly this name.
    Orvel::WordBlocker::TextFilterCenter::Default().LoadKeyWords({"Dee"});
    Open();
    ASSERT_EQ(RequestsTo(kTotalUrl), 1u);
    EXPECT_TRUE(screens.Active(page, "Top"));
    EXPECT_TRUE(screens.Active(page, "Content"));
    EXPECT_FALSE(screens.Active(page, "RankMask"));
    EXPECT_FALSE(screens.Active(page, "NetworkTips"));

    // Every row is kept, bad additions read as not bought, the walk goes on.
    EXPECT_EQ(Uids(Total()), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(Total().Data[0].boughtBattlePass);
    // Four different inputs end in the same false: b says so plainly, c has no addition, d has
    // broken JSON inside its string and e has an empty string.
    for (size_t i = 1; i < Total().Data.size(); ++i) EXPECT_FALSE(Total().Data[i].boughtBattlePass) << i;
    EXPECT_TRUE(world.Logged("deserialize starRankingData erro:"));

    // Below the last row and with no place reported: only the pinned row, "1000+".
    EXPECT_TRUE(OwnItem()->activeInHierarchy());
    // The reply reports place 0 and five stars are fewer than Eve's ten, so there is no number to
    // show and the text falls back to the board's limit.
    EXPECT_EQ(OwnText("RankText"), "1000+");
    EXPECT_EQ(OwnText("NameText"), "Me Player");
    EXPECT_EQ(OwnText("ScoreText"), "5");

    Ranking::RankingCellItem* first = Cell(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(Find(first->gameObject(), "RankText")->GetComponent<engine::Text>()->text, "1");
    EXPECT_TRUE(Find(first->gameObject(), "RankIcon")->activeSelf());
    // Row a has bought the pass, so its name gets both the special outline and the gradient; row c
    // below must have the gradient switched off.
    EXPECT_EQ(first->nameOutline->effectColor, first->battlePassOutline);
    EXPECT_TRUE(first->nameText->gameObject()->GetComponent<TextVerticalGradientTwoColor>()->enabled());
    Ranking::RankingCellItem* third = Cell(2);
    ASSERT_TRUE(third);
    // The tags must survive in the text and be drawn as characters, which needs rich text off on
    // the label.
    EXPECT_EQ(third->nameText->text, "<b>Cy</b>");
    EXPECT_FALSE(third->nameText->supportRichText) << "names are plain text";
    EXPECT_FALSE(third->nameText->gameObject()->GetComponent<TextVerticalGradientTwoColor>()->enabled());
    EXPECT_FALSE(Find(Cell(4)->gameObject(), "RankIcon")->activeSelf());
    EXPECT_EQ(Cell(3)->nameText->text, "***") << "blocked words are masked";

    auto shows = world.analytics().OfEvent("Rank_Show");
    ASSERT_EQ(shows.size(), 1u);
    // The report carries the number 1000 where the label shows "1000+", and it is sent once for
    // the opening.
    EXPECT_EQ(shows[0]->Properties()["RankNum"], 1000);
    EXPECT_EQ(shows[0]->Properties()["RankClass"], "All");
}

// The page field holds the next page to ask for. The reply is registered with On because several
// loads in this test need it.
TEST_F(RankingPage, ScrollingToTheEndPagesUpToPage49) {
    http->On(engine::HttpMethod::Post, kTotalUrl, engine::FakeHttp::Reply(200, TotalReply({Row("a", "A", 9, kBought)})));
    Open();
    ASSERT_EQ(RequestsTo(kTotalUrl), 1u);
    EXPECT_EQ(Total().page, 2);
    struct Case {
        int page;
        double position;
        bool asks;
    };
    // Position 0 is the end of the list and 0.5 is too far from it to load. Page 49 is still asked
    // for and leaves the field at 50, after which neither the end nor a pull past it, -0.1, sends
    // anything.
    for (const Case& c : {Case{2, 0.5, false}, Case{2, 0.0, true}, Case{49, 0.0, true}, Case{50, 0.0, false},
                          Case{50, -0.1, false}}) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " at " << c.position);
        // Setting the field by hand reaches the limit without loading the pages before it.
        Total().page = c.page;
        const size_t before = RequestsTo(kTotalUrl);
        page->scrollPositionChanged(c.position);
        // Counted before the next step, so the request has to leave within the scroll call itself.
        EXPECT_EQ(RequestsTo(kTotalUrl), before + (c.asks ? 1 : 0));
        world.Step(2);
        if (c.asks) {
            // The comma after the number is part of the search, so page 2 cannot be mistaken for
            // page 20.
            EXPECT_NE(http->requests().back().body.find("\"page\":" + std::to_string(c.page) + ","), std::string::npos);
            EXPECT_EQ(Total().page, c.page + 1);
        }
    }
}

TEST_F(RankingPage, RepeatedPlayersAreReplacedAndTheOwnRowJoinsByScore) {
    Open();
    Ranking::StarRankingControl& board = Total();
    // Drops whatever opening the page left, so the rows given below are the whole input.
    board.CleanData();
    // The braces fill a reply row by position: the addition comes first, the name fourth, the user
    // id sixth and the score last.
    board.ProcessRespondData({{R"({"isBoughtBattlePass":false})", {}, 0, "A", "", "a", 50},
                              {R"({"isBoughtBattlePass":false})", {}, 0, "B", "", "b", 40}});
    // Player b comes again with 45 instead of 40. The new row replaces the old one, name and pass
    // flag included, so the board holds three rows and not four.
    board.ProcessRespondData({{R"({"isBoughtBattlePass":true})", {}, 0, "B2", "", "b", 45},
                              {R"({"isBoughtBattlePass":false})", {}, 0, "C", "", "c", 30}});
    EXPECT_EQ(Uids(board), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(board.Data[1].name, "B2");
    EXPECT_TRUE(board.Data[1].boughtBattlePass);

    // More stars than the last row: the player's row is added and numbered by position.
    DB::User->SumStar(42);
    // With 42 stars the player fits between b with 45 and c with 30, which is index 2 and
    // therefore place 3.
    board.RefreshRankingData();
    EXPECT_EQ(Uids(board), (std::vector<std::string>{"a", "b", "me", "c"}));
    EXPECT_EQ(board.Data[2].ranking, 3);
    EXPECT_TRUE(board.Data[2].isOwn);
    // Already there: its score only grows, its name follows the account.
    DB::User->SumStar(41);
    DB::Account->Name("Renamed");
    board.RefreshRankingData();
    // The stars went down from 42 to 41, so the row keeps 42, while the name is taken over
    // regardless.
    EXPECT_EQ(board.Data[2].score, 42);
    EXPECT_EQ(board.Data[2].name, "Renamed");

    // A full board drops its last row for the player.
    board.CleanData();
    // Scores run from 3000 down to 1002 in steps of two, already sorted. The player's odd 2001
    // cannot tie: it falls between p499 with 2002 and p500 with 2000, so it takes index 500 and
    // place 501, and p999 is dropped to keep the size at 1000.
    for (int i = 0; i < 1000; ++i) {
        RankingData d;
        d.userID = "p" + std::to_string(i);
        d.score = 3000 - 2 * i;
        board.Data.push_back(d);
    }
    DB::User->SumStar(2001);
    board.RefreshRankingData();
    ASSERT_EQ(board.Data.size(), 1000u);
    EXPECT_EQ(board.Data[500].userID, "me");
    EXPECT_EQ(board.Data[500].ranking, 501);
    EXPECT_EQ(board.Data.back().userID, "p998");
    DB::User->SumStar(3);
    board.CleanData();
    board.ProcessRespondData({{"{}", {}, 0, "A", "", "a", 50}});
    board.RefreshRankingData();
    EXPECT_EQ(Uids(board), std::vector<std::string>{"a"}) << "fewer stars than the last row: pinned only";

    // No rows at all: the player's row alone.
    board.CleanData();
    // The player still has just 3 stars, but an empty board has no last row to fall short of, so
    // the row joins.
    board.RefreshRankingData();
    EXPECT_EQ(Uids(board), std::vector<std::string>{"me"});
}

// Both replies are delayed, so the second board is opened while the first load is still in flight.
TEST_F(RankingPage, OpeningTheOtherBoardAbortsTheLoadingOne) {
    http->On(engine::HttpMethod::Post, kTotalUrl, engine::FakeHttp::Reply(200, TotalReply({})).After(4));
    http->On(engine::HttpMethod::Post, kMonthUrl, engine::FakeHttp::Reply(200, MonthReply({})).After(4));
    // Two steps are fewer than the reply's delay of four, so the load is still running when it is
    // checked; Open would step too far.
    page = RankingRootControl::Create(screens.layers()->gameObject());
    world.Step(2);
    ASSERT_TRUE(Total().isRequest);
    ASSERT_TRUE(screens.Active(page, "RankMask"));
    page->OnShowMonthToggle(true);  // the top bar shows after a first load only
    EXPECT_TRUE(Month().isRequest);
    world.Step(2);
    EXPECT_FALSE(Total().isRequest) << "the aborted page only clears its flag";
    // An aborted load does not count as a page, so the field still names the first one.
    EXPECT_EQ(Total().page, 1);
    // The month load now needs the same mask, so the aborted load must not take it away.
    EXPECT_TRUE(screens.Active(page, "RankMask")) << "an abort leaves the mask";
    EXPECT_FALSE(screens.Active(page, "NetworkTips"));
    world.Step(6);
    EXPECT_FALSE(screens.Active(page, "RankMask"));
    // The month reply has no rows, so the player's own row stands alone, as on an empty total
    // board.
    EXPECT_EQ(Uids(Month()), std::vector<std::string>{"me"});
    EXPECT_EQ(DB::User->MonthIssue(), "2026-03");
    ASSERT_TRUE(Cell(0));
    EXPECT_EQ(Cell(0)->data().rankingType, Ranking::RankingType::PersonalMonth);
}

TEST_F(RankingPage, AFailedFirstLoadAndGuestLoginsShowTheNoNetworkPanel) {
    // Once covers the first load alone, which leaves the address free for the good reply
    // registered further down.
    http->Once(engine::HttpMethod::Post, kTotalUrl, engine::FakeHttp::Fail(engine::HttpEndState::ConnectTimeout));
    Open();
    EXPECT_TRUE(screens.Active(page, "NetworkTips"));
    EXPECT_FALSE(screens.Active(page, "RankMask"));
    EXPECT_FALSE(screens.Active(page, "Content"));
    // A failed load does not advance the page, so a retry asks for the same one.
    EXPECT_EQ(Total().page, 1);

    DispatcherMgr::Emit("Guest_Login", GuestLoginState::Start);
    EXPECT_TRUE(screens.Active(page, "RankMask"));
    DispatcherMgr::Emit("Guest_Login", GuestLoginState::Fail);
    EXPECT_FALSE(screens.Active(page, "RankMask"));
    EXPECT_TRUE(screens.Active(page, "NetworkTips"));

    // A success reloads the shown board from its current page.
    http->On(engine::HttpMethod::Post, kTotalUrl, engine::FakeHttp::Reply(200, TotalReply({Row("a", "A", 9, kBought)})));
    // An unusual page number makes it visible in the body that the reload does not start again
    // from 1.
    Total().page = 3;
    DispatcherMgr::Emit("Guest_Login", GuestLoginState::Success);
    EXPECT_NE(http->requests().back().body.find("\"page\":3,"), std::string::npos);
    world.Step(2);
    EXPECT_FALSE(screens.Active(page, "NetworkTips"));
    EXPECT_TRUE(screens.Active(page, "Content"));

    // After a tab switch the page hears no more logins.
    DispatcherMgr::Emit("Change_Module_Event");
    DispatcherMgr::Emit("Guest_Login", GuestLoginState::Start);
    // The same Start event raised the mask earlier in this test, so a mask that stays down shows
    // that the page no longer listens.
    EXPECT_FALSE(screens.Active(page, "RankMask"));
}

// The player's own row is in both replies under the old name, and both boards are loaded before
// the rename, so each holds stale data to update.
TEST_F(RankingPage, ARenameShowsOnBothBoards) {
    http->On(engine::HttpMethod::Post, kTotalUrl,
             engine::FakeHttp::Reply(200, TotalReply({Row("me", "Old Name", 70, kNotBought), Row("a", "A", 9, kBought)})));
    http->On(engine::HttpMethod::Post, kMonthUrl,
             engine::FakeHttp::Reply(200, MonthReply({Row("me", "Old Name", 7, kNotBought)})));
    Open();
    ASSERT_TRUE(screens.Click(page, "MonthToggle"));
    world.Step(4);
    ASSERT_EQ(Uids(Month()), std::vector<std::string>{"me"});

    MakeSureRenameDialog* confirm = MakeSureRenameDialog::Show("Fresh Name", 0, nullptr);
    world.Step(32);
    ASSERT_TRUE(screens.Click(confirm, "OkButton"));
    world.Step(64);
    ASSERT_EQ(DB::Account->GetName(), "Fresh Name");
    // The total board is not the one shown at this moment, yet its stored row must change too;
    // otherwise the old name would return on switching back.
    EXPECT_EQ(Total().Data[0].name, "Fresh Name");
    EXPECT_EQ(Month().Data[0].name, "Fresh Name");
    EXPECT_EQ(OwnText("NameText"), "Fresh Name");
    ASSERT_TRUE(Cell(0));
    // The stored name alone is not enough: the visible cell has to be filled again as well.
    EXPECT_EQ(Cell(0)->nameText->text, "Fresh Name");
}

}  // namespace

namespace {

TEST_F(RankingPage, WithoutNetworkTheControlsWaitThenTellThePlayer) {
    Open();
    EXPECT_TRUE(page->IsNetworkReachability());
    screens.layers()->CreateLayer(6);
    auto device = std::make_unique<engine::FakeDevice>();
    device->reachability = engine::NetworkReachability::NotReachable;
    // The device's ownership moves to the engine, so its reachability is set before the hand-over.
    engine::Device::SetCurrent(std::move(device));
    EXPECT_FALSE(page->IsNetworkReachability());
    // Sixteen steps of 0.25 s make 4 s.
    world.Step(16, 0.25);  // past the 3 s wait
    // The cast gives null both for no content and for another kind of dialog, so the assertion
    // covers either case.
    auto* box = dynamic_cast<MsgBoxDialog*>(screens.layers()->GetLayerController(3)->CurrentContent());
    ASSERT_TRUE(box) << "the one-button message box follows the wait";
}

}  // namespace
