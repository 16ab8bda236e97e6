/*
 * Runs the HTTP senders through real requests to a loopback server and through scripted failures,
 * then checks what the callbacks receive, what the server saw and what was logged. Replies arrive
 * while the world is stepped, so a test sends, steps until its condition holds and only then
 * asserts. A failed request reaches its callback as a null response, which the envelope parser
 * turns into code -1. The shared sender is a singleton that tracks requests by key, so a key in
 * flight blocks another send under it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/host/host.h"
#include "engine/core/game_object.h"
#include "engine/net/fake_http.h"
#include "engine/net/http_client.h"
#include "src/core/dispatcher_mgr.h"
#include "src/service/http_senders.h"
#include "tests/support/loopback_server.h"
#include "tests/support/world.h"

namespace {

// The callback made by Reply captures this object's address, so a Calls has to stay in place and
// outlive the requests it was handed to. A null response is recorded as "none", which keeps a
// failure apart from an empty body.
struct Calls {
    std::vector<std::string> got;  // body, or "none"
    HttpReply Reply() {
        return HttpReply([this](const engine::HttpResponse* r) { got.push_back(r ? r->body : "none"); });
    }
};

class SharedSender : public ::testing::Test {
protected:
    shelftest::LoopbackServer server;  // before the World: the client goes first
    shelftest::World world;
    std::string Url(const std::string& path) { return server.BaseUrl() + path; }
};

// Keys, not URLs, decide what counts as a duplicate: the second send reuses "K" while the first is
// in flight and is dropped, while "L" goes out beside it.
TEST_F(SharedSender, SameKeyInFlightSendsOnceAndOnlyTheFirstCallbackRuns) {
    server.Handle("GET", "/a", [](const httplib::Request&, httplib::Response& res) { res.set_content("A", "text/plain"); });
    server.Handle("GET", "/b", [](const httplib::Request&, httplib::Response& res) { res.set_content("B", "text/plain"); });
    Calls first, second, other;
    OwnHttpMgr::I().SendGet(Url("/a"), nullptr, first.Reply(), "K");
    OwnHttpMgr::I().SendGet(Url("/a"), nullptr, second.Reply(), "K");
    OwnHttpMgr::I().SendGet(Url("/b"), nullptr, other.Reply(), "L");
    ASSERT_TRUE(world.RunUntil([&] { return first.got.size() == 1 && other.got.size() == 1; }));
    // The extra steps give the second callback time to run if it had wrongly been kept; without
    // them its empty list would prove little.
    world.Step(3);
    EXPECT_EQ(first.got, std::vector<std::string>{"A"});
    EXPECT_TRUE(second.got.empty());
    EXPECT_EQ(other.got, std::vector<std::string>{"B"});
    EXPECT_EQ(server.requestCount(), 2u);
    // A dropped send leaves no request line either, so "/a" is logged once for two calls.
    EXPECT_EQ(world.CountLogged("HTTP Request: " + Url("/a")), 1);
}

// The key is still held while its callback runs and is released afterwards. A retry from inside
// the callback under the same key is therefore lost without a reply, though the key is free again
// by the end.
TEST_F(SharedSender, ResendWithTheSameKeyFromItsOwnCallbackIsDropped) {
    server.Handle("GET", "/a", [](const httplib::Request&, httplib::Response& res) { res.set_content("A", "text/plain"); });
    int calls = 0;
    Calls inner;
    OwnHttpMgr::I().SendGet(Url("/a"), nullptr, HttpReply([&](const engine::HttpResponse*) {
                                ++calls;
                                OwnHttpMgr::I().SendGet(Url("/a"), nullptr, inner.Reply(), "K");
                            }),
                            "K");
    ASSERT_TRUE(world.RunUntil([&] { return calls == 1; }));
    world.Step(5);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(OwnHttpMgr::I().InFlight("K"));
    EXPECT_TRUE(inner.got.empty());
}

TEST_F(SharedSender, HeadersFormAndFailureLinesWithoutSecrets) {
    server.Handle("POST", "/form", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(R"({"code":5,"access_token":"s3cr3t"})", "application/json");
    });
    HttpHeaders headers;
    headers["Authorization"] = "Bearer hidden-token";
    // The form uses the same container type as the headers. Its fields go out in the order they
    // were added, user before pw, and the space is sent as %20 rather than a plus sign.
    HttpHeaders form;
    form["user"] = "ann";
    form["pw"] = "a b";
    Calls c;
    OwnHttpMgr::I().SendPost(Url("/form"), &headers, &form, c.Reply(), "F");
    ASSERT_TRUE(world.RunUntil([&] { return c.got.size() == 1; }));
    // The server did answer, with a JSON body, but a 404 still gives the callback a null response.
    EXPECT_EQ(c.got[0], "none");
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "user=ann&pw=a%20b");
    EXPECT_EQ(seen[0].headers.find("Authorization")->second, "Bearer hidden-token");
    EXPECT_TRUE(world.Logged("HTTP Request: Server sent Error:404-Not Found-"));
    // Neither the token in the error body nor the one in the request header may show up in any log
    // line, even though the failure itself is logged.
    for (auto& m : world.logs()) {
        EXPECT_EQ(m.text.find("s3cr3t"), std::string::npos) << m.text;
        EXPECT_EQ(m.text.find("hidden-token"), std::string::npos) << m.text;
    }
}

TEST_F(SharedSender, LogLinesShowTheUrlWithoutItsQueryAndTheBodyAsReceived) {
    // The body is chosen to expose re-serialising: 1.50 would become 1.5 and the keys could move.
    // The log must differ from it only in the masked access_token value.
    const std::string body = R"({"msg":"ok","code":1,"access_token":"s3cr3t","data":{"z":1.50,"a":2}})";
    server.Handle("GET", "/q", [body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/json");
    });
    int code = 0;
    OwnHttpMgr::I().SendGet(Url("/q?format=yyyyMMddHHmmss&debugToken=hidden"), nullptr,
                            HttpReply([&](const engine::HttpResponse* r) {
                                // SendInfo both parses the envelope and logs the body. The code
                                // stays 0 until then, so the wait below ends when parsing has
                                // given 1.
                                code = HttpManagerBase::Instance().SendInfo("K", r).code;
                            }),
                            "Q");
    ASSERT_TRUE(world.RunUntil([&] { return code != 0; }));
    EXPECT_EQ(code, 1);
    std::vector<std::string> lines;
    for (auto& m : world.logs()) {
        EXPECT_EQ(m.text.find("hidden"), std::string::npos) << m.text;
        EXPECT_EQ(m.text.find("s3cr3t"), std::string::npos) << m.text;
        lines.push_back(m.text);
    }
    // Whole lines are compared, not parts of them, so a query left after the URL would fail the
    // match.
    auto logged = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(logged("HTTP Request: " + Url("/q")));
    EXPECT_TRUE(logged(R"(resp.DataAsText :{"msg":"ok","code":1,"access_token":"***","data":{"z":1.50,"a":2}})"));
}

TEST_F(SharedSender, TimeOutsApplyToEveryLaterRequest) {
    server.Stall("GET", "/slow");
    // The limit is set on the shared manager before the send, since it applies to requests made
    // afterwards. It is short because this test waits for it in real time.
    OwnHttpMgr::I().Timeout(0.3);
    Calls c;
    OwnHttpMgr::I().SendGet(Url("/slow"), nullptr, c.Reply(), "S");
    ASSERT_TRUE(world.RunUntil([&] { return c.got.size() == 1; }));
    EXPECT_EQ(c.got[0], "none");
    EXPECT_TRUE(world.Logged("HTTP Request: Processing the request Timed Out! (no answer within 0.3 s)"));
    // The stalled handler is let go before the fixture tears the server down.
    server.Release();
}

// The failures are scripted, so the 60 and 20 second limits are checked without waiting for them.
TEST(SenderTimeOuts, EachLineNamesTheTimeTheRequestWasGiven) {
    shelftest::World world;
    auto& http = engine::FakeHttp::Install();
    http.On(engine::HttpMethod::Post, "http://svc/token", engine::FakeHttp::Fail(engine::HttpEndState::ProcessingTimeout));
    http.On(engine::HttpMethod::Get, "http://svc/connect", engine::FakeHttp::Fail(engine::HttpEndState::ConnectTimeout));
    http.On(engine::HttpMethod::Get, "http://svc/data", engine::FakeHttp::Fail(engine::HttpEndState::ProcessingTimeout));
    auto* token = engine::GameObject::Create("Login")->AddComponent<Authentication::HttpMgr>();
    token->Post("http://svc/token", {}, {}, HttpReply([](const engine::HttpResponse*) {}));
    token->Git("http://svc/connect", HttpReply([](const engine::HttpResponse*) {}));
    auto doc = DataCenter::HTTP::HttpManager::Get("http://svc/data", [](const engine::HttpResponse*) {});
    // Get only prepares the request; Send starts it. The limit can be changed in between, and the
    // log line must show this request's 7.5 s, not a default.
    doc.request.timeout = 7.5;
    doc.Send();
    world.Step(3);
    EXPECT_TRUE(world.Logged("Authentication HTTP Request: Processing the request Timed Out! (no answer within 60 s)"));
    EXPECT_TRUE(world.Logged("Authentication HTTP Request: Connection Timed Out! (no connection within 20 s)"));
    EXPECT_TRUE(world.Logged("Processing the request Timed Out! (no answer within 7.5 s)"));
}

TEST(Envelope, CasesAndTheTeamBaseEmitsUnderItsKey) {
    shelftest::World w;
    auto reply = [](int status, std::string body) {
        engine::HttpResponse r;
        r.state = status < 300 ? engine::HttpEndState::Success : engine::HttpEndState::HttpError;
        r.status = status;
        r.body = std::move(body);
        return r;
    };
    struct Case {
        const char* what;
        bool hasReply;
        std::string body;
        int code;
        std::string msg;
        std::string data;
    };
    // A service failure keeps its own code and message, with missing data left empty. A body that
    // does not parse, valid JSON that is no object and a null response all end as -1 with the
    // network message.
    const Case cases[] = {
        {"success", true, R"({"code":1,"msg":"ok","data":"20240301120000"})", 1, "ok", "20240301120000"},
        {"service failure", true, R"({"code":7,"msg":"bad"})", 7, "bad", ""},
        {"unreadable body", true, "<html>", -1, "Please check the network！", ""},
        {"not an envelope", true, "[1,2]", -1, "Please check the network！", ""},
        {"no reply", false, "", -1, "Please check the network！", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::HttpResponse r = reply(200, c.body);
        auto root = HttpManagerBase::Instance().SendInfo<std::string>("K", c.hasReply ? &r : nullptr);
        EXPECT_EQ(root.code, c.code);
        EXPECT_EQ(root.msg, c.msg);
        EXPECT_EQ(root.data, c.data);
    }
    EXPECT_TRUE(w.Logged("Request own server. code:7   error:bad"));

    auto list = HttpManagerBase::Instance().SendListInfo<std::string>("K", nullptr);
    EXPECT_EQ(list.code, -1);
    EXPECT_TRUE(list.data.empty());

    // The team base emits even for no reply.
    auto* base = engine::GameObject::Create("TeamMgr")->AddComponent<DedazAvodu::HttpMgrBase>();
    int emitted = 0;
    // The handler's parameter is the team base's own list root, not the common one. The count is
    // checked without a step, so the emit has to happen inside SendListInfo.
    DispatcherMgr::On("TeamHttp_GetTeams", [&](DedazAvodu::ServerDataListRoot<std::string>* root) {
        ++emitted;
        EXPECT_EQ(root->code, -1);
    });
    base->SendListInfo<std::string>("TeamHttp_GetTeams", nullptr);
    EXPECT_EQ(emitted, 1);

    // The helper marks 304 as an HttpError because it is not below 300, yet IsSuccessful must
    // accept it: "not modified" is no failure.
    engine::HttpResponse notModified = reply(304, "");
    EXPECT_TRUE(IsSuccessful(notModified));

    // The common manager is a plain singleton with nothing of its own.
    EXPECT_EQ(&CommonHttpManager::Instance(), &CommonHttpManager::Instance());
}

}  // namespace
