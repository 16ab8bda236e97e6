// An HttpClient for a run without network: every request ends with
// NetworkError ("offline") in the next Completions phase, nothing leaves the
// machine, nothing is kept once delivered.
//
//   engine::Service<engine::HttpClient>::Install(std::make_shared<engine::OfflineHttp>());
#pragma once

#include <memory>

#include "engine/net/http_client.h"

namespace engine {

class OfflineHttp final : public HttpClient {
public:
    OfflineHttp();
    ~OfflineHttp() override;
    HttpHandle Send(HttpRequest request, HttpCallback onDone) override;

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace engine
