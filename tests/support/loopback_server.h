// A real HTTP server on 127.0.0.1 for integration tests: cpp-httplib on an
// ephemeral port, serving from its own threads until the destructor.
//
//   shelftest::LoopbackServer server;   // declare before the World, so the
//   shelftest::World world;             // client goes first at the end
//   server.Handle("GET", "/time", [](const httplib::Request&, httplib::Response& res) {
//       res.set_content("{}", "application/json");
//   });
//   server.Stall("POST", "/slow");      // held until Release()
//   req.url = server.BaseUrl() + "/time";
//
// Handlers may be added at any time; they run on the server's threads.
// Every request is recorded. An unknown path answers 404.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shelftest {

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    struct Seen {
        std::string method;
        std::string target;  // path and query as sent
        httplib::Headers headers;
        std::string body;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    const std::string& BaseUrl() const { return baseUrl_; }
    int port() const { return port_; }

    // method is "GET", "POST" or "DELETE"; path is matched exactly.
    void Handle(const std::string& method, const std::string& path, Handler handler);
    // Holds each request to path until Release() or the destructor, then
    // answers 200 "released".
    void Stall(const std::string& method, const std::string& path);
    void Release();
    // Requests held right now.
    int stalled() const;

    std::vector<Seen> requests() const;
    size_t requestCount() const;

private:
    void Dispatch(const httplib::Request& req, httplib::Response& res);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string baseUrl_;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, Handler> handlers_;  // "METHOD path"
    std::vector<Seen> seen_;
    int stalled_ = 0;
    uint64_t releaseEpoch_ = 0;
    bool stopping_ = false;
};

// A port on 127.0.0.1 whose connects never complete: a listener with a
// full backlog, so the kernel drops new SYNs. For connect time-outs.
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    int port() const { return port_; }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    int port_ = 0;
};

// A port on 127.0.0.1 with nothing listening (connects are refused).
int ClosedPort();

}  // namespace shelftest
