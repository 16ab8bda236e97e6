// Pieces the HTTP clients share (the libcurl one and FakeHttp). Not for
// game code: it talks to the installed HttpClient only.
#pragma once

#include <cstdio>
#include <string>

#include "engine/net/http_client.h"

namespace engine::detail {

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
