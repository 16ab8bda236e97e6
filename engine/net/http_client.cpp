/*
 * Holds what HTTP clients share: URL and header helpers, the request check, handles, callback
 * delivery and download files. A client gives a transfer its id and request with SetUpTransfer,
 * checks the request, turns a bad one into a NetworkError response with RefuseTransfer, and later
 * ends each transfer through DeliverTransfer. Handles hold transfers weakly and read the delivered
 * flag that DeliverTransfer sets. A download goes through Open, Write and Commit in that order,
 * and reaches its target name only in Commit.
 */
#include "engine/net/http_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/kernel.h"
#include "engine/log/log.h"
#include "engine/net/curl_http.h"
#include "engine/net/http_internal.h"

namespace engine {

// With no default case, compilers that check switches can report a missing enumerator; the final
// return covers values outside the enum.
const char* HttpMethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Delete: return "DELETE";
    }
    return "?";
}

const char* HttpEndStateName(HttpEndState state) {
    switch (state) {
        case HttpEndState::Success: return "Success";
        case HttpEndState::HttpError: return "HttpError";
        case HttpEndState::ConnectTimeout: return "ConnectTimeout";
        case HttpEndState::ProcessingTimeout: return "ProcessingTimeout";
        case HttpEndState::Aborted: return "Aborted";
        case HttpEndState::NetworkError: return "NetworkError";
    }
    return "?";
}

namespace {

// ASCII only and independent of the locale; UTF-8 bytes pass through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsTokenChar(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // strchr also finds the terminating NUL, so c != 0 is needed to keep NUL out.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

// Tab and visible bytes (UTF-8 included); never a line break.
bool IsFieldValue(std::string_view v) {
    // Unsigned, because with a signed char UTF-8 bytes would be negative and fail the < 0x20 test.
    for (unsigned char c : v)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    return true;
}

}  // namespace

// The pointer leads into the vector and dies with a change to it. A header present with an empty
// value gives a pointer to an empty string, not null.
const std::string* FindHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
    for (auto& h : headers)
        if (EqualNoCase(h.name, name)) return &h.value;
    return nullptr;
}

// Moves the path from in to out one segment at a time, each with its leading slash. For /a/b/../c,
// out grows to /a/b, the /../ step cuts it to /a and leaves /c in in, and the result is /a/c.
std::string RemoveDotSegments(std::string_view url) {
    // The path runs from the first '/' after the authority to '?' or '#'.
    size_t pathStart = 0;
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        pathStart = url.find_first_of("/?#", scheme + 3);
        if (pathStart == std::string_view::npos) return std::string(url);
    }
    // When a query or fragment directly follows the authority, pathEnd equals pathStart, in is
    // empty and the URL comes back unchanged.
    size_t pathEnd = url.find_first_of("?#", pathStart);
    if (pathEnd == std::string_view::npos) pathEnd = url.size();

    std::string_view in = url.substr(pathStart, pathEnd - pathStart);
    std::string out;
    auto dropLastSegment = [&out] {
        const size_t slash = out.rfind('/');
        // On an empty out this does nothing, so a path cannot climb above its root: /../x becomes
        // /x.
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!in.empty()) {
        if (in.substr(0, 3) == "../") {
            in.remove_prefix(3);
        } else if (in.substr(0, 2) == "./") {
            in.remove_prefix(2);
        } else if (in.substr(0, 3) == "/./") {
            // Drops two of the three characters, keeping the slash that starts the next segment.
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.substr(0, 4) == "/../") {
            in.remove_prefix(3);
            dropLastSegment();
        } else if (in == "/..") {
            in = "/";
            // The slash left in in is appended next, so /a/b/.. ends as /a/ and not /a.
            dropLastSegment();
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // Searching from 1 skips the segment's own slash, so at least one character moves per
            // round and the loop ends.
            const size_t next = in.find('/', 1);
            const size_t n = next == std::string_view::npos ? in.size() : next;
            out.append(in.substr(0, n));
            in.remove_prefix(n);
        }
    }
    return std::string(url.substr(0, pathStart)) + out + std::string(url.substr(pathEnd));
}

std::string UrlEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned keeps both kHex indexes within 0 to 15. A space (0x20) becomes %20, not a plus
    // sign.
    for (unsigned char c : text) {
        bool unreserved = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string EncodeForm(const std::vector<FormField>& fields) {
    std::string out;
    for (auto& f : fields) {
        // After the first field out holds at least its equals sign, so this test works even when
        // names and values are empty.
        if (!out.empty()) out += '&';
        out += UrlEncode(f.name);
        out += '=';
        out += UrlEncode(f.value);
    }
    return out;
}

std::string UrlForLog(std::string_view url) {
    size_t scheme = url.find("://");
    size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
    std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    size_t pathEnd = url.find_first_of("?#", authorityEnd);
    if (pathEnd == std::string_view::npos) pathEnd = url.size();
    std::string out(url.substr(0, authorityStart));
    out += authority;
    out += url.substr(authorityEnd, pathEnd - authorityEnd);
    return out;
}

// Leaves method alone: on a request still set to GET, a non-empty form makes CheckHttpRequest
// refuse it.
void HttpRequest::SetForm(const std::vector<FormField>& fields) {
    body = EncodeForm(fields);
    contentType = "application/x-www-form-urlencoded";
}

// ---- handles ----

void HttpHandle::Abort() const {
    // The locked pointer keeps the transfer alive during the call; an expired one means there is
    // nothing left to abort.
    if (auto t = transfer_.lock())
        if (!t->delivered) t->Abort();
}

bool HttpHandle::InFlight() const {
    auto t = transfer_.lock();
    return t && !t->delivered;
}

HttpProgress HttpHandle::Progress() const {
    auto t = transfer_.lock();
    return t ? t->progress : HttpProgress{};
}

namespace detail {

// Counts from 1 because id 0 marks an empty handle. The counter has no lock, so calls must not
// overlap across threads.
uint64_t NextHttpRequestId() {
    static uint64_t next = 0;
    return ++next;
}

// Returns the first reason to refuse, or an empty string for a request that may go out. Line
// breaks are refused in the URL, headers and content type because they would end a header line
// early.
std::string CheckHttpRequest(const HttpRequest& r) {
    if (!StartsNoCase(r.url, "http://") && !StartsNoCase(r.url, "https://")) return "only http and https URLs";
    for (unsigned char c : r.url)
        if (c <= 0x20 || c == 0x7f) return "URL with a space or control character";
    for (auto& h : r.headers) {
        if (h.name.empty()) return "header without a name";
        for (unsigned char c : h.name)
            if (!IsTokenChar(c)) return "header name with a character outside a token";
        if (!IsFieldValue(h.value)) return "header value with a control character";
    }
    if (!IsFieldValue(r.contentType)) return "content type with a control character";
    if (r.method == HttpMethod::Get && !r.body.empty()) return "GET with a body";
    // The C file calls stop at a NUL and would use a shortened path.
    if (r.downloadPath.find('\0') != std::string::npos) return "download path with a NUL";
    return {};
}

void LogRefusedHttpRequest(const HttpRequest& r, const std::string& why) {
    LogWarning(std::string("HTTP ") + HttpMethodName(r.method) + " " + UrlForLog(r.url) + " refused: " + why);
}

void RunHttpCallback(const HttpCallback& callback, const HttpResponse& response, const HttpRequest& request) {
    auto where = [&request] {
        return std::string("\n  in the HTTP callback of ") + HttpMethodName(request.method) + " " + UrlForLog(request.url);
    };
    if (!callback) return;  // a request sent without one
    // Exceptions end here, so a throwing callback cannot stop the caller's loop from delivering
    // the rest.
    try {
        callback(response);
    } catch (const std::exception& e) {
        Log(LogType::Exception, e.what() + where());
    } catch (...) {
        Log(LogType::Exception, "unknown exception" + where());
    }
}

HttpResponse EndedHttpResponse(HttpEndState state, std::string error) {
    HttpResponse r;
    r.state = state;
    r.error = std::move(error);
    return r;
}

void SetUpTransfer(ClientTransfer& t, HttpRequest request, HttpCallback callback) {
    t.id = NextHttpRequestId();
    t.request = std::move(request);
    t.callback = std::move(callback);
}

// Only fills in the response; the client must still queue the transfer so its callback runs in the
// Completions phase.
void RefuseTransfer(ClientTransfer& t, const std::string& why) {
    LogRefusedHttpRequest(t.request, why);
    t.response = EndedHttpResponse(HttpEndState::NetworkError, why);
}

// delivered is set first, so an Abort from inside the callback does nothing. The caller must keep
// t alive throughout, since the callback reads its response by reference.
void DeliverTransfer(ClientTransfer& t) {
    t.delivered = true;
    HttpCallback callback = std::move(t.callback);
    RunHttpCallback(callback, t.response, t.request);
}

// For target ui.bytes and id 7 the template is ui.bytes.part7-XXXXXX, and mkostemp replaces the
// X's in place. Staying in the target's directory lets Commit finish with a plain rename.
bool DownloadFile::Open(const std::string& target, uint64_t requestId, std::string& error) {
    Discard();
    std::string tmpl = target + ".part" + std::to_string(requestId) + "-XXXXXX";
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot create the download file: ") + std::strerror(errno);
        return false;
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        // fdopen takes over fd only on success, so it is closed here. The message is built first
        // because close and unlink may change errno.
        error = std::string("cannot open the download file: ") + std::strerror(errno);
        ::close(fd);
        ::unlink(tmpl.c_str());
        return false;
    }
    target_ = target;
    temp_ = std::move(tmpl);
    return true;
}

// Sets no error text, so the caller supplies one. Zero bytes succeed while a file is open.
bool DownloadFile::Write(const char* data, size_t size) {
    return file_ && std::fwrite(data, 1, size, file_) == size;
}

bool DownloadFile::Commit(std::string& error) {
    if (!file_) {
        error = "no download file";
        return false;
    }
    // Data is flushed and synced before the rename, so the target name never points to a partly
    // written file.
    bool ok = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
    // fclose stands first so that it runs even when the flush failed. The stream is gone either
    // way, so file_ is cleared to prevent a second close.
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (!ok) {
        error = std::string("cannot finish the download file: ") + std::strerror(errno);
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    // Replaces an existing target in one step; on failure the old target stays and the temporary
    // file is removed.
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = std::string("cannot move the download into place: ") + std::strerror(errno);
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

// Harmless when repeated or called after Commit, since both members are then empty. It never
// touches the target.
void DownloadFile::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace detail

std::shared_ptr<HttpClient> HttpClient::MakeDefaultService() { return MakeCurlHttpClient(); }

}  // namespace engine
