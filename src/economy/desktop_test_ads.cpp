/*
 * Plays the part of an ad network on the desktop by intercepting the bridge calls for the
 * AdvertisingProxy class and passing the others on. A show request opens a panel, which reports
 * its impression when it starts and its result when it ends, both as messages to the
 * AdvertisingProxy object. The setting is read at each request, so a change takes effect with the
 * next call.
 */
#include "src/economy/desktop_test_ads.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/settings/settings.h"
#include "engine/text/format.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "src/service/advertising_proxy.h"
#include "src/ui/hud_parts.h"

namespace {

using engine::GameObject;
using namespace HudParts;

bool TestAdsOn() { return engine::settings::Bool("ads.testAds", false); }

// A root canvas over every screen of the game.
GameObject* TopCanvas(const char* name, int order) {
    GameObject* go = GameObject::Create(name);
    go->UseTransform<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    // The panel uses order 900 and the banner 800, so an ad covers the banner.
    canvas->sortingOrder = order;
    go->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 0.0f;
    // Kept across scene loads, so a change of scene does not take an ad away before it has
    // reported.
    engine::DontDestroyOnLoad(go);
    return go;
}

std::string Impression(bool rewarded, const std::string& placement) {
    return std::string(R"({"AdsType":")") + (rewarded ? "Rewarded" : "Interstitial") +
           R"(","Mediation":"DesktopTest","AdUnit":"test-unit","Value":1000,"Precision":"estimated","Placement":")" +
           placement + R"(","CurrencyCode":"USD"})";
}

}  // namespace

void DesktopAdsBridge::Call(std::string_view cls, std::string_view method, std::vector<std::string> args) {
    if (cls != AdvertisingProxy::kClass) return _desktop.Call(cls, method, std::move(args));
    const std::string placement = args.empty() ? "" : args[0];
    if (method == "showRewardAds" || method == "showInterstitialAds") {
        const bool rewarded = method == "showRewardAds";
        if (!TestAdsOn()) {
            // Without test ads the request is still answered with a close report, so whoever waits
            // for the result is not left hanging.
            engine::SendMessage(AdvertisingProxy::kObjectName, rewarded ? "OnRewardAdClose" : "OnInterstitialAdClose",
                                R"({"Status":"fail"})");
            return;
        }
        TestAdPanel::Open(rewarded, placement);
    } else if (method == "showBanner") {
        // With the setting off this amounts to hiding, which also removes a banner shown while it
        // was on.
        TestAdBanner::Show(TestAdsOn());
    } else if (method == "hideBanner") {
        TestAdBanner::Show(false);
    }
}

std::string DesktopAdsBridge::CallText(std::string_view cls, std::string_view method, std::vector<std::string> args) {
    if (cls != AdvertisingProxy::kClass) return _desktop.CallText(cls, method, std::move(args));
    if (method == "isReadyRewardAd" || method == "isReadyInterstitial") return TestAdsOn() ? "true" : "false";
    // Text calls other than the two ready queries answer with an empty string.
    return {};
}

TestAdPanel* TestAdPanel::Open(bool rewarded, const std::string& placement) {
    if (GameObject* old = engine::FindObject(kObjectName)) engine::Destroy(old);
    GameObject* root = TopCanvas(kObjectName, 900);
    GameObject* shade = Node("Shade", root, {0, 0}, {0, 0});
    Stretch(*shade);
    Picture(shade, "", {0.05f, 0.06f, 0.1f, 0.96f}, true);
    auto* panel = root->AddComponent<TestAdPanel>();
    panel->rewarded = rewarded;
    panel->placement = placement;
    Label(Node("Title", root, {900, 200}, {0, 200}), "Test ad", 120, kWhite);
    Label(Node("Kind", root, {900, 100}, {0, 40}), (rewarded ? "Rewarded video - " : "Interstitial - ") + placement,
          48, kLightBlue);
    panel->countdown = Label(Node("Countdown", root, {400, 160}, {0, -150}), "3", 110, kGold);
    MButton* close = Button(root, "CloseBtn", {140, 140}, {-110, -110}, kRed, "X", nullptr, {}, {1.0f, 1.0f});
    close->onClick.Add(engine::Bind(panel, &TestAdPanel::ClickClose));
    return panel;
}

// Open sets rewarded and placement after AddComponent, so the report that needs them waits for
// Start.
void TestAdPanel::Start() {
    _shownAt = engine::Time::realtimeSinceStartup();
    engine::SendMessage(AdvertisingProxy::kObjectName, rewarded ? "OnRewardAdImpression" : "OnInterstitialAdImpression",
                        Impression(rewarded, placement));
}

void TestAdPanel::Update() {
    if (_done) return;
    const double left = kSeconds - (engine::Time::realtimeSinceStartup() - _shownAt);
    // Rounded up, so a started second still counts: 2.1 seconds left shows 3, exactly 2.0 shows 2,
    // and 0 appears only as the panel closes.
    if (engine::Text* t = countdown.get()) t->text = std::to_string(static_cast<int>(std::ceil(std::max(0.0, left))));
    if (left <= 0) Finish(true);
}

void TestAdPanel::ClickClose(MButton* /*button*/) { Finish(false); }

// The countdown and the close button both end here, and _done lets only the first through, so one
// ad gives one result.
void TestAdPanel::Finish(bool watched) {
    if (_done) return;
    _done = true;
    const std::string status = rewarded ? (watched ? "succ" : "fail") : "closed";
    engine::SendMessage(AdvertisingProxy::kObjectName, rewarded ? "OnRewardAdClose" : "OnInterstitialAdClose",
                        R"({"Placement":")" + placement + R"(","Status":")" + status + R"(","Mediation":"DesktopTest"})");
    engine::Destroy(gameObject());
}

// Finds the strip by its object name instead of keeping a pointer, so showing a shown banner or
// hiding a hidden one changes nothing.
void TestAdBanner::Show(bool on) {
    GameObject* banner = engine::FindObject(kObjectName);
    if (!on) {
        if (banner) engine::Destroy(banner);
        return;
    }
    if (banner) return;
    GameObject* root = TopCanvas(kObjectName, 800);
    GameObject* strip = Node("Strip", root, {1080, 150}, {0, 75}, kBottom);
    Picture(strip, "", {0.12f, 0.14f, 0.2f, 0.92f});
    Label(Node("Text", strip, {1000, 110}, {0, 0}), "Test banner", 52, kWhite);
}
