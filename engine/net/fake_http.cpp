/*
 * Answers HTTP requests from a script, with no network. FakeHttp passes its calls to a shared
 * Core, whose Send picks the answer at once and stores it in a transfer, so a rule must be added
 * before the request it answers. Poll later counts waiting transfers down, then finishes and
 * delivers the due ones, which keeps callbacks out of Send. Closing the Core drops whatever still
 * waits, without callbacks.
 */
#include "engine/net/fake_http.h"

#include <map>
#include <string_view>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/net/http_internal.h"

namespace engine {
namespace {

bool UrlMatches(std::string_view pattern, std::string_view url) {
    // substr clamps to the URL's length, so a URL shorter than the prefix just compares unequal. A
    // lone * matches any URL.
    if (!pattern.empty() && pattern.back() == '*') {
        pattern.remove_suffix(1);
        return url.substr(0, pattern.size()) == pattern;
    }
    return pattern == url;
}

}  // namespace

class FakeHttp::Core : public std::enable_shared_from_this<FakeHttp::Core> {
public:
    struct Transfer final : detail::ClientTransfer {
        // Weak, because the Core owns its transfers through the map; a strong pointer back would
        // make a cycle.
        std::weak_ptr<Core> core;
        int framesLeft = 0;

        void Abort() override {
            if (auto c = core.lock()) c->Abort(*this);
        }
    };

    struct Rule {
        HttpMethod method;
        std::string url;
        Answer answer;
        bool once = false;
        bool used = false;
    };

    std::vector<Rule> rules;
    std::vector<HttpRequest> requests;
    std::map<uint64_t, std::shared_ptr<Transfer>> transfers;  // by id: answers in send order
    detail::CompletionsPoller poller;
    bool closed = false;

    HttpHandle Send(HttpRequest request, HttpCallback callback) {
        // Copied before the move and before the check, so refused requests are recorded too.
        requests.push_back(request);
        auto t = std::make_shared<Transfer>();
        t->core = weak_from_this();
        detail::SetUpTransfer(*t, std::move(request), std::move(callback));
        std::string why = detail::CheckHttpRequest(t->request);
        if (!why.empty()) {
            detail::RefuseTransfer(*t, why);
        } else if (const Answer* a = Match(t->request)) {
            t->response.state = a->state;
            t->framesLeft = a->frames;
            if (a->state == HttpEndState::Success || a->state == HttpEndState::HttpError) {
                t->response.status = a->status;
                t->response.statusMessage = a->statusMessage;
                t->response.headers = a->headers;
                t->response.body = a->body;
            } else {
                t->response.error = a->error;
            }
        } else {
            t->response = detail::EndedHttpResponse(HttpEndState::NetworkError, "no scripted answer");
        }
        transfers[t->id] = t;
        poller.Start(shared_from_this());
        return HttpHandle(t, t->id);
    }

    // Points into rules, so it is good only until the vector grows; Send copies the fields at
    // once. After On and then Once for the same URL, the first request uses up the Once answer and
    // the second falls back to On.
    const Answer* Match(const HttpRequest& r) {
        for (size_t i = rules.size(); i-- > 0;) {
            Rule& rule = rules[i];
            if (rule.used || rule.method != r.method || !UrlMatches(rule.url, r.url)) continue;
            if (rule.once) rule.used = true;
            return &rule.answer;
        }
        return nullptr;
    }

    // Swaps the answer and leaves delivery to Poll: the running one if the transfer is already in
    // its due list, otherwise the next.
    void Abort(Transfer& t) {
        if (t.delivered || closed) return;
        t.response = detail::EndedHttpResponse(HttpEndState::Aborted, "aborted");
        t.framesLeft = 0;
    }

    void Close() {
        closed = true;
        transfers.clear();
        poller.Stop();
    }

    // After(2) counts 2, 1, 0 over two polls and is delivered in the third. Ids are gathered first
    // because callbacks may add or drop transfers while the due ones are delivered; a request sent
    // from a callback waits for the next Poll.
    void Poll() {
        std::vector<uint64_t> due;
        for (auto& entry : transfers) {
            if (entry.second->framesLeft == 0) due.push_back(entry.first);
            else --entry.second->framesLeft;
        }
        for (uint64_t id : due) {
            // An earlier callback may have destroyed the client, which closes this Core.
            if (closed) return;
            auto it = transfers.find(id);
            if (it == transfers.end()) continue;
            std::shared_ptr<Transfer> t = it->second;
            // Erased before the callback so inFlight no longer counts it; the local shared_ptr
            // keeps it alive through delivery.
            transfers.erase(it);
            Finish(*t);
            detail::DeliverTransfer(*t);
        }
        if (!closed && transfers.empty()) poller.Stop();
    }

    // What the libcurl client would have done with the bytes by now.
    static void Finish(Transfer& t) {
        HttpResponse& r = t.response;
        bool answered = r.state == HttpEndState::Success || r.state == HttpEndState::HttpError;
        int64_t sent = static_cast<int64_t>(t.request.body.size());
        // Measured before a download clears the body, so progress still shows the full size.
        int64_t got = answered ? static_cast<int64_t>(r.body.size()) : 0;
        t.progress = {sent, sent, got, got};
        if (r.state != HttpEndState::Success || t.request.downloadPath.empty()) return;
        detail::DownloadFile file;
        std::string error;
        // Write gives no error text, hence the fallback below. On failure the whole response is
        // replaced, status and headers included.
        bool ok = file.Open(t.request.downloadPath, t.id, error) && file.Write(r.body.data(), r.body.size());
        if (ok) ok = file.Commit(error);
        else if (error.empty()) error = "cannot write the download file";
        if (ok) r.body.clear();
        else r = detail::EndedHttpResponse(HttpEndState::NetworkError, error);
    }
};

FakeHttp::Answer FakeHttp::Reply(int status, std::string body, std::vector<HttpHeader> headers) {
    Answer a;
    a.state = (status >= 200 && status < 300) ? HttpEndState::Success : HttpEndState::HttpError;
    a.status = status;
    a.body = std::move(body);
    a.headers = std::move(headers);
    return a;
}

FakeHttp::Answer FakeHttp::Fail(HttpEndState state, std::string error) {
    Answer a;
    a.state = state;
    a.status = 0;
    a.error = std::move(error);
    return a;
}

FakeHttp::FakeHttp() : core_(std::make_shared<Core>()) {}
// Closing explicitly stops deliveries even while another shared_ptr keeps the Core alive.
FakeHttp::~FakeHttp() { core_->Close(); }

FakeHttp& FakeHttp::Install() {
    auto fake = std::make_unique<FakeHttp>();
    FakeHttp& ref = *fake;
    Service<HttpClient>::Install(std::move(fake));
    return ref;
}

void FakeHttp::On(HttpMethod method, std::string url, Answer answer) {
    core_->rules.push_back({method, std::move(url), std::move(answer)});
}

void FakeHttp::Once(HttpMethod method, std::string url, Answer answer) {
    core_->rules.push_back({method, std::move(url), std::move(answer), true});
}

const std::vector<HttpRequest>& FakeHttp::requests() const { return core_->requests; }

int FakeHttp::inFlight() const { return static_cast<int>(core_->transfers.size()); }

HttpHandle FakeHttp::Send(HttpRequest request, HttpCallback onDone) {
    return core_->Send(std::move(request), std::move(onDone));
}

}  // namespace engine
