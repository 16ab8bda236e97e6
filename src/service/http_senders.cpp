/*
 * Builds requests for the installed HttpClient and turns each finished exchange into one callback
 * argument, the response or null. The senders differ in where the callback waits: OwnHttpMgr files
 * it in a table under a request id, Authentication::HttpMgr keeps it in a member, and document
 * requests carry it inside their completion lambda. All of them treat 304 as a success.
 * FailureText words the log lines of the first two, while OnDocumentFinished chooses the text and
 * log level for document requests.
 */
#include "src/service/http_senders.h"

#include <utility>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "engine/text/format.h"

namespace {

// A null map means no headers; otherwise the entries are copied in the map's own order.
std::vector<engine::HttpHeader> ToHeaders(const HttpHeaders* headers) {
    std::vector<engine::HttpHeader> out;
    if (!headers) return out;
    for (auto it = headers->begin(); it != headers->end(); ++it) out.push_back({it->first, it->second});
    return out;
}

std::vector<engine::FormField> ToForm(const HttpHeaders& fields) {
    std::vector<engine::FormField> out;
    for (auto it = fields.begin(); it != fields.end(); ++it) out.push_back({it->first, it->second});
    return out;
}

// "60", "0.3": a time-out as the request was given it.
std::string Seconds(double seconds) { return engine::text::Format("{0}", seconds); }

// The time-out a request ended by, with the time it was given.
std::string TimeOutText(const engine::HttpResponse& resp, double connectTimeout, double timeout) {
    if (resp.state == engine::HttpEndState::ConnectTimeout)
        return "Connection Timed Out! (no connection within " + Seconds(connectTimeout) + " s)";
    return "Processing the request Timed Out! (no answer within " + Seconds(timeout) + " s)";
}

// The line that names how a failed exchange ended; empty for a success.
std::string FailureText(const engine::HttpResponse& resp, double connectTimeout, double timeout) {
    // The empty string doubles as the success flag: callers hand the response on only when they
    // get it back. Each failing state therefore has to yield some text, and the fallback at the
    // end does so for a value outside the cases.
    switch (resp.state) {
        case engine::HttpEndState::Success:
            return {};
        case engine::HttpEndState::HttpError:
            // A 304 ends in this state too; without this check its callback would receive null.
            if (IsSuccessful(resp)) return {};
            return engine::text::Format("Server sent Error:{0}-{1}-{2}", resp.status, resp.statusMessage,
                                        Envelope::RedactBody(resp.body));
        case engine::HttpEndState::NetworkError:
            return "Error:" + (resp.error.empty() ? std::string("No Exception") : resp.error + "\n");
        case engine::HttpEndState::Aborted:
            return "Request Aborted!";
        case engine::HttpEndState::ConnectTimeout:
        case engine::HttpEndState::ProcessingTimeout:
            return TimeOutText(resp, connectTimeout, timeout);
    }
    return "Unknown error!";
}

}  // namespace

// The Success state is accepted without a look at the status. Within HttpError only the number
// decides: 304 passes, 404 does not.
bool IsSuccessful(const engine::HttpResponse& resp) {
    if (resp.state == engine::HttpEndState::Success) return true;
    return resp.state == engine::HttpEndState::HttpError && resp.status == 304;
}

// ---- shared sender ----

OwnHttpMgr& OwnHttpMgr::I() { return Orvel::Singleton::Singleton<OwnHttpMgr>::Instance(); }

// An empty key is never in flight, so requests without a key can run side by side. The table is
// keyed by id, so a key is found by walking the entries.
bool OwnHttpMgr::InFlight(const std::string& key) const {
    if (key.empty()) return false;
    for (auto it = allRequests.begin(); it != allRequests.end(); ++it)
        if (it->second.key == key) return true;
    return false;
}

void OwnHttpMgr::SendGet(const std::string& url, const HttpHeaders* headers, HttpReply cback, const std::string& key) {
    Send(engine::HttpMethod::Get, url, headers, {}, nullptr, std::move(cback), key);
}

void OwnHttpMgr::SendPost(const std::string& url, const HttpHeaders* headers, const std::string& body,
                          HttpReply cback, const std::string& key) {
    Send(engine::HttpMethod::Post, url, headers, body, nullptr, std::move(cback), key);
}

// Form variant: the parameters travel as form fields and the body stays empty. A null or empty map
// sends neither.
void OwnHttpMgr::SendPost(const std::string& url, const HttpHeaders* headers, const HttpHeaders* parameters,
                          HttpReply cback, const std::string& key) {
    Send(engine::HttpMethod::Post, url, headers, {}, parameters, std::move(cback), key);
}

void OwnHttpMgr::SendDelete(const std::string& url, const HttpHeaders* headers, const std::string& body,
                            HttpReply cback, const std::string& key) {
    Send(engine::HttpMethod::Delete, url, headers, body, nullptr, std::move(cback), key);
}

// Common path of the public senders. A key already in flight ends the call before anything is
// logged or sent, and the new callback is dropped without being called.
void OwnHttpMgr::Send(engine::HttpMethod method, const std::string& url, const HttpHeaders* headers,
                      std::string body, const HttpHeaders* form, HttpReply cback, const std::string& key) {
    if (InFlight(key)) return;  // the first request keeps its callback
    engine::LogInfo("HTTP Request: " + engine::UrlForLog(url));
    engine::HttpRequest req;
    req.method = method;
    req.url = url;
    req.headers = ToHeaders(headers);
    // A non-empty form takes precedence over the body; the public senders pass at most one of the
    // two.
    if (form && !form->empty()) req.SetForm(ToForm(*form));
    else if (!body.empty()) req.body = std::move(body);
    // The settings are copied into the request here, so a setter called later affects only
    // requests sent after it.
    req.keepAlive = isKeepAlive;
    req.disableCache = disableCache;
    req.timeout = timeout;
    req.connectTimeout = connectTimeout;
    uint64_t id = engine::detail::NextHttpRequestId();
    // Filed before the request is sent, so that an answer delivered from within Send would still
    // find its entry.
    allRequests.insert({id, HttpInfo{key, std::move(cback)}});
    // The lambda carries only the id; the callback stays in the table and is looked up on
    // completion.
    engine::Service<engine::HttpClient>::Get().Send(
        std::move(req), [id](const engine::HttpResponse& resp) { I()._onFinished(id, resp); });
}

void OwnHttpMgr::_onFinished(uint64_t id, const engine::HttpResponse& resp) {
    std::string failure = FailureText(resp, connectTimeout, timeout);
    if (!failure.empty()) engine::LogInfo("HTTP Request: " + failure);
    auto it = allRequests.find(id);
    // Without an entry there is nobody to call; the failure line above has still been logged.
    if (it == allRequests.end()) return;
    // Copied out because the callback may send under another key, which inserts into the table
    // while the callback is running.
    HttpReply cb = it->second.onCallback;
    // The entry stays until the callback returns: a re-send with the same key
    // from inside it is dropped. It goes even when the callback throws.
    struct Remove {
        uint64_t id;
        // Erases by id rather than through the iterator found above, since the callback may have
        // changed the table in the meantime.
        ~Remove() { I().allRequests.erase(id); }
    } remove{id};
    if (cb) cb(failure.empty() ? &resp : nullptr);
}

// ---- token sender ----

namespace Authentication {

// Meant for one request at a time: the callback sits in a single slot that the next Post or Git
// overwrites, whichever of them filled it.
engine::HttpHandle HttpMgr::Post(const std::string& url, const HttpHeaders& headers, const HttpHeaders& parameters,
                                 HttpReply cb) {
    engine::LogInfo("Authentication HTTP Request: " + engine::UrlForLog(url));
    cback = std::move(cb);
    engine::HttpRequest req;
    req.method = engine::HttpMethod::Post;
    req.url = url;
    req.headers = ToHeaders(&headers);
    if (!parameters.empty()) req.SetForm(ToForm(parameters));
    req.keepAlive = false;
    req.disableCache = true;
    // The request keeps its default time-outs; they are noted here for OnFinished's failure line,
    // before the request is moved away.
    connectTimeout = req.connectTimeout;
    timeout = req.timeout;
    return engine::Service<engine::HttpClient>::Get().Send(std::move(req), engine::Bind(this, &HttpMgr::OnFinished));
}

engine::HttpHandle HttpMgr::Git(const std::string& url, HttpReply cb) {
    engine::LogInfo("Authentication HTTP Request: " + engine::UrlForLog(url));
    cback = std::move(cb);
    // The method is not set, so the request's default applies, and no headers or form are added.
    engine::HttpRequest req;
    req.url = url;
    req.keepAlive = false;
    req.disableCache = true;
    connectTimeout = req.connectTimeout;
    timeout = req.timeout;
    return engine::Service<engine::HttpClient>::Get().Send(std::move(req), engine::Bind(this, &HttpMgr::OnFinished));
}

void HttpMgr::OnFinished(const engine::HttpResponse& resp) {
    std::string failure = FailureText(resp, connectTimeout, timeout);
    if (!failure.empty()) engine::LogWarning("Authentication HTTP Request: " + failure);
    // Calling a local copy lets the callback start another request, which overwrites the slot,
    // without replacing the delegate that is running.
    HttpReply cb = cback;  // the slot is not cleared
    if (cb) cb(failure.empty() ? &resp : nullptr);
}

}  // namespace Authentication

// ---- document sender ----

namespace DataCenter::HTTP {

namespace {

// A network error while the device has no network (a run without a
// service, a phone offline) is what was expected: the first of a row is
// noted, the rest are quiet until a request gets through again. With a
// network, every one is an error.
bool& OfflineNoted() {
    static engine::ResetSlot<bool> noted;
    return *noted;
}

// Logs according to the end state, then calls back once. delivered stays null unless the exchange
// succeeded. The time-outs are the request's own, captured when it was sent, so the log line names
// the limits that applied to it.
void OnDocumentFinished(const DocumentCallback& callback, const engine::HttpResponse& resp, double connectTimeout,
                        double timeout) {
    const engine::HttpResponse* delivered = nullptr;
    switch (resp.state) {
        case engine::HttpEndState::Success:
            engine::LogInfo("====HTTPMgr.Request finished Successfully");
            delivered = &resp;
            break;
        case engine::HttpEndState::HttpError:
            if (IsSuccessful(resp)) {
                engine::LogInfo("====HTTPMgr.Request finished Successfully");
                delivered = &resp;
            } else {
                engine::LogWarning(engine::text::Format(
                    "Request finished Successfully, but the server sent an error. Status Code: {0}-{1} Message: {2}",
                    resp.status, resp.statusMessage, Envelope::RedactBody(resp.body)));
            }
            break;
        case engine::HttpEndState::NetworkError:
            // Reachability is asked when the answer arrives, not when the request was sent.
            if (engine::Device::Current().Reachability() == engine::NetworkReachability::NotReachable) {
                // exchange sets the flag and returns its old value, so of three offline failures
                // in a row the first logs and the other two are silent.
                if (!std::exchange(OfflineNoted(), true))
                    engine::LogInfo("Request not sent: the device has no network (" + resp.error +
                                    "); later requests fail the same way until it has");
                break;
            }
            engine::LogError("Request Finished with Error! " +
                             (resp.error.empty() ? std::string("No Exception") : resp.error + "\n"));
            break;
        case engine::HttpEndState::Aborted:
            engine::LogWarning("Request Aborted!");
            break;
        case engine::HttpEndState::ConnectTimeout:
        case engine::HttpEndState::ProcessingTimeout:
            engine::LogError(TimeOutText(resp, connectTimeout, timeout));
            break;
    }
    // Any other end, even a time-out or an abort, arms the offline note again. A network error
    // leaves the flag alone, whether or not the device had a network.
    if (resp.state != engine::HttpEndState::NetworkError) OfflineNoted() = false;
    if (callback) callback(delivered);
}
}  // namespace

// The lambdas capture copies instead of this, so the HTTPRequest may be a local that is gone when
// the answer comes, as it is in DocumentSender. The object keeps its own request and callback.
engine::HttpHandle HTTPRequest::Send() {
    DocumentCallback cb = callback;
    // Skips OnDocumentFinished altogether, so a quiet request neither logs nor touches the offline
    // note. The callback still gets null on failure.
    if (quiet) {
        return engine::Service<engine::HttpClient>::Get().Send(request, [cb](const engine::HttpResponse& resp) {
            if (cb) cb(IsSuccessful(resp) ? &resp : nullptr);
        });
    }
    const double connectTimeout = request.connectTimeout, timeout = request.timeout;
    return engine::Service<engine::HttpClient>::Get().Send(request, [cb, connectTimeout, timeout](const engine::HttpResponse& resp) {
        OnDocumentFinished(cb, resp, connectTimeout, timeout);
    });
}

// Only builds the request; nothing goes out until Send. The URL is logged here, so the line
// appears even when the caller never sends.
HTTPRequest HttpManager::Request(const std::string& url, engine::HttpMethod methodType, bool isKeepAlive,
                                 bool disableCache, DocumentCallback callback) {
    engine::LogInfo("====HTTPMgr.Request sUrl:" + engine::UrlForLog(url));
    HTTPRequest r;
    r.request.method = methodType;
    r.request.url = url;
    r.request.keepAlive = isKeepAlive;
    r.request.disableCache = disableCache;
    r.callback = std::move(callback);
    return r;
}

HTTPRequest HttpManager::Get(const std::string& url, DocumentCallback callback) {
    HTTPRequest r = Request(url, engine::HttpMethod::Get, false, true, std::move(callback));
    r.request.keepAlive = false;
    return r;
}

HTTPRequest HttpManager::Post(const std::string& url, DocumentCallback callback) {
    HTTPRequest r = Request(url, engine::HttpMethod::Post, true, true, std::move(callback));
    // Overrides the true passed to Request, so a document POST goes out with keep-alive off, like
    // a GET.
    r.request.keepAlive = false;
    return r;
}

}  // namespace DataCenter::HTTP

// ---- bare GET ----

DataCenter::HTTP::HTTPRequest HTTPMgr::Request(const std::string& sUrl, DataCenter::HTTP::DocumentCallback callback) {
    // Filled in directly rather than through HttpManager::Request, which would log the URL; quiet
    // then silences Send as well. The caller still has to call Send.
    DataCenter::HTTP::HTTPRequest r;
    r.request.url = sUrl;
    r.request.connectTimeout = 5;
    r.request.timeout = 5;
    r.request.keepAlive = false;
    r.callback = std::move(callback);
    r.quiet = true;
    return r;
}

// ---- team/notice manager base ----

namespace DedazAvodu {

// Starts with no headers and takes the base address from the settings, with an empty string as the
// fallback.
void HttpMgrBase::Awake() {
    headers.clear();
    serverUrl = engine::settings::String("gameServiceBaseUrl", "");
}

ServerDataRootBase HttpMgrBase::SendInfo(const std::string& key, const engine::HttpResponse* resp) {
    ServerDataRootBase root;
    // The typed null picks the plain Json overload and asks for no document, as only code and msg
    // are wanted.
    Envelope::ReadBase(key, resp, root, static_cast<engine::json::Json*>(nullptr));
    // root is a local, so the pointer a listener receives is good only until this method returns;
    // a listener that needs the reply later has to copy it.
    DispatcherMgr::Emit(key, &root);
    return root;
}

}  // namespace DedazAvodu
