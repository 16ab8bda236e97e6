#include "src/economy/account_clear_http_manager.h"

#include <string>

#include "engine/device/device.h"
#include "engine/json/json.h"
#include "engine/settings/settings.h"
#include "src/data/db.h"
#include "src/economy/player_manager.h"
#include "src/service/data_center_login_mgr.h"
#include "src/service/http_senders.h"
#include "src/ui/common_boxes.h"
#include "src/ui/scene_mgr.h"

void AccountClearHttpManager::ClearAccountInfo(std::function<void()> action) {
    const std::string token = DB::Account ? DB::Account->Token() : std::string();
    if (token.empty()) {
        if (action) action();
        PlayerManager::Instance().ClearAccountData();
        return;
    }
    HttpHeaders& headers = HttpManagerBase::Instance().headers;
    headers.clear();
    headers["Authorization"] = "Bearer " + token;
    // A development service may ask for its debug token; none is sent
    // while the setting is empty.
    const std::string debug = engine::settings::String("debugToken", "");
    if (!debug.empty()) headers["debug"] = debug;
    headers["Content-Type"] = "application/json";
    engine::json::OrderedJson body = {{"GuestDeviceid", engine::Device::Current().UniqueId()}};
    OwnHttpMgr::I().SendDelete(
        LoginCfg::OwnDataUrl(), &headers, engine::json::Dump(body),
        [action](const engine::HttpResponse* resp) {
            DedazAvodu::ServerDataRootBase root = HttpManagerBase::Instance().SendInfo(DELETEDATA, resp);
            TipsWaitController::Instance().HideWaitingTips();
            if (root.code != 1) {
                if (auto* tip = SceneMgr::AddNode<TipView>("Prefabs/TipView", 5)) tip->SetTextInfo("Language644");
                return;
            }
            if (action) action();
            PlayerManager::Instance().ClearAccountData();
        },
        DELETEDATA);
}
