// The loopback game service on its own: token grants, the player document,
// the server time, what it refuses, its request log, restarts and
// concurrent clients.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

using servicetest::GuestForm;
using servicetest::kClientSecret;
using servicetest::ServiceOptions;

struct Running {
    shelftest::World w;
    gameservice::GameService service{ServiceOptions(w.dataDir() + "/service")};
    Running() {
        std::string error;
        EXPECT_TRUE(service.Start(error)) << error;
    }
    httplib::Client Client() { return httplib::Client("127.0.0.1", service.port()); }
};

nlohmann::json Parse(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

httplib::Headers Bearer(const std::string& token, bool withVersion = true) {
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    if (withVersion) h.emplace("client-version", "1.0.0");
    return h;
}

TEST(GameService, GuestAndPlatformGrantsIssueTokensForStablePlayers) {
    Running r;
    auto first = servicetest::Guest(r.service, "device-1");
    auto again = servicetest::Guest(r.service, "device-1");
    auto other = servicetest::Guest(r.service, "device-2");
    ASSERT_FALSE(first.token.empty());
    EXPECT_EQ(first.token.size(), 64u);
    EXPECT_NE(first.token, again.token);  // a token per sign-in
    EXPECT_EQ(first.user, again.user);    // the same player per device
    EXPECT_NE(first.user, other.user);

    auto client = r.Client();
    const std::string form = "grant_type=external&scope=all.full_access&client_id=tessarine&client_secret=" +
                             std::string(kClientSecret) +
                             "&external_token=google-id-token&provider=google&guest_external_token=device-1";
    auto res = client.Post("/connect/token", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    nlohmann::json reply = Parse(res->body);
    EXPECT_EQ(reply["code"], 1);
    EXPECT_EQ(reply["token_type"], "Bearer");
    EXPECT_EQ(reply["access_token"], reply["data"]["token"]);
    EXPECT_EQ(reply["data"]["user"]["ProviderId"], "google");
    EXPECT_NE(reply["data"]["user"]["UserId"], first.user);
    EXPECT_EQ(res->body.find("google-id-token"), std::string::npos);  // kept only as a hash
    EXPECT_TRUE(reply["data"]["user"].contains("DisplayName"));
}

TEST(GameService, TokenRequestsItWouldNotGrant) {
    struct Case {
        const char* name;
        std::string body;
        const char* contentType;
        int status;
    };
    const std::string secret = kClientSecret;
    const std::string base = "grant_type=external&scope=all.full_access&client_id=tessarine&client_secret=" + secret;
    const Case cases[] = {
        {"wrong secret", GuestForm("d", "0000"), "application/x-www-form-urlencoded", 401},
        {"wrong client", "grant_type=external&scope=all.full_access&client_id=other&client_secret=" + secret +
                             "&external_token=d&provider=guest",
         "application/x-www-form-urlencoded", 401},
        {"no secret", "grant_type=external&scope=all.full_access&client_id=tessarine&external_token=d&provider=guest",
         "application/x-www-form-urlencoded", 401},
        {"other grant", "grant_type=password&scope=all.full_access&client_id=tessarine&client_secret=" + secret +
                            "&external_token=d&provider=guest",
         "application/x-www-form-urlencoded", 400},
        {"no device id", base + "&provider=guest", "application/x-www-form-urlencoded", 400},
        {"unknown provider", base + "&external_token=d&provider=myspace", "application/x-www-form-urlencoded", 400},
        {"guest with a second token", GuestForm("d") + "&guest_external_token=d", "application/x-www-form-urlencoded",
         400},
        {"platform without the device id", base + "&external_token=t&provider=facebook",
         "application/x-www-form-urlencoded", 400},
        {"unknown field", GuestForm("d") + "&admin=1", "application/x-www-form-urlencoded", 400},
        {"repeated field", GuestForm("d") + "&provider=guest", "application/x-www-form-urlencoded", 400},
        {"bad encoding", GuestForm("d%zz"), "application/x-www-form-urlencoded", 400},
        {"JSON instead of a form", R"({"grant_type":"external"})", "application/json", 400},
    };
    Running r;
    auto client = r.Client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = client.Post("/connect/token", c.body, c.contentType);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(Parse(res->body)["code"], c.status);
    }
    auto get = client.Get("/connect/token");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    // The log names each request, never a secret of the form.
    for (const auto& e : r.service.RequestLog()) EXPECT_EQ(e.body.find(secret), std::string::npos);
    EXPECT_EQ(r.service.RequestLog().size(), std::size(cases) + 1);
}

TEST(GameService, TheDocumentTakesEachBatchInOrderPerPlayer) {
    Running r;
    auto a = servicetest::Guest(r.service, "device-a");
    auto b = servicetest::Guest(r.service, "device-b");
    auto client = r.Client();
    auto post = [&](const std::string& token, const std::string& body) {
        auto res = client.Post("/data", Bearer(token), body, "application/json");
        return res ? res->status : -1;
    };
    EXPECT_EQ(post(a.token, R"({"BattlePass.keyCount":3,"BattlePass.gottenIds.5":1})"), 200);
    EXPECT_EQ(post(a.token, R"({"BattlePass.gottenIds":{"2":2},"BattlePass.gottenIds.7":4,"User.maxPassedLevel":9})"),
              200);
    EXPECT_EQ(post(b.token, R"({"User.maxPassedLevel":1})"), 200);
    EXPECT_EQ(servicetest::Document(r.service, a.token).dump(),
              R"({"BattlePass":{"keyCount":3,"gottenIds":{"2":2,"7":4}},"User":{"maxPassedLevel":9}})");
    EXPECT_EQ(servicetest::Document(r.service, b.token).dump(), R"({"User":{"maxPassedLevel":1}})");

    auto posts = servicetest::Posts(r.service, 200);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].user, a.user);
    EXPECT_EQ(posts[0].body, R"({"BattlePass.keyCount":3,"BattlePass.gottenIds.5":1})");
    EXPECT_EQ(posts[2].user, b.user);

    // A fresh player's document is empty.
    auto c = servicetest::Guest(r.service, "device-c");
    EXPECT_EQ(servicetest::Document(r.service, c.token).dump(), "{}");
}

TEST(GameService, DocumentRequestsItRefuses) {
    Running r;
    auto a = servicetest::Guest(r.service, "device-a");
    struct Case {
        const char* name;
        httplib::Headers headers;
        std::string body;
        const char* contentType;
        int status;
    };
    const std::string big = R"({"User.x":")" + std::string(300 * 1024, 'a') + R"("})";
    const Case cases[] = {
        {"no token", {{"client-version", "1"}}, R"({"User.a":1})", "application/json", 401},
        {"wrong token", Bearer("0000"), R"({"User.a":1})", "application/json", 401},
        {"empty token", Bearer(""), R"({"User.a":1})", "application/json", 401},
        {"no client version", Bearer(a.token, false), R"({"User.a":1})", "application/json", 400},
        {"not JSON", Bearer(a.token), R"({"User.a":)", "application/json", 400},
        {"no object", Bearer(a.token), R"([1])", "application/json", 400},
        {"empty", Bearer(a.token), R"({})", "application/json", 400},
        {"no record name", Bearer(a.token), R"({"maxPassedLevel":1})", "application/json", 400},
        {"empty segment", Bearer(a.token), R"({"User..x":1})", "application/json", 400},
        {"odd record name", Bearer(a.token), R"({"Us/er.x":1})", "application/json", 400},
        {"form body", Bearer(a.token), "User.a=1", "application/x-www-form-urlencoded", 415},
        {"oversized", Bearer(a.token), big, "application/json", 413},
    };
    auto client = r.Client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = client.Post("/data", c.headers, c.body, c.contentType);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
    EXPECT_EQ(servicetest::Document(r.service, a.token).dump(), "{}");
    auto get = client.Get("/data", {{"Authorization", "Bearer nope"}});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 401);
    EXPECT_EQ(client.Get("/nothing")->status, 404);
    // Every refusal is in the log with its status; the oversized one without its body.
    std::vector<int> statuses;
    for (const auto& e : servicetest::Posts(r.service)) {
        statuses.push_back(e.status);
        EXPECT_LT(e.body.size(), 1000u);
    }
    EXPECT_EQ(statuses, (std::vector<int>{401, 401, 401, 400, 400, 400, 400, 400, 400, 400, 415, 413}));
}

TEST(GameService, DeletionNeedsTheDebugTokenAndTheDeviceId) {
    Running r;
    auto a = servicetest::Guest(r.service, "device-a");
    auto client = r.Client();
    ASSERT_EQ(client.Post("/data", Bearer(a.token), R"({"User.sumStar":4})", "application/json")->status, 200);
    httplib::Headers headers = Bearer(a.token);
    EXPECT_EQ(client.Delete("/data", headers, R"({"GuestDeviceid":"device-a"})", "application/json")->status, 403);
    headers.emplace("debug", servicetest::kDebugToken);
    EXPECT_EQ(client.Delete("/data", headers, R"({})", "application/json")->status, 400);
    auto res = client.Delete("/data", headers, R"({"GuestDeviceid":"device-a"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Parse(res->body)["code"], 1);
    EXPECT_EQ(servicetest::Document(r.service, a.token).dump(), "{}");
}

TEST(GameService, NoOtherListenerSharesItsPort) {
    Running r;
    // A second listener on the port would be handed some of the clients.
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(r.service.port()));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    close(sock);
    EXPECT_FALSE(servicetest::Guest(r.service, "device-1").token.empty());
}

TEST(GameService, ServerTimeInUtc) {
    Running r;
    auto client = r.Client();
    httplib::Headers headers{{"CommonServiceToken", servicetest::kCommonToken}, {"Authorization", "Bearer "}};
    auto res = client.Get("/common/time?format=yyyyMMddHHmmss", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    nlohmann::json reply = Parse(res->body);
    EXPECT_EQ(reply["code"], 1);
    ASSERT_TRUE(reply["data"].is_string());
    EXPECT_EQ(reply["data"].get<std::string>().size(), 14u);
    EXPECT_EQ(client.Get("/common/time?format=yyyy", headers)->status, 400);
    EXPECT_EQ(client.Get("/common/time?format=yyyyMMddHHmmss")->status, 401);
}

TEST(GameService, ARestartOnTheSameFolderKeepsPlayersTokensAndDocuments) {
    shelftest::World w;
    const std::string dir = w.dataDir() + "/service";
    std::string error;
    auto first = std::make_unique<gameservice::GameService>(ServiceOptions(dir));
    ASSERT_TRUE(first->Start(error)) << error;
    const int port = first->port();
    auto a = servicetest::Guest(*first, "device-a");
    httplib::Client client("127.0.0.1", port);
    ASSERT_EQ(client.Post("/data", Bearer(a.token), R"({"User.sumStar":4})", "application/json")->status, 200);
    first->Stop();
    EXPECT_FALSE(client.Get("/data", Bearer(a.token)));  // nobody listens
    // Bearer tokens are kept as hashes only.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(a.token), std::string::npos) << entry.path();
    }

    gameservice::GameService second(ServiceOptions(dir, port));
    ASSERT_TRUE(second.Start(error)) << error;
    EXPECT_EQ(second.port(), port);
    EXPECT_EQ(servicetest::Document(second, a.token).dump(), R"({"User":{"sumStar":4}})");
    EXPECT_EQ(servicetest::Guest(second, "device-a").user, a.user);
    EXPECT_EQ(second.RequestLog().size(), 4u);  // the first run's requests too

    gameservice::GameService noSecret({.port = 0, .dataDir = dir + "2"});
    EXPECT_FALSE(noSecret.Start(error));
    EXPECT_EQ(error, "the settings give no clientSecret");
}

TEST(GameService, ConcurrentClientsLoseNoChange) {
    Running r;
    auto a = servicetest::Guest(r.service, "device-a");
    constexpr int kClients = 8, kPosts = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", r.service.port());
            for (int i = 0; i < kPosts; ++i) {
                std::string body = R"({"Chest.c)" + std::to_string(c) + "." + std::to_string(i) + R"(":1})";
                auto res = client.Post("/data", Bearer(a.token), body, "application/json");
                if (!res || res->status != 200) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    auto doc = servicetest::Document(r.service, a.token);
    int entries = 0;
    for (auto& client : doc["Chest"].items()) entries += static_cast<int>(client.value().size());
    EXPECT_EQ(entries, kClients * kPosts);
    EXPECT_EQ(servicetest::Posts(r.service, 200).size(), static_cast<size_t>(kClients * kPosts));
}

}  // namespace

namespace {

std::string NoticeAsk(int64_t at, const std::string& project = servicetest::kNoticeProject,
                      const std::string& system = "android") {
    return nlohmann::ordered_json{{"fromTime", at}, {"projId", project}, {"system", system}, {"ver", "1.0.0"}}.dump();
}

httplib::Result AskNotices(httplib::Client& client, const std::string& auth, const std::string& body) {
    httplib::Headers h;
    if (!auth.empty()) h.emplace("Authorization", auth);
    return client.Post("/notice/api/v1/app/appGetNotice", h, body, "application/json");
}

std::vector<int> Ids(const httplib::Result& res) {
    std::vector<int> ids;
    nlohmann::json reply = Parse(res ? res->body : "");
    if (!reply.is_object() || !reply["data"].is_array()) return {-1};
    for (const auto& n : reply["data"]) ids.push_back(n["id"].get<int>());
    return ids;
}

TEST(GameService, NoticesInForceForTheAskersTimeAndSystem) {
    Running r;
    std::string error;
    const nlohmann::ordered_json published[] = {
        {{"id", 7}, {"title", "Seven"}, {"content", "Open"}},
        {{"id", 5}, {"title", "Five"}, {"content", "Window"}, {"fromTime", 1000}, {"toTime", 2000}},
        {{"id", 9}, {"title", "Nine"}, {"content", "Later"}, {"fromTime", 5000}},
        {{"id", 11}, {"title", "Eleven"}, {"content", "Apple only"}, {"system", "ios"}},
    };
    for (const auto& n : published) ASSERT_TRUE(r.service.PutNotice(n, error)) << error;
    auto client = r.Client();
    auto res = AskNotices(client, servicetest::kNoticeToken, NoticeAsk(1500));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    nlohmann::json reply = Parse(res->body);
    EXPECT_EQ(reply["code"], 0) << "the notice service reports success with 0";
    EXPECT_EQ(Ids(res), (std::vector<int>{7, 5}));
    const auto& seven = reply["data"][0];
    EXPECT_EQ(seven["title"], "Seven");
    EXPECT_EQ(seven["content"], "Open");
    EXPECT_EQ(seven["projId"], servicetest::kNoticeProject);
    for (const char* member : {"system", "category", "versions", "fromTime", "toTime", "createAt"})
        EXPECT_TRUE(seven.contains(member)) << member;

    EXPECT_EQ(Ids(AskNotices(client, servicetest::kNoticeToken, NoticeAsk(2500))), (std::vector<int>{7}));
    EXPECT_EQ(Ids(AskNotices(client, servicetest::kNoticeToken, NoticeAsk(6000))), (std::vector<int>{7, 9}));
    EXPECT_EQ(Ids(AskNotices(client, servicetest::kNoticeToken, NoticeAsk(6000, servicetest::kNoticeProject, "ios"))),
              (std::vector<int>{7, 9, 11}));

    // Published again under its id: replaced, and last in the list.
    ASSERT_TRUE(r.service.PutNotice({{"id", 7}, {"title", "Seven"}, {"content", "Changed"}}, error));
    res = AskNotices(client, servicetest::kNoticeToken, NoticeAsk(1500));
    EXPECT_EQ(Ids(res), (std::vector<int>{5, 7}));
    EXPECT_EQ(Parse(res->body)["data"][1]["content"], "Changed");
}

TEST(GameService, NoticeRequestsItRefuses) {
    Running r;
    auto client = r.Client();
    const std::string token = servicetest::kNoticeToken;
    struct Case {
        const char* name;
        std::string auth;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"no token", "", NoticeAsk(1), 401},
        {"a scheme word before the token", "Bearer " + token, NoticeAsk(1), 401},
        {"another token", token + "x", NoticeAsk(1), 401},
        {"another project", token, NoticeAsk(1, "someoneelse0000001202612270001"), 403},
        {"not JSON", token, "fromTime=1", 400},
        {"a member missing", token, R"({"fromTime":1,"projId":"p","system":"android"})", 400},
        {"a member of another kind", token, R"({"fromTime":"1","projId":"p","system":"android","ver":"1"})", 400},
        {"a member too many", token,
         R"({"fromTime":1,"projId":"p","system":"android","ver":"1","extra":true})", 400},
    };
    for (const Case& c : cases) {
        auto res = AskNotices(client, c.auth, c.body);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
        EXPECT_EQ(Parse(res->body)["code"], c.status) << c.name;
    }
    auto get = client.Get("/notice/api/v1/app/appGetNotice", {{"Authorization", token}});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
}

TEST(GameService, AnOperatorPublishesNoticesWithTheAdminToken) {
    Running r;
    auto client = r.Client();
    const std::string good = R"({"id":3,"title":"Hello","content":"Welcome back"})";
    struct Case {
        const char* name;
        std::string auth;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"no token", "", good, 401},
        {"the token without its scheme", servicetest::kNoticeAdmin, good, 401},
        {"the players' notice token", std::string("Bearer ") + servicetest::kNoticeToken, good, 401},
        {"no id", std::string("Bearer ") + servicetest::kNoticeAdmin, R"({"title":"a","content":"b"})", 400},
        {"id 0", std::string("Bearer ") + servicetest::kNoticeAdmin, R"({"id":0,"title":"a","content":"b"})", 400},
        {"no content", std::string("Bearer ") + servicetest::kNoticeAdmin, R"({"id":1,"title":"a"})", 400},
        {"a negative time", std::string("Bearer ") + servicetest::kNoticeAdmin,
         R"({"id":1,"title":"a","content":"b","toTime":-5})", 400},
        {"published", std::string("Bearer ") + servicetest::kNoticeAdmin, good, 200},
    };
    for (const Case& c : cases) {
        httplib::Headers h;
        if (!c.auth.empty()) h.emplace("Authorization", c.auth);
        auto res = client.Post("/admin/notice", h, c.body, "application/json");
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
    }
    EXPECT_EQ(Ids(AskNotices(client, servicetest::kNoticeToken, NoticeAsk(1))), (std::vector<int>{3}));

    // Without an admin token in its settings the service publishes nothing.
    auto options = ServiceOptions(r.w.dataDir() + "/closed");
    options.settings.erase("noticeAdminToken");
    gameservice::GameService closed(options);
    std::string error;
    ASSERT_TRUE(closed.Start(error)) << error;
    httplib::Client other("127.0.0.1", closed.port());
    auto res = other.Post("/admin/notice", {{"Authorization", "Bearer "}}, good, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
}

}  // namespace
