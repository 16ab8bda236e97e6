// The platform SDKs the start-up initialises (the reporting ones are
// declared in analytics_bridges.h), each a thin caller of the
// native class of the same role through engine::PlatformBridge. Callbacks
// from the native side (the tracking-consent status, the attribution's
// conversion data) arrive as native messages to persistent objects these
// classes create, and reach the delegates set here.
//
//   VeskUtils::Initialize();
//   VeskUtils::Delegate().OnATTTrackDelegate = [](const std::string& status) { ... };
//   auto d = std::make_shared<AppsflyerConversionDelegate>();
//   d->OnConversionDataSuccess = [](const std::string& json) { ... };
//   AppsflyerSDK::Initialize(d);
//   AdvertisingProxy::Initialize("Admob");
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "src/service/advertising_proxy.h"
#include "src/service/analytics_bridges.h"

namespace NativePlatform {

class Helper {
public:
    static constexpr const char* kObjectName = "PlatformHelper";
    // Creates the bridge object once.
    static void Init();
    // Empty when the native layer gives none.
    static std::string GetCountryCode();
};

}  // namespace NativePlatform

class AppsflyerConversionDelegate {
public:
    std::function<void(const std::string&)> OnConversionDataSuccess;
    std::function<void(const std::string&)> OnConversionDataFail;
    std::function<void(const std::string&)> OnAppOpenAttribution;
    std::function<void(const std::string&)> OnAppOpenAttributionFailure;
};

