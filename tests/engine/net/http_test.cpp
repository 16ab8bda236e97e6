/*
 * Runs the HTTP client against a loopback server, then exercises the scripted fake that can take
 * its place, and last the function that resolves dot segments in a URL. A request goes out through
 * Send, the test World runs frames, and the callback receives an HttpResponse whose state names
 * how the request ended. Callbacks come only while frames run, so tests wait by stepping the World
 * instead of blocking. Calls records the answers with their frame numbers, which lets the tests
 * check both the timing and that no second answer follows.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/net/fake_http.h"
#include "engine/net/http_client.h"
#include "engine/time/time.h"
#include "tests/support/loopback_server.h"
#include "tests/support/world.h"

namespace {

using engine::HttpEndState;
using engine::HttpMethod;
using engine::HttpRequest;
using engine::HttpResponse;
namespace fs = std::filesystem;

// What a request's callback saw, and in which frames.
struct Calls {
    std::vector<HttpResponse> got;
    // Runs parallel to got: frames[i] is the frame in which got[i] arrived.
    std::vector<uint64_t> frames;
    // The returned callback holds this object's address, so the Calls must stay in place until its
    // requests have ended or been dropped.
    engine::HttpCallback Record() {
        return [this](const HttpResponse& r) {
            got.push_back(r);
            frames.push_back(engine::Time::frameCount());
        };
    }
};

// Leaves timeouts, headers and switches at the defaults of HttpRequest, so each test sets only
// what it is about.
HttpRequest Request(HttpMethod method, std::string url) {
    HttpRequest r;
    r.method = method;
    r.url = std::move(url);
    return r;
}

// Reads in binary mode so that no line ends are translated and downloads compare byte for byte. A
// file that can't be opened gives an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns the request body, so a test can compare what was sent at both ends, and adds a header
// for checking the response's header lookup.
void Echo(const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Reply", "yes");
    res.set_content(req.body, "text/plain");
}

class HttpLoopbackTest : public ::testing::Test {
protected:
    HttpLoopbackTest() {
        for (const char* m : {"GET", "POST", "DELETE"}) server.Handle(m, "/echo", Echo);
    }

    std::string Url(const std::string& path) const { return server.BaseUrl() + path; }

    // Sends, runs frames until the callback came, and checks it came once.
    HttpResponse Run(HttpRequest req) {
        Calls calls;
        // Goes through the Service and not a client of its own, so the tests use whichever client
        // is currently installed.
        engine::Service<engine::HttpClient>::Get().Send(std::move(req), calls.Record());
        // The limit is 10 seconds. A time-out is recorded as a failure but doesn't stop here,
        // since a function that returns a value can't use ASSERT; the last line then hands back an
        // empty response.
        EXPECT_TRUE(world.RunUntil([&] { return !calls.got.empty(); }, 10));
        // The extra frames give a wrongly repeated callback the chance to arrive before the count
        // is checked.
        world.Step(3);
        EXPECT_EQ(calls.got.size(), 1u);
        return calls.got.empty() ? HttpResponse{} : calls.got[0];
    }

    // Frames for a stretch of wall time, for "nothing else arrives".
    void RunFor(double seconds) { world.RunUntil([] { return false; }, seconds); }

    // Members are destroyed in reverse order, so swapping these two would take the server away
    // while the client may still be using it.
    shelftest::LoopbackServer server;  // outlives the World, whose reset closes the client
    shelftest::World world;
};

TEST_F(HttpLoopbackTest, ServerSeesMethodHeadersAndBodyExactly) {
    // The body, contentType and form are what the caller sets; sentBody is what must reach the
    // server. Headers in seen must arrive exactly once with that value, and those in absent not at
    // all.
    struct Case {
        const char* name;
        HttpMethod method;
        std::string target;
        std::vector<engine::HttpHeader> headers;
        std::string body;
        std::string contentType;
        std::vector<engine::FormField> form;
        bool keepAlive;
        bool disableCache;
        std::string sentBody;
        std::vector<std::pair<std::string, std::string>> seen;
        std::vector<std::string> absent;
    };
    // The form row fixes the encoding: a space becomes %20 and not +, the characters & = / are
    // escaped, é goes out as its two UTF-8 bytes %C3%A9, ~ stays, and an empty field still sends
    // "empty=". In the first row the %20 of the target must arrive as written, not decoded.
    const Case cases[] = {
        {"get with switches", HttpMethod::Get, "/echo?x=1&y=%20", {{"X-Token", "abc"}, {"X-Two", "two words"}}, "", "", {},
         false, true, "",
         {{"X-Token", "abc"}, {"X-Two", "two words"}, {"Connection", "close"}, {"Cache-Control", "no-cache"},
          {"Pragma", "no-cache"}},
         {"Content-Type"}},
        {"post form", HttpMethod::Post, "/echo", {{"X-Id", "7"}}, "", "",
         {{"name", "Ann Lee"}, {"note", "a&b=c/\xC3\xA9~"}, {"empty", ""}}, true, false,
         "name=Ann%20Lee&note=a%26b%3Dc%2F%C3%A9~&empty=",
         {{"X-Id", "7"}, {"Content-Type", "application/x-www-form-urlencoded"}},
         {"Connection", "Cache-Control", "Pragma", "Expect"}},
        {"post json", HttpMethod::Post, "/echo", {}, R"({"a":[1,2]})", "application/json", {}, true, false,
         R"({"a":[1,2]})", {{"Content-Type", "application/json"}}, {}},
        {"post raw without type", HttpMethod::Post, "/echo", {}, "raw bytes", "", {}, true, false, "raw bytes", {},
         {"Content-Type"}},
        {"caller's content type wins", HttpMethod::Post, "/echo", {{"Content-Type", "text/csv"}}, "a,b", "text/plain",
         {}, true, false, "a,b", {{"Content-Type", "text/csv"}}, {}},
        {"delete with body", HttpMethod::Delete, "/echo", {{"Authorization", "Bearer t"}}, R"({"id":7})",
         "application/json", {}, false, false, R"({"id":7})",
         {{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}, {"Connection", "close"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's record grows over all rows, so the count before the request is kept to show
        // that this row added exactly one.
        size_t before = server.requestCount();
        HttpRequest req = Request(c.method, Url(c.target));
        req.headers = c.headers;
        req.body = c.body;
        req.contentType = c.contentType;
        // SetForm fills in the body and content type itself, so it comes after the plain
        // assignments and only for rows that have fields.
        if (!c.form.empty()) req.SetForm(c.form);
        req.keepAlive = c.keepAlive;
        req.disableCache = c.disableCache;

        HttpResponse r = Run(req);
        EXPECT_EQ(r.state, HttpEndState::Success) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.statusMessage, "OK");
        EXPECT_EQ(r.body, c.sentBody);
        // The server sent "X-Reply"; asking in lower case shows that the lookup ignores case.
        // ASSERT stops the test before a null pointer would be dereferenced.
        ASSERT_NE(r.Header("x-reply"), nullptr);
        EXPECT_EQ(*r.Header("x-reply"), "yes");

        auto seen = server.requests();
        ASSERT_EQ(seen.size(), before + 1);
        const auto& s = seen.back();
        EXPECT_EQ(s.method, engine::HttpMethodName(c.method));
        EXPECT_EQ(s.target, c.target);
        EXPECT_EQ(s.body, c.sentBody);
        for (auto& h : c.seen) {
            // Counting catches a header that is sent twice, for instance the caller's Content-Type
            // followed by one made from contentType.
            EXPECT_EQ(s.headers.count(h.first), 1u) << h.first;
            auto it = s.headers.find(h.first);
            // A missing header is compared as "(none)", which gives a readable failure and avoids
            // dereferencing end().
            EXPECT_EQ(it == s.headers.end() ? "(none)" : it->second, h.second) << h.first;
        }
        for (auto& name : c.absent) EXPECT_EQ(s.headers.count(name), 0u) << name;
    }
}

TEST_F(HttpLoopbackTest, NonSuccessStatusIsHttpErrorWithStatusAndBody) {
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    // 304 shows that states aren't split at 400: it is no client or server error, yet it ends as
    // HttpError. It also carries no body, which is why the handler sets content only when there is
    // some.
    const Case cases[] = {{404, "gone", "Not Found"}, {503, "busy", "Service Unavailable"}, {304, "", "Not Modified"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::string path = "/status" + std::to_string(c.status);
        // Captures c by value, because the handler stays registered in the fixture's server, which
        // outlives this test's table.
        server.Handle("GET", path, [c](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_header("X-Why", "because");
            if (!c.body.empty()) res.set_content(c.body, "text/plain");
        });
        HttpResponse r = Run(Request(HttpMethod::Get, Url(path)));
        EXPECT_EQ(r.state, HttpEndState::HttpError);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.statusMessage, c.message);
        EXPECT_EQ(r.body, c.body);
        ASSERT_NE(r.Header("X-Why"), nullptr);
        EXPECT_EQ(*r.Header("X-Why"), "because");
    }
}

TEST_F(HttpLoopbackTest, TimeOutsAndRefusalAreDistinctEnds) {
    server.Stall("GET", "/slow");
    shelftest::UnansweredPort unanswered;

    // Connected but unanswered: the total limit, though the connect limit is shorter.
    HttpRequest slow = Request(HttpMethod::Get, Url("/slow"));
    slow.connectTimeout = 0.2;
    slow.timeout = 0.4;
    // Nothing answers the connect on this port, so the 0.3 second connect limit must end the
    // request long before the total limit of 5 seconds.
    HttpRequest noConnect = Request(HttpMethod::Get, "http://127.0.0.1:" + std::to_string(unanswered.port()) + "/");
    noConnect.connectTimeout = 0.3;
    noConnect.timeout = 5;
    HttpRequest refused = Request(HttpMethod::Get, "http://127.0.0.1:" + std::to_string(shelftest::ClosedPort()) + "/");

    // The three requests run side by side, so the test takes about as long as the slowest and also
    // shows that one ending doesn't disturb the others.
    Calls slowCalls, noConnectCalls, refusedCalls;
    engine::Service<engine::HttpClient>::Get().Send(slow, slowCalls.Record());
    engine::Service<engine::HttpClient>::Get().Send(noConnect, noConnectCalls.Record());
    engine::Service<engine::HttpClient>::Get().Send(refused, refusedCalls.Record());
    // Must be an ASSERT: the lines below read got[0] of each.
    ASSERT_TRUE(world.RunUntil(
        [&] { return !slowCalls.got.empty() && !noConnectCalls.got.empty() && !refusedCalls.got.empty(); }, 10));

    EXPECT_EQ(slowCalls.got[0].state, HttpEndState::ProcessingTimeout) << slowCalls.got[0].error;
    EXPECT_EQ(noConnectCalls.got[0].state, HttpEndState::ConnectTimeout) << noConnectCalls.got[0].error;
    EXPECT_EQ(refusedCalls.got[0].state, HttpEndState::NetworkError);
    EXPECT_FALSE(refusedCalls.got[0].error.empty());
    for (const Calls* c : {&slowCalls, &noConnectCalls, &refusedCalls}) {
        EXPECT_EQ(c->got.size(), 1u);
        // No response came in any of the three cases, so the status stays 0 and the body empty.
        EXPECT_EQ(c->got[0].status, 0);
        EXPECT_TRUE(c->got[0].body.empty());
    }
}

TEST_F(HttpLoopbackTest, AbortFromACallbackEndsTheOtherRequestAsAbortedOnly) {
    server.Stall("GET", "/slow");
    Calls slowCalls, fastCalls;
    engine::HttpHandle slow =
        engine::Service<engine::HttpClient>::Get().Send(Request(HttpMethod::Get, Url("/slow")), slowCalls.Record());
    // Waits until the server holds the request, so that the abort meets one that is really under
    // way and not one still waiting to be sent.
    ASSERT_TRUE(world.RunUntil([&] { return server.stalled() == 1; }, 10));
    EXPECT_TRUE(slow.InFlight());

    // 99 stands for "callback didn't run", which keeps that case apart from the expected 0.
    size_t slowSeenInCallback = 99;
    engine::Service<engine::HttpClient>::Get().Send(Request(HttpMethod::Get, Url("/echo")), [&](const HttpResponse& r) {
        fastCalls.got.push_back(r);
        slow.Abort();
        slowSeenInCallback = slowCalls.got.size();  // never from inside Abort
    });
    ASSERT_TRUE(world.RunUntil([&] { return !slowCalls.got.empty(); }, 10));
    EXPECT_EQ(slowSeenInCallback, 0u);
    EXPECT_EQ(slowCalls.got[0].state, HttpEndState::Aborted);
    EXPECT_FALSE(slow.InFlight());

    // Lets the held handler answer after all. Neither that late answer nor a second Abort on the
    // finished handle may cause another callback.
    server.Release();
    slow.Abort();
    RunFor(0.3);
    EXPECT_EQ(slowCalls.got.size(), 1u);
    EXPECT_EQ(fastCalls.got.size(), 1u);
}

TEST_F(HttpLoopbackTest, CallbackCanSendAgain) {
    int count = 0;
    server.Handle("POST", "/count", [&count](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::to_string(++count), "text/plain");  // one request at a time here
    });
    std::vector<std::string> bodies;
    HttpRequest req = Request(HttpMethod::Post, Url("/count"));
    // Both callbacks refer to req and bodies by reference; the test keeps these alive by waiting
    // until the second answer is in.
    engine::Service<engine::HttpClient>::Get().Send(req, [&](const HttpResponse& first) {
        bodies.push_back(first.body);
        engine::Service<engine::HttpClient>::Get().Send(
            req, [&](const HttpResponse& second) { bodies.push_back(second.body); });
    });
    ASSERT_TRUE(world.RunUntil([&] { return bodies.size() == 2; }, 10));
    // The server counts up per request, so "1" then "2" proves two separate requests in order, not
    // one answer delivered twice.
    EXPECT_EQ(bodies, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(HttpLoopbackTest, ProgressCountsBytesBothWays) {
    const std::string big(200 * 1024, 'p');
    HttpRequest req = Request(HttpMethod::Post, Url("/echo"));
    req.body = big;
    engine::HttpProgress atEnd;
    // Starts as true so that the final check passes only if the callback ran and saw the request
    // as finished.
    bool inFlightInCallback = true, done = false;
    engine::HttpHandle handle;
    // The callback uses the handle that this same statement assigns. That works because Send
    // doesn't call back itself; the answer comes in a later frame.
    handle = engine::Service<engine::HttpClient>::Get().Send(req, [&](const HttpResponse&) {
        atEnd = handle.Progress();
        inFlightInCallback = handle.InFlight();
        done = true;
    });
    ASSERT_TRUE(world.RunUntil([&] { return done; }, 10));
    // The echo returns the same 204800 bytes, so one size serves for both directions.
    auto size = static_cast<int64_t>(big.size());
    EXPECT_EQ(atEnd.uploaded, size);
    EXPECT_EQ(atEnd.uploadTotal, size);
    EXPECT_EQ(atEnd.downloaded, size);
    EXPECT_EQ(atEnd.downloadTotal, size);
    EXPECT_FALSE(inFlightInCallback);
    // Once the callback has returned, the counts are back at zero. Final numbers have to be read
    // inside it.
    EXPECT_EQ(handle.Progress().downloaded, 0);
}

TEST_F(HttpLoopbackTest, DownloadIsRenamedOnSuccessAndLeavesNothingOtherwise) {
    const std::string content(300 * 1024, 'z');
    server.Handle("GET", "/file", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(content, "application/octet-stream");
    });
    server.Handle("GET", "/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("gone", "text/plain");
    });
    server.Stall("GET", "/slow");

    // The body is what the response must hold: empty on success, since the content went to the
    // file, but the error text for a 404, which must not end up in the file.
    struct Case {
        const char* path;
        HttpEndState state;
        std::string body;
    };
    const Case cases[] = {
        {"/file", HttpEndState::Success, ""},
        {"/missing", HttpEndState::HttpError, "gone"},
        {"/slow", HttpEndState::ProcessingTimeout, ""},
    };
    fs::path dir = fs::path(world.dataDir()) / "downloads";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts each row with an empty folder, so the listing shows only what this request left,
        // including a partial file under some other name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        HttpRequest req = Request(HttpMethod::Get, Url(c.path));
        req.downloadPath = (dir / "bundle.bytes").string();
        // Applies to each row, but is there to end /slow, which the server doesn't answer.
        req.timeout = 0.5;
        HttpResponse r = Run(req);
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.body, c.body);
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        if (c.state == HttpEndState::Success) {
            EXPECT_EQ(names, std::vector<std::string>{"bundle.bytes"});
            // Uses EXPECT_TRUE with == so that a mismatch doesn't print 300 KiB of content.
            EXPECT_TRUE(ReadFile(req.downloadPath) == content);
        } else {
            // The message is evaluated only if the check fails, so front() isn't called on an
            // empty list.
            EXPECT_TRUE(names.empty()) << names.front();
        }
    }

    // The parent folder "absent" doesn't exist and isn't created for the caller. The request fails
    // before it goes out, so the server's newest entry is still the one from the last row.
    HttpRequest noFolder = Request(HttpMethod::Get, Url("/file"));
    noFolder.downloadPath = (dir / "absent" / "x.bytes").string();
    HttpResponse r = Run(noFolder);
    EXPECT_EQ(r.state, HttpEndState::NetworkError);
    EXPECT_EQ(server.requests().back().target, "/slow");  // never sent
}

TEST_F(HttpLoopbackTest, CompletionsArriveOnlyInTheCompletionsPhaseOfAFrame) {
    server.Stall("GET", "/held");
    uint64_t tweensFrame = 0;
    // Notes the current frame during the Tweens phase. A callback that came before that phase
    // would still find the number of the previous frame and fail the comparison.
    engine::AddFramePoller(engine::FramePhase::Tweens, [&] { tweensFrame = engine::Time::frameCount(); });
    int calls = 0;
    auto check = [&](const HttpResponse&) {
        ++calls;
        EXPECT_EQ(tweensFrame, engine::Time::frameCount());  // this frame's Tweens phase already ran
    };
    engine::Service<engine::HttpClient>::Get().Send(Request(HttpMethod::Get, Url("/held")), check);
    engine::Service<engine::HttpClient>::Get().Send(Request(HttpMethod::Get, "ftp://127.0.0.1/x"),
                                                    check);  // refused at once
    // Even the request that is refused at once must not call back from inside Send.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(world.RunUntil([&] { return server.stalled() == 1; }, 10));
    // Frames have run by now: the refusal was delivered, while the held request is still open.
    EXPECT_EQ(calls, 1);
    server.Release();
    // Real time passes here but no frame runs, so the count must stay at 1 although the server has
    // been released.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the answer is waiting in the socket
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(world.RunUntil([&] { return calls == 2; }, 10));
}

TEST_F(HttpLoopbackTest, UnsafeRequestsAreRefusedUnsentAndSecretsStayOutOfLogs) {
    struct Case {
        const char* name;
        HttpRequest request;
    };
    // Builds a request that is in order except for the one change. The same marker word sits in
    // the query, a header and the body, so a log line that quotes any of them is caught at the
    // end.
    auto with = [&](auto change) {
        HttpRequest r = Request(HttpMethod::Post, Url("/echo?token=hunter2"));
        r.headers = {{"Authorization", "Bearer hunter2"}};
        r.body = "password=hunter2";
        change(r);
        return r;
    };
    // A line break in a value would end that header and start another, and a space would split a
    // header name or the URL. The GET row changes only the method and so keeps the body.
    const Case cases[] = {
        {"line break in a header value", with([](HttpRequest& r) { r.headers.push_back({"X-A", "v\r\nX-Injected: 1"}); })},
        {"space in a header name", with([](HttpRequest& r) { r.headers.push_back({"X A", "v"}); })},
        {"line break in the content type", with([](HttpRequest& r) { r.contentType = "text/plain\r\nX-Injected: 1"; })},
        {"file URL", with([](HttpRequest& r) { r.url = "file:///etc/passwd"; })},
        {"space in the URL", with([&](HttpRequest& r) { r.url = Url("/echo x?token=hunter2"); })},
        {"GET with a body", with([](HttpRequest& r) { r.method = HttpMethod::Get; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse r = Run(c.request);
        EXPECT_EQ(r.state, HttpEndState::NetworkError);
        EXPECT_FALSE(r.error.empty());
    }
    // Checked once after the loop: none of the rows reached the server.
    EXPECT_EQ(server.requestCount(), 0u);
    // The log still names the method and address, but with the query cut off at the question mark.
    EXPECT_TRUE(world.Logged("HTTP POST " + Url("/echo") + " refused"));
    EXPECT_FALSE(world.Logged("hunter2"));
}

TEST_F(HttpLoopbackTest, ResetDropsWhatIsInFlightAndRestoresTheRealClient) {
    server.Stall("GET", "/slow");
    Calls calls;
    engine::Service<engine::HttpClient>::Get().Send(Request(HttpMethod::Get, Url("/slow")), calls.Record());
    ASSERT_TRUE(world.RunUntil([&] { return server.stalled() == 1; }, 10));
    // Puts the fake in place while the real client still has a request open, so the reset has both
    // to deal with: the open request and the replaced service.
    engine::FakeHttp::Install();
    engine::RunResets();
    server.Release();
    RunFor(0.3);
    // Dropped means no callback at all, not even one with Aborted. The 0.3 seconds of frames after
    // the release gave a late answer time to show up.
    EXPECT_TRUE(calls.got.empty());
    // The cast gives null when the current client isn't a FakeHttp, which shows that the fake is
    // gone; the request below shows that its replacement works.
    EXPECT_EQ(dynamic_cast<engine::FakeHttp*>(&engine::Service<engine::HttpClient>::Get()), nullptr);
    EXPECT_EQ(Run(Request(HttpMethod::Get, Url("/echo"))).state, HttpEndState::Success);
}

// ---- the scripted fake ----

class FakeHttpTest : public ::testing::Test {
protected:
    shelftest::World world;
    // Initialised after world, so the fake is installed once the World has been set up. This is
    // only a reference; the fixture doesn't own the fake.
    engine::FakeHttp& http = engine::FakeHttp::Install();
};

TEST_F(FakeHttpTest, AnswersFromTheScriptAndRecordsRequests) {
    using engine::FakeHttp;
    http.On(HttpMethod::Get, "https://svc/time", FakeHttp::Reply(200, "t", {{"X-A", "1"}}));
    // The trailing * matches any rest of the URL, here "?u=1". The Once rule below takes
    // precedence for the first matching request and is then used up, so the second post falls back
    // to this 500.
    http.On(HttpMethod::Post, "https://svc/data*", FakeHttp::Reply(500, "down"));
    http.Once(HttpMethod::Post, "https://svc/data*", FakeHttp::Fail(HttpEndState::ConnectTimeout).After(2));
    http.On(HttpMethod::Get, "https://svc/file", FakeHttp::Reply(200, "bytes"));

    Calls time, post1, post2, unmatched, file;
    HttpRequest get = Request(HttpMethod::Get, "https://svc/time");
    get.headers = {{"X-Key", "k"}};
    http.Send(get, time.Record());
    HttpRequest post = Request(HttpMethod::Post, "https://svc/data?u=1");
    post.SetForm({{"a", "1 2"}});
    http.Send(post, post1.Record());
    http.Send(post, post2.Record());
    // This URL is scripted for GET only. Rules match on the method too, so the DELETE finds none
    // and ends as NetworkError.
    http.Send(Request(HttpMethod::Delete, "https://svc/time"), unmatched.Record());
    HttpRequest download = Request(HttpMethod::Get, "https://svc/file");
    // With a download path set, the fake writes the scripted body to that file, as the check on
    // its content below shows.
    download.downloadPath = world.dataDir() + "/f.bytes";
    http.Send(download, file.Record());
    // Nothing is answered during Send: all five wait for a frame, the unmatched one included.
    EXPECT_EQ(http.inFlight(), 5);

    world.Step(4);
    ASSERT_EQ(time.got.size(), 1u);
    EXPECT_EQ(time.got[0].state, HttpEndState::Success);
    EXPECT_EQ(time.got[0].body, "t");
    EXPECT_EQ(*time.got[0].Header("x-a"), "1");
    ASSERT_EQ(post1.got.size(), 1u);
    EXPECT_EQ(post1.got[0].state, HttpEndState::ConnectTimeout);
    // After(2) delays by two frames compared with an answer that has no delay, so the time request
    // serves as the reference.
    EXPECT_EQ(post1.frames[0], time.frames[0] + 2);
    ASSERT_EQ(post2.got.size(), 1u);
    EXPECT_EQ(post2.got[0].state, HttpEndState::HttpError);
    EXPECT_EQ(post2.got[0].status, 500);
    EXPECT_EQ(post2.got[0].body, "down");
    ASSERT_EQ(unmatched.got.size(), 1u);
    EXPECT_EQ(unmatched.got[0].state, HttpEndState::NetworkError);
    ASSERT_EQ(file.got.size(), 1u);
    EXPECT_EQ(file.got[0].state, HttpEndState::Success);
    EXPECT_EQ(ReadFile(download.downloadPath), "bytes");
    EXPECT_EQ(http.inFlight(), 0);

    const auto& sent = http.requests();
    // Requests are recorded in the order of the Send calls, whether or not a rule matched: 1 and 2
    // are the posts, 3 is the unmatched DELETE.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].method, HttpMethod::Get);
    EXPECT_EQ(sent[0].headers, get.headers);
    EXPECT_EQ(sent[1].url, "https://svc/data?u=1");
    EXPECT_EQ(sent[1].body, "a=1%202");
    EXPECT_EQ(sent[1].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[3].method, HttpMethod::Delete);
}

TEST_F(FakeHttpTest, AbortResendAndAThrowingCallback) {
    using engine::FakeHttp;
    http.On(HttpMethod::Get, "https://svc/a", FakeHttp::Reply(200, "a"));
    http.On(HttpMethod::Get, "https://svc/slow", FakeHttp::Reply(200, "late").After(10));

    Calls slow, again, second;
    engine::HttpHandle slowHandle = http.Send(Request(HttpMethod::Get, "https://svc/slow"), slow.Record());
    // The throw comes last, so the new request and the abort are already made when the callback
    // fails, and both must still take effect.
    http.Send(Request(HttpMethod::Get, "https://svc/a"), [&](const HttpResponse&) {
        http.Send(Request(HttpMethod::Get, "https://svc/a"), again.Record());
        slowHandle.Abort();
        throw engine::Failure("boom");
    });
    http.Send(Request(HttpMethod::Get, "https://svc/a"), second.Record());

    world.Step();
    EXPECT_EQ(second.got.size(), 1u);  // delivered after the throw
    EXPECT_TRUE(again.got.empty());    // sent from a callback: the next frame
    // An abort made in a callback is also reported in the next frame, not within the current one.
    EXPECT_TRUE(slow.got.empty());
    // The failure is logged with the method and URL of the request whose callback threw, rather
    // than ending the frame.
    EXPECT_TRUE(world.Logged("boom\n  in the HTTP callback of GET https://svc/a"));
    // Twelve frames go past the delay of 10, so the scripted "late" answer would appear as a
    // second call if the abort hadn't cancelled it.
    world.Step(12);
    EXPECT_EQ(again.got.size(), 1u);
    ASSERT_EQ(slow.got.size(), 1u);
    EXPECT_EQ(slow.got[0].state, HttpEndState::Aborted);
    EXPECT_EQ(slow.frames[0], again.frames[0]);
}

TEST(HttpUrl, RemoveDotSegmentsResolvesOnlyThePath) {
    // In "/a/b/c/./../../g" the "." is dropped, the two ".." take away c and b, and "/a/g"
    // remains. Surplus ".." stop at the root and leave the host alone, "g." and "..g" are ordinary
    // names, and a final "." or ".." keeps the trailing slash. From the first ? or # on, the text
    // is copied unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"https://s.example/patch/android/1.0.0/publish/vc.bytes/../ui/0a_b.bytes",
         "https://s.example/patch/android/1.0.0/publish/ui/0a_b.bytes"},
        {"http://a/b/c/./../../g", "http://a/g"},
        {"http://a/b/c/../../../../g", "http://a/g"},
        {"http://a/./g", "http://a/g"},
        {"http://a/b/c/g.", "http://a/b/c/g."},
        {"http://a/b/c/..g", "http://a/b/c/..g"},
        {"http://a/b/c/g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"http://a/b/c/g;x=1/../y", "http://a/b/c/y"},
        {"http://a/b/c/..", "http://a/b/"},
        {"http://a/b/c/.", "http://a/b/c/"},
        {"http://a:8080/b/../c?x=/../y#/../z", "http://a:8080/c?x=/../y#/../z"},
        {"http://a?q=../x", "http://a?q=../x"},
        {"http://a", "http://a"},
        {"/a/b/c/./../../g", "/a/g"},
        {"mid/content=5/../6", "mid/6"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::RemoveDotSegments(c.first), c.second) << c.first;
}

}  // namespace
