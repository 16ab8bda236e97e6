/*
 * Sends ad calls to the platform bridge and brings the answers back as callbacks. A show first
 * arms a close slot, then calls the bridge; a persistent game object receives the messages by name
 * and passes them to the listeners or to the slot. The same object's Update ends a show as "fail"
 * when no close report arrives by the deadline. Listeners and slots live in one ProxyState, where
 * the static methods and the receiver meet.
 */
#include "src/service/advertising_proxy.h"

#include <vector>

#include "engine/bridge/platform_bridge.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/json/json.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "engine/time/time.h"

namespace {

using Callback = AdvertisingProxy::Callback;

// One close callback with the real time of its show and, once the
// application came back to the front, the end of the grace it has left.
struct CloseSlot {
    // Empty means that no show is waiting; the expiry, the focus handler and the two Waiting
    // methods all test this.
    Callback callback;
    double shownAt = 0;
    double deadline = 0;
    bool wentAway = false;  // the application lost its focus during the show

    // The slot holds one callback, so arming it again replaces the one before.
    void Arm(Callback cb) {
        callback = std::move(cb);
        wentAway = false;
        shownAt = engine::Time::realtimeSinceStartup();
        // The watchdog's end is the latest moment; a return to the front can only bring it nearer.
        deadline = shownAt + AdvertisingProxy::kWatchdogSeconds;
    }
    // Calls the waiting callback once with result.
    void Fire(const std::string& result) {
        // The slot is emptied before the call. A callback that starts the next show can therefore
        // arm it again without being wiped afterwards, and a repeated close report finds nothing
        // to call.
        Callback cb = std::move(callback);
        callback = nullptr;
        if (cb) cb(result);
    }
};

struct ProxyState {
    std::vector<Callback> rewardLoaded, rewardImpression;
    std::vector<Callback> interstitialLoaded, interstitialImpression;
    std::vector<Callback> bannerLoaded, bannerImpression;
    Callback rewardShow, interstitialShow;
    CloseSlot rewardClose, interstitialClose;
};

ProxyState& S() {
    static engine::ResetSlot<ProxyState> state;
    return *state;
}

engine::PlatformBridge& Bridge() { return engine::Service<engine::PlatformBridge>::Get(); }

// Listeners stay registered after a call. One added during a round goes into the live list, not
// the copy, so it first hears the next message.
void Notify(const std::vector<Callback>& listeners, const std::string& text) {
    const std::vector<Callback> snapshot = listeners;  // a listener may register another
    for (const Callback& cb : snapshot)
        if (cb) cb(text);
}

// Empties the slot before calling, for the same reason as CloseSlot::Fire.
void FireOnce(Callback& slot, const std::string& text) {
    Callback cb = std::move(slot);
    slot = nullptr;
    if (cb) cb(text);
}

// The close report's Status; none when the report is no JSON object.
bool ReadStatus(const std::string& msg, std::string& status) {
    engine::json::Json doc;
    if (!engine::json::Parse(msg, doc) || !doc.is_object()) return false;
    // An object without a Status still counts as read, so its callback gets an empty text and not
    // "fail".
    status.clear();
    engine::json::Read(doc, "Status", status);
    return true;
}

// Passes a readable Status on unchanged. An unreadable report still answers the caller, as "fail",
// instead of leaving the show to the watchdog.
void OnClose(CloseSlot& slot, const std::string& msg, const char* kind) {
    std::string status;
    if (!ReadStatus(msg, status)) {
        engine::LogError(std::string("AdvertisingProxy: the ") + kind + " close report is no JSON, the ad ends as failed");
        status = "fail";
    }
    slot.Fire(status);
}

// The callback object; it also watches the waiting shows.
class AdvertisingReceiver : public engine::Component {
protected:
    void Update() override {
        // Both slots are measured against the same clock that Arm used; the deadlines mean nothing
        // on any other.
        const double now = engine::Time::realtimeSinceStartup();
        Expire(S().rewardClose, now, "rewarded");
        Expire(S().interstitialClose, now, "interstitial");
    }
    // Only a return from an absence during the show starts the grace; a
    // desktop window may gain its focus at any time.
    void OnApplicationFocus(bool focused) override {
        const double grace = engine::Time::realtimeSinceStartup() + AdvertisingProxy::kFocusGraceSeconds;
        for (CloseSlot* slot : {&S().rewardClose, &S().interstitialClose}) {
            if (!slot->callback) continue;
            if (!focused) {
                slot->wentAway = true;
            } else if (slot->wentAway && grace < slot->deadline) {
                slot->deadline = grace;
            }
        }
    }

private:
    static void Expire(CloseSlot& slot, double now, const char* kind) {
        // Once a slot has expired it is empty, so a late close report calls nothing unless another
        // show has armed it.
        if (!slot.callback || now < slot.deadline) return;
        engine::LogWarning(std::string("AdvertisingProxy: no close report of the ") + kind + " ad, it ends as failed");
        slot.Fire("fail");
    }
};

// The names are the contract with the platform side and must match what it sends. The handlers ask
// S() at each message instead of capturing the state.
void AddHandlers(AdvertisingReceiver* r) {
    r->AddMessageHandler("OnRewardAdLoaded", [](const std::string& id) { Notify(S().rewardLoaded, id); });
    r->AddMessageHandler("OnInterstitialAdLoaded", [](const std::string& id) { Notify(S().interstitialLoaded, id); });
    r->AddMessageHandler("OnBannerLoaded", [](const std::string& id) { Notify(S().bannerLoaded, id); });
    r->AddMessageHandler("OnRewardAdImpression", [](const std::string& t) { Notify(S().rewardImpression, t); });
    r->AddMessageHandler("OnInterstitialAdImpression",
                         [](const std::string& t) { Notify(S().interstitialImpression, t); });
    r->AddMessageHandler("OnBannerImpression", [](const std::string& t) { Notify(S().bannerImpression, t); });
    r->AddMessageHandler("OnRewardAdShow", [](const std::string& t) { FireOnce(S().rewardShow, t); });
    r->AddMessageHandler("OnInterstitialAdShow", [](const std::string& t) { FireOnce(S().interstitialShow, t); });
    r->AddMessageHandler("OnRewardAdClose", [](const std::string& msg) { OnClose(S().rewardClose, msg, "rewarded"); });
    r->AddMessageHandler("OnInterstitialAdClose",
                         [](const std::string& msg) { OnClose(S().interstitialClose, msg, "interstitial"); });
}

// The persistent callback object, made on first use.
void EnsureReceiver() {
    // Stops once the receiver exists, so repeated calls from Initialize and the shows add the
    // handlers only once.
    if (engine::GameObject* go = engine::FindObject(AdvertisingProxy::kObjectName))
        if (go->GetComponent<AdvertisingReceiver>()) return;
    engine::GameObject* go = engine::GameObject::Create(AdvertisingProxy::kObjectName);
    engine::DontDestroyOnLoad(go);
    AddHandlers(go->AddComponent<AdvertisingReceiver>());
}

// Joins the key from its parts: "AdmobAdSetting" and "AppID" read "AdmobAdSetting.android.AppID".
// A missing setting gives an empty text.
std::string Setting(const std::string& asset, const char* field) {
    return engine::settings::String(asset + ".android." + field, "");
}

}  // namespace

// Each network gets only its own members, in the order written here. A name that matches none of
// the three yields an empty object, which Initialize still passes on.
std::string AdvertisingProxy::GetInitParams(const std::string& adsNative) {
    engine::json::OrderedJson params = engine::json::OrderedJson::object();
    if (adsNative == "Admob") {
        for (const char* f : {"AppID", "RewardUnitID", "InterstitialID", "BannerID"})
            params[f] = Setting("AdmobAdSetting", f);
    } else if (adsNative == "Ironsource") {
        params["AppID"] = Setting("IronsourceSetting", "AppID");
    } else if (adsNative == "AppLovinMax") {
        params["AppID"] = Setting("AppLovinMaxSetting", "AppID");
        params["USER_ID"] = engine::Device::Current().UniqueId();
        for (const char* f : {"RewardUnitID", "InterstitialID", "BannerID"}) params[f] = Setting("AppLovinMaxSetting", f);
    }
    return engine::json::Dump(params);
}

void AdvertisingProxy::Initialize(const std::string& adsNative) {
    // The receiver comes first, so messages sent during initialize already have an object to
    // reach.
    EnsureReceiver();
    Bridge().Call(kClass, "initialize", {GetInitParams(adsNative), adsNative});
}

void AdvertisingProxy::ShowRewardAds(Callback callfunc, const std::string& placement) {
    EnsureReceiver();
    // Armed before the bridge call, so that a close report arriving during it finds its callback.
    // The watchdog also runs from here, covering a show that never opens.
    S().rewardClose.Arm(std::move(callfunc));
    Bridge().Call(kClass, "showRewardAds", {placement});
}

void AdvertisingProxy::ShowInterstitialAds(Callback callfunc, const std::string& placement) {
    EnsureReceiver();
    S().interstitialClose.Arm(std::move(callfunc));
    Bridge().Call(kClass, "showInterstitialAds", {placement});
}

// The bridge answers in text; anything but exactly "true" counts as not ready.
bool AdvertisingProxy::IsReadyRewardAd() { return Bridge().CallText(kClass, "isReadyRewardAd", {}) == "true"; }

bool AdvertisingProxy::IsReadyInterstitial() { return Bridge().CallText(kClass, "isReadyInterstitial", {}) == "true"; }

void AdvertisingProxy::ShowBanner() { Bridge().Call(kClass, "showBanner", {}); }

void AdvertisingProxy::HideBanner() { Bridge().Call(kClass, "hideBanner", {}); }

// Registrations add up and there is no removal. An empty callback is allowed, since Notify skips
// it. No receiver is made here, so nothing is heard before Initialize or a show has created one.
void AdvertisingProxy::RegisterRewardListener(Callback onLoaded, Callback onImpression) {
    S().rewardLoaded.push_back(std::move(onLoaded));
    S().rewardImpression.push_back(std::move(onImpression));
}

void AdvertisingProxy::RegisterInterstitialListener(Callback onLoaded, Callback onImpression) {
    S().interstitialLoaded.push_back(std::move(onLoaded));
    S().interstitialImpression.push_back(std::move(onImpression));
}

void AdvertisingProxy::RegisterBannerListener(Callback onLoaded, Callback onImpression) {
    S().bannerLoaded.push_back(std::move(onLoaded));
    S().bannerImpression.push_back(std::move(onImpression));
}

// True from the show until its result is delivered, by report or by expiry; inside the callback
// itself it is already false.
bool AdvertisingProxy::RewardCloseWaiting() { return static_cast<bool>(S().rewardClose.callback); }

bool AdvertisingProxy::InterstitialCloseWaiting() { return static_cast<bool>(S().interstitialClose.callback); }
