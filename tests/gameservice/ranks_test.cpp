// The loopback service's star boards over raw HTTP: signed uploads and
// pages, the order of a board and its 1000-row end, what it refuses, and the
// month issue.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

using servicetest::kClientSecret;
using Json = nlohmann::ordered_json;

// 2026-03-10 04:00:00 UTC.
constexpr int64_t kNow = 1773115200;

// Member order matters: the world gives the folder, the service is built on it, started runs the
// start, and only then can client ask for the port.
struct Boards {
    shelftest::World w;
    gameservice::GameService service{[this] {
        gameservice::Options o = servicetest::ServiceOptions(w.dataDir() + "/service");
        // The clock stands still at kNow, so the age of a request's timestamp and the current
        // month do not depend on when the test runs.
        o.clock = [] { return kNow; };
        return o;
    }()};
    // The value itself carries no news, being true even after a failed start. The member exists so
    // that its initializer runs between those of service and client.
    bool started = [this] {
        std::string error;
        EXPECT_TRUE(service.Start(error)) << error;
        return true;
    }();
    httplib::Client client{"127.0.0.1", service.port()};
    int serial = 0;

    // The counter is written as 32 hexadecimal digits, so the first id is 31 zeros and a 1, and no
    // two requests of one fixture share an id.
    std::string RequestId() {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%032x", ++serial);
        return buf;
    }

    // A signed POST: values are the signed values after the product ids,
    // requestId and timestamp already in their places.
    httplib::Result Post(const std::string& path, const Json& body, const std::string& signedTail,
                         const std::string& requestId, int64_t at, const std::string& addition = "",
                         const std::string& secret = kClientSecret) {
        // The signed text is the secret, the product id, the addition if there is one, the product
        // id again and the tail, joined by bars. Only its SHA-256 hash is sent, never the secret,
        // so the service has to build the same text from the request to check it.
        std::string text = secret + "|tessarine";
        if (!addition.empty()) text += "|" + addition;
        text += "|tessarine" + signedTail;
        httplib::Headers h{{"clientId", "tessarine"},
                           {"requestId", requestId},
                           {"timestamp", std::to_string(at)},
                           {"solt", "tessarine"},
                           {"sign", gameservice::Sha256Hex(text)}};
        return client.Post(path, h, body.dump(), "application/json");
    }

    // The tail lists values in alphabetical order of their names, with requestId and timestamp
    // sorted in among the body's keys. Ann with 30 in total and 5 this month signs
    // "|5|Ann|1|<id>|1773115200|30|ann|0". The null head is left out, and the addition has its own
    // place earlier in the text.
    Json Upload(const std::string& uid, const std::string& name, int total, int month, int64_t at = kNow,
                const std::string& secret = kClientSecret) {
        const std::string addition = R"({"isBoughtBattlePass":false})";
        const std::string id = RequestId();
        Json body = {{"addition", addition}, {"head", nullptr}, {"monthWeight", month}, {"name", name},
                     {"needRank", 1},        {"totalWeight", total}, {"uid", uid},    {"weekWeight", 0}};
        const std::string tail = "|" + std::to_string(month) + "|" + name + "|1|" + id + "|" + std::to_string(at) +
                                 "|" + std::to_string(total) + "|" + uid + "|0";
        auto res = Post("/rank/api/v1/app/upRank", body, tail, id, at, addition, secret);
        return res ? Json::parse(res->body, nullptr, false) : Json();
    }

    // The signed order is needSelfRank, page, requestId, size, timestamp, uid. A value changed in
    // the body must change here as well, or the service answers 401.
    Json TotalPage(const std::string& uid, int page, int size) {
        const std::string id = RequestId();
        Json body = {{"needSelfRank", true}, {"page", page}, {"size", size}, {"uid", uid}};
        const std::string tail = "|true|" + std::to_string(page) + "|" + id + "|" + std::to_string(size) + "|" +
                                 std::to_string(kNow) + "|" + uid;
        auto res = Post("/rank/api/v1/app/findTotalRank", body, tail, id, kNow);
        return res ? Json::parse(res->body, nullptr, false) : Json();
    }

    // As for the total page, but recent takes its alphabetical place between page and requestId.
    Json MonthPage(const std::string& uid, int page, int size) {
        const std::string id = RequestId();
        Json body = {{"needSelfRank", true}, {"page", page}, {"recent", 1}, {"size", size}, {"uid", uid}};
        const std::string tail = "|true|" + std::to_string(page) + "|1|" + id + "|" + std::to_string(size) + "|" +
                                 std::to_string(kNow) + "|" + uid;
        auto res = Post("/rank/api/v1/app/findRank", body, tail, id, kNow);
        return res ? Json::parse(res->body, nullptr, false) : Json();
    }

    static std::vector<std::string> Uids(const Json& list) {
        std::vector<std::string> out;
        for (const Json& row : list) out.push_back(row["uid"].get<std::string>());
        return out;
    }
};

// The two boards rank by different weights: Bob leads in total with 50 and comes last for the
// month with 2. Equal weights are ordered by who reached them first.
TEST(RankBoards, UploadsArePlacedByWeightOnBothBoards) {
    Boards b;
    EXPECT_EQ(b.Upload("ann", "Ann", 30, 5)["data"]["selfTotalRank"], 1);
    Json bob = b.Upload("bob", "Bob", 50, 2);
    EXPECT_EQ(bob["code"], 1);
    EXPECT_EQ(bob["data"]["selfTotalRank"], 1);
    EXPECT_EQ(bob["data"]["selfMonthRank"], 2);
    b.Upload("cid", "Cid", 30, 9);  // as many as Ann, reached later
    b.Upload("ann", "Ann", 30, 5);  // the same weight again keeps Ann's place

    // Bob has 50, and Ann and Cid both have 30. Ann comes before Cid because repeating her upload
    // did not count as reaching 30 anew.
    Json total = b.TotalPage("ann", 1, 20);
    ASSERT_EQ(total["code"], 1) << total.dump();
    EXPECT_EQ(Boards::Uids(total["data"]["list"]), (std::vector<std::string>{"bob", "ann", "cid"}));
    EXPECT_EQ(total["data"]["selfTotalRank"], 2);
    const Json& first = total["data"]["list"][0];
    EXPECT_EQ(first["name"], "Bob");
    EXPECT_EQ(first["weight"], 50);
    // The id of a row is its place on the board, counted from 1.
    EXPECT_EQ(first["id"], 1);
    EXPECT_EQ(first["addition"], R"({"isBoughtBattlePass":false})");
    EXPECT_TRUE(first["head"].is_null());

    Json month = b.MonthPage("bob", 1, 2);
    ASSERT_EQ(month["code"], 1) << month.dump();
    const Json& period = month["data"]["list"][0];
    EXPECT_EQ(period["monthPeriod"], "2026-03");
    // The month weights are 9 for Cid, 5 for Ann and 2 for Bob. Bob's own place is given although
    // a page of two does not reach his row. It was 2 before Cid's upload.
    EXPECT_EQ(period["selfMonthRank"], 3);
    EXPECT_EQ(Boards::Uids(period["monthList"]), (std::vector<std::string>{"cid", "ann"}));
    EXPECT_EQ(Boards::Uids(b.MonthPage("bob", 2, 2)["data"]["list"][0]["monthList"]),
              (std::vector<std::string>{"bob"}));
}

TEST(RankBoards, ABoardEndsAfterAThousandRows) {
    Boards b;
    // Weights fall from 5000 to 4000, so the number in a uid is one less than its place: p0999 is
    // at 1000 and p1000 at 1001.
    for (int i = 0; i < 1001; ++i) {
        char uid[16];
        std::snprintf(uid, sizeof uid, "p%04d", i);
        ASSERT_EQ(b.Upload(uid, "P", 5000 - i, 0)["code"], 1) << i;
    }
    // Page 50 with 20 rows covers places 981 to 1000, the last full page of the board. Page 51
    // would start at 1001 and is empty.
    Json last = b.TotalPage("p1000", 50, 20);
    ASSERT_EQ(last["data"]["list"].size(), 20u);
    EXPECT_EQ(last["data"]["list"][19]["uid"], "p0999");
    EXPECT_EQ(last["data"]["list"][19]["id"], 1000);
    EXPECT_EQ(last["data"]["selfTotalRank"], 0) << "place 1001 is off the board";
    EXPECT_EQ(last["data"]["total"], 1000);
    EXPECT_TRUE(b.TotalPage("p1000", 51, 20)["data"]["list"].empty());
    EXPECT_EQ(b.TotalPage("p0999", 1, 20)["data"]["selfTotalRank"], 1000);
}

// The refused uploads for eve mostly carry weights far above Ann's, so one let through by mistake
// would top the board read at the end.
TEST(RankBoards, ForgedStaleAndMalformedRequestsAreRefused) {
    Boards b;
    b.Upload("ann", "Ann", 30, 5);
    struct Case {
        const char* name;
        Json reply;
        int code;
    };
    const std::string forged(36, 'f');
    // The requests are sent while this table is being built, row by row; the loop below only looks
    // at the replies. The times lie 301 seconds to either side of the fixed clock, one second past
    // five minutes.
    const Case cases[] = {
        {"forged secret", b.Upload("eve", "Eve", 9999, 9999, kNow, forged), 401},
        {"five minutes and a second old", b.Upload("eve", "Eve", 9999, 9999, kNow - 301), 401},
        {"ahead of the clock", b.Upload("eve", "Eve", 9999, 9999, kNow + 301), 401},
        {"negative stars", b.Upload("eve", "Eve", -1, 0), 400},
        {"page too large", b.TotalPage("ann", 1, 101), 400},
        {"page zero", b.TotalPage("ann", 0, 20), 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reply["code"], c.code) << c.reply.dump();
    }
    // A body whose values differ from the signed ones.
    const std::string id = b.RequestId();
    // The body asks for page 2 while the signature covers page 1, so the text the service builds
    // from the body gives another hash.
    Json body = {{"needSelfRank", true}, {"page", 2}, {"size", 20}, {"uid", "ann"}};
    auto res = b.Post("/rank/api/v1/app/findTotalRank", body,
                      "|true|1|" + id + "|20|" + std::to_string(kNow) + "|ann", id, kNow);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    // Unsigned.
    res = b.client.Post("/rank/api/v1/app/upRank", "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);

    EXPECT_EQ(Boards::Uids(b.TotalPage("ann", 1, 20)["data"]["list"]), std::vector<std::string>{"ann"});
    // The four are the forged, the old and the early upload and the unsigned one. The negative
    // weight was refused with 400, and the mismatched page went to another path.
    int refusedUploads = 0;
    for (const auto& e : b.service.RequestLog())
        if (e.target == "/rank/api/v1/app/upRank" && e.status == 401) ++refusedUploads;
    EXPECT_EQ(refusedUploads, 4) << "the log shows each refusal";
}

TEST(RankBoards, MonthIssueNeedsTheServiceToken) {
    Boards b;
    auto res = b.client.Get("/common/GetMonthIssue", {{"CommonServiceToken", servicetest::kCommonToken}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The month comes from the fixed clock. The whole body is compared, so the order of its fields
    // counts too.
    EXPECT_EQ(res->body, R"({"code":1,"msg":"","data":"2026-03"})");
    res = b.client.Get("/common/GetMonthIssue", {{"CommonServiceToken", "0000"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
}

}  // namespace
