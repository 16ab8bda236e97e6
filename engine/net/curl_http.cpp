#include "engine/net/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "engine/core/kernel.h"
#include "engine/log/log.h"
#include "engine/net/http_internal.h"

namespace engine {
namespace {

class Core;

struct Transfer final : detail::ClientTransfer {
    enum class Sink { Undecided, File, Memory };

    std::weak_ptr<Core> core;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    bool connected = false;  // a connection (TLS included) is up for this request
    bool ready = false;      // the end is known; the callback is due
    Sink sink = Sink::Undecided;
    detail::DownloadFile file;
    std::string writeError;

    void Abort() override;
};

long Millis(double seconds) {
    if (!(seconds > 0)) return 0;
    return std::max(1L, std::lround(seconds * 1000.0));
}

// libcurl reports both time-outs as one code: the connect limit fired when
// nothing was connected yet and that limit is the earlier of the two.
HttpEndState TimeoutKind(const Transfer& t) {
    if (t.connected) return HttpEndState::ProcessingTimeout;
    constexpr double kCurlConnectDefault = 300;
    double connectLimit = t.request.connectTimeout > 0 ? t.request.connectTimeout : kCurlConnectDefault;
    bool totalFirst = t.request.timeout > 0 && t.request.timeout < connectLimit;
    return totalFirst ? HttpEndState::ProcessingTimeout : HttpEndState::ConnectTimeout;
}

std::string_view TrimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t len = size * count;
    std::string_view line = TrimLine(std::string_view(data, len));
    if (line.substr(0, 5) == "HTTP/") {
        // A new response (after a 100 Continue, say): only the last one counts.
        t.response.headers.clear();
        t.response.statusMessage.clear();
        size_t code = line.find(' ');
        size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        if (reason != std::string_view::npos) t.response.statusMessage = std::string(TrimLine(line.substr(reason + 1)));
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        t.response.headers.push_back(
            {std::string(line.substr(0, colon)), std::string(TrimLine(line.substr(colon + 1)))});
    }
    return len;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t len = size * count;
    if (t.sink == Transfer::Sink::Undecided) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        // Only a successful body goes to the file; an error body stays readable.
        t.sink = (t.file.IsOpen() && status >= 200 && status < 300) ? Transfer::Sink::File : Transfer::Sink::Memory;
    }
    if (t.sink == Transfer::Sink::File) {
        if (!t.file.Write(data, len)) {
            t.writeError = "cannot write the download file";
            return 0;
        }
    } else {
        t.response.body.append(data, len);
    }
    return len;
}

int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto& t = *static_cast<Transfer*>(user);
    t.progress = {ulNow, ulTotal, dlNow, dlTotal};
    return 0;
}

int OnConnected(void* user, char*, char*, int, int) {
    static_cast<Transfer*>(user)->connected = true;
    return CURL_PREREQFUNC_OK;
}

class Core : public std::enable_shared_from_this<Core> {
public:
    Core() {
        static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
        (void)init;
        multi_ = curl_multi_init();
    }
    ~Core() {
        Close();
        if (multi_) curl_multi_cleanup(multi_);
    }

    HttpHandle Send(HttpRequest request, HttpCallback callback) {
        auto t = std::make_shared<Transfer>();
        t->core = weak_from_this();
        detail::SetUpTransfer(*t, std::move(request), std::move(callback));
        std::string why = detail::CheckHttpRequest(t->request);
        if (why.empty() && !t->request.downloadPath.empty()) t->file.Open(t->request.downloadPath, t->id, why);
        if (why.empty()) why = Start(*t);
        if (!why.empty()) {
            detail::RefuseTransfer(*t, why);
            Detach(*t);
            t->file.Discard();
            t->ready = true;
        }
        transfers_[t->id] = t;
        if (!closed_) poller_.Start(shared_from_this());
        return HttpHandle(t, t->id);
    }

    void Abort(Transfer& t) {
        if (t.delivered || closed_) return;
        Detach(t);
        t.file.Discard();
        t.response = detail::EndedHttpResponse(HttpEndState::Aborted, "aborted");
        t.ready = true;
    }

    // Drops everything without callbacks; the poller goes too.
    void Close() {
        closed_ = true;
        for (auto& entry : transfers_) {
            Detach(*entry.second);
            entry.second->file.Discard();
        }
        transfers_.clear();
        poller_.Stop();
    }

    // Moves every transfer on, then delivers the finished ones.
    void Poll() {
        bool active = false;
        for (auto& entry : transfers_)
            if (entry.second->easy) active = true;
        if (active) {
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* easy = msg->easy_handle;
                CURLcode code = msg->data.result;  // msg dies with the handle's removal
                void* priv = nullptr;
                curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
                Finish(*static_cast<Transfer*>(priv), code);
            }
        }
        Deliver();
        if (!closed_ && transfers_.empty()) poller_.Stop();
    }

private:

    std::string Start(Transfer& t) {
        CURL* e = curl_easy_init();
        if (!e) return "cannot create a transfer";
        t.easy = e;
        const HttpRequest& r = t.request;
        CURLcode rc = CURLE_OK;
        auto set = [&](CURLoption option, auto value) {
            if (rc == CURLE_OK) rc = curl_easy_setopt(e, option, value);
        };
        set(CURLOPT_PRIVATE, static_cast<void*>(&t));
        set(CURLOPT_URL, r.url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_ERRORBUFFER, t.errorText);
        set(CURLOPT_HEADERFUNCTION, &OnHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
        set(CURLOPT_WRITEFUNCTION, &OnBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(&t));
        set(CURLOPT_PREREQFUNCTION, &OnConnected);
        set(CURLOPT_PREREQDATA, static_cast<void*>(&t));
        set(CURLOPT_CONNECTTIMEOUT_MS, Millis(r.connectTimeout));
        set(CURLOPT_TIMEOUT_MS, Millis(r.timeout));
        if (!r.keepAlive) set(CURLOPT_FORBID_REUSE, 1L);

        bool hasBody = r.method == HttpMethod::Post || !r.body.empty();
        switch (r.method) {
            case HttpMethod::Get: set(CURLOPT_HTTPGET, 1L); break;
            case HttpMethod::Post: set(CURLOPT_POST, 1L); break;
            case HttpMethod::Delete: set(CURLOPT_CUSTOMREQUEST, "DELETE"); break;
        }
        if (hasBody) {
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            set(CURLOPT_POSTFIELDS, r.body.data());
        }

        std::vector<std::string> lines;
        for (auto& h : r.headers) lines.push_back(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
        if (hasBody) {
            // Without a type of ours libcurl would claim a form; say nothing instead.
            if (!FindHeader(r.headers, "Content-Type"))
                lines.push_back(r.contentType.empty() ? "Content-Type:" : "Content-Type: " + r.contentType);
            lines.push_back("Expect:");
        }
        if (!r.keepAlive) lines.push_back("Connection: close");
        if (r.disableCache) {
            lines.push_back("Cache-Control: no-cache");
            lines.push_back("Pragma: no-cache");
        }
        for (auto& line : lines) {
            curl_slist* next = curl_slist_append(t.headerList, line.c_str());
            if (!next) return "out of memory for headers";
            t.headerList = next;
        }
        set(CURLOPT_HTTPHEADER, t.headerList);
        if (rc != CURLE_OK) return std::string("libcurl refused an option: ") + curl_easy_strerror(rc);
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) return "libcurl refused the transfer";
        return {};
    }

    void Detach(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi_, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headerList) {
            curl_slist_free_all(t.headerList);
            t.headerList = nullptr;
        }
    }

    void Finish(Transfer& t, CURLcode code) {
        curl_off_t down = 0, downTotal = 0, up = 0, upTotal = 0;
        curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &downTotal);
        curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &up);
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &upTotal);
        t.progress = {up, std::max<curl_off_t>(upTotal, 0), down, std::max<curl_off_t>(downTotal, 0)};
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            t.response.status = static_cast<int>(status);
            t.response.state = (status >= 200 && status < 300) ? HttpEndState::Success : HttpEndState::HttpError;
        } else {
            HttpEndState state = code == CURLE_OPERATION_TIMEDOUT ? TimeoutKind(t) : HttpEndState::NetworkError;
            std::string error = !t.writeError.empty() ? t.writeError
                                : t.errorText[0]      ? std::string(t.errorText)
                                                      : std::string(curl_easy_strerror(code));
            t.response = detail::EndedHttpResponse(state, std::move(error));
        }
        Detach(t);
        t.ready = true;
    }

    // After libcurl's loop, so callbacks may abort and send freely.
    void Deliver() {
        std::vector<uint64_t> due;
        for (auto& entry : transfers_)
            if (entry.second->ready) due.push_back(entry.first);
        for (uint64_t id : due) {
            if (closed_) return;
            auto it = transfers_.find(id);
            if (it == transfers_.end()) continue;
            std::shared_ptr<Transfer> t = it->second;
            transfers_.erase(it);
            if (t->response.state == HttpEndState::Success && t->file.IsOpen()) {
                std::string error;
                if (!t->file.Commit(error)) t->response = detail::EndedHttpResponse(HttpEndState::NetworkError, error);
            }
            t->file.Discard();
            detail::DeliverTransfer(*t);
        }
    }

    CURLM* multi_ = nullptr;
    std::map<uint64_t, std::shared_ptr<Transfer>> transfers_;  // by id: delivery in send order
    detail::CompletionsPoller poller_;
    bool closed_ = false;
};

void Transfer::Abort() {
    if (auto c = core.lock()) c->Abort(*this);
}

class CurlHttpClient final : public HttpClient {
public:
    ~CurlHttpClient() override { core_->Close(); }
    HttpHandle Send(HttpRequest request, HttpCallback onDone) override {
        return core_->Send(std::move(request), std::move(onDone));
    }

private:
    std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

}  // namespace

std::unique_ptr<HttpClient> MakeCurlHttpClient() { return std::make_unique<CurlHttpClient>(); }

}  // namespace engine
