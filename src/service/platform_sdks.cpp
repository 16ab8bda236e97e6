#include "src/service/platform_sdks.h"

#include "engine/bridge/platform_bridge.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/device/device.h"

namespace {

class NativeReceiver : public engine::Component {};

// The persistent receiver named name, made on first use.
NativeReceiver* Receiver(const char* name) {
    if (engine::GameObject* go = engine::FindObject(name))
        if (auto* r = go->GetComponent<NativeReceiver>()) return r;
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<NativeReceiver>();
}

std::shared_ptr<AppsflyerConversionDelegate>& ConversionDelegate() {
    static engine::ResetSlot<std::shared_ptr<AppsflyerConversionDelegate>> slot;
    return *slot;
}

}  // namespace

VeskUtils::Delegates& VeskUtils::Delegate() {
    static engine::ResetSlot<Delegates> slot;
    return *slot;
}

void VeskUtils::Initialize() {
    Receiver(kObjectName)->AddMessageHandler("OnATTTrack", [](const std::string& status) {
        if (Delegate().OnATTTrackDelegate) Delegate().OnATTTrackDelegate(status);
    });
    engine::Service<engine::PlatformBridge>::Get().Call("VeskUtils", "initialize", {});
}

namespace NativePlatform {

void Helper::Init() {
    if (engine::FindObject(kObjectName)) return;
    Receiver(kObjectName);
    engine::Service<engine::PlatformBridge>::Get().Call("PlatformHelper", "init", {});
}

std::string Helper::GetCountryCode() {
    return engine::Service<engine::PlatformBridge>::Get().CallText("PlatformHelper", "getCountryCode", {});
}

}  // namespace NativePlatform

void ThinkingAnalyticsSDK::Initialize() {
    engine::Service<engine::PlatformBridge>::Get().Call("ThinkingAnalyticsSDK", "initialize", {});
}

void FirebaseSDK::Initialize() { engine::Service<engine::PlatformBridge>::Get().Call("FirebaseSDK", "initialize", {}); }

void FacebookSDK::Initialize() { engine::Service<engine::PlatformBridge>::Get().Call("FacebookSDK", "initialize", {}); }

void AppsflyerSDK::Initialize(std::shared_ptr<AppsflyerConversionDelegate> conversionDelegate) {
    ConversionDelegate() = std::move(conversionDelegate);
    Receiver(kObjectName)->AddMessageHandler("onConversionDataSuccess", [](const std::string& json) {
        if (auto d = ConversionDelegate(); d && d->OnConversionDataSuccess) d->OnConversionDataSuccess(json);
    });
    engine::Service<engine::PlatformBridge>::Get().Call("AppsflyerSDK", "setCustomerUserId",
                                                        {engine::Device::Current().UniqueId()});
    engine::Service<engine::PlatformBridge>::Get().Call("AppsflyerSDK", "initialize", {});
}
