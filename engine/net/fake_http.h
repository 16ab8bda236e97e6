// A scripted HttpClient for unit tests: records every request and answers
// from a script, in the same frame phase as the libcurl client.
//
//   auto& http = engine::FakeHttp::Install();
//   http.On(engine::HttpMethod::Get, base + "/time", engine::FakeHttp::Reply(200, R"({"code":1})"));
//   http.Once(engine::HttpMethod::Post, base + "/data*",
//             engine::FakeHttp::Fail(engine::HttpEndState::ConnectTimeout).After(2));
//   ... w.Step(); ...
//   EXPECT_EQ(http.requests()[0].url, base + "/time");
//
// An answer comes in the next Completions phase after Send (for a request
// sent from a callback, the next frame's), or `frames` frames later. Rules
// are tried newest first; a request no rule matches ends with NetworkError. Install() puts a fake in the
// HttpClient service slot and returns it, valid until the next install or the harness reset.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/net/http_client.h"

namespace engine {

class FakeHttp final : public HttpClient {
public:
    struct Answer {
        HttpEndState state = HttpEndState::Success;
        int status = 200;
        std::string statusMessage;
        std::vector<HttpHeader> headers;
        std::string body;
        std::string error;
        int frames = 0;  // frames to wait beyond the first

        Answer After(int n) const {
            Answer a = *this;
            a.frames = n;
            return a;
        }
    };
    // Success for 2xx, HttpError otherwise.
    static Answer Reply(int status, std::string body = {}, std::vector<HttpHeader> headers = {});
    // Any end without a response (time-outs, NetworkError, Aborted).
    static Answer Fail(HttpEndState state, std::string error = "scripted failure");

    FakeHttp();
    ~FakeHttp() override;

    static FakeHttp& Install();

    // url is the whole URL, or a prefix when it ends in '*'.
    void On(HttpMethod method, std::string url, Answer answer);
    // The same, used up by the first request it answers.
    void Once(HttpMethod method, std::string url, Answer answer);

    // Every request sent, as sent, in order.
    const std::vector<HttpRequest>& requests() const;
    int inFlight() const;

    HttpHandle Send(HttpRequest request, HttpCallback onDone) override;

private:
    class Core;
    std::shared_ptr<Core> core_;
};

}  // namespace engine
