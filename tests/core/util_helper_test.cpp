#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/failure.h"
#include "engine/device/device.h"
#include "engine/time/clock.h"
#include "engine/ui/sprite.h"
#include "src/core/util_helper.h"
#include "tests/support/world.h"

namespace utiltest {
enum class Fruit { Apple, Pear = 5, Plum = 2 };
}  // namespace utiltest

template <>
struct EnumExtend::Names<utiltest::Fruit> {
    static constexpr Entry<utiltest::Fruit> table[] = {
        {utiltest::Fruit::Apple, "Apple"}, {utiltest::Fruit::Pear, "Pear"}, {utiltest::Fruit::Plum, "Plum"}};
};

namespace {

using utiltest::Fruit;
using Util::Helper::FormatTimer;
using engine::Sprite;

TEST(UtilHelper, FormatTimerPatterns) {
    struct Case {
        int seconds;
        const char* pattern;
        bool shifty;
        const char* want;
    };
    const Case cases[] = {
        {3725, "hh:mm:ss", false, "01:02:05"}, {125, "hh:mm:ss", true, "02:05"},
        {25 * 3600, "hh:mm:ss", false, "25:00:00"}, {100 * 3600, "hh:mm:ss", true, "100:00:00"},
        {125, "mm:ss", false, "02:05"},        {-30, "mm:ss", false, "00:-30"},
        {3599, "hh:mm:ss", true, "59:59"},     {3600, "hh:mm:ss", true, "01:00:00"},
        {0, "hh:mm:ss", true, "00:00"},        {-3725, "hh:mm:ss", false, "-01:-02:-05"},
        {-3599, "hh:mm:ss", true, "-59:-59"},  {3725, "ss s mm hh", false, "05 s 02 01"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimer(c.seconds, c.pattern, c.shifty), c.want) << c.seconds << " " << c.pattern;
}

// A naive "local minus local epoch" is an hour off in summer in New York
// and wraps after 2038.
TEST(UtilHelper, TimeStampOfLocalTimesIsTrueUnixSecondsAcrossDstAndPast2038) {
    shelftest::World w({.zone = "America/New_York"});
    struct Case {
        engine::CivilTime local;
        int64_t wantUtcMs;
    };
    using shelftest::World;
    const Case cases[] = {
        {{2026, 1, 15, 12, 0, 0}, World::UtcMs(2026, 1, 15, 17, 0, 0)},
        {{2026, 3, 8, 1, 30, 0}, World::UtcMs(2026, 3, 8, 6, 30, 0)},
        {{2026, 3, 8, 3, 30, 0}, World::UtcMs(2026, 3, 8, 7, 30, 0)},
        {{2026, 7, 1, 12, 0, 0}, World::UtcMs(2026, 7, 1, 16, 0, 0)},
        {{2040, 7, 1, 12, 0, 0}, World::UtcMs(2040, 7, 1, 16, 0, 0)},
        {{1969, 12, 31, 19, 0, 0, 500}, 0},
    };
    for (const Case& c : cases) {
        int64_t stamp = Util::Helper::DateTimeToTimeStamp(c.local);
        EXPECT_EQ(stamp, c.wantUtcMs / 1000) << c.local.year << "-" << c.local.month << "-" << c.local.day;
        engine::CivilTime back = Util::Helper::TimeStampToDateTime(stamp);
        EXPECT_EQ(back.year * 100000000LL + back.month * 1000000 + back.day * 10000 + back.hour * 100 + back.minute,
                  c.local.year * 100000000LL + c.local.month * 1000000 + c.local.day * 10000 + c.local.hour * 100 +
                      c.local.minute);
    }
    EXPECT_GT(Util::Helper::DateTimeToTimeStamp({2040, 7, 1, 12, 0, 0}), int64_t{INT32_MAX});
    EXPECT_NO_THROW(Util::Helper::TimeStampToDateTime(922'337'203'685));
    EXPECT_THROW(Util::Helper::TimeStampToDateTime(922'337'203'686), engine::Failure);
}

TEST(UtilObject, LooseValuesConvertSoftly) {
    shelftest::World w;
    struct Case {
        std::any data;
        const char* want;
    };
    const Case cases[] = {
        {std::any(), ""},
        {std::any(nullptr), ""},
        {std::any(std::string("fb_summer")), "fb_summer"},
        {std::any(static_cast<const char*>("organic")), "organic"},
        {std::any(static_cast<const char*>(nullptr)), ""},
        {std::any(12), "12"},
        {std::any(int64_t{-5000000000}), "-5000000000"},
        {std::any(1.5), "1.5"},
        {std::any(0.1f), "0.1"},
        {std::any(true), "True"},
    };
    for (const Case& c : cases) EXPECT_EQ(Util::Object::AsString(c.data), c.want) << c.want;
    EXPECT_TRUE(w.logs().empty());
    EXPECT_EQ(Util::Object::AsString(std::any(std::vector<int>{1})), "");
    EXPECT_TRUE(w.Logged("Util.Object.AsString"));

    EXPECT_FALSE(Util::Object::AsBool(std::any()));
    EXPECT_TRUE(Util::Object::AsBool(std::any(true)));
    EXPECT_FALSE(Util::Object::AsBool(std::any(false)));
    w.ClearLogs();
    EXPECT_FALSE(Util::Object::AsBool(std::any(1)));
    EXPECT_TRUE(w.Logged("Util.Object.AsBool"));
}

TEST(UtilHelper, LimitLengthTrimsAndCountsUtf16UnitsAsUtf8Bytes) {
    struct Case {
        const char* text;
        int bytes;
        const char* want;
    };
    const Case cases[] = {
        {"  abc  ", 10, "abc"},
        {"h\u00e9llo", 3, "h\u00e9"},
        {"\u4e2d\u6587", 5, "\u4e2d"},
        {"a\U0001F600b", 4, "a"},  // the pair counts 3 + 3 and is never split
        {"a\U0001F600b", 7, "a\U0001F600"},
        {"a\U0001F600b", 8, "a\U0001F600b"},
        {" \t\n ", 5, ""},
        {"\u3000x y\u00a0", 5, "x y"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Util::Helper::LimitLength(c.text, c.bytes), c.want) << c.text;
}

TEST(UtilHelper, ColorsBytesAndReachability) {
    shelftest::World w;
    struct Case {
        const char* hex;
        glm::u8vec4 want;
    };
    const Case cases[] = {
        {"", {0, 0, 0, 255}},          {"#FF8000", {255, 128, 0, 255}}, {"ff800080", {255, 128, 0, 128}},
        {"1234567", {0x12, 0x34, 0x56, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(Util::Helper::ColorFromHex(c.hex), c.want) << c.hex;
    EXPECT_TRUE(w.logs().empty());
    EXPECT_EQ(Util::Helper::ColorFromHex("#12345"), glm::u8vec4(0, 0, 0, 255));
    EXPECT_EQ(Util::Helper::ColorFromHex("zz0000"), glm::u8vec4(0, 0, 0, 255));
    EXPECT_EQ(w.CountLogged("Util.Helper.ColorFromHex"), 2);

    EXPECT_EQ(Util::Helper::BitConvert("abcdefghij"), 0x6867666564636261LL);
    EXPECT_EQ(Util::Helper::BitConvert("\xff\xff\xff\xff\xff\xff\xff\xff"), -1);
    EXPECT_THROW(Util::Helper::BitConvert("abc"), engine::Failure);

    auto device = std::make_unique<engine::FakeDevice>();
    engine::FakeDevice* fake = device.get();
    engine::Device::SetCurrent(std::move(device));
    const std::pair<engine::NetworkReachability, bool> nets[] = {
        {engine::NetworkReachability::NotReachable, false},
        {engine::NetworkReachability::ReachableViaCarrierDataNetwork, true},
        {engine::NetworkReachability::ReachableViaLocalAreaNetwork, true}};
    for (const auto& n : nets) {
        fake->reachability = n.first;
        EXPECT_EQ(Util::Helper::IsNetworkReachability(), n.second);
    }
}

// A 2 x 1 PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x06\x00\x00"
    "\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\xf8\x0f\x81\x00\x0f\xf9\x03\xfd\xd8\x39\x71"
    "\x41\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

TEST(UtilHelper, LoadImageMakesASpriteNamedAfterThePath) {
    shelftest::World w;
    const std::string path = w.dataDir() + "/shot.png";
    std::ofstream(path, std::ios::binary) << kPng;
    Sprite::Register(path, 64, 64, nullptr);  // an earlier texture of that name is replaced
    std::shared_ptr<const Sprite> image = Util::Helper::LoadImage(path);
    ASSERT_TRUE(image && image->png);
    EXPECT_EQ(image->name, path);
    EXPECT_EQ(image->width * 10 + image->height, 21);
    EXPECT_EQ(*image->png, kPng);
    EXPECT_EQ(Sprite::Find(path), image) << "registered for the window to draw";

    const std::string text = w.dataDir() + "/note.png";
    std::ofstream(text) << "not a picture";
    for (const std::string& bad : {text, w.dataDir() + "/missing.png"}) {
        EXPECT_EQ(Util::Helper::LoadImage(bad), nullptr) << bad;
        EXPECT_EQ(Sprite::Find(bad), nullptr);
    }
    EXPECT_TRUE(w.Logged("Util.Helper.LoadImage: no PNG image in " + text));
    EXPECT_TRUE(w.Logged("Util.Helper.LoadImage: cannot read"));
}

TEST(UtilHelper, JsonFilesRoundTripInOrder) {
    shelftest::World w;
    const std::string path = w.dataDir() + "/node.json";
    EXPECT_FALSE(Util::Helper::LoadJson(path).has_value());
    EXPECT_TRUE(w.logs().empty());

    engine::json::OrderedJson node;
    node["zeta"] = 1;
    node["alpha"] = {true, "x"};
    Util::Helper::WriteJson(path, node);
    auto back = Util::Helper::LoadJson(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(engine::json::Dump(*back), "{\"zeta\":1,\"alpha\":[true,\"x\"]}");

    std::ofstream(path, std::ios::trunc) << "{not json";
    EXPECT_FALSE(Util::Helper::LoadJson(path).has_value());
    EXPECT_TRUE(w.Logged("Util.Helper.LoadJson"));
}

TEST(UtilEnum, NamesTableDrivesTheEnumHelpers) {
    EXPECT_EQ(EnumExtend::_length(Fruit{}), 3);
    EXPECT_EQ(EnumExtend::_values(Fruit{}), (std::vector<int>{0, 5, 2}));
    EXPECT_EQ(EnumExtend::_types(Fruit{}), (std::vector<Fruit>{Fruit::Apple, Fruit::Pear, Fruit::Plum}));
    EXPECT_EQ(EnumExtend::_type(Fruit::Apple, "Pear"), Fruit::Pear);
    EXPECT_EQ(Util::Helper::StringToEnum<Fruit>("Plum"), Fruit::Plum);
    EXPECT_THROW(Util::Helper::StringToEnum<Fruit>("pear"), engine::Failure);
    EXPECT_THROW(EnumExtend::_type(Fruit{}, "5"), engine::Failure);
}

struct Reward {
    int id = 0, count = 0;
    std::string name = "none";
    Reward() = default;
    Reward(int i, int c) : id(i), count(c) {}
    explicit Reward(std::string n) : name(std::move(n)) {}
};

TEST(UtilEnum, CreateObjectMatchesRunTimeArgumentTypes) {
    using Util::Helper::Ctor;
    auto make = [](std::vector<std::any> args) {
        return Util::Helper::CreateObject<Reward, Ctor<std::string>, Ctor<int, int>>(args);
    };
    auto pair = make({3, 7});
    EXPECT_EQ(pair->id * 100 + pair->count, 307);
    EXPECT_EQ(make({std::string("gem")})->name, "gem");
    EXPECT_EQ(make({3})->name, "none");
    auto widened = make({3L, 7});  // a long is not an int
    EXPECT_EQ(widened->id, 0);
    const std::vector<std::any> args{3, 7};
    EXPECT_EQ(Util::Helper::CreateObject<Reward>(args)->name, "none");
}

}  // namespace
