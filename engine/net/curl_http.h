// The real HTTP client, the default of the HttpClient service slot:
// libcurl's multi interface, driven once per frame from a Completions-phase
// frame poller, with no threads of our own (libcurl's resolver may use one
// inside).
//
// Each frame: let libcurl move every transfer on, collect the finished
// ones, then call their callbacks; a callback may abort other requests or
// send new ones (those move on from the next frame). TLS peer and host
// verification are always on; only http and https are spoken; redirects
// are not followed (a 3xx arrives as HttpError with its status).
#pragma once

#include <memory>

#include "engine/net/http_client.h"

namespace engine {

std::unique_ptr<HttpClient> MakeCurlHttpClient();

}  // namespace engine
