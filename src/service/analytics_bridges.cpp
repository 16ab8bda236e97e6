#include "src/service/analytics_bridges.h"

#include <exception>

#include "engine/bridge/analytics_bridge.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "src/data/db.h"

namespace {

bool IsLoginToken(const std::string& text) {
    return DB::Account && !DB::Account->Token().empty() && text == DB::Account->Token();
}

bool HoldsSecret(const std::string& key, const AnalyticsDictionary& value) {
    if (engine::settings::IsSecretKey(key)) return true;
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    return !text.empty() && (IsLoginToken(text) || engine::settings::IsSecretValue(text));
}

std::string Dump(const AnalyticsDictionary& dictionary) {
    return dictionary.dump(-1, ' ', false, nlohmann::detail::error_handler_t::strict);
}

void Send(const char* sink, const char* call, std::string_view event, const AnalyticsDictionary& properties) {
    const std::string json = VeskUtils::ConvertDictionaryToJsonObject(properties);
    engine::AnalyticsBridge::Current().Call(sink, call, event, json);
}

}  // namespace

std::string VeskUtils::ConvertDictionaryToJsonObject(const AnalyticsDictionary& dictionary) {
    try {
        bool clean = true;
        if (dictionary.is_object()) {
            for (auto it = dictionary.begin(); it != dictionary.end() && clean; ++it)
                clean = !HoldsSecret(it.key(), it.value());
        }
        if (clean) return Dump(dictionary);
        AnalyticsDictionary kept = AnalyticsDictionary::object();
        for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
            if (HoldsSecret(it.key(), it.value())) {
                engine::LogWarning("Analytics: the property \"" + it.key() + "\" holds a secret and is left out");
            } else {
                kept[it.key()] = it.value();
            }
        }
        return Dump(kept);
    } catch (const std::exception& e) {
        engine::LogError(std::string("ThinkingAnalytics: unexpected exception: ") + e.what());
        return "null";
    }
}

void ThinkingAnalyticsSDK::Track(std::string_view eventName, const AnalyticsDictionary& properties) {
    Send(kClass, "track", eventName, properties);
}

void ThinkingAnalyticsSDK::TimeEvent(std::string_view eventName) {
    engine::AnalyticsBridge::Current().Call(kClass, "timeEvent", eventName, std::nullopt);
}

void ThinkingAnalyticsSDK::UserSet(const AnalyticsDictionary& properties) { Send(kClass, "userSet", {}, properties); }

void ThinkingAnalyticsSDK::UserSetOnce(const AnalyticsDictionary& properties) {
    Send(kClass, "userSetOnce", {}, properties);
}

void ThinkingAnalyticsSDK::UserAdd(const AnalyticsDictionary& properties) { Send(kClass, "userAdd", {}, properties); }

void ThinkingAnalyticsSDK::SetSuperProperties(const AnalyticsDictionary& properties) {
    Send(kClass, "setSuperProperties", {}, properties);
}

void AppsflyerSDK::SendEvent(std::string_view eventName, const AnalyticsDictionary& eventValues) {
    Send(kClass, "sendEvent", eventName, eventValues);
}

void FirebaseSDK::LogEvent(std::string_view eventName, const AnalyticsDictionary& eventValues) {
    Send(kClass, "logEvent", eventName, eventValues);
}

void FirebaseSDK::SetUserProperty(std::string_view name, std::string_view property) {
    AnalyticsDictionary value = std::string(property);
    Send(kClass, "setUserProperty", name, value);
}

void FacebookSDK::LogAppEvent(std::string_view eventName) {
    engine::AnalyticsBridge::Current().Call(kClass, "logAppEvent", eventName, std::nullopt);
}

void FacebookSDK::LogAppEvent(std::string_view eventName, const AnalyticsDictionary& properties) {
    Send(kClass, "logAppEvent", eventName, properties);
}
