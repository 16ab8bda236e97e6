#include "engine/device/device.h"

#include <openssl/rand.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/files.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/json/json.h"
#include "engine/log/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !IsHex(text[i])) return false;
    }
    return true;
}

// A random (version 4) UUID in lower-case text.
std::string NewUuid() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) {
        std::random_device rd;
        for (auto& byte : b) byte = static_cast<unsigned char>(rd());
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kDigits[b[i] >> 4]);
        out.push_back(kDigits[b[i] & 0xF]);
    }
    return out;
}

std::string Trimmed(std::string text) {
    const char* space = " \t\r\n";
    size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(space);
    return text.substr(begin, end - begin + 1);
}

// The locale the system shows messages in, e.g. "de_AT.UTF-8".
std::string SystemLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

struct LocaleParts {
    std::string language;  // "de"
    std::string region;    // "AT"
};

LocaleParts SplitLocale(std::string_view locale) {
    LocaleParts parts;
    size_t end = locale.find_first_of("_.@");
    std::string_view lang = locale.substr(0, end);
    for (char c : lang) parts.language.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
    if (parts.language == "c" || parts.language == "posix") parts.language.clear();
    if (parts.language.empty()) return parts;
    if (end != std::string_view::npos && locale[end] == '_') {
        std::string_view rest = locale.substr(end + 1);
        rest = rest.substr(0, rest.find_first_of(".@"));
        for (char c : rest) parts.region.push_back((c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c);
    }
    return parts;
}

const char* LanguageNameOf(std::string_view code) {
    static const std::pair<std::string_view, const char*> kNames[] = {
        {"af", "Afrikaans"}, {"ar", "Arabic"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},
        {"ca", "Catalan"},   {"cs", "Czech"},      {"da", "Danish"},     {"de", "German"},
        {"el", "Greek"},     {"en", "English"},    {"es", "Spanish"},    {"et", "Estonian"},
        {"eu", "Basque"},    {"fa", "Persian"},    {"fi", "Finnish"},    {"fo", "Faroese"},
        {"fr", "French"},    {"he", "Hebrew"},     {"hi", "Hindi"},      {"hr", "Croatian"},
        {"hu", "Hungarian"}, {"id", "Indonesian"}, {"is", "Icelandic"},  {"it", "Italian"},
        {"ja", "Japanese"},  {"ko", "Korean"},     {"lt", "Lithuanian"}, {"lv", "Latvian"},
        {"ms", "Malay"},     {"nb", "Norwegian"},  {"nl", "Dutch"},      {"nn", "Norwegian"},
        {"no", "Norwegian"}, {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},
        {"ru", "Russian"},   {"sk", "Slovak"},     {"sl", "Slovenian"},  {"sr", "Serbian"},
        {"sv", "Swedish"},   {"th", "Thai"},       {"tr", "Turkish"},    {"uk", "Ukrainian"},
        {"vi", "Vietnamese"}, {"zh", "Chinese"},
    };
    for (const auto& entry : kNames) {
        if (entry.first == code) return entry.second;
    }
    return "Unknown";
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string Join(const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += args[i];
    }
    return out;
}

}  // namespace

Device& Device::Current() { return Service<Device>::Get(); }

void Device::SetCurrent(std::unique_ptr<Device> device) { Service<Device>::Install(std::move(device)); }

// ---- Desktop ----

DesktopDevice::DesktopDevice(Options options) : options_(std::move(options)) {}

std::string DesktopDevice::UniqueId() {
    if (!id_.empty()) return id_;
    const std::string& dir = Application::persistentDataPath();
    if (dir.empty()) {
        LogWarning("Device id: no data folder; the id lasts for this run only");
        id_ = NewUuid();
        return id_;
    }
    const fs::path file = fs::path(dir) / "device_id";
    if (std::optional<std::string> text = ReadWholeFile(file)) {
        std::string stored = Trimmed(*text);
        if (IsUuid(stored)) {
            id_ = stored;
            return id_;
        }
        LogWarning("Device id file is damaged; making a new id");
    }
    id_ = NewUuid();
    // Replaced whole, so a killed process never leaves half an id.
    if (!WriteFileReplacing(file, id_ + "\n")) {
        LogWarning("Device id: cannot write " + file.string() + "; the id lasts for this run only");
    }
    return id_;
}

std::string DesktopDevice::Model() {
    utsname u{};
    if (uname(&u) != 0) return "Desktop";
    return std::string("Desktop ") + u.machine;
}

std::string DesktopDevice::OperatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "Unknown";
    return std::string(u.sysname) + " " + u.release;
}

std::string DesktopDevice::LanguageCode() { return SplitLocale(SystemLocale()).language; }

std::string DesktopDevice::LanguageName() { return LanguageNameOf(LanguageCode()); }

std::string DesktopDevice::Region() { return SplitLocale(SystemLocale()).region; }

NetworkReachability DesktopDevice::Reachability() {
    std::ifstream in(options_.routeTable);
    std::string line;
    // The first line names the columns.
    if (!in || !std::getline(in, line)) return NetworkReachability::NotReachable;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (!(fields >> iface >> destination >> gateway >> flags)) continue;
        unsigned long bits = std::strtoul(flags.c_str(), nullptr, 16);
        const unsigned long kRouteUp = 0x1;
        if (destination == "00000000" && (bits & kRouteUp)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    return NetworkReachability::NotReachable;
}

void DesktopDevice::SetClipboard(const std::string& text) {
    clipboard_ = text;
    Record("SetClipboard", "text", text);
}

void DesktopDevice::OpenUrl(const std::string& url) { Record("OpenUrl", "url", url); }

void DesktopDevice::OpenMail(const std::string& mailtoUrl) {
    if (!StartsWithIgnoreCase(mailtoUrl, "mailto:")) {
        LogWarning("OpenMail: not a mailto address; ignored");
        return;
    }
    Record("OpenMail", "url", mailtoUrl);
}

void DesktopDevice::Record(const std::string& method, const char* field, const std::string& value) {
    const std::string& dir = Application::persistentDataPath();
    if (dir.empty()) {
        LogWarning("Device." + method + ": no data folder to record the request in");
        return;
    }
    json::OrderedJson line = json::OrderedJson::object();
    line["method"] = method;
    line[field] = value;
    const fs::path file = fs::path(dir) / "device_requests.jsonl";
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << json::Dump(line) << '\n';
    if (!out.flush()) LogWarning("Device." + method + ": cannot write " + file.string());
}

// ---- Fake ----

void FakeDevice::Call(const std::string& method, const std::vector<std::string>& args) {
    calls_.push_back("Device." + method + "(" + Join(args) + ")");
}

std::string FakeDevice::UniqueId() { Call("UniqueId"); return uniqueId; }
std::string FakeDevice::Model() { Call("Model"); return model; }
std::string FakeDevice::OperatingSystem() { Call("OperatingSystem"); return operatingSystem; }
std::string FakeDevice::AppVersion() { Call("AppVersion"); return appVersion; }
std::string FakeDevice::LanguageCode() { Call("LanguageCode"); return languageCode; }
std::string FakeDevice::LanguageName() { Call("LanguageName"); return languageName; }
std::string FakeDevice::Region() { Call("Region"); return region; }
text::Culture FakeDevice::CurrentCulture() { Call("CurrentCulture"); return culture; }
NetworkReachability FakeDevice::Reachability() { Call("Reachability"); return reachability; }
void FakeDevice::SetClipboard(const std::string& text) { Call("SetClipboard", {text}); clipboard = text; }
std::string FakeDevice::Clipboard() { Call("Clipboard"); return clipboard; }
void FakeDevice::OpenUrl(const std::string& url) { Call("OpenUrl", {url}); }
void FakeDevice::OpenMail(const std::string& mailtoUrl) { Call("OpenMail", {mailtoUrl}); }

}  // namespace engine
