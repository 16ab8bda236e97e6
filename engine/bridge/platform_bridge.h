// The phone's native platform classes as the game reaches them at start-up
// and after: tracking consent, the platform helper (country code), the
// attribution, ad-mediation, app-analytics and social SDKs. One call names
// the native class, its method and its text arguments in order; a call
// with an answer (CallText) returns the native layer's text. Answers that
// the native side sends later arrive as native messages to named scene
// objects (engine::SendMessage), delivered on the next frame as on the phone.
//
//   engine::Service<engine::PlatformBridge>::Get().Call("AdvertisingProxy", "initialize", {"Admob"});
//   std::string country =
//       engine::Service<engine::PlatformBridge>::Get().CallText("PlatformHelper", "getCountryCode", {});
//   auto fake = std::make_shared<engine::FakePlatformBridge>();   // tests
//   fake->SetAnswer("PlatformHelper", "getCountryCode", "DE");
//   engine::Service<engine::PlatformBridge>::Install(fake);
//
// One instance serves the process, held by its service slot: a desktop one
// until replaced; the harness's reset puts a fresh desktop one back. Main
// thread only.
//
// The desktop bridge has no native layer: calls do nothing, the country
// code is the device's region, other answers are empty. The fake records
// every call in order as "Class.method(arg, arg)" and answers from a script
// (empty when unscripted); a scripted reaction runs after the call is
// recorded, so a test can answer a call the way the native side would:
//
//   fake->SetReaction("AdvertisingProxy", "showRewardAds", [](const std::vector<std::string>& args) {
//       engine::SendMessage("AdvertisingProxy", "OnRewardAdClose", R"({"Status":"succ"})");
//   });
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class DesktopPlatformBridge;

class PlatformBridge {
public:
    using DefaultService = DesktopPlatformBridge;  // the desktop one is the real default
    static constexpr bool kQuietDefault = true;
    virtual ~PlatformBridge() = default;

    virtual void Call(std::string_view cls, std::string_view method, std::vector<std::string> args) = 0;
    virtual std::string CallText(std::string_view cls, std::string_view method, std::vector<std::string> args) = 0;
};

// A desktop has no social network: a "shareLink" call (link, quote) is
// recorded and answered "success" through "OnShare" on the object named as
// its class.
class DesktopPlatformBridge final : public PlatformBridge {
public:
    struct Share {
        std::string cls, link, quote;
    };
    void Call(std::string_view cls, std::string_view method, std::vector<std::string> args) override;
    std::string CallText(std::string_view cls, std::string_view method, std::vector<std::string> args) override;
    // Every share of the process, in order.
    static const std::vector<Share>& Shares();
};

class FakePlatformBridge final : public PlatformBridge {
public:
    void Call(std::string_view cls, std::string_view method, std::vector<std::string> args) override;
    std::string CallText(std::string_view cls, std::string_view method, std::vector<std::string> args) override;

    void SetAnswer(std::string cls, std::string method, std::string answer) {
        answers_[{std::move(cls), std::move(method)}] = std::move(answer);
    }
    void SetReaction(std::string cls, std::string method, std::function<void(const std::vector<std::string>&)> run) {
        reactions_[{std::move(cls), std::move(method)}] = std::move(run);
    }
    const std::vector<std::string>& Lines() const { return lines_; }
    void ClearCalls() { lines_.clear(); }

private:
    void Record(std::string_view cls, std::string_view method, const std::vector<std::string>& args);

    std::vector<std::string> lines_;
    void React(std::string_view cls, std::string_view method, const std::vector<std::string>& args);

    std::map<std::pair<std::string, std::string>, std::string> answers_;
    std::map<std::pair<std::string, std::string>, std::function<void(const std::vector<std::string>&)>> reactions_;
};

}  // namespace engine
