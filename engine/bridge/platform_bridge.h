// The phone's native platform classes as the game reaches them at start-up
// and after: tracking consent, the platform helper (country code), the
// attribution, ad-mediation, app-analytics and social SDKs. One call names
// the native class, its method and its text arguments in order; a call
// with an answer (CallText) returns the native layer's text. Answers that
// the native side sends later arrive as native messages to named scene
// objects (engine::SendMessage), delivered on the next frame as on the phone.
//
//   engine::PlatformBridge::Current().Call("AdvertisingProxy", "initialize", {"Admob"});
//   std::string country = engine::PlatformBridge::Current().CallText("PlatformHelper", "getCountryCode", {});
//   auto fake = std::make_unique<engine::FakePlatformBridge>();   // tests
//   fake->SetAnswer("PlatformHelper", "getCountryCode", "DE");
//   engine::PlatformBridge::SetCurrent(std::move(fake));
//
// One instance serves the process: a desktop one until replaced; the
// harness's reset puts a fresh desktop one back. Main thread only.
//
// The desktop bridge has no native layer: calls do nothing, the country
// code is the device's region, other answers are empty. The fake records
// every call in order as "Class.method(arg, arg)" and answers from a script
// (empty when unscripted).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;

    static PlatformBridge& Current();
    // Null puts a fresh desktop bridge back.
    static void SetCurrent(std::unique_ptr<PlatformBridge> bridge);

    virtual void Call(std::string_view cls, std::string_view method, std::vector<std::string> args) = 0;
    virtual std::string CallText(std::string_view cls, std::string_view method, std::vector<std::string> args) = 0;
};

class DesktopPlatformBridge final : public PlatformBridge {
public:
    void Call(std::string_view cls, std::string_view method, std::vector<std::string> args) override;
    std::string CallText(std::string_view cls, std::string_view method, std::vector<std::string> args) override;
};

class FakePlatformBridge final : public PlatformBridge {
public:
    void Call(std::string_view cls, std::string_view method, std::vector<std::string> args) override;
    std::string CallText(std::string_view cls, std::string_view method, std::vector<std::string> args) override;

    void SetAnswer(std::string cls, std::string method, std::string answer) {
        answers_[{std::move(cls), std::move(method)}] = std::move(answer);
    }
    const std::vector<std::string>& Lines() const { return lines_; }
    void ClearCalls() { lines_.clear(); }

private:
    void Record(std::string_view cls, std::string_view method, const std::vector<std::string>& args);

    std::vector<std::string> lines_;
    std::map<std::pair<std::string, std::string>, std::string> answers_;
};

}  // namespace engine
