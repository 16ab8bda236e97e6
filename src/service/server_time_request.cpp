/*
 * Builds the clock's request, sends it through OwnHttpMgr and turns the HTTP response into a
 * ServerTimeReply for the caller's delegate.
 */
#include "src/service/server_time_request.h"

#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "src/service/http_senders.h"

void ServerTimeRequest::Send(engine::Delegate<void(const Orvel::Time::ServerTimeReply&)> done) {
    using Orvel::Time::TimeManager;
    HttpHeaders& headers = HttpManagerBase::Instance().headers;
    // The header map is shared through HttpManagerBase, so entries left by an earlier user are
    // removed first.
    headers.clear();
    headers["client-version"] = engine::Device::Current().AppVersion();
    headers["CommonServiceToken"] = engine::settings::String("commonServiceToken", "");
    // The first call fetches the token provider and the second runs it; with no provider the token
    // stays empty.
    std::string token = TimeManager::AccountToken() ? TimeManager::AccountToken()() : std::string();
    headers["Authorization"] = "Bearer " + token;
    std::string url = engine::settings::String("gameServiceBaseUrl", "") + "/common/time?format=yyyyMMddHHmmss";
    // The reply keeps the caller's identity, so a gone clock is not called.
    auto onReply = engine::Delegate<void(const engine::HttpResponse*)>::Rebind(
        done, [done](const engine::HttpResponse* resp) {
            auto root = HttpManagerBase::Instance().SendInfo<std::string>(TimeManager::GetServerTimeKey, resp);
            Orvel::Time::ServerTimeReply reply;
            // Code 1 without data still counts as not accepted; text is filled either way, so
            // accepted must be read first.
            reply.accepted = root.code == 1 && root.hasData;
            reply.text = root.data;
            done(reply);
        });
    OwnHttpMgr::I().SendGet(url, &headers, onReply, TimeManager::GetServerTimeKey);
}
