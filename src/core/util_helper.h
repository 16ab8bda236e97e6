// Everyday helpers of the game: countdown texts, Unix timestamps of local
// times, network reachability, byte-limited names, hex colours, JSON files,
// loose-value conversions and enum names.
//
//   label.SetText(Util::Helper::FormatTimer(left, "hh:mm:ss", true));  // "02:05"
//   int64_t ts = Util::Helper::DateTimeToTimeStamp(engine::Clock::LocalNow());
//   std::string campaign = Util::Object::AsString(data["campaign"]);
//
// Enums have no reflection in C++: an enum takes part in EnumExtend and
// Util::Helper::StringToEnum by specialising EnumExtend::Names with its
// members in declaration order:
//
//   enum class Fruit { Apple, Pear = 5 };
//   template <> struct EnumExtend::Names<Fruit> {
//       static constexpr EnumExtend::Entry<Fruit> table[] = {{Fruit::Apple, "Apple"}, {Fruit::Pear, "Pear"}};
//   };
#pragma once

#include <any>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/failure.h"
#include "engine/core/type_name.h"
#include "engine/json/json.h"
#include "engine/time/civil.h"
#include "engine/ui/sprite.h"

namespace EnumExtend {

template <class E>
struct Entry {
    E value;
    std::string_view name;
};

// Specialise with `static constexpr Entry<E> table[]`, declaration order.
template <class E>
struct Names;

template <class E>
concept Named = std::is_enum_v<E> && requires { std::size(Names<E>::table); };

// The member named str (exact case); engine::Failure when there is none.
// e only selects the type.
template <Named E>
E _type(E /*e*/, std::string_view str) {
    for (const Entry<E>& entry : Names<E>::table)
        if (entry.name == str) return entry.value;
    throw engine::Failure("EnumExtend._type: " + engine::TypeName<E>() + " has no member \"" + std::string(str) + "\"");
}

template <Named E>
int _length(E /*e*/) {
    return static_cast<int>(std::size(Names<E>::table));
}

template <Named E>
std::vector<int> _values(E /*e*/) {
    std::vector<int> out;
    for (const Entry<E>& entry : Names<E>::table) out.push_back(static_cast<int>(entry.value));
    return out;
}

template <Named E>
std::vector<E> _types(E /*e*/) {
    std::vector<E> out;
    for (const Entry<E>& entry : Names<E>::table) out.push_back(entry.value);
    return out;
}

}  // namespace EnumExtend

namespace Util::Helper {

// hh (hours, not capped at 24), mm and ss become two-digit numbers that
// keep the sign of n_time; with b_shifty, "hh:" is dropped under an hour.
std::string FormatTimer(int n_time, std::string_view param, bool b_shifty);

// Unix seconds of a local time in the clock's zone (64-bit, DST-exact).
int64_t DateTimeToTimeStamp(const engine::CivilTime& time);
// The local time of Unix seconds; engine::Failure beyond +-922,337,203,685.
engine::CivilTime TimeStampToDateTime(int64_t date);

// Carrier data or a local-area network.
bool IsNetworkReachability();

// Trimmed, then cut to at most bLen UTF-8 bytes counted per UTF-16 unit (a
// character beyond the BMP counts 6 and is never split).
std::string LimitLength(std::string_view va, int bLen);

// "#RRGGBB" or "RRGGBBAA"; empty text (or text that is no hex colour,
// reported as a warning) is opaque black.
glm::u8vec4 ColorFromHex(std::string_view hexString);

// A texture is a sprite with pixels. The file's PNG becomes a new sprite
// named after sfile (its size from the image), which replaces an earlier
// one of that name and which the window uploads when it first draws it.
// Null, warned, for a file that cannot be read or is no PNG.
std::shared_ptr<const engine::Sprite> LoadImage(const std::string& sfile);

// Null for a missing file or one that is no JSON (the latter warned).
std::optional<engine::json::OrderedJson> LoadJson(const std::string& sfile);
// Replaces the file; a failed write is warned.
void WriteJson(const std::string& sfile, const engine::json::OrderedJson& json);

// The first eight UTF-8 bytes as a little-endian signed integer;
// engine::Failure for shorter text.
int64_t BitConvert(std::string_view identifier);

template <EnumExtend::Named T>
T StringToEnum(std::string_view value) {
    return EnumExtend::_type(T{}, value);
}

// A constructor signature CreateObject may choose.
template <class... A>
struct Ctor {};

namespace detail {
template <class T, class C>
struct CtorTry;
template <class T, class... A>
struct CtorTry<T, Ctor<A...>> {
    template <size_t... I>
    static std::unique_ptr<T> Make(std::span<const std::any> args, std::index_sequence<I...>) {
        if (!((args[I].type() == typeid(A)) && ...)) return nullptr;
        return std::make_unique<T>(std::any_cast<const A&>(args[I])...);
    }
    static std::unique_ptr<T> Make(std::span<const std::any> args) {
        if (args.size() != sizeof...(A)) return nullptr;
        return Make(args, std::index_sequence_for<A...>{});
    }
};
}  // namespace detail

// C++ cannot list a type's constructors, so the caller names the ones to
// consider: the first whose parameter types equal the arguments' run-time
// types is called; otherwise T is default-constructed.
//   auto r = Util::Helper::CreateObject<Reward, Ctor<int, int>, Ctor<std::string>>(args);
template <class T, class... Ctors>
std::unique_ptr<T> CreateObject(std::span<const std::any> args) {
    std::unique_ptr<T> out;
    (void)args;  // unused when no signature is named
    (void)(static_cast<bool>(out = detail::CtorTry<T, Ctors>::Make(args)) || ...);
    if (out) return out;
    if constexpr (std::is_default_constructible_v<T>) {
        return std::make_unique<T>();
    } else {
        throw engine::Failure("Util.Helper.CreateObject: no constructor of " + engine::TypeName<T>() +
                              " takes these arguments");
    }
}

}  // namespace Util::Helper

namespace Util::Object {

// A loose value is a std::any; empty stands for null.
// Null is false; a bool is itself; any other kind is warned and false.
bool AsBool(const std::any& data);
// Null is ""; text is itself; numbers, bools and chars become their text
// ("12", "1.5", "True"); any other kind is warned and "".
std::string AsString(const std::any& data);

}  // namespace Util::Object
