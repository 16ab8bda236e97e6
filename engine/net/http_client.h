// HTTP for the game: one interface, one installed instance in its service
// slot (engine/core/service.h).
//
//   engine::HttpRequest req;
//   req.method = engine::HttpMethod::Post;
//   req.url = base + "/data";
//   req.headers = {{"Authorization", token}};
//   req.SetForm({{"id", id}});
//   auto handle = engine::Service<engine::HttpClient>::Get().Send(std::move(req), engine::Bind(this, &Sync::OnReply));
//
// Callbacks run only inside engine::Frame, in the Completions phase, never
// from inside Send or Abort; every request gets exactly one call (or none
// when sent without a callback). A callback can outlive the object that
// sent the request: bind it with engine::Bind to an engine Object (it does
// nothing once the object is gone) or capture a Ref / std::weak_ptr and
// test it first.
//
// The client is the libcurl one unless another was installed (FakeHttp in
// tests, OfflineHttp for a run without network). Installing a client
// destroys the old one with what it had in flight, safely from inside its
// own callback; the harness reset does the same and puts the libcurl client
// back. This layer never logs headers or bodies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/delegate.h"

namespace engine {

enum class HttpMethod { Get, Post, Delete };
const char* HttpMethodName(HttpMethod method);

enum class HttpEndState {
    Success,            // a response with status 2xx
    HttpError,          // a response with any other status
    ConnectTimeout,     // no connection within connectTimeout
    ProcessingTimeout,  // the whole exchange took longer than timeout
    Aborted,            // HttpHandle::Abort
    NetworkError,       // DNS, refused, TLS, a broken connection, a refused request, a failed download file
};
const char* HttpEndStateName(HttpEndState state);

struct HttpHeader {
    std::string name;
    std::string value;
    friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

struct FormField {
    std::string name;
    std::string value;
};

// First header of that name (ASCII case-insensitive), or null.
const std::string* FindHeader(const std::vector<HttpHeader>& headers, std::string_view name);

// RFC 3986 percent-encoding: everything but A-Z a-z 0-9 - . _ ~.
std::string UrlEncode(std::string_view text);
// "a=1&b=2" in the fields' order, names and values encoded.
std::string EncodeForm(const std::vector<FormField>& fields);
// The URL without user info, query or fragment: all a log line may show.
std::string UrlForLog(std::string_view url);
// The URL with "." and ".." segments of its path resolved (the
// remove_dot_segments of RFC 3986); scheme, authority, query and fragment
// stay as they are: "https://h/p/vc.bytes/../ui/x.bytes" -> "https://h/p/ui/x.bytes".
std::string RemoveDotSegments(std::string_view url);

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;  // http:// or https:// only
    // Sent in this order. Names must be tokens and values free of CR, LF
    // and NUL, or the request ends with NetworkError without being sent.
    std::vector<HttpHeader> headers;
    // POST and DELETE only. Sent as Content-Type unless headers name one.
    std::string body;
    std::string contentType;
    bool keepAlive = true;      // off: "Connection: close" and no reuse
    bool disableCache = false;  // on: "Cache-Control: no-cache", "Pragma: no-cache"
    double connectTimeout = 20;  // seconds; 0: libcurl's own (300 s)
    double timeout = 60;         // seconds for the whole exchange; 0: none
    // When set, a 2xx body goes to this file instead of HttpResponse::body:
    // written under a temporary name beside it and renamed on success,
    // deleted on any other end.
    std::string downloadPath;

    // The body becomes the URL-encoded form of fields.
    void SetForm(const std::vector<FormField>& fields);
};

struct HttpResponse {
    HttpEndState state = HttpEndState::NetworkError;
    // Status, headers and body only for Success and HttpError.
    int status = 0;
    std::string statusMessage;  // the reason phrase; empty over HTTP/2
    std::vector<HttpHeader> headers;
    std::string body;
    // What went wrong, for the other states. Not logged by this layer.
    std::string error;

    bool ok() const { return state == HttpEndState::Success; }
    const std::string* Header(std::string_view name) const { return FindHeader(headers, name); }
};

using HttpCallback = Delegate<void(const HttpResponse&)>;

struct HttpProgress {
    int64_t uploaded = 0;
    int64_t uploadTotal = 0;  // 0 while unknown
    int64_t downloaded = 0;
    int64_t downloadTotal = 0;
};

namespace detail {
// One request inside a client; handles see it weakly.
class HttpTransfer {
public:
    virtual ~HttpTransfer() = default;
    virtual void Abort() = 0;
    HttpProgress progress;
    bool delivered = false;  // set just before the callback runs
};
uint64_t NextHttpRequestId();
}  // namespace detail

// What Send returns. Copyable; outliving the request or the client is safe.
class HttpHandle {
public:
    HttpHandle() = default;
    HttpHandle(std::weak_ptr<detail::HttpTransfer> transfer, uint64_t id) : transfer_(std::move(transfer)), id_(id) {}

    // Ends the request with Aborted, delivered in a later Completions phase
    // instead of any other end. Nothing once its callback has started.
    void Abort() const;
    // From Send until its callback starts.
    bool InFlight() const;
    // Bytes so far; still readable inside the callback, zeros after it.
    HttpProgress Progress() const;
    // Unique per process; 0 for an empty handle.
    uint64_t id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }

private:
    std::weak_ptr<detail::HttpTransfer> transfer_;
    uint64_t id_ = 0;
};

class HttpClient {
public:
    // The libcurl client, the real one.
    static std::shared_ptr<HttpClient> MakeDefaultService();
    static constexpr bool kQuietDefault = true;

    virtual ~HttpClient() = default;
    // Destroying a client drops what it has in flight: no callbacks, no files.
    virtual HttpHandle Send(HttpRequest request, HttpCallback onDone) = 0;
};

}  // namespace engine
