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

// The members depend on their order: the world must exist before the service, whose options take a
// path inside the world's data folder. Destruction runs the other way round, so the service is
// gone before its folder's owner.
struct Running {
    shelftest::World w;
    gameservice::GameService service{ServiceOptions(w.dataDir() + "/service")};
    // A failed start is only recorded as a failure here, since a constructor cannot use
    // ASSERT_TRUE, which returns from the function. The test body still runs afterwards.
    Running() {
        std::string error;
        EXPECT_TRUE(service.Start(error)) << error;
    }
    // The port is asked of the running service, so no test relies on a fixed number. Each call
    // gives a new client.
    httplib::Client Client() { return httplib::Client("127.0.0.1", service.port()); }
};

// The last argument turns parse exceptions off: text that is not JSON comes back as a discarded
// value.
nlohmann::json Parse(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

// Passing false leaves out client-version, which lets a test show that a valid token alone is not
// enough to post a change.
httplib::Headers Bearer(const std::string& token, bool withVersion = true) {
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    if (withVersion) h.emplace("client-version", "1.0.0");
    return h;
}

// Signing in twice from device-1 gives two tokens but one user, so the player hangs on the device
// id and not on the token. The platform grant then shows that a provider's token leads to a player
// of its own.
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
    // The form names device-1, the same device as the guest above. The user id must still differ
    // from the guest's, so a platform sign-in does not simply return the guest player of that
    // device.
    const std::string form = "grant_type=external&scope=all.full_access&client_id=tessarine&client_secret=" +
                             std::string(kClientSecret) +
                             "&external_token=google-id-token&provider=google&guest_external_token=device-1";
    auto res = client.Post("/connect/token", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    nlohmann::json reply = Parse(res->body);
    EXPECT_EQ(reply["code"], 1);
    EXPECT_EQ(reply["token_type"], "Bearer");
    // The token stands in the reply twice, at the top level and under data, and both places must
    // agree.
    EXPECT_EQ(reply["access_token"], reply["data"]["token"]);
    EXPECT_EQ(reply["data"]["user"]["ProviderId"], "google");
    EXPECT_NE(reply["data"]["user"]["UserId"], first.user);
    EXPECT_EQ(res->body.find("google-id-token"), std::string::npos);  // kept only as a hash
    EXPECT_TRUE(reply["data"]["user"].contains("DisplayName"));
}

// The form rows start from a request the service would grant and spoil one thing in it. Wrong or
// absent client credentials give 401; a fault in the grant, the fields or the encoding gives 400.
TEST(GameService, TokenRequestsItWouldNotGrant) {
    struct Case {
        const char* name;
        std::string body;
        const char* contentType;
        int status;
    };
    const std::string secret = kClientSecret;
    // This holds only what comes before the sign-in fields, so a row can leave one of those out.
    // Adding just "&provider=guest", for example, makes a guest form without external_token.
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
        // A refusal repeats the HTTP status as the code in its body, whereas a granted request has
        // code 1 there.
        EXPECT_EQ(Parse(res->body)["code"], c.status);
    }
    auto get = client.Get("/connect/token");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    // The log names each request, never a secret of the form.
    for (const auto& e : r.service.RequestLog()) EXPECT_EQ(e.body.find(secret), std::string::npos);
    // Refused requests are logged as well: the 12 rows and the GET above make 13 entries.
    EXPECT_EQ(r.service.RequestLog().size(), std::size(cases) + 1);
}

// A key with dots is a path into the document, its first part naming the record. Keys are applied
// one after another, and a whole object given for a path replaces what stood there.
TEST(GameService, TheDocumentTakesEachBatchInOrderPerPlayer) {
    Running r;
    auto a = servicetest::Guest(r.service, "device-a");
    auto b = servicetest::Guest(r.service, "device-b");
    auto client = r.Client();
    // Without a reply the result is -1, which no HTTP status can equal, so a lost connection fails
    // the comparison instead of crashing the test.
    auto post = [&](const std::string& token, const std::string& body) {
        auto res = client.Post("/data", Bearer(token), body, "application/json");
        return res ? res->status : -1;
    };
    EXPECT_EQ(post(a.token, R"({"BattlePass.keyCount":3,"BattlePass.gottenIds.5":1})"), 200);
    // The first batch left gottenIds as {"5":1}. Here the plain key replaces that with {"2":2},
    // then the dotted key adds "7":4, which gives {"2":2,"7":4}. Applied the other way round, the
    // 7 would be lost. keyCount is not named and stays 3.
    EXPECT_EQ(post(a.token, R"({"BattlePass.gottenIds":{"2":2},"BattlePass.gottenIds.7":4,"User.maxPassedLevel":9})"),
              200);
    EXPECT_EQ(post(b.token, R"({"User.maxPassedLevel":1})"), 200);
    // Comparing the dumped text checks the order of keys too: keyCount stays ahead of gottenIds,
    // as it was written.
    EXPECT_EQ(servicetest::Document(r.service, a.token).dump(),
              R"({"BattlePass":{"keyCount":3,"gottenIds":{"2":2,"7":4}},"User":{"maxPassedLevel":9}})");
    EXPECT_EQ(servicetest::Document(r.service, b.token).dump(), R"({"User":{"maxPassedLevel":1}})");

    // The three sign-ins and reads are not counted here, only the accepted changes. Their bodies
    // are logged as they were sent, with the dotted keys still unsplit.
    auto posts = servicetest::Posts(r.service, 200);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].user, a.user);
    EXPECT_EQ(posts[0].body, R"({"BattlePass.keyCount":3,"BattlePass.gottenIds.5":1})");
    EXPECT_EQ(posts[2].user, b.user);

    // A fresh player's document is empty.
    auto c = servicetest::Guest(r.service, "device-c");
    EXPECT_EQ(servicetest::Document(r.service, c.token).dump(), "{}");
}

// Each row has one fault, so its status can be put down to that fault: 401 for the token, 400 for
// the version header or the content, 415 for the body's type and 413 for its size.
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
    // The value alone is 300 * 1024 = 307200 characters, and the key and punctuation around it
    // bring the body to 307213 bytes.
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
    // Read back with the valid token, the document is still empty, so no refused row left part of
    // its change behind.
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
    // The log keeps the order of arrival, so this list matches the rows from top to bottom. The
    // refused GETs are not in it.
    EXPECT_EQ(statuses, (std::vector<int>{401, 401, 401, 400, 400, 400, 400, 400, 400, 400, 415, 413}));
}

// Deletion has two conditions besides the bearer token: without the debug header it answers 403,
// and with that header but no device id in the body it answers 400. Only the third request meets
// both.
TEST(GameService, DeletionNeedsTheDebugTokenAndTheDeviceId) {
    Running r;
    auto a = servicetest::Guest(r.service, "device-a");
    auto client = r.Client();
    ASSERT_EQ(client.Post("/data", Bearer(a.token), R"({"User.sumStar":4})", "application/json")->status, 200);
    httplib::Headers headers = Bearer(a.token);
    EXPECT_EQ(client.Delete("/data", headers, R"({"GuestDeviceid":"device-a"})", "application/json")->status, 403);
    // The header set is reused and only gains the debug token, so the 400 that follows is due to
    // the empty body alone.
    headers.emplace("debug", servicetest::kDebugToken);
    EXPECT_EQ(client.Delete("/data", headers, R"({})", "application/json")->status, 400);
    auto res = client.Delete("/data", headers, R"({"GuestDeviceid":"device-a"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Parse(res->body)["code"], 1);
    EXPECT_EQ(servicetest::Document(r.service, a.token).dump(), "{}");
}

// The second socket asks for every kind of sharing it can. On Linux SO_REUSEPORT lets two sockets
// listen on one port only if both set it, so the bind succeeds here if the service's own listener
// sets it too, and the kernel would then split new connections between them.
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
    // The address and port must be exactly those of the service, in network byte order; on any
    // other pair the bind could succeed without proving anything.
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    close(sock);
    // The service must still answer after the failed attempt.
    EXPECT_FALSE(servicetest::Guest(r.service, "device-1").token.empty());
}

TEST(GameService, ServerTimeInUtc) {
    Running r;
    auto client = r.Client();
    // The bearer token is empty on purpose: the time request goes by the common service token and
    // needs no signed-in player.
    httplib::Headers headers{{"CommonServiceToken", servicetest::kCommonToken}, {"Authorization", "Bearer "}};
    auto res = client.Get("/common/time?format=yyyyMMddHHmmss", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    nlohmann::json reply = Parse(res->body);
    EXPECT_EQ(reply["code"], 1);
    // This has to stop the test, because get<std::string> throws on a value that is not a string.
    ASSERT_TRUE(reply["data"].is_string());
    // The format yyyyMMddHHmmss gives 4 + 2 + 2 + 2 + 2 + 2 = 14 characters.
    EXPECT_EQ(reply["data"].get<std::string>().size(), 14u);
    EXPECT_EQ(client.Get("/common/time?format=yyyy", headers)->status, 400);
    EXPECT_EQ(client.Get("/common/time?format=yyyyMMddHHmmss")->status, 401);
}

// Two services run one after the other on the same folder and port. What the second one knows
// about the player can only come from the files the first one left.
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
    // The first service must let go of the port before the second can listen on it. The object
    // itself lives on to the end of the test, so its destructor cannot do this in time.
    first->Stop();
    EXPECT_FALSE(client.Get("/data", Bearer(a.token)));  // nobody listens
    // Bearer tokens are kept as hashes only.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The files are read as raw bytes, so the token would be found in whatever format they are
        // written.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(a.token), std::string::npos) << entry.path();
    }

    gameservice::GameService second(ServiceOptions(dir, port));
    ASSERT_TRUE(second.Start(error)) << error;
    EXPECT_EQ(second.port(), port);
    EXPECT_EQ(servicetest::Document(second, a.token).dump(), R"({"User":{"sumStar":4}})");
    // The link from the device id to the player was stored too; otherwise this sign-in would make
    // a new user.
    EXPECT_EQ(servicetest::Guest(second, "device-a").user, a.user);
    // Two requests come from the first run, the sign-in and the post, and two from the second, the
    // document read and the sign-in. The GET sent between the runs reached nobody and is not
    // counted.
    EXPECT_EQ(second.RequestLog().size(), 4u);  // the first run's requests too

    // Leaving clientSecret out of the options makes the start fail with a reason in error. The
    // folder is another one because the second service is still running on its own.
    gameservice::GameService noSecret({.port = 0, .dataDir = dir + "2"});
    EXPECT_FALSE(noSecret.Start(error));
    EXPECT_EQ(error, "the settings give no clientSecret");
}

// Eight threads post 40 changes each to one player's document. No two of them write the same key,
// so a change lost between reading and writing the document shows as a missing entry.
TEST(GameService, ConcurrentClientsLoseNoChange) {
    Running r;
    auto a = servicetest::Guest(r.service, "device-a");
    constexpr int kClients = 8, kPosts = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            // A client of its own per thread lets the requests overlap; threads sharing one client
            // would have to take turns on its connection.
            httplib::Client client("127.0.0.1", r.service.port());
            for (int i = 0; i < kPosts; ++i) {
                // Thread 2 at step 7 sends {"Chest.c2.7":1}, which lands as entry "7" of the
                // object c2 in the record Chest.
                std::string body = R"({"Chest.c)" + std::to_string(c) + "." + std::to_string(i) + R"(":1})";
                auto res = client.Post("/data", Bearer(a.token), body, "application/json");
                if (!res || res->status != 200) ++failures;
            }
        });
    }
    // The threads hold references to locals of this test, so they must all end before the counts
    // are read and before those locals go away.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    auto doc = servicetest::Document(r.service, a.token);
    int entries = 0;
    // The children of Chest are c0 to c7, and with 40 entries in each the sum is 320.
    for (auto& client : doc["Chest"].items()) entries += static_cast<int>(client.value().size());
    EXPECT_EQ(entries, kClients * kPosts);
    // The request log is shared by the same threads and must also hold all 320 posts.
    EXPECT_EQ(servicetest::Posts(r.service, 200).size(), static_cast<size_t>(kClients * kPosts));
}

}  // namespace
