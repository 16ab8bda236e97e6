#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace shelftest {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    return ntohs(a.sin_port);
}

// A listening socket on an ephemeral loopback port.
int Listener(int backlog, int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in a = Loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (backlog >= 0 && listen(fd, backlog) != 0)) {
        close(fd);
        throw std::runtime_error("bind or listen failed");
    }
    port = BoundPort(fd);
    return fd;
}

}  // namespace

LoopbackServer::LoopbackServer() {
    // httplib writes without MSG_NOSIGNAL; a client that hung up must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    server_.set_keep_alive_timeout(1);
    Handler dispatch = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    server_.Get(".*", dispatch);
    server_.Post(".*", dispatch);
    server_.Delete(".*", dispatch);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server: cannot bind");
    baseUrl_ = "http://127.0.0.1:" + std::to_string(port_);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only works once the accept loop runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
}

void LoopbackServer::Handle(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[method + " " + path] = std::move(handler);
}

void LoopbackServer::Stall(const std::string& method, const std::string& path) {
    Handle(method, path, [this](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        ++stalled_;
        uint64_t epoch = releaseEpoch_;
        released_.wait(lock, [this, epoch] { return stopping_ || releaseEpoch_ != epoch; });
        --stalled_;
        res.set_content("released", "text/plain");
    });
}

void LoopbackServer::Release() {
    {
        std::lock_guard lock(mutex_);
        ++releaseEpoch_;
    }
    released_.notify_all();
}

int LoopbackServer::stalled() const {
    std::lock_guard lock(mutex_);
    return stalled_;
}

std::vector<LoopbackServer::Seen> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return seen_.size();
}

void LoopbackServer::Dispatch(const httplib::Request& req, httplib::Response& res) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        seen_.push_back({req.method, req.target, req.headers, req.body});
        auto it = handlers_.find(req.method + " " + req.path);
        if (it != handlers_.end()) handler = it->second;
    }
    if (handler) {
        handler(req, res);
    } else {
        res.status = 404;
        res.set_content("no handler", "text/plain");
    }
}

UnansweredPort::UnansweredPort() {
    listener_ = Listener(0, port_);
    // Backlog 0 holds one finished handshake; the kernel drops SYNs after it.
    sockaddr_in a = Loopback(port_);
    for (int i = 0; i < 2; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers_.push_back(fd);
    }
    if (!fillers_.empty()) {
        pollfd p{fillers_[0], POLLOUT, 0};
        poll(&p, 1, 1000);
    }
}

UnansweredPort::~UnansweredPort() {
    for (int fd : fillers_) close(fd);
    if (listener_ >= 0) close(listener_);
}

int ClosedPort() {
    int port = 0;
    int fd = Listener(-1, port);
    close(fd);
    return port;
}

}  // namespace shelftest
