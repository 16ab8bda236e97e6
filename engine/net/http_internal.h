// Pieces the HTTP clients share (the libcurl one, FakeHttp and OfflineHttp).
// Not for game code: it talks to the installed HttpClient only.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/kernel.h"
#include "engine/net/http_client.h"

namespace engine::detail {

// A request as every client holds it: its id, the request as sent, its
// callback and, once known, how it ended.
struct ClientTransfer : HttpTransfer {
    uint64_t id = 0;
    HttpRequest request;
    HttpCallback callback;
    HttpResponse response;
};

// An end without a response: the state and what went wrong.
HttpResponse EndedHttpResponse(HttpEndState state, std::string error);

// Sets a transfer up from what Send was given: a fresh id, the request and
// the callback.
void SetUpTransfer(ClientTransfer& t, HttpRequest request, HttpCallback callback);

// Ends a transfer that cannot be sent: the one log line, and NetworkError
// with why as its response.
void RefuseTransfer(ClientTransfer& t, const std::string& why);

// Marks the transfer delivered and runs its callback (once: the callback is
// moved out first).
void DeliverTransfer(ClientTransfer& t);

// The Completions-phase poller a client runs while it has requests: Start
// is a no-op while it runs; the client stops it when none is left and when
// it closes. The poller holds the client's core weakly and calls its Poll().
class CompletionsPoller {
public:
    template <class Core>
    void Start(const std::shared_ptr<Core>& core) {
        if (token_) return;
        std::weak_ptr<Core> weak = core;
        token_ = AddFramePoller(FramePhase::Completions, [weak] {
            if (auto c = weak.lock()) c->Poll();
        });
    }
    void Stop() {
        if (token_) RemoveFramePoller(token_);
        token_ = 0;
    }
    bool running() const { return token_ != 0; }

private:
    int token_ = 0;
};

// Empty when the request may be sent; otherwise why not (names no header
// value or body, so it may go into a response's error text).
std::string CheckHttpRequest(const HttpRequest& request);

// The one log line this layer writes about a request it refused.
void LogRefusedHttpRequest(const HttpRequest& request, const std::string& why);

// Calls a request's callback the way the kernel calls hooks: a throw is
// logged (method and URL without query) and delivery goes on.
void RunHttpCallback(const HttpCallback& callback, const HttpResponse& response, const HttpRequest& request);

// A download in progress: a file created exclusively next to the target,
// renamed onto it by Commit, removed by Discard or the destructor.
class DownloadFile {
public:
    DownloadFile() = default;
    ~DownloadFile() { Discard(); }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    bool Open(const std::string& target, uint64_t requestId, std::string& error);
    bool Write(const char* data, size_t size);
    bool Commit(std::string& error);
    void Discard();
    bool IsOpen() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temp_;
};

}  // namespace engine::detail
