#include "src/core/util_helper.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <filesystem>
#include <fstream>

#include "engine/core/files.h"
#include "engine/device/device.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "engine/time/clock.h"

namespace Util::Helper {
namespace {

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

std::string TwoDigits(int v) { return engine::text::Format("{0:00}", v); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One byte from two hex digits at s[at]; -1 when they are not.
int HexByte(std::string_view s, size_t at) {
    if (at + 2 > s.size()) return -1;
    int hi = HexDigit(s[at]), lo = HexDigit(s[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

constexpr int64_t kMaxStampSeconds = 922'337'203'685;

}  // namespace

std::string FormatTimer(int n_time, std::string_view param, bool b_shifty) {
    int hours = n_time / 3600;
    int minutes = (n_time % 3600) / 60;
    int seconds = n_time % 60;
    std::string out(param);
    if (b_shifty && n_time > -3600 && n_time < 3600)
        ReplaceAll(out, "hh:", "");
    else
        ReplaceAll(out, "hh", TwoDigits(hours));
    ReplaceAll(out, "mm", TwoDigits(minutes));
    ReplaceAll(out, "ss", TwoDigits(seconds));
    return out;
}

int64_t DateTimeToTimeStamp(const engine::CivilTime& time) {
    // Whole seconds, truncated toward zero as a duration would be.
    return engine::Clock::FromLocal(time) / 1000;
}

engine::CivilTime TimeStampToDateTime(int64_t date) {
    if (date > kMaxStampSeconds || date < -kMaxStampSeconds)
        throw engine::Failure("Util.Helper.TimeStampToDateTime: " + std::to_string(date) + " seconds is out of range");
    return engine::Clock::ToLocal(date * 1000);
}

bool IsNetworkReachability() {
    return engine::Device::Current().Reachability() != engine::NetworkReachability::NotReachable;
}

std::string LimitLength(std::string_view va, int bLen) {
    const char* s = va.data();
    int32_t length = static_cast<int32_t>(va.size());
    // Trim Unicode white space at both ends.
    int32_t begin = 0, end = length;
    for (int32_t i = 0; i < length;) {
        int32_t at = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            begin = at;
            break;
        }
        begin = i;
    }
    for (int32_t i = end; i > begin;) {
        int32_t at = i;
        UChar32 c;
        U8_PREV(s, begin, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            end = at;
            break;
        }
        end = i;
    }
    int64_t used = 0;
    int32_t keep = begin;
    for (int32_t i = begin; i < end;) {
        UChar32 c;
        U8_NEXT(s, i, end, c);
        // What one UTF-16 unit would take in UTF-8; an unreadable byte reads
        // as U+FFFD (3 bytes), a pair of surrogates as 3 + 3.
        int cost = c < 0 ? 3 : c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 6;
        if (used + cost > bLen) break;
        used += cost;
        keep = i;
    }
    return std::string(va.substr(static_cast<size_t>(begin), static_cast<size_t>(keep - begin)));
}

glm::u8vec4 ColorFromHex(std::string_view hexString) {
    const glm::u8vec4 black(0, 0, 0, 255);
    if (hexString.empty()) return black;
    std::string_view s = hexString;
    if (s.front() == '#') s.remove_prefix(1);
    int r = HexByte(s, 0), g = HexByte(s, 2), b = HexByte(s, 4);
    int a = s.size() == 8 ? HexByte(s, 6) : 255;
    if (r < 0 || g < 0 || b < 0 || a < 0) {
        engine::LogWarning("Util.Helper.ColorFromHex: not a hex colour \"" + std::string(hexString) + "\"");
        return black;
    }
    return glm::u8vec4(r, g, b, a);
}

std::shared_ptr<const engine::Sprite> LoadImage(const std::string& sfile) {
    std::optional<std::string> bytes = engine::ReadWholeFile(sfile);
    if (!bytes) {
        engine::LogWarning("Util.Helper.LoadImage: cannot read " + sfile);
        return nullptr;
    }
    int width = 0, height = 0;
    if (!engine::Sprite::PngSize(*bytes, width, height)) {
        engine::LogWarning("Util.Helper.LoadImage: no PNG image in " + sfile);
        return nullptr;
    }
    return engine::Sprite::Register(sfile, width, height, std::make_shared<const std::string>(std::move(*bytes)));
}

std::optional<engine::json::OrderedJson> LoadJson(const std::string& sfile) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sfile, ec)) return std::nullopt;
    std::optional<std::string> text = engine::ReadWholeFile(sfile);
    if (!text) {
        engine::LogWarning("Util.Helper.LoadJson: cannot read " + sfile);
        return std::nullopt;
    }
    engine::json::OrderedJson node;
    if (!engine::json::Parse(*text, node)) {
        engine::LogWarning("Util.Helper.LoadJson: no JSON in " + sfile);
        return std::nullopt;
    }
    return node;
}

void WriteJson(const std::string& sfile, const engine::json::OrderedJson& json) {
    std::ofstream out(sfile, std::ios::binary | std::ios::trunc);
    out << engine::json::Dump(json);
    out.close();
    if (!out) engine::LogWarning("Util.Helper.WriteJson: cannot write " + sfile);
}

int64_t BitConvert(std::string_view identifier) {
    if (identifier.size() < 8)
        throw engine::Failure("Util.Helper.BitConvert: \"" + std::string(identifier) + "\" is shorter than 8 bytes");
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(identifier[static_cast<size_t>(i)]);
    return static_cast<int64_t>(v);
}

}  // namespace Util::Helper

namespace Util::Object {
namespace {

template <class T>
bool Text(const std::any& data, std::string& out) {
    if (const T* v = std::any_cast<T>(&data)) {
        out = engine::text::Format("{0}", *v);
        return true;
    }
    return false;
}

template <class... T>
bool AnyText(const std::any& data, std::string& out) {
    return (Text<T>(data, out) || ...);
}

}  // namespace

bool AsBool(const std::any& data) {
    if (!data.has_value() || data.type() == typeid(std::nullptr_t)) return false;
    if (const bool* b = std::any_cast<bool>(&data)) return *b;
    engine::LogWarning("Util.Object.AsBool: a " + engine::TypeName(data.type()) + " is no bool");
    return false;
}

std::string AsString(const std::any& data) {
    if (!data.has_value() || data.type() == typeid(std::nullptr_t)) return {};
    if (const std::string* s = std::any_cast<std::string>(&data)) return *s;
    if (const std::string_view* s = std::any_cast<std::string_view>(&data)) return std::string(*s);
    if (const char* const* p = std::any_cast<const char*>(&data)) return *p ? std::string(*p) : std::string();
    if (char* const* p = std::any_cast<char*>(&data)) return *p ? std::string(*p) : std::string();
    std::string out;
    if (AnyText<bool, char, signed char, unsigned char, short, unsigned short, int, unsigned, long, unsigned long,
                long long, unsigned long long, float, double>(data, out))
        return out;
    engine::LogWarning("Util.Object.AsString: a " + engine::TypeName(data.type()) + " has no text");
    return {};
}

}  // namespace Util::Object
