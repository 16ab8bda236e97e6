#include "engine/net/offline_http.h"

#include <utility>
#include <vector>

#include "engine/core/kernel.h"
#include "engine/net/http_internal.h"

namespace engine {

struct OfflineHttp::Core : std::enable_shared_from_this<OfflineHttp::Core> {
    struct Transfer final : detail::HttpTransfer {
        HttpRequest request;
        HttpCallback callback;
        HttpResponse response;
        void Abort() override {
            if (!delivered) response = Ended(HttpEndState::Aborted, "aborted");
        }
    };

    static HttpResponse Ended(HttpEndState state, std::string error) {
        HttpResponse r;
        r.state = state;
        r.error = std::move(error);
        return r;
    }

    std::vector<std::shared_ptr<Transfer>> pending;
    int poller = 0;
    bool closed = false;

    void Poll() {
        std::vector<std::shared_ptr<Transfer>> due;
        due.swap(pending);
        for (auto& t : due) {
            if (closed) return;
            t->delivered = true;
            HttpCallback callback = std::move(t->callback);
            detail::RunHttpCallback(callback, t->response, t->request);
        }
        if (!closed && pending.empty() && poller) {
            RemoveFramePoller(poller);
            poller = 0;
        }
    }
};

OfflineHttp::OfflineHttp() : core_(std::make_shared<Core>()) {}

OfflineHttp::~OfflineHttp() {
    core_->closed = true;
    core_->pending.clear();
    if (core_->poller) RemoveFramePoller(core_->poller);
}

HttpHandle OfflineHttp::Send(HttpRequest request, HttpCallback onDone) {
    auto t = std::make_shared<Core::Transfer>();
    const uint64_t id = detail::NextHttpRequestId();
    t->response = Core::Ended(HttpEndState::NetworkError, "offline");
    t->request = std::move(request);
    t->callback = std::move(onDone);
    core_->pending.push_back(t);
    if (!core_->poller) {
        std::weak_ptr<Core> weak = core_;
        core_->poller = AddFramePoller(FramePhase::Completions, [weak] {
            if (auto core = weak.lock()) core->Poll();
        });
    }
    return HttpHandle(t, id);
}

}  // namespace engine
