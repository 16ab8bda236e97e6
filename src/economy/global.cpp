/*
 * Opens the shared message dialogs and decides whether an ad may be shown before passing the
 * request to the ad manager. Each interstitial gate tests its conditions and then goes through
 * ShowInterstitial, which tests nothing itself. Results come back through nested callbacks: the
 * waiting dialog closes first, then cool-downs and gift state are updated around the caller's own
 * callback. The gates share two cool-down stamps, one for ads during a level and one for ads
 * between levels.
 */
#include "src/economy/global.h"

#include "engine/core/service.h"
#include "src/config/config_manager.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "engine/time/clock.h"
#include "src/economy/ad_manager.h"
#include "src/economy/service_boxes.h"
#include "src/service/log_event.h"
#include "src/data/db.h"
#include "src/ui/common_boxes.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"

namespace {

// The key's text when text is a key of the current table.
std::string Localised(const std::string& text) {
    // An empty text skips the lookup, so an empty title stays empty.
    if (text.empty()) return text;
    const Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey(text);
    return entry ? entry->value : text;
}

// A function-local static is built on first use, so it does not depend on the order in which
// static objects are initialised.
engine::ResetSlot<bool>& ReloadRequest() {
    static engine::ResetSlot<bool> request{false};
    return request;
}

const auto registered = ConfigManager::RegisterReloadRequestClear([] { *ReloadRequest() = false; });

}  // namespace

MsgBoxDialog* Global::CreateMsgBoxDialog(const std::string& msg, std::function<void(bool)> cBack, bool isTwoBtn,
                                         const std::string& title) {
    MsgBoxDialog* box = SceneMgr::AddTopNode<MsgBoxDialog>("Prefabs/UI/MsgBoxDialog");
    // When the box cannot be created, cBack is dropped without being called, so a caller waiting
    // for an answer must check for null.
    if (!box) return nullptr;
    box->Show(Localised(msg), std::move(cBack), isTwoBtn, Localised(title));
    return box;
}

RetryDialog* Global::ShowRetryDialog(const std::string& msg, std::function<void(bool)> cBack) {
    RetryDialog* dialog = SceneMgr::AddTopNode<RetryDialog>(RetryDialog::TemplatePath);
    if (!dialog) return nullptr;
    // Set before Show, so the callback is in place by the time the dialog appears.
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

// ---- ad gates ----

namespace {

struct AdStamps {
    bool created = false;
    double inGame = 0;  // local seconds
    double level = 0;
};

// The zone offset is added in milliseconds and the division is done in double to keep the
// fraction: 1500 ms with an offset of 3600 s gives 3601.5. Stamps and the times compared with them
// must both come from here, since UTC values would be off by the offset.
double LocalNowSeconds() {
    const int64_t utcMs = engine::Clock::UtcNowMs();
    return static_cast<double>(utcMs + int64_t{engine::Clock::UtcOffsetSeconds(utcMs)} * 1000) / 1000.0;
}

// Both stamps start when the facade is first used.
AdStamps& Stamps() {
    static engine::ResetSlot<AdStamps> slot;
    AdStamps& s = *slot;
    // Starting both stamps at the current time makes the first ad wait a full interval; stamps
    // left at 0 would make both cool-downs ready at once.
    if (!s.created) {
        s.created = true;
        s.inGame = s.level = LocalNowSeconds();
    }
    return s;
}

const AdsConst* Ads() { return AdManager::I().adsConst().get(); }
// Without loaded ad constants every threshold reads as 0, so neither the unlock level nor the
// cool-down holds an ad back.
int AdInt(int AdsConst::*field) { return Ads() ? Ads()->*field : 0; }
float AdFloat(float AdsConst::*field) { return Ads() ? Ads()->*field : 0.0f; }
// A missing user record counts as not being ad-free.
bool AdFree() { return DB::User && DB::User->AdFree(); }
int Level() { return engine::Service<IAdLevelFacts>::Get().CurrentLevel(); }

using ResultCallback = std::function<void(const std::string&)>;

void Fail(const ResultCallback& callback) {
    if (callback) callback("fail");
}

// The pause and in-game gates: both stamps before and after, then the
// no-ads gift in game.
void ShowWithBothStamps(ResultCallback callback, INTER_PLACE place) {
    // Restarting the stamps before the ad keeps other gates shut while it plays; restarting them
    // again in the callback makes the interval count from its end.
    Global::ResetInGameInterstitialCD();
    Global::ResetLevelInterstitialCD();
    Global::ShowInterstitial(
        [callback = std::move(callback)](const std::string& result) {
            Global::ResetInGameInterstitialCD();
            Global::ResetLevelInterstitialCD();
            if (callback) callback(result);
            // Comes after the caller's callback and whatever the result was, whereas
            // ShowInterstitial sets the gift stage beforehand, and only when the result is not
            // "fail".
            engine::Service<IGiftManager>::Get().ShowAdFreeGift(false);
        },
        place);
}

}  // namespace

void Global::ResetInGameInterstitialCD() { Stamps().inGame = LocalNowSeconds(); }

void Global::ResetLevelInterstitialCD() { Stamps().level = LocalNowSeconds(); }

bool Global::IsInGameInterstitialCDReady() {
    // The bound is inclusive: with a stamp of 100 and an interval of 60, the gate is ready from
    // 160 on.
    return LocalNowSeconds() - Stamps().inGame >= AdFloat(&AdsConst::GameInterstitialIntervalTime);
}

bool Global::IsLevelInterstitialCDReady() {
    return LocalNowSeconds() - Stamps().level >= AdFloat(&AdsConst::InterstitialIntervalTime);
}

void Global::ShowRewardedVideo(std::function<void(const std::string&)> callback, REWARD_PLACE place) {
    const std::string name = RewardPlaceName(place);
    // Logged before availability is known, so clicks that find no video are counted too.
    LogEvent::I().Ads_Click(name);
    if (!AdManager::I().bRewardedVideoOk()) {
        if (callback) callback("fail");
        CreateMsgBoxDialog("Language135", nullptr, false, "");
        return;
    }
    // Marks that a video was available at the click, not that it was watched; Ads_Return records
    // the watched one.
    LogEvent::I().Ads_Suc(name);
    SceneMgr::OpenWaiting(3, -1);
    AdManager::I().ShowRewardedVideo(
        [callback = std::move(callback), place, name](const std::string& result) {
            // Closed before anything else, so the waiting dialog is gone when the caller's
            // callback opens its own screens.
            SceneMgr::CloseWaiting();
            if (result == "succ") LogEvent::I().Ads_Return(name, "AF");
            // Restarted for any result, including a video that was broken off.
            ResetInGameInterstitialCD();
            if (place == REWARD_PLACE::AdLevelBoxDouble || place == REWARD_PLACE::AdStarDouble)
                ResetLevelInterstitialCD();
            if (callback) callback(result);
        },
        place);
}

// Tests neither level, ad-free state nor cool-down, so callers must have done so.
void Global::ShowInterstitial(std::function<void(const std::string&)> callback, INTER_PLACE place) {
    SceneMgr::OpenWaiting(3, -1);
    AdManager::I().ShowInterstitial(
        [callback = std::move(callback)](const std::string& result) {
            SceneMgr::CloseWaiting();
            // Any result other than "fail" counts as an ad that was shown.
            if (result != "fail") engine::Service<IGiftManager>::Get().SetAdFreeGiftStage();
            if (callback) callback(result);
        },
        place);
    // Logs the request, whatever result the callback receives.
    LogEvent::I().Ads_Interstitial(InterPlaceName(place));
}

// Tests the level cool-down but restarts only the in-game one, so that a pause or in-game ad does
// not follow closely. The level stamp moves only where ResetLevelInterstitialCD is called.
void Global::ShowLvInterstitial(std::function<void(const std::string&)> callback) {
    if (AdFree() || Level() < AdInt(&AdsConst::InterstitialUnlockLv) || !AdManager::I().bInterstitialAdOk() ||
        !IsLevelInterstitialCDReady())
        return Fail(callback);
    ResetInGameInterstitialCD();
    ShowInterstitial(
        [callback = std::move(callback)](const std::string& result) {
            ResetInGameInterstitialCD();
            if (callback) callback(result);
        },
        INTER_PLACE::AdInterstitial);
}

// Same conditions as ShowLvInterstitial, but it moves neither stamp.
void Global::ShowNextInterstitial(std::function<void(const std::string&)> callback) {
    if (Level() < AdInt(&AdsConst::InterstitialUnlockLv) || AdFree() || !AdManager::I().bInterstitialAdOk() ||
        !IsLevelInterstitialCDReady())
        return Fail(callback);
    ShowInterstitial(std::move(callback), INTER_PLACE::AdInterstitial);
}

void Global::ShowPauseInterstitial(std::function<void(const std::string&)> callback) {
    // The comparison is strict here: with an unlock level of 10 this gate opens at level 11, while
    // the level-end and next-level gates open at 10. It reads the in-game cool-down although it
    // reports the general placement.
    if (AdFree() || Level() <= AdInt(&AdsConst::InterstitialUnlockLv) || !AdManager::I().bInterstitialAdOk() ||
        !IsInGameInterstitialCDReady())
        return Fail(callback);
    ShowWithBothStamps(std::move(callback), INTER_PLACE::AdInterstitial);
}

void Global::ShowInGameInterstitial(std::function<void(const std::string&)> callback) {
    // Has its own unlock level, separate from the one the other three gates share.
    if (AdFree() || Level() <= AdInt(&AdsConst::GameInterstitialUnlockLv) || !AdManager::I().bInterstitialAdOk() ||
        !IsInGameInterstitialCDReady())
        return Fail(callback);
    ShowWithBothStamps(std::move(callback), INTER_PLACE::AdGameInterstitial);
}

void Global::HideBanner() { AdManager::I().HideBanner(); }

void Global::ShowBanner() {
    // Only declines to show; a banner already on screen stays until HideBanner is called.
    if (!DB::User || DB::User->MaxPassedLevel() <= 0 || DB::User->AdFree()) return;
    AdManager::I().ShowBanner();
}

void Global::ClickUrlTermsOfUse() { engine::Device::Current().OpenUrl(engine::settings::String("termsUrl", "")); }

void Global::ClickUrlPrivacyPolicy() {
    engine::Device::Current().OpenUrl(engine::settings::String("privacyUrl", ""));
}
