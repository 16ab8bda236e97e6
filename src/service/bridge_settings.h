// The service-account identifiers the bridge classes pass to the phone's
// SDKs: one object per setting asset of the same name in the settings file
// ("AdmobAdSetting", "AppLovinMaxSetting", "IronsourceSetting",
// "AppsflyerSetting", "ThinkingAnalyticsSetting", "FacebookSetting"), read
// when a bridge initialises. Every field is empty text unless the
// installation sets it; a member that is not text is taken as empty.
//
//   std::string key = AppsflyerSetting::Load().AppKey;
//   std::string unit = AdmobAdSetting::Load().android.RewardUnitID;
#pragma once

#include <string>

struct AdmobAdSetting {
    struct AdConfig {
        std::string AppID, RewardUnitID, InterstitialID, BannerID;
    };
    AdConfig android, iOS;
    static AdmobAdSetting Load();
};

struct AppLovinMaxSetting {
    struct AdConfig {
        std::string AppID, AdmobAppID, RewardUnitID, InterstitialID, BannerID;
    };
    AdConfig android, iOS;
    static AppLovinMaxSetting Load();
};

struct IronsourceSetting {
    struct AdConfig {
        std::string AppID, AdmobAppID;
    };
    AdConfig android, iOS;
    static IronsourceSetting Load();
};

struct AppsflyerSetting {
    std::string AppKey, AppleID;
    static AppsflyerSetting Load();
};

struct ThinkingAnalyticsSetting {
    std::string AppKey, ServerUrl;
    static ThinkingAnalyticsSetting Load();
};

struct FacebookSetting {
    std::string AppID;
    static FacebookSetting Load();
};

// The phone's elapsed-time clock.
class SuperTimer {
public:
    static constexpr const char* kClass = "com.quorvane.andriodtime.TimeActivity";
    // Whole seconds since the device started: the native milliseconds
    // times 0.001 in single precision, rounded down. Where the native layer
    // gives no number (the desktop), the device's own uptime.
    static int GetDeviceRunTime();
};
