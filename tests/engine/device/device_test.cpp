#include "engine/device/device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "tests/support/world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Lower-case 8-4-4-4-12 hex with the version 4 and variant bits.
bool IsUuidV4(const std::string& id) {
    if (id.size() != 36 || id[14] != '4' || std::string("89ab").find(id[19]) == std::string::npos) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f');
        if (dash ? id[i] != '-' : !hex) return false;
    }
    return true;
}

TEST(Device, IdIsStablePerDataFolder) {
    shelftest::World world;
    const std::string first = DesktopDevice().UniqueId();
    EXPECT_TRUE(IsUuidV4(first)) << first;
    EXPECT_EQ(DesktopDevice().UniqueId(), first);  // a later run on the same folder
    EXPECT_EQ(ReadFile(fs::path(world.dataDir()) / "device_id"), first + "\n");

    const fs::path other = fs::path(world.dataDir()) / "other";
    fs::create_directory(other);
    Application::SetPersistentDataPath(other.string());
    const std::string second = DesktopDevice().UniqueId();
    EXPECT_TRUE(IsUuidV4(second)) << second;
    EXPECT_NE(second, first);

    // A damaged id file is replaced, with a log line.
    WriteFile(other / "device_id", "not-an-id");
    const std::string third = DesktopDevice().UniqueId();
    EXPECT_TRUE(IsUuidV4(third)) << third;
    EXPECT_NE(third, "not-an-id");
    EXPECT_TRUE(world.Logged("Device id file is damaged"));
    EXPECT_EQ(DesktopDevice().UniqueId(), third);
}

TEST(Device, DesktopRecordsRequestsInsteadOfLaunchingAnything) {
    shelftest::World world;
    DesktopDevice device;
    const std::string hostile = "https://example.com/a?b=1&c=$(touch pwned);x`id`";
    device.OpenUrl(hostile);
    device.OpenMail("mailto:feedback@example.com?subject=Hi%20there&body=\"quoted\"");
    device.SetClipboard("code 123\nline two");
    device.OpenMail("https://example.com/not-a-mail");

    EXPECT_EQ(device.Clipboard(), "code 123\nline two");
    EXPECT_TRUE(world.Logged("OpenMail: not a mailto address"));
    EXPECT_FALSE(fs::exists("pwned"));

    std::ifstream in(fs::path(world.dataDir()) / "device_requests.jsonl");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    const std::vector<nlohmann::json> want = {
        {{"method", "OpenUrl"}, {"url", hostile}},
        {{"method", "OpenMail"}, {"url", "mailto:feedback@example.com?subject=Hi%20there&body=\"quoted\""}},
        {{"method", "SetClipboard"}, {"text", "code 123\nline two"}},
    };
    EXPECT_EQ(lines, want);
}

TEST(Device, DesktopReachabilityFollowsTheDefaultRoute) {
    shelftest::World world;
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case {
        const char* what;
        std::optional<std::string> table;
        NetworkReachability want;
    };
    const Case cases[] = {
        {"default route up",
         header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                  "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"only a local subnet", header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         NetworkReachability::NotReachable},
        {"default route down", header + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n",
         NetworkReachability::NotReachable},
        {"header only", header, NetworkReachability::NotReachable},
        {"no table", std::nullopt, NetworkReachability::NotReachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = fs::path(world.dataDir()) / "route";
        fs::remove(path);
        if (c.table) WriteFile(path, *c.table);
        DesktopDevice device(DesktopDevice::Options{.appVersion = "2.3.4", .routeTable = path.string()});
        EXPECT_EQ(device.Reachability(), c.want);
        EXPECT_EQ(device.AppVersion(), "2.3.4");
    }
}

// Sets the locale variables for one scope and puts them back after.
class LocaleEnv {
public:
    LocaleEnv(const char* lcAll, const char* lcMessages, const char* lang) {
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(kNames[i]);
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        Set(0, lcAll);
        Set(1, lcMessages);
        Set(2, lang);
    }
    ~LocaleEnv() {
        for (int i = 0; i < 3; ++i) Set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
    }

private:
    static void Set(int i, const char* value) {
        if (value) {
            setenv(kNames[i], value, 1);
        } else {
            unsetenv(kNames[i]);
        }
    }
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[3];
};

TEST(Device, DesktopLanguageAndRegionFromTheLocale) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        const char *code, *name, *region;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_AT.UTF-8", "de", "German", "AT"},
        {"fr_CA.UTF-8", "ja_JP", "en_US.UTF-8", "fr", "French", "CA"},
        {"", "ja_JP.eucJP", "en_US.UTF-8", "ja", "Japanese", "JP"},  // empty counts as unset
        {nullptr, nullptr, "zh_CN.GB18030", "zh", "Chinese", "CN"},
        {nullptr, nullptr, "sr_RS@latin", "sr", "Serbian", "RS"},
        {nullptr, nullptr, "pt", "pt", "Portuguese", ""},
        {nullptr, nullptr, "EN_gb", "en", "English", "GB"},
        {nullptr, nullptr, "xx_YY", "xx", "Unknown", "YY"},
        {nullptr, nullptr, "C.UTF-8", "", "Unknown", ""},
        {"POSIX", nullptr, "de_DE", "", "Unknown", ""},
        {nullptr, nullptr, nullptr, "", "Unknown", ""},
    };
    DesktopDevice device;
    for (const Case& c : cases) {
        LocaleEnv env(c.lcAll, c.lcMessages, c.lang);
        SCOPED_TRACE(c.lang ? c.lang : "(unset)");
        EXPECT_EQ(device.LanguageCode(), c.code);
        EXPECT_EQ(device.LanguageName(), c.name);
        EXPECT_EQ(device.Region(), c.region);
    }
}

TEST(Device, FakeAnswersAsScriptedAndRecordsEveryCall) {
    shelftest::World world;
    auto owned = std::make_unique<FakeDevice>();
    FakeDevice& fake = *owned;
    fake.reachability = NetworkReachability::ReachableViaCarrierDataNetwork;
    fake.culture = text::Culture{',', '.'};
    fake.uniqueId = "id-42";
    Device::SetCurrent(std::move(owned));

    Device& d = Device::Current();
    EXPECT_EQ(d.UniqueId(), "id-42");
    EXPECT_EQ(d.Reachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(d.CurrentCulture().decimalSeparator, ',');
    d.OpenUrl("https://example.com/store");
    d.OpenMail("mailto:a@b.c");
    d.SetClipboard("copied");
    EXPECT_EQ(d.Clipboard(), "copied");

    EXPECT_EQ(fake.calls(), (std::vector<std::string>{
                                "Device.UniqueId()",
                                "Device.Reachability()",
                                "Device.CurrentCulture()",
                                "Device.OpenUrl(https://example.com/store)",
                                "Device.OpenMail(mailto:a@b.c)",
                                "Device.SetClipboard(copied)",
                                "Device.Clipboard()",
                            }));
    EXPECT_FALSE(fs::exists(fs::path(world.dataDir()) / "device_requests.jsonl"));

    // The harness reset brings back a desktop device.
    RunResets();
    EXPECT_NE(dynamic_cast<DesktopDevice*>(&Device::Current()), nullptr);
}

}  // namespace
}  // namespace engine
