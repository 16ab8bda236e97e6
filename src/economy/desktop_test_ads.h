// The desktop's own ad network, clearly a test ad. With the setting
// "ads.testAds" on, a rewarded or interstitial ad is always ready; showing
// one puts a full-screen "Test ad" panel over everything with a countdown of
// kSeconds of real time and a close button. When the countdown ends the
// panel closes and reports what a phone's network would: "succ" for a
// rewarded ad, "closed" for an interstitial, after an impression report;
// closed early, a rewarded ad reports "fail" (an interstitial still
// "closed"). The banner is a labelled strip at the bottom. With the
// setting off no ad is ever ready. Every other native call goes to the
// desktop bridge.
//
//   engine::Service<engine::PlatformBridge>::Install(std::make_shared<DesktopAdsBridge>());
#pragma once

#include <memory>
#include <string>

#include "engine/bridge/platform_bridge.h"
#include "engine/core/component.h"
#include "engine/ui/text.h"
#include "src/ui/mbutton.h"

class DesktopAdsBridge final : public engine::PlatformBridge {
public:
    void Call(std::string_view cls, std::string_view method, std::vector<std::string> args) override;
    std::string CallText(std::string_view cls, std::string_view method, std::vector<std::string> args) override;

private:
    engine::DesktopPlatformBridge _desktop;
};

class TestAdPanel : public engine::Component {
public:
    static constexpr double kSeconds = 3.0;
    static constexpr const char* kObjectName = "TestAdPanel";

    bool rewarded = false;
    std::string placement;
    engine::Ref<engine::Text> countdown;

    // Opens the panel for one ad.
    static TestAdPanel* Open(bool rewarded, const std::string& placement);
    void ClickClose(MButton* button);

protected:
    void Start() override;
    void Update() override;

private:
    void Finish(bool watched);
    double _shownAt = 0;
    bool _done = false;
};

// The banner strip; Show(false) hides it.
class TestAdBanner {
public:
    static constexpr const char* kObjectName = "TestAdBanner";
    static void Show(bool on);
};
