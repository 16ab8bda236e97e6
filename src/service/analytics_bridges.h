// The reporting bridge classes: the game's side of the phone's analytics
// (ThinkingAnalyticsSDK), attribution (AppsflyerSDK), Firebase and Facebook
// app-event classes, as far as the analytics facade uses them. Each call
// names the native class and method it reaches and turns its property
// dictionary into the JSON object the native layer takes; the calls go out
// through engine::AnalyticsBridge.
//
//   AnalyticsDictionary props = {{"Level_ID", 3}};
//   ThinkingAnalyticsSDK::Track("Level_Start", props);
//   FacebookSDK::LogAppEvent("fb_Level");
//
// A dictionary that cannot be written as JSON is logged as
// "ThinkingAnalytics: unexpected exception: " + the error, and the call goes
// on with a null object. Properties named like a secret, or holding the text
// of a configured secret or of the player's login token, are left out (by
// name only in the log): no report carries a secret.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/json/json.h"

// Property names to boxed values, in the order they were added.
using AnalyticsDictionary = engine::json::OrderedJson;

class VeskUtils {
public:
    VeskUtils() = delete;
    // Compact JSON text of the dictionary, or "null" when it cannot be
    // written (logged).
    static std::string ConvertDictionaryToJsonObject(const AnalyticsDictionary& dictionary);

    // The tracking-consent bridge (platform_sdks.cpp): the native side sends
    // the status as the message "OnATTTrack" to the object "VeskUtils".
    struct Delegates {
        std::function<void(const std::string&)> OnATTTrackDelegate;
    };
    static constexpr const char* kObjectName = "VeskUtils";
    static void Initialize();
    static Delegates& Delegate();
};

// A dictionary as the native layer takes it. Every dictionary argument
// converts on the way in; an event sent to several services converts once
// and passes the same object to each.
class AndroidJsonObject {
public:
    AndroidJsonObject(const AnalyticsDictionary& dictionary)  // NOLINT: implicit on purpose
        : text_(VeskUtils::ConvertDictionaryToJsonObject(dictionary)) {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class ThinkingAnalyticsSDK {
public:
    static constexpr const char* kClass = "ThinkingAnalyticsSDK";
    ThinkingAnalyticsSDK() = delete;

    static void Track(std::string_view eventName, const AndroidJsonObject& properties);
    static void TimeEvent(std::string_view eventName);
    static void UserSet(const AndroidJsonObject& properties);
    static void UserSetOnce(const AndroidJsonObject& properties);
    static void UserAdd(const AndroidJsonObject& properties);
    static void SetSuperProperties(const AndroidJsonObject& properties);
    static void Initialize();
};

class AppsflyerConversionDelegate;

class AppsflyerSDK {
public:
    static constexpr const char* kClass = "AppsflyerSDK";
    AppsflyerSDK() = delete;

    static void SendEvent(std::string_view eventName, const AndroidJsonObject& eventValues);
    // The object receiving the message "onConversionDataSuccess".
    static constexpr const char* kObjectName = "AppsflyerObject";
    // Creates the bridge object, sets the customer user id to the device id
    // and initialises the attribution service with the delegate.
    static void Initialize(std::shared_ptr<AppsflyerConversionDelegate> conversionDelegate);
};

class FirebaseSDK {
public:
    static constexpr const char* kClass = "FirebaseSDK";
    FirebaseSDK() = delete;

    static void LogEvent(std::string_view eventName, const AndroidJsonObject& eventValues);
    static void SetUserProperty(std::string_view name, std::string_view property);
    // A custom key and value kept with crash reports.
    static void LogCrashCustomKey(std::string_view key, std::string_view stack);
    static void Initialize();
};

class FacebookSDK {
public:
    static constexpr const char* kClass = "FacebookSDK";
    FacebookSDK() = delete;

    static void LogAppEvent(std::string_view eventName);
    static void LogAppEvent(std::string_view eventName, const AndroidJsonObject& properties);
    static void Initialize();
};
