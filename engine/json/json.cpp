#include "engine/json/json.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace engine::json {
namespace {

template <class J>
bool ParseInto(std::string_view text, J& out) {
    J parsed = J::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return false;
    out = std::move(parsed);
    return true;
}

template <class J>
std::string DumpOf(const J& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// The nearest integer, halves to the even neighbour; v must be finite.
double RoundHalfEven(double v) {
    double lower = std::floor(v);
    double diff = v - lower;  // exact for every double
    if (diff < 0.5) return lower;
    if (diff > 0.5) return lower + 1;
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

}  // namespace

bool Parse(std::string_view text, Json& out) { return ParseInto(text, out); }
bool Parse(std::string_view text, OrderedJson& out) { return ParseInto(text, out); }

std::string Dump(const Json& value, int indent) { return DumpOf(value, indent); }
std::string Dump(const OrderedJson& value, int indent) { return DumpOf(value, indent); }

std::string FloatText(float value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

double FloatValue(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    std::string text = FloatText(value);
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    // Cannot fail for to_chars output; keep the exact value if it somehow does.
    return r.ec == std::errc() ? d : static_cast<double>(value);
}

bool RoundToInt(double value, int32_t& out) {
    if (!std::isfinite(value)) return false;
    double r = RoundHalfEven(value);
    if (r < -2147483648.0 || r > 2147483647.0) return false;
    out = static_cast<int32_t>(r);
    return true;
}

bool RoundToInt(double value, int64_t& out) {
    if (!std::isfinite(value)) return false;
    double r = RoundHalfEven(value);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return false;
    out = static_cast<int64_t>(r);
    return true;
}

bool ParseInt64Text(std::string_view text, int64_t& out) {
    if (text.empty() || text.front() == '+') return false;
    int64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

namespace detail {

bool NarrowToFloat(double value, float& out) {
    // Halfway between the largest float and 2^128: from there on the value
    // would round to an infinity, which is not a float the writer meant.
    const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (std::isfinite(value) && std::fabs(value) >= limit) return false;
    out = static_cast<float>(value);
    return true;
}

}  // namespace detail
}  // namespace engine::json
