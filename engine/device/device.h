// Facts about the device and the few things the phone does for the game
// outside it: its id, model and system, language and region, the number
// culture, network reachability, the clipboard, opening pages and mails.
//
//   std::string id = engine::Device::Current().UniqueId();
//   engine::Device::SetCurrent(std::make_unique<engine::FakeDevice>());  // tests
//
// One instance serves the process; a desktop device until replaced. The
// harness's reset puts a fresh desktop device back.
//
// The desktop device launches no programs: opening a page or a mail and
// setting the clipboard are appended as JSON lines to "device_requests.jsonl"
// in the data folder, where a developer (or a test) can read them.
// The fake device answers what the test set and records every call as
// "Device.Method(arg1, arg2)".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/text/number.h"

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class DesktopDevice;

class Device {
public:
    using DefaultService = DesktopDevice;  // the desktop one is the real default
    static constexpr bool kQuietDefault = true;
    virtual ~Device() = default;

    static Device& Current();
    // Null puts a fresh desktop device back.
    static void SetCurrent(std::unique_ptr<Device> device);

    // Stable for the data folder: the same on every run that uses it.
    virtual std::string UniqueId() = 0;
    virtual std::string Model() = 0;
    virtual std::string OperatingSystem() = 0;
    virtual std::string AppVersion() = 0;
    // ISO 639-1 code ("en") and its English name ("English"); an empty code
    // and "Unknown" when the system names no language.
    virtual std::string LanguageCode() = 0;
    virtual std::string LanguageName() = 0;
    // ISO 3166 country code ("US"), empty when unknown.
    virtual std::string Region() = 0;
    virtual text::Culture CurrentCulture() = 0;
    virtual NetworkReachability Reachability() = 0;

    virtual void SetClipboard(const std::string& text) = 0;
    virtual std::string Clipboard() = 0;
    virtual void OpenUrl(const std::string& url) = 0;
    // A "mailto:" address with optional subject and body.
    virtual void OpenMail(const std::string& mailtoUrl) = 0;
};

class DesktopDevice final : public Device {
public:
    struct Options {
        std::string appVersion = "1.0.0";
        // Read for a default route; another file in tests.
        std::string routeTable = "/proc/net/route";
    };

    DesktopDevice() : DesktopDevice(Options{}) {}
    explicit DesktopDevice(Options options);

    // The random UUID kept in "device_id" under the data folder, made on
    // first use.
    std::string UniqueId() override;
    // "Desktop <machine>" and "<system> <release>" from uname.
    std::string Model() override;
    std::string OperatingSystem() override;
    std::string AppVersion() override { return options_.appVersion; }
    // From LC_ALL, LC_MESSAGES or LANG, the first one set ("de_AT.UTF-8").
    std::string LanguageCode() override;
    std::string LanguageName() override;
    std::string Region() override;
    text::Culture CurrentCulture() override { return text::Culture::Invariant(); }
    // Local area network while the route table has a default route that is
    // up; else not reachable.
    NetworkReachability Reachability() override;

    void SetClipboard(const std::string& text) override;
    std::string Clipboard() override { return clipboard_; }
    void OpenUrl(const std::string& url) override;
    // Only "mailto:" addresses; anything else is refused with a log line.
    void OpenMail(const std::string& mailtoUrl) override;

private:
    void Record(const std::string& method, const char* field, const std::string& value);

    Options options_;
    std::string id_;
    std::string clipboard_;
};

class FakeDevice final : public Device {
public:
    std::string UniqueId() override;
    std::string Model() override;
    std::string OperatingSystem() override;
    std::string AppVersion() override;
    std::string LanguageCode() override;
    std::string LanguageName() override;
    std::string Region() override;
    text::Culture CurrentCulture() override;
    NetworkReachability Reachability() override;
    void SetClipboard(const std::string& text) override;
    std::string Clipboard() override;
    void OpenUrl(const std::string& url) override;
    void OpenMail(const std::string& mailtoUrl) override;

    // The answers; not recorded as calls.
    std::string uniqueId = "fake-device-id";
    std::string model = "Fake Phone";
    std::string operatingSystem = "FakeOS 1.0";
    std::string appVersion = "1.0.0";
    std::string languageCode = "en";
    std::string languageName = "English";
    std::string region = "US";
    text::Culture culture = text::Culture::Invariant();
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::string clipboard;

    // Every call in order, e.g. "Device.OpenUrl(https://example.com)".
    const std::vector<std::string>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    void Call(const std::string& method, const std::vector<std::string>& args = {});

    std::vector<std::string> calls_;
};

}  // namespace engine
