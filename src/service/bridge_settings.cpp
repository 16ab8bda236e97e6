/*
 * Reads the SDK identifiers from the settings and the device's run time from the phone. Each Load
 * goes from Asset, where needed through Member for the platform part, to Text for the single
 * fields; a missing or wrongly typed level becomes an empty object, so its fields end as empty
 * strings. Nothing is cached: each Load looks its asset up again and returns copies.
 */
#include "src/service/bridge_settings.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "engine/bridge/platform_bridge.h"
#include "engine/core/service.h"
#include "engine/settings/settings.h"
#include "engine/time/clock.h"

namespace {

// The fallback is static because the function returns a reference, which must outlive the call.
const nlohmann::json& Asset(const char* name) {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    const nlohmann::json* found = engine::settings::Find(name);
    return found && found->is_object() ? *found : kEmpty;
}

// Checking the type first matters: get<std::string>() on a number would throw.
std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const nlohmann::json& Member(const nlohmann::json& j, const char* key) {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    auto it = j.find(key);
    return it != j.end() && it->is_object() ? *it : kEmpty;
}

}  // namespace

AdmobAdSetting AdmobAdSetting::Load() {
    const nlohmann::json& a = Asset("AdmobAdSetting");
    AdmobAdSetting s;
    // The pairs hold pointers into s, so writing through config fills the result itself. The
    // braced values below follow the field order of AdConfig and must change together with it.
    for (auto [config, key] : {std::pair{&s.android, "android"}, std::pair{&s.iOS, "iOS"}}) {
        const nlohmann::json& c = Member(a, key);
        *config = {Text(c, "AppID"), Text(c, "RewardUnitID"), Text(c, "InterstitialID"), Text(c, "BannerID")};
    }
    return s;
}

AppLovinMaxSetting AppLovinMaxSetting::Load() {
    const nlohmann::json& a = Asset("AppLovinMaxSetting");
    AppLovinMaxSetting s;
    for (auto [config, key] : {std::pair{&s.android, "android"}, std::pair{&s.iOS, "iOS"}}) {
        const nlohmann::json& c = Member(a, key);
        *config = {Text(c, "AppID"), Text(c, "AdmobAppID"), Text(c, "RewardUnitID"), Text(c, "InterstitialID"),
                   Text(c, "BannerID")};
    }
    return s;
}

IronsourceSetting IronsourceSetting::Load() {
    const nlohmann::json& a = Asset("IronsourceSetting");
    IronsourceSetting s;
    for (auto [config, key] : {std::pair{&s.android, "android"}, std::pair{&s.iOS, "iOS"}}) {
        const nlohmann::json& c = Member(a, key);
        *config = {Text(c, "AppID"), Text(c, "AdmobAppID")};
    }
    return s;
}

AppsflyerSetting AppsflyerSetting::Load() {
    const nlohmann::json& a = Asset("AppsflyerSetting");
    return {Text(a, "AppKey"), Text(a, "AppleID")};
}

ThinkingAnalyticsSetting ThinkingAnalyticsSetting::Load() {
    const nlohmann::json& a = Asset("ThinkingAnalyticsSetting");
    return {Text(a, "AppKey"), Text(a, "ServerUrl")};
}

FacebookSetting FacebookSetting::Load() { return {Text(Asset("FacebookSetting"), "AppID")}; }

int SuperTimer::GetDeviceRunTime() {
    const std::string answer =
        engine::Service<engine::PlatformBridge>::Get().CallText(kClass, "GetElapsedRealtime", {});
    int64_t ms = 0;
    auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), ms);
    // The whole answer must be a number: "123ms" stops the parse early and takes the engine clock
    // instead. An answer of "12999" gives 12.999 and so 12 seconds.
    if (answer.empty() || ec != std::errc() || end != answer.data() + answer.size()) ms = engine::Clock::UptimeMs();
    return static_cast<int>(std::floor(static_cast<float>(ms) * 0.001f));
}
