/*
 * Calls native classes by name through engine::PlatformBridge at start-up and passes their later
 * answers back to C++ callbacks. Answers arrive as messages to persistent game objects, where a
 * handler registered on the object's receiver takes the text. The consent and attribution
 * delegates live in function-local slots, not in the receivers, and are looked up when a message
 * arrives. Where a class listens for messages, its handlers are registered before the native
 * initialize call, so an early answer already has a receiver.
 */
#include "src/service/platform_sdks.h"

#include "engine/bridge/platform_bridge.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "src/service/bridge_settings.h"

namespace {

// Adds nothing to Component; the separate type lets Receiver recognise an object that already
// carries one.
class NativeReceiver : public engine::Component {};

// The persistent receiver named name, made on first use.
NativeReceiver* Receiver(const char* name) {
    if (engine::GameObject* go = engine::FindObject(name))
        if (auto* r = go->GetComponent<NativeReceiver>()) return r;
    engine::GameObject* go = engine::GameObject::Create(name);
    // Messages can arrive long after start-up, so the object must survive scene changes.
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<NativeReceiver>();
}

std::shared_ptr<AppsflyerConversionDelegate>& ConversionDelegate() {
    static engine::ResetSlot<std::shared_ptr<AppsflyerConversionDelegate>> slot;
    return *slot;
}

}  // namespace

VeskUtils::Delegates& VeskUtils::Delegate() {
    // Handed out by reference, so a delegate set after Initialize still takes effect: TrackATT
    // reads the slot for each message.
    static engine::ResetSlot<Delegates> slot;
    return *slot;
}

void VeskUtils::Initialize() {
    Receiver(kObjectName)->AddMessageHandler("TrackATT", &VeskUtils::TrackATT);
    engine::Service<engine::PlatformBridge>::Get().Call("VeskUtils", "initialize", {});
}

void VeskUtils::TrackATT(const std::string& sEanble) {
    // Without a delegate the status is dropped, not kept for one set later.
    if (Delegate().OnATTTrackDelegate) Delegate().OnATTTrackDelegate(sEanble);
}

namespace NativePlatform {

void Helper::Init() {
    // The object's existence marks the native init as done, so a repeated call returns before
    // reaching the bridge.
    if (engine::FindObject(kObjectName)) return;
    Receiver(kObjectName);
    engine::Service<engine::PlatformBridge>::Get().Call("PlatformHelper", "init", {});
}

std::string Helper::GetCountryCode() {
    return engine::Service<engine::PlatformBridge>::Get().CallText("PlatformHelper", "getCountryCode", {});
}

}  // namespace NativePlatform

void ThinkingAnalyticsSDK::Initialize() {
    const ThinkingAnalyticsSetting setting = ThinkingAnalyticsSetting::Load();
    engine::Service<engine::PlatformBridge>::Get().Call(kClass, "initialize", {setting.AppKey, setting.ServerUrl});
    // The id goes out before automatic tracking is switched on, so tracking starts under the
    // device's identity.
    Identify(engine::Device::Current().UniqueId());
    EnableAutoTrack();
}

void ThinkingAnalyticsSDK::Identify(const std::string& distinctID) {
    engine::Service<engine::PlatformBridge>::Get().Call(kClass, "identify", {distinctID});
}

void ThinkingAnalyticsSDK::EnableAutoTrack() {
    engine::Service<engine::PlatformBridge>::Get().Call(kClass, "enableAutoTrack", {});
}

void FirebaseSDK::Initialize() { engine::Service<engine::PlatformBridge>::Get().Call("FirebaseSDK", "initialize", {}); }

void FacebookSDK::Initialize() {
    NativeReceiver* r = Receiver(kObjectName);
    // Each message name is bound to one Slot, which tells Answer what kind of request the text
    // belongs to.
    r->AddMessageHandler("OnShare", [](const std::string& msg) { FacebookSDK::Answer(FacebookSDK::Slot::Share, msg); });
    r->AddMessageHandler("OnCompleteLogin",
                         [](const std::string& msg) { FacebookSDK::Answer(FacebookSDK::Slot::Login, msg); });
    r->AddMessageHandler("OnGetUserInfo",
                         [](const std::string& msg) { FacebookSDK::Answer(FacebookSDK::Slot::UserInfo, msg); });
    r->AddMessageHandler("OnGetFriends",
                         [](const std::string& msg) { FacebookSDK::Answer(FacebookSDK::Slot::Friends, msg); });
    engine::Service<engine::PlatformBridge>::Get().Call(kClass, "initialize", {});
}

void AppsflyerSDK::Initialize(std::shared_ptr<AppsflyerConversionDelegate> conversionDelegate) {
    ConversionDelegate() = std::move(conversionDelegate);
    using Field = std::function<void(const std::string&)> AppsflyerConversionDelegate::*;
    NativeReceiver* r = Receiver(kObjectName);
    for (auto [name, field] : {std::pair<const char*, Field>{"OnConversionDataSuccess", &AppsflyerConversionDelegate::OnConversionDataSuccess},
                               {"OnConversionDataFail", &AppsflyerConversionDelegate::OnConversionDataFail},
                               {"OnAppOpenAttribution", &AppsflyerConversionDelegate::OnAppOpenAttribution},
                               {"OnAppOpenAttributionFailure", &AppsflyerConversionDelegate::OnAppOpenAttributionFailure}}) {
        // The init-capture copies field because a C++17 lambda cannot capture a structured binding
        // directly.
        r->AddMessageHandler(name, [field = field](const std::string& text) {
            // The copied shared_ptr keeps the delegate alive through the call even if the callback
            // replaces it; a null delegate or an empty member ignores the message.
            if (auto d = ConversionDelegate(); d && (*d.*field)) (*d.*field)(text);
        });
    }
    // The customer id is handed over before initialize, so it is already set when the native SDK
    // starts.
    SetCustomerUserId(engine::Device::Current().UniqueId());
    engine::Service<engine::PlatformBridge>::Get().Call(kClass, "initialize", {AppsflyerSetting::Load().AppKey});
}

void AppsflyerSDK::SetCustomerUserId(const std::string& id) {
    engine::Service<engine::PlatformBridge>::Get().Call(kClass, "setCustomerUserId", {id});
}
