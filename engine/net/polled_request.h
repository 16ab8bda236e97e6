// A request that a routine polls frame by frame instead of taking a
// callback. Destroying it (its routine ended or was stopped) aborts the
// request if still in flight, so no answer lands after its waiter left.
//
//   engine::PolledRequest pending(std::move(request));
//   while (!pending.done()) co_await engine::NextFrame{};
//   if (pending.response().ok()) use(pending.response().body);
#pragma once

#include <memory>

#include "engine/core/service.h"
#include "engine/net/http_client.h"

namespace engine {

class PolledRequest {
public:
    explicit PolledRequest(HttpRequest request) : reply_(std::make_shared<Reply>()) {
        handle_ =
            Service<HttpClient>::Get().Send(std::move(request), HttpCallback([reply = reply_](const HttpResponse& r) {
                                                reply->done = true;
                                                reply->response = r;
                                            }));
    }
    ~PolledRequest() { handle_.Abort(); }
    PolledRequest(const PolledRequest&) = delete;
    PolledRequest& operator=(const PolledRequest&) = delete;

    bool done() const { return reply_->done; }
    // Valid once done.
    const HttpResponse& response() const { return reply_->response; }
    const HttpHandle& handle() const { return handle_; }
    void Abort() const { handle_.Abort(); }

private:
    struct Reply {
        bool done = false;
        HttpResponse response;
    };
    std::shared_ptr<Reply> reply_;
    HttpHandle handle_;
};

}  // namespace engine
