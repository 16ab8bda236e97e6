/*
 * Turns a request for opponent names into one SpawnPlayer call on the manager, carrying the
 * reply's names, or null when there is no reply; whether the names are enough is decided there.
 */
#include "src/liveops/star_league/star_activity_http_manager.h"

#include "engine/settings/settings.h"
#include "src/data/db.h"
#include "src/liveops/star_league/star_activity_manager.h"
#include "src/service/http_senders.h"

std::string StarActivityHttpManager::Url(int nameCount) {
    return engine::settings::String("gameServiceBaseUrl", "") + "/common/GetNames?limit=" + std::to_string(nameCount);
}

void StarActivityHttpManager::ApplyRandomName(int nameCount) {
    if (!DB::StarActivity || DB::StarActivity->IsGetServerData()) return;
    HttpHeaders& headers = HttpManagerBase::Instance().headers;
    // The header map is shared through HttpManagerBase, so it is emptied first; entries left by an
    // earlier request would otherwise go out with this one.
    headers.clear();
    headers["CommonServiceToken"] = engine::settings::String("commonServiceToken", "");
    headers["debug"] = engine::settings::String("debugToken", "");
    OwnHttpMgr::I().SendGet(
        Url(nameCount), &headers,
        [](const engine::HttpResponse* resp) {
            auto root = HttpManagerBase::Instance().SendListInfo<std::string>(GETACTIVITY, resp);
            // The names count whatever the envelope's code; no reply, no names.
            if (!resp) {
                StarActivityManager::Instance().SpawnPlayer(nullptr);
                return;
            }
            StarActivityManager::NameInfo info{std::move(root.data)};
            StarActivityManager::Instance().SpawnPlayer(&info);
        },
        GETACTIVITY);
}
