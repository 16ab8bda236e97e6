/*
 * Replaces the platform bridge with a fake one and hooks a reaction onto the ad calls made to
 * AdvertisingProxy. A full-screen show is logged first, then its close report goes back to the
 * game as a message or waits in held_ until Release. Banner calls are logged and flip a flag, with
 * no report.
 */
#include "tests/support/fake_ads.h"

#include "engine/core/kernel.h"
#include "engine/core/service.h"

namespace shelftest {

namespace {

// Both values go into the JSON unescaped, so a quote or backslash in a placement or status would
// break it.
std::string CloseReport(const std::string& placement, const std::string& status) {
    return R"({"Placement":")" + placement + R"(","Status":")" + status + R"(","Mediation":"Fake"})";
}

}  // namespace

FakeAds::FakeAds() : bridge_(std::make_shared<engine::FakePlatformBridge>()) {
    engine::Service<engine::PlatformBridge>::Install(bridge_);
    Ready();
    // status is a pointer so that a test can change the scripted outcome after construction; it is
    // read at each show.
    auto show = [this](const char* kind, const char* method, const std::string* status) {
        return [this, kind, method, status](const std::vector<std::string>& args) {
            const std::string placement = args.empty() ? "" : args[0];
            // Runs before hold and the status are read, so an onShow callback can still change
            // both for this very show.
            Shown(std::string(kind) + "(" + placement + ")");
            if (hold) {
                // The status is fixed here: changing it before Release leaves this report as it
                // was.
                held_.emplace_back(method, CloseReport(placement, *status));
            } else {
                Send(method, CloseReport(placement, *status));
            }
        };
    };
    bridge_->SetReaction("AdvertisingProxy", "showRewardAds", show("rewarded", "OnRewardAdClose", &rewardedStatus));
    bridge_->SetReaction("AdvertisingProxy", "showInterstitialAds",
                         show("interstitial", "OnInterstitialAdClose", &interstitialStatus));
    bridge_->SetReaction("AdvertisingProxy", "showBanner", [this](const std::vector<std::string>&) {
        Shown("banner.show");
        banner = true;
    });
    bridge_->SetReaction("AdvertisingProxy", "hideBanner", [this](const std::vector<std::string>&) {
        Shown("banner.hide");
        banner = false;
    });
    // The readiness answers follow the flags at the moment of each call.
    bridge_->SetReaction("AdvertisingProxy", "isReadyRewardAd", [this](const std::vector<std::string>&) { Ready(); });
    bridge_->SetReaction("AdvertisingProxy", "isReadyInterstitial",
                         [this](const std::vector<std::string>&) { Ready(); });
}

void FakeAds::Ready() {
    bridge_->SetAnswer("AdvertisingProxy", "isReadyRewardAd", rewardedReady ? "true" : "false");
    bridge_->SetAnswer("AdvertisingProxy", "isReadyInterstitial", interstitialReady ? "true" : "false");
}

void FakeAds::Shown(const std::string& what) {
    shows.push_back(what);
    if (onShow) onShow(what);
}

bool FakeAds::Release() {
    // Emptying held_ before sending keeps a second Release from repeating a report.
    auto held = std::move(held_);
    held_.clear();
    for (auto& [method, text] : held) Send(method, text);
    return !held.empty();
}

void FakeAds::Send(const std::string& method, const std::string& text) {
    engine::SendMessage("AdvertisingProxy", method, text);
}

std::string FakeAds::Take() {
    std::string out;
    // Shows "banner.show" and "banner.hide" give "banner.show banner.hide"; a second Take then
    // gives an empty string.
    for (const std::string& s : shows) out += (out.empty() ? "" : " ") + s;
    shows.clear();
    return out;
}

}  // namespace shelftest
