// Number text for the game: the Culture that decides separators, and the
// parsers that read settings, save files and typed-in values.
//   double v;
//   if (engine::text::TryParseDouble(field, v, commaCulture)) ...
// Parsers accept surrounding ASCII whitespace and an optional sign; anything
// else left over, an empty string or an out-of-range value fails and leaves
// the output untouched.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine::text {

struct Culture {
    char decimalSeparator = '.';
    char groupSeparator = ',';

    static const Culture& Invariant();
};

// Plain decimal integers: no group separators, no exponent.
bool TryParseInt(std::string_view text, std::int64_t& out);
bool TryParseInt(std::string_view text, std::int32_t& out);

// Digits with the culture's decimal separator and an optional exponent
// ("1,5e3" under a comma culture); also "inf" and "nan". No group separators.
bool TryParseDouble(std::string_view text, double& out, const Culture& culture = Culture::Invariant());
bool TryParseFloat(std::string_view text, float& out, const Culture& culture = Culture::Invariant());

}  // namespace engine::text
