// Composite formatting for everything the game prints: HUD text, logs, file
// names. Patterns follow the .NET composite syntax the content uses:
//   Format("{0} / {1}", hp, maxHp)            -> "35 / 40"
//   Format("{0,8:N2}", gold)                  -> "1,234.50" right-aligned in 8
//   Format("{0:yyyy-MM-dd HH:mm:ss}", civil)  -> "2024-03-05 07:08:09"
//   FormatC(commaCulture, "{0:F1}", 2.5)      -> "2,5"
// Numbers take F/N/D/G standard formats or custom patterns ("#,##0.00",
// "0.0%", "+0;-0;zero"); CivilTime takes date patterns. A malformed pattern
// is logged as an error and returned unchanged; nothing here throws except
// std::bad_alloc.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/text/number.h"
#include "engine/time/civil.h"

namespace engine::text {

namespace detail {

// One argument, type-erased so the formatter itself is not a template.
// Text and times are borrowed: an Arg lives only for one Format call.
struct Arg {
    enum class Kind : std::uint8_t { Int, UInt, Float, Double, Bool, Char, Text, Time };
    struct TextRef {
        const char* data;
        std::size_t size;
    };

    Kind kind;
    union {
        std::int64_t i;
        std::uint64_t u;
        float f;
        double d;
        bool b;
        char c;
        TextRef text;
        const CivilTime* time;
    };
};

template <class T>
inline constexpr bool kUnsupportedArg = false;

template <class T>
Arg MakeArg(const T& v) {
    Arg a{};
    if constexpr (std::is_same_v<T, bool>) {
        a.kind = Arg::Kind::Bool;
        a.b = v;
    } else if constexpr (std::is_same_v<T, char>) {
        a.kind = Arg::Kind::Char;
        a.c = v;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        a.kind = Arg::Kind::Int;
        a.i = v;
    } else if constexpr (std::is_integral_v<T>) {
        a.kind = Arg::Kind::UInt;
        a.u = v;
    } else if constexpr (std::is_same_v<T, float>) {
        a.kind = Arg::Kind::Float;
        a.f = v;
    } else if constexpr (std::is_same_v<T, double>) {
        a.kind = Arg::Kind::Double;
        a.d = v;
    } else if constexpr (std::is_same_v<T, CivilTime>) {
        a.kind = Arg::Kind::Time;
        a.time = &v;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        std::string_view s;
        if constexpr (std::is_pointer_v<T>) {
            if (v) s = v;  // a null C string prints as nothing
        } else {
            s = v;
        }
        a.kind = Arg::Kind::Text;
        a.text = {s.data(), s.size()};
    } else {
        static_assert(kUnsupportedArg<T>, "Format: unsupported argument type");
    }
    return a;
}

std::string FormatArgs(const Culture& culture, std::string_view format, std::span<const Arg> args);
// The same without logging: false (out unspecified) on a bad format.
bool TryFormatArgs(const Culture& culture, std::string_view format, std::span<const Arg> args, std::string& out);

}  // namespace detail

template <class... Args>
std::string FormatC(const Culture& culture, std::string_view format, const Args&... args) {
    const std::array<detail::Arg, sizeof...(Args)> list{detail::MakeArg(args)...};
    return detail::FormatArgs(culture, format, list);
}

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    return FormatC(Culture::Invariant(), format, args...);
}

// For callers that report bad formats their own way (the loggers).
template <class... Args>
bool TryFormat(std::string& out, std::string_view format, const Args&... args) {
    const std::array<detail::Arg, sizeof...(Args)> list{detail::MakeArg(args)...};
    return detail::TryFormatArgs(Culture::Invariant(), format, list, out);
}

}  // namespace engine::text
