/*
 * Answers native calls without a phone. The desktop bridge acts only on a share, which it logs and
 * reports as successful by message, and on the country code; the fake records a call, runs its
 * scripted reaction, then looks up the answer.
 */
#include "engine/bridge/platform_bridge.h"

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/device/device.h"

namespace engine {

namespace {

// Held apart from any bridge, so replacing the service does not lose the shares.
std::vector<DesktopPlatformBridge::Share>& ShareLog() {
    static ResetSlot<std::vector<DesktopPlatformBridge::Share>> shares;
    return *shares;
}

}  // namespace

void DesktopPlatformBridge::Call(std::string_view cls, std::string_view method, std::vector<std::string> args) {
    if (method != "shareLink") return;
    // Pads a short list with empty strings and drops extras, so both reads below are valid: a lone
    // link gets an empty quote.
    args.resize(2);
    ShareLog().push_back({std::string(cls), args[0], args[1]});
    SendMessage(std::string(cls), "OnShare", "success");
}

const std::vector<DesktopPlatformBridge::Share>& DesktopPlatformBridge::Shares() { return ShareLog(); }

std::string DesktopPlatformBridge::CallText(std::string_view cls, std::string_view method, std::vector<std::string>) {
    if (cls == "PlatformHelper" && method == "getCountryCode") return Device::Current().Region();
    return {};
}

// No arguments still give the brackets, as in "PlatformHelper.getCountryCode()".
void FakePlatformBridge::Record(std::string_view cls, std::string_view method, const std::vector<std::string>& args) {
    std::string line = std::string(cls) + "." + std::string(method) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += ", ";
        line += args[i];
    }
    lines_.push_back(line + ")");
}

void FakePlatformBridge::React(std::string_view cls, std::string_view method, const std::vector<std::string>& args) {
    auto it = reactions_.find({std::string(cls), std::string(method)});
    if (it == reactions_.end()) return;
    auto run = it->second;  // a reaction may replace itself
    run(args);
}

void FakePlatformBridge::Call(std::string_view cls, std::string_view method, std::vector<std::string> args) {
    Record(cls, method, args);
    React(cls, method, args);
}

std::string FakePlatformBridge::CallText(std::string_view cls, std::string_view method, std::vector<std::string> args) {
    Record(cls, method, args);
    React(cls, method, args);
    // Looked up after the reaction, so a reaction that calls SetAnswer decides the answer to this
    // same call.
    auto it = answers_.find({std::string(cls), std::string(method)});
    return it == answers_.end() ? std::string() : it->second;
}

}  // namespace engine
