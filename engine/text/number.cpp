#include "engine/text/number.h"

#include <charconv>
#include <string>
#include <system_error>

namespace engine::text {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// from_chars takes '-' but not '+'; a '+' must not be followed by another sign.
bool StripPlus(std::string_view& s) {
    if (s.empty() || s.front() != '+') return true;
    s.remove_prefix(1);
    return s.empty() || s.front() != '-';
}

template <class T>
bool ParseIntegral(std::string_view text, T& out) {
    std::string_view s = Trim(text);
    if (!StripPlus(s)) return false;
    T value{};
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc() || ptr != end) return false;
    out = value;
    return true;
}

template <class T>
bool ParseFloating(std::string_view text, T& out, const Culture& culture) {
    std::string_view s = Trim(text);
    if (!StripPlus(s)) return false;
    const char* first = s.data();
    const char* last = first + s.size();
    char small[64];
    std::string large;
    if (culture.decimalSeparator != '.') {
        // from_chars only knows '.', so rewrite the culture's separator; a '.'
        // in the input belongs to no number in this culture.
        if (s.find('.') != std::string_view::npos) return false;
        char* dst = small;
        if (s.size() > sizeof small) {
            large.resize(s.size());
            dst = large.data();
        }
        for (std::size_t i = 0; i < s.size(); ++i) dst[i] = s[i] == culture.decimalSeparator ? '.' : s[i];
        first = dst;
        last = dst + s.size();
    }
    T value{};
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || ptr != last) return false;
    out = value;
    return true;
}

}  // namespace

const Culture& Culture::Invariant() {
    static const Culture invariant{};
    return invariant;
}

bool TryParseInt(std::string_view text, std::int64_t& out) { return ParseIntegral(text, out); }
bool TryParseInt(std::string_view text, std::int32_t& out) { return ParseIntegral(text, out); }

bool TryParseDouble(std::string_view text, double& out, const Culture& culture) {
    return ParseFloating(text, out, culture);
}

bool TryParseFloat(std::string_view text, float& out, const Culture& culture) {
    return ParseFloating(text, out, culture);
}

}  // namespace engine::text
