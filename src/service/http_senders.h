// The game's HTTP senders over the installed engine::HttpClient:
//   OwnHttpMgr::I()           shared sender with a keyed in-flight table
//   Authentication::HttpMgr   token sender (one callback slot, on the login object)
//   DataCenter::HTTP::HttpManager  document requests the caller completes and sends
//   HTTPMgr                   a bare 5 s GET
// plus HttpManagerBase (the shared header map and the envelope parsers) and
// DedazAvodu::HttpMgrBase (the team/notice managers' base, which also emits
// each reply under its request key).
//
// A callback gets the response, or null when the exchange failed; the
// failure has been logged by then. Request headers and bodies are never
// logged, URLs only in their log form (no query, user info or fragment),
// and reply bodies only with their secrets replaced.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/delegate.h"
#include "engine/core/ordered_map.h"
#include "engine/net/http_client.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/singleton.h"
#include "src/service/envelope.h"

using HttpHeaders = engine::OrderedMap<std::string, std::string>;
using HttpReply = engine::Delegate<void(const engine::HttpResponse*)>;

// Successful: 2xx, or 304.
bool IsSuccessful(const engine::HttpResponse& resp);

class OwnHttpMgr {
public:
    struct HttpInfo {
        std::string key;
        HttpReply onCallback;
    };

    static OwnHttpMgr& I();

    void SendGet(const std::string& url, const HttpHeaders* headers, HttpReply cback, const std::string& key);
    void SendPost(const std::string& url, const HttpHeaders* headers, const std::string& body, HttpReply cback,
                  const std::string& key);
    void SendPost(const std::string& url, const HttpHeaders* headers, const HttpHeaders* parameters, HttpReply cback,
                  const std::string& key);
    void SendDelete(const std::string& url, const HttpHeaders* headers, const std::string& body, HttpReply cback,
                    const std::string& key);

    void IsKeepAlive(bool v) { isKeepAlive = v; }
    void DisableCache(bool v) { disableCache = v; }
    void Timeout(double seconds) { timeout = seconds; }
    void ConnectTimeout(double seconds) { connectTimeout = seconds; }
    // The team requests' time-outs, 5 s total and 2 s to connect, for every
    // later request of the process.
    void UseShortTimeouts() {
        timeout = 5;
        connectTimeout = 2;
    }
    double TimeoutSeconds() const { return timeout; }
    double ConnectTimeoutSeconds() const { return connectTimeout; }

    bool InFlight(const std::string& key) const;
    size_t InFlightCount() const { return allRequests.size(); }

private:
    void Send(engine::HttpMethod method, const std::string& url, const HttpHeaders* headers, std::string body,
              const HttpHeaders* form, HttpReply cback, const std::string& key);
    void _onFinished(uint64_t id, const engine::HttpResponse& resp);

    bool isKeepAlive = false;
    bool disableCache = false;
    double timeout = 60;
    double connectTimeout = 20;
    engine::OrderedMap<uint64_t, HttpInfo> allRequests;  // by request id
};

namespace Authentication {

class HttpMgr : public engine::Component {
public:
    engine::HttpHandle Post(const std::string& url, const HttpHeaders& headers, const HttpHeaders& parameters,
                            HttpReply cback);
    engine::HttpHandle Git(const std::string& url, HttpReply cback);

private:
    void OnFinished(const engine::HttpResponse& resp);
    HttpReply cback;
    // The last request's, for the failure line.
    double connectTimeout = 0;
    double timeout = 0;
};

}  // namespace Authentication

namespace DataCenter::HTTP {

using DocumentCallback = engine::Delegate<void(const engine::HttpResponse*)>;

// An unsent document request: the caller adds headers and a body, then sends.
class HTTPRequest {
public:
    engine::HttpRequest request;
    DocumentCallback callback;
    bool quiet = false;  // the bare GET: no log lines
    engine::HttpHandle Send();
};

class HttpManager {
public:
    static HTTPRequest Request(const std::string& url, engine::HttpMethod methodType, bool isKeepAlive,
                               bool disableCache, DocumentCallback callback);
    static HTTPRequest Get(const std::string& url, DocumentCallback callback);
    static HTTPRequest Post(const std::string& url, DocumentCallback callback);
};

}  // namespace DataCenter::HTTP

class HTTPMgr {
public:
    // A GET with 5 s connect and total time-outs; callback gets the response
    // only when it succeeded.
    static DataCenter::HTTP::HTTPRequest Request(const std::string& sUrl, DataCenter::HTTP::DocumentCallback callback);
};

class HttpManagerBase : public Orvel::Singleton::Singleton<HttpManagerBase> {
public:
    HttpHeaders headers;

    DedazAvodu::ServerDataRootBase SendInfo(const std::string& key, const engine::HttpResponse* resp) {
        DedazAvodu::ServerDataRootBase root;
        Envelope::ReadBase(key, resp, root, static_cast<engine::json::Json*>(nullptr));
        return root;
    }
    template <class T>
    DedazAvodu::ServerDataRoot<T> SendInfo(const std::string& key, const engine::HttpResponse* resp) {
        return Envelope::Parse<T>(key, resp);
    }
    template <class T>
    DedazAvodu::ServerDataListRoot<T> SendListInfo(const std::string& key, const engine::HttpResponse* resp) {
        return Envelope::ParseList<T>(key, resp);
    }
};

class CommonHttpManager : public Orvel::Singleton::Singleton<CommonHttpManager> {};

namespace DedazAvodu {

// Base of the team, energy and notice managers. Each parser also emits the
// string event named after the request key with the root (boxed as a
// pointer to its exact type), whatever the code.
class HttpMgrBase : public engine::Component {
public:
    std::string serverUrl;
    HttpHeaders headers;

    template <class T>
    void SendListInfo(const std::string& key, const engine::HttpResponse* resp) {
        auto root = Envelope::ParseList<T>(key, resp);
        DispatcherMgr::Emit(key, &root);
    }
    template <class T>
    ServerDataRoot<T> SendInfo(const std::string& key, const engine::HttpResponse* resp) {
        auto root = Envelope::Parse<T>(key, resp);
        DispatcherMgr::Emit(key, &root);
        return root;
    }
    ServerDataRootBase SendInfo(const std::string& key, const engine::HttpResponse* resp);

protected:
    void Awake() override;
};

}  // namespace DedazAvodu
