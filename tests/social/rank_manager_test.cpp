// The star rank client against a scripted service: what each signed
// request carries, how replies change the stored places and the month
// issue, and a page request aborting the other board's.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/guid.h"
#include "engine/core/service.h"
#include "engine/crypto/hash.h"
#include "engine/net/fake_http.h"
#include "engine/settings/settings.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_activity.h"
#include "src/data/records_progress.h"
#include "src/social/ranking/rank_manager.h"
#include "tests/support/world.h"

namespace {

// Calls the star rank client, inspects the requests kept by a fake HTTP service and lets scripted
// replies change the stored places, the month issue and the callback results. A request can be
// read as soon as the call returns, while its reply takes effect when the world is stepped. The
// fixed GUID and the world's known start time make each signature repeatable, so the tests build
// the signed text themselves and compare its hash. Places live in DB::Tmp and the month issue in
// DB::User, and several tests let them carry over from one reply to the next.
constexpr const char* kBase = "http://rank.test";
constexpr const char* kSecret = "00112233445566778899aabbccddeeff0011";
constexpr const char* kGuid = "0123456789abcdef0123456789abcdef";

// What a page callback reported. calls shows that it ran exactly once, and the optional rows keep
// "no list given" apart from "an empty list".
struct PageResult {
    int calls = 0;
    bool ok = false;
    engine::HttpEndState state = engine::HttpEndState::NetworkError;
    std::optional<std::vector<RankData>> rows;
};

class RankService : public ::testing::Test {
protected:
    shelftest::World world;
    engine::FakeHttp* http = nullptr;

    void SetUp() override {
        engine::settings::SetDocument(
            {{"gameServiceBaseUrl", kBase}, {"clientSecret", kSecret}, {"commonServiceToken", "feedfacefeedface"}});
        ASSERT_TRUE(DB::Init());
        http = &engine::FakeHttp::Install();
        // The request id is part of the signed text, so a random one would make the expected
        // signature impossible to write down.
        engine::Service<engine::GuidSource>::Install(std::make_shared<engine::FixedGuidSource>(kGuid));
        DB::Account->Userid("u-ann");
        DB::Account->Name("Ann");
    }
    // The world's start time in seconds, 1773115200. The signature checks that use it come before
    // the world is stepped.
    std::string Timestamp() const {
        return std::to_string(shelftest::World::UtcMs(2026, 3, 10, 4, 0, 0) / 1000);
    }
    // Needs at least one request. The tests finish with the returned reference before sending
    // another request, and call Last() again after it.
    const engine::HttpRequest& Last() const { return http->requests().back(); }
    static std::string Header(const engine::HttpRequest& r, const char* name) {
        const std::string* v = engine::FindHeader(r.headers, name);
        return v ? *v : std::string("<none>");
    }
    // The callback writes into out by reference, so the PageResult must live until the request has
    // ended. The rows are copied because they come as a pointer, which is null on failure; in that
    // case the rows of an earlier call stay in out.
    RankManager::PageCallback Into(PageResult& out) {
        return [&out](bool ok, engine::HttpEndState state, const std::vector<RankData>* rows) {
            ++out.calls;
            out.ok = ok;
            out.state = state;
            if (rows) out.rows = *rows;
        };
    }
    // Scripts a single POST reply. It has to be set before the call that sends the request.
    void Answer(const std::string& path, int status, const std::string& body) {
        http->Once(engine::HttpMethod::Post, std::string(kBase) + path, engine::FakeHttp::Reply(status, body));
    }
    bool SecretLogged() const { return world.Logged(kSecret); }
};

TEST_F(RankService, MonthPageIsSignedOverTheSecretAndItsValues) {
    PageResult result;
    // The arguments are page, size and recent, as the body below shows.
    RankManager::Instance().GetStarMonthRank(1, 20, 1, Into(result));
    ASSERT_EQ(http->requests().size(), 1u);
    const engine::HttpRequest& r = Last();
    EXPECT_EQ(r.url, std::string(kBase) + "/rank/api/v1/app/findRank");
    EXPECT_EQ(r.method, engine::HttpMethod::Post);
    EXPECT_EQ(r.body, R"({"needSelfRank":true,"page":1,"recent":1,"size":20,"uid":"u-ann"})");
    // After the secret and the solt value come the values of headers and body together, in the
    // order of their field names: clientId, needSelfRank, page, recent, requestId, size,
    // timestamp, uid. That is why the GUID stands between recent 1 and size 20. A new field has to
    // be signed at its place in this order.
    const std::string text = std::string(kSecret) + "|tessarine|tessarine|true|1|1|" + kGuid + "|20|" + Timestamp() +
                             "|u-ann";
    EXPECT_EQ(RankSign::MonthPageText(kSecret, {true, 1, 1, 20, "u-ann"}, kGuid, Timestamp()), text);
    const std::vector<engine::HttpHeader> expected = {{"Content-Type", "application/json"},
                                                      {"clientId", "tessarine"},
                                                      {"requestId", kGuid},
                                                      {"timestamp", Timestamp()},
                                                      {"solt", "tessarine"},
                                                      {"sign", engine::crypto::Sha256Hex(text)}};
    // Compares the whole list, so the order of the headers counts as well as their values.
    EXPECT_EQ(r.headers, expected);
    // The expected signatures use the same hash helper as the client, so a wrong helper would go
    // unnoticed. The standard SHA-256 value of "abc" rules that out.
    EXPECT_EQ(engine::crypto::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(r.keepAlive);
    EXPECT_TRUE(r.disableCache);
    EXPECT_EQ(r.connectTimeout, 5);
    EXPECT_EQ(r.timeout, 5);

    RankManager::Instance().GetStarTotalRank(3, 20, Into(result));
    EXPECT_EQ(Last().body, R"({"needSelfRank":true,"page":3,"size":20,"uid":"u-ann"})");
    // The total board has no recent value, and it is missing from both the body and the signed
    // text.
    EXPECT_EQ(Header(Last(), "sign"),
              engine::crypto::Sha256Hex(std::string(kSecret) + "|tessarine|tessarine|true|3|" + kGuid + "|20|" +
                                        Timestamp() + "|u-ann"));
    // Stepping first brings what is logged after sending into the search for the secret.
    world.Step(2);
    EXPECT_FALSE(SecretLogged());
}

TEST_F(RankService, UploadBeforeAnyMonthIssueSendsNoMonthStarsAndNoHead) {
    DB::User->SumStar(12);
    DB::User->AddMonthIssueSumStar(5);  // no issue yet: counted nowhere
    DB::BattlePass->IsBought(true);
    RankManager::Instance().UploadStarRank();
    ASSERT_EQ(http->requests().size(), 1u);
    const engine::HttpRequest& r = Last();
    EXPECT_EQ(r.url, std::string(kBase) + "/rank/api/v1/app/upRank");
    // addition is a JSON text held inside a string, so its quotes are escaped in the body. The
    // head is sent as null here.
    EXPECT_EQ(r.body,
              R"({"addition":"{\"isBoughtBattlePass\":true}","head":null,"monthWeight":0,"name":"Ann","needRank":1,)"
              R"("totalWeight":12,"uid":"u-ann","weekWeight":0})");
    // addition is signed in its plain form, without the escapes of the body. It stands before
    // clientId by field name, and the null head adds nothing, not even an empty place between the
    // bars.
    const std::string text = std::string(kSecret) + R"(|tessarine|{"isBoughtBattlePass":true}|tessarine|0|Ann|1|)" +
                             kGuid + "|" + Timestamp() + "|12|u-ann|0";
    EXPECT_EQ(Header(r, "sign"), engine::crypto::Sha256Hex(text));

    // With an issue the month sum goes along.
    DB::User->SetMonthIssue("2026-03");
    DB::User->AddMonthIssueSumStar(4);
    RankManager::Instance().UploadStarRank();
    // The weight is 4 and not 9, because the 5 stars added before there was an issue were dropped.
    EXPECT_NE(Last().body.find(R"("monthWeight":4,)"), std::string::npos);
    EXPECT_TRUE(world.Logged("UploadStarRank url:http://rank.test/rank/api/v1/app/upRank"));
    EXPECT_FALSE(SecretLogged());
}

// TotalRank(x) and MonthRank(x) write the value as given, while the SetSelf setters take a place
// if it is above zero. A worse place replaces a better one, as 4 then 9 gives 9, whereas 0 and -2
// leave the stored 3.
TEST_F(RankService, PlacesAreStoredOnlyWhenPositiveAndNew) {
    struct Case {
        int stored, given, expected;
    };
    const Case cases[] = {{0, 3, 3}, {3, 3, 3}, {3, 0, 3}, {3, -2, 3}, {-1, 4, 4}, {4, 9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " then " << c.given);
        DB::Tmp->TotalRank(c.stored);
        DB::Tmp->MonthRank(c.stored);
        DB::Tmp->SetSelfTotalRank(c.given);
        DB::Tmp->SetSelfMonthRank(c.given);
        EXPECT_EQ(DB::Tmp->TotalRank(), c.expected);
        EXPECT_EQ(DB::Tmp->MonthRank(), c.expected);
    }
}

TEST_F(RankService, UploadRepliesUpdateThePlacesAndTheRedTip) {
    int tips = 0, fresh = 0;
    DispatcherMgr::On("UserInfo-RedTip", [&] { ++tips; });
    DispatcherMgr::On("Fresh-UserRanks-Changed", [&] { ++fresh; });
    DB::Tmp->TotalRank(8);
    DB::Tmp->MonthRank(2);

    // The two places are judged separately: total 0 leaves the 8, while month 5 replaces the 2.
    // Even with a changed place no event goes out until the red tip is switched on.
    Answer("/rank/api/v1/app/upRank", 200, R"({"code":1,"msg":"","data":{"selfTotalRank":0,"selfMonthRank":5}})");
    RankManager::Instance().UploadStarRank();
    world.Step(2);
    EXPECT_EQ(DB::Tmp->TotalRank(), 8) << "0 means no place";
    EXPECT_EQ(DB::Tmp->MonthRank(), 5);
    EXPECT_EQ(tips + fresh, 0) << "the red tip is off";

    DB::Tmp->ShowRankRedTip(true);
    // The total place moves from 8 to 6 and the month place stays 5. Both events still go out
    // once, not once per place.
    Answer("/rank/api/v1/app/upRank", 200, R"({"code":1,"msg":"","data":{"selfTotalRank":6,"selfMonthRank":5}})");
    RankManager::Instance().UploadStarRank();
    world.Step(2);
    EXPECT_EQ(DB::Tmp->TotalRank(), 6);
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(fresh, 1);

    // A reply without data, a refusal and a body that is no JSON end alike: one log line each,
    // with the places and the tip count left alone. Stepping inside the loop lets each reply be
    // handled before the next upload.
    for (const char* body : {R"({"code":1,"msg":""})", R"({"code":7,"msg":"no"})", "<html>"}) {
        Answer("/rank/api/v1/app/upRank", 200, body);
        RankManager::Instance().UploadStarRank();
        world.Step(2);
    }
    EXPECT_TRUE(world.Logged("UploadStarRank 解析data数据异常 info:7 no"));
    EXPECT_EQ(world.CountLogged("UploadStarRank 解析data数据异常"), 3);
    EXPECT_EQ(DB::Tmp->TotalRank(), 6);
    EXPECT_EQ(tips, 1);
}

TEST_F(RankService, PageRepliesReportRowsOrFailure) {
    DB::User->SetMonthIssue("2026-02");
    DB::Tmp->MonthRank(9);
    DB::Tmp->TotalRank(9);
    // issue, monthRank and totalRank are the values expected in the database after the reply, not
    // values set before it.
    struct Case {
        const char* name;
        bool month;
        int status;
        const char* body;
        bool ok;
        size_t rows;
        const char* issue;
        int monthRank, totalRank;
    };
    // The order matters, since nothing is reset between cases. The second case sets the issue to
    // 2026-03 and the month place to 0, and the later cases expect to find both. A reply without
    // data counts as success with no rows on the month board but as failure on the total board. Of
    // the two periods in the second case the first one is used. Unlike an upload reply, a page
    // reply may overwrite a place with 0.
    const Case cases[] = {
        {"month without data", true, 200, R"({"code":1,"msg":""})", true, 0, "2026-02", 9, 9},
        {"month rows", true, 200,
         R"({"code":1,"data":{"nowTime":1,"list":[{"monthPeriod":"2026-03","selfMonthRank":0,)"
         R"("monthList":[{"uid":"a","weight":3,"addition":"{}"},{"uid":"b","weight":2}]},{"monthPeriod":"x"}]}})",
         true, 2, "2026-03", 0, 9},
        {"month with no period", true, 200, R"({"code":1,"data":{"list":[]}})", false, 0, "2026-03", 0, 9},
        {"month refused", true, 200, R"({"code":3,"msg":"bad"})", false, 0, "2026-03", 0, 9},
        {"month unreadable", true, 200, "not json", false, 0, "2026-03", 0, 9},
        {"month server error", true, 500, R"({"code":500})", false, 0, "2026-03", 0, 9},
        {"total rows", false, 200, R"({"code":1,"data":{"selfTotalRank":0,"list":[{"uid":"a","weight":3}]}})", true,
         1, "2026-03", 0, 0},
        {"total without data", false, 200, R"({"code":1})", false, 0, "2026-03", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageResult result;
        Answer(c.month ? "/rank/api/v1/app/findRank" : "/rank/api/v1/app/findTotalRank", c.status, c.body);
        if (c.month) {
            RankManager::Instance().GetStarMonthRank(1, 20, 1, Into(result));
        } else {
            RankManager::Instance().GetStarTotalRank(1, 20, Into(result));
        }
        world.Step(2);
        ASSERT_EQ(result.calls, 1);
        EXPECT_EQ(result.ok, c.ok);
        // The row list must be given exactly when the page succeeded; a failure passes null, not
        // an empty list.
        EXPECT_EQ(result.rows.has_value(), c.ok);
        if (result.rows) {
            EXPECT_EQ(result.rows->size(), c.rows);
        }
        EXPECT_EQ(DB::User->MonthIssue(), c.issue);
        EXPECT_EQ(DB::Tmp->MonthRank(), c.monthRank);
        EXPECT_EQ(DB::Tmp->TotalRank(), c.totalRank);
    }
    EXPECT_TRUE(world.Logged("GetStarTotalRank 结果失败: info:3 bad"));
}

TEST_F(RankService, ANewPageAbortsTheOtherBoardsRequest) {
    // One pattern answers both boards, and the delay of 3 keeps the month request open when the
    // total request is sent.
    http->On(engine::HttpMethod::Post, std::string(kBase) + "/rank/*",
             engine::FakeHttp::Reply(200, R"({"code":1,"data":{"selfTotalRank":4,"list":[]}})").After(3));
    PageResult month, total;
    RankManager::Instance().GetStarMonthRank(1, 20, 1, Into(month));
    RankManager::Instance().GetStarTotalRank(1, 20, Into(total));
    // Six steps outlast the delay of 3, so a month request that was still alive would have
    // reported success by now.
    world.Step(6);
    // The aborted caller is still told, once and with Aborted, so it can stop waiting. It is not
    // left without an answer.
    EXPECT_EQ(month.calls, 1);
    EXPECT_FALSE(month.ok);
    EXPECT_EQ(month.state, engine::HttpEndState::Aborted);
    EXPECT_EQ(total.calls, 1);
    EXPECT_TRUE(total.ok);
    EXPECT_EQ(DB::Tmp->TotalRank(), 4);
}

TEST_F(RankService, MonthIssueRequestSetsTheIssueOnlyFromAPlainSuccess) {
    std::vector<engine::HttpEndState> ends;
    // Reports how the transport ended, not whether the issue was accepted: the first reply below
    // counts as Success here although its issue is not stored.
    RankingUtils::OnGetMonthIssueCallback = [&](engine::HttpEndState s) { ends.push_back(s); };
    const std::string url = std::string(kBase) + "/common/GetMonthIssue";
    // Code 1 together with a message is not enough, so the issue stays unset. The next reply has
    // code 1 and no message, and its 2026-04 is stored.
    http->Once(engine::HttpMethod::Get, url, engine::FakeHttp::Reply(200, R"({"code":1,"msg":"ok","data":"2026-01"})"));
    RankingUtils::RequestMonthIssue();
    world.Step(2);
    EXPECT_EQ(DB::User->MonthIssue(), "");
    EXPECT_EQ(Header(Last(), "CommonServiceToken"), "feedfacefeedface");
    EXPECT_NE(Header(Last(), "client-version"), "<none>");

    http->Once(engine::HttpMethod::Get, url, engine::FakeHttp::Reply(200, R"({"code":1,"msg":"","data":"2026-04"})"));
    RankingUtils::RequestMonthIssue();
    world.Step(2);
    EXPECT_EQ(DB::User->MonthIssue(), "2026-04");

    http->Once(engine::HttpMethod::Get, url, engine::FakeHttp::Reply(503, "busy"));
    RankingUtils::RequestMonthIssue();
    world.Step(2);
    // An HTTP error goes to the log with its status and leaves the stored 2026-04 as it was.
    EXPECT_TRUE(world.Logged("Get MonthIssue failed with server sent ERROR:503-"));
    EXPECT_EQ(ends, (std::vector<engine::HttpEndState>{engine::HttpEndState::Success, engine::HttpEndState::Success,
                                                       engine::HttpEndState::HttpError}));
    EXPECT_EQ(DB::User->MonthIssue(), "2026-04");
}

}  // namespace
