#include "src/economy/global.h"

#include "engine/core/service.h"
#include "src/config/config_manager.h"
#include "src/economy/ad_gates.h"
#include "src/economy/service_boxes.h"
#include "src/economy/shop_services.h"
#include "src/data/db.h"
#include "src/ui/common_boxes.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"

namespace {

// The key's text when text is a key of the current table.
std::string Localised(const std::string& text) {
    if (text.empty()) return text;
    const Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey(text);
    return entry ? entry->value : text;
}

engine::ResetSlot<bool>& ReloadRequest() {
    static engine::ResetSlot<bool> request{false};
    return request;
}

const auto registered = ConfigManager::RegisterReloadRequestClear([] { *ReloadRequest() = false; });

}  // namespace

MsgBoxDialog* Global::CreateMsgBoxDialog(const std::string& msg, std::function<void(bool)> cBack, bool isTwoBtn,
                                         const std::string& title) {
    MsgBoxDialog* box = SceneMgr::AddTopNode<MsgBoxDialog>("Prefabs/UI/MsgBoxDialog");
    if (!box) return nullptr;
    box->Show(Localised(msg), std::move(cBack), isTwoBtn, Localised(title));
    return box;
}

RetryDialog* Global::ShowRetryDialog(const std::string& msg, std::function<void(bool)> cBack) {
    RetryDialog* dialog = SceneMgr::AddTopNode<RetryDialog>(RetryDialog::TemplatePath);
    if (!dialog) return nullptr;
    dialog->cback = std::move(cBack);
    dialog->Show(Localised(msg));
    return dialog;
}

void Global::ShowMsgTip(const std::string& msg) {
    MsgTip* tip = SceneMgr::AddNode<MsgTip>("Prefabs/UI/MsgTip", 5);
    if (!tip) return;
    tip->Show(Localised(msg));
}

bool Global::NeedReloadConfig() { return *ReloadRequest(); }

void Global::SetNeedReloadConfig(bool value) { *ReloadRequest() = value; }

void Global::ResetInGameInterstitialCD() { engine::Service<IAdGates>::Get().ResetInGameInterstitialCD(); }

void Global::HideBanner() { engine::Service<IAdService>::Get().HideBanner(); }

void Global::ShowBanner() {
    if (!DB::User || DB::User->MaxPassedLevel() <= 0 || DB::User->AdFree()) return;
    engine::Service<IAdService>::Get().ShowBanner();
}

void Global::ShowRewardedVideo(std::function<void(const std::string&)> callback, REWARD_PLACE place) {
    IAdService& ads = engine::Service<IAdService>::Get();
    if (!ads.IsRewardedVideoReady(place)) {
        if (callback) callback("fail");
        CreateMsgBoxDialog("Language135", nullptr, false, "");
        return;
    }
    ads.ShowRewardedVideo(std::move(callback), place);
}

void Global::ShowLvInterstitial(std::function<void(const std::string&)> callback) {
    engine::Service<IAdService>::Get().ShowLvInterstitial(std::move(callback));
}

void Global::ShowNextInterstitial(std::function<void(const std::string&)> callback) {
    engine::Service<IAdService>::Get().ShowNextInterstitial(std::move(callback));
}

void Global::ShowInGameInterstitial(std::function<void(const std::string&)> callback) {
    engine::Service<IAdService>::Get().ShowInGameInterstitial(std::move(callback));
}

void Global::ShowPauseInterstitial(std::function<void(const std::string&)> callback) {
    engine::Service<IAdService>::Get().ShowPauseInterstitial(std::move(callback));
}
