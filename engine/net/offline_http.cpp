/*
 * Answers requests with a ready-made failure instead of sending them. Send gives the transfer its
 * NetworkError response at once and queues it; the Completions poller delivers the queue, so
 * callbacks run from Poll, not inside Send.
 */
#include "engine/net/offline_http.h"

#include <utility>
#include <vector>

#include "engine/core/kernel.h"
#include "engine/net/http_internal.h"

namespace engine {

struct OfflineHttp::Core : std::enable_shared_from_this<OfflineHttp::Core> {
    struct Transfer final : detail::ClientTransfer {
        void Abort() override {
            if (!delivered) response = detail::EndedHttpResponse(HttpEndState::Aborted, "aborted");
        }
    };

    std::vector<std::shared_ptr<Transfer>> pending;
    detail::CompletionsPoller poller;
    bool closed = false;

    void Poll() {
        std::vector<std::shared_ptr<Transfer>> due;
        // Taken out first: a callback that calls Send appends to the now empty pending list, not
        // to the vector being walked.
        due.swap(pending);
        for (auto& t : due) {
            // A callback may destroy the client; the poller's lock keeps this core alive, and the
            // rest goes undelivered.
            if (closed) return;
            detail::DeliverTransfer(*t);
        }
        if (!closed && pending.empty()) poller.Stop();
    }
};

OfflineHttp::OfflineHttp() : core_(std::make_shared<Core>()) {}

OfflineHttp::~OfflineHttp() {
    core_->closed = true;
    core_->pending.clear();
    core_->poller.Stop();
}

HttpHandle OfflineHttp::Send(HttpRequest request, HttpCallback onDone) {
    auto t = std::make_shared<Core::Transfer>();
    detail::SetUpTransfer(*t, std::move(request), std::move(onDone));
    t->response = detail::EndedHttpResponse(HttpEndState::NetworkError, "offline");
    core_->pending.push_back(t);
    core_->poller.Start(core_);
    return HttpHandle(t, t->id);
}

}  // namespace engine
