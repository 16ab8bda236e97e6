#include "src/economy/ad_manager.h"

#include "src/config/config_manager.h"
#include "src/data/db.h"
#include "src/service/ad_impression_data.h"
#include "src/service/advertising_proxy.h"
#include "src/service/analytics_bridges.h"
#include "src/service/log_event.h"

namespace {

const auto registered = ConfigManager::RegisterDataInit(900, "AdManager.InitData", [] { AdManager::I().InitData(); });

std::optional<AdImpressionData> Impression(const std::string& json) {
    auto data = AdImpressionData::Parse(json);
    if (!data) engine::LogError("AdManager: an impression report is no JSON object: " + json.substr(0, 200));
    return data;
}

}  // namespace

int IAdLevelFacts::CurrentLevel() const { return DB::User ? DB::User->GetCurrentLevel() : 1; }

void AdManager::Initialize() { I().RegisterAdListener(); }

void AdManager::RegisterAdListener() {
    AdvertisingProxy::RegisterRewardListener(
        [](const std::string& id) { SetCrashlyticsResponseID(id, "rewarded"); },
        [](const std::string& json) {
            auto data = Impression(json);
            if (!data) return;
            LogEvent::I().Ads_Suc(&*data);
            LogEvent::I().Ads_Impression_FireBase(&*data);
            LogEvent::I().Ads_Impression_ThinkingAnalytics(&*data);
        });
    AdvertisingProxy::RegisterInterstitialListener(
        [](const std::string& id) { SetCrashlyticsResponseID(id, "interstitial"); },
        [](const std::string& json) {
            auto data = Impression(json);
            if (!data) return;
            LogEvent::I().Ads_Interstitial(&*data);
            LogEvent::I().Ads_Impression_FireBase(&*data);
            LogEvent::I().Ads_Impression_ThinkingAnalytics(&*data);
        });
    AdvertisingProxy::RegisterBannerListener(
        [](const std::string& id) { SetCrashlyticsResponseID(id, "banner"); },
        [](const std::string& json) {
            auto data = Impression(json);
            if (!data) return;
            int times = 1;
            if (DB::AdsData) {
                times = DB::AdsData->BannerAdvertisingNumber() + 1;
                DB::AdsData->BannerAdvertisingNumber(times);
            }
            LogEvent::I().Ads_Impression_FireBase(&*data);
            LogEvent::I().Track("Ads_Banner").Add("Times", times).Send(false);
            LogEvent::I().Ads_Impression_ThinkingAnalytics(&*data);
        });
}

void AdManager::InitData() { _adsConst = ConfigManager::Instance().GetConfig<::AdsConst>(); }

bool AdManager::bRewardedVideoOk() const { return AdvertisingProxy::IsReadyRewardAd(); }

bool AdManager::bInterstitialAdOk() const { return AdvertisingProxy::IsReadyInterstitial(); }

void AdManager::LoadRewardedVideo() {
    if (!bRewardedVideoOk()) AdvertisingProxy::LoadRewardAd();
}

void AdManager::LoadInterstitial() {
    if (!bInterstitialAdOk()) AdvertisingProxy::LoadInterstitial();
}

void AdManager::ShowRewardedVideo(Callback callback, REWARD_PLACE place) {
    if (!bRewardedVideoOk()) return;
    AdvertisingProxy::ShowRewardAds(std::move(callback), RewardPlaceName(place));
}

void AdManager::ShowInterstitial(Callback callback, INTER_PLACE place) {
    if (bInterstitialAdOk()) {
        AdvertisingProxy::ShowInterstitialAds(std::move(callback), InterPlaceName(place));
        return;
    }
    if (callback) callback("fail");
}

void AdManager::ShowBanner() {
    if (DB::User && DB::User->AdFree()) return;
    AdvertisingProxy::ShowBanner();
}

void AdManager::HideBanner() { AdvertisingProxy::HideBanner(); }

void AdManager::SetCrashlyticsResponseID(const std::string& responseID, const std::string& type) {
    FirebaseSDK::LogCrashCustomKey(type + "_ad_response_id", responseID);
}
