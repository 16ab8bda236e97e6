// JSON helpers over nlohmann: parsing that never throws, dumping that never
// throws on bad UTF-8, and typed reads of optional members.
//
//   nlohmann::json doc;
//   if (!engine::json::Parse(text, doc)) return;       // doc untouched
//   int lives = 3;
//   engine::json::Read(doc, "lives", lives);           // stays 3 if absent
//   engine::json::ReadIgnoreCase(doc, "Lives", lives);  // "lives", "LIVES"...
//
// Reads leave the output untouched when the member is missing or holds the
// wrong kind of value, so a default set beforehand survives. Numbers read
// into integers round half to even (2.5 -> 2, 3.5 -> 4) and must fit.
//
// Writing: use nlohmann::ordered_json (OrderedJson) where the order of
// members is visible (files people read, payloads that are hashed).
// nlohmann keeps numbers as doubles, so a float stored as is dumps as
// 4.9899997711181641 for 4.99f. Store floats through FloatValue(f), the
// double whose shortest text equals the float's shortest text, and Dump
// prints "4.99":
//   out["price"] = engine::json::FloatValue(4.99f);
//
// Large ids go as text (WriteInt64Text / ReadInt64Text) because readers in
// other languages lose precision above 2^53.
//
// Never keep a json& or an iterator into an object across an insert into
// that same object: an insert may move the members, leaving the reference
// dangling. Look the member up again after the insert.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses without exceptions; on a syntax error returns false and leaves out
// untouched.
bool Parse(std::string_view text, Json& out);
bool Parse(std::string_view text, OrderedJson& out);

// Compact for indent < 0. Invalid UTF-8 in strings becomes U+FFFD.
std::string Dump(const Json& value, int indent = -1);
std::string Dump(const OrderedJson& value, int indent = -1);

// The shortest text that reads back as the same float ("4.99").
std::string FloatText(float value);
// That text read as a double: what to store so Dump prints FloatText(value).
// Infinities and NaN pass through (nlohmann dumps them as null).
double FloatValue(float value);

// Rounds half to even; false (out untouched) for NaN, infinities and values
// outside the target's range.
bool RoundToInt(double value, int32_t& out);
bool RoundToInt(double value, int64_t& out);

// Strict decimal text of a 64-bit integer: optional '-', digits, nothing
// else.
bool ParseInt64Text(std::string_view text, int64_t& out);

// The member named key (exact), or null when obj is no object or has none.
template <class J>
const J* Find(const J& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// An exact match first, else the first member whose name equals key when
// ASCII letters are compared without case.
template <class J>
const J* FindIgnoreCase(const J& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    if (const J* exact = Find(obj, key)) return exact;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& name = it.key();
        if (name.size() != key.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = lower(name[i]) == lower(key[i]);
        if (same) return &*it;
    }
    return nullptr;
}

// Converts one value to T; false (out untouched) when it is of another kind.
// T: bool, int32_t, int64_t, float, double, std::string, the json type
// itself (any value), or std::vector of any of these (every element must
// convert).
template <class J, class T>
bool ReadValue(const J& value, T& out);

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class J, class Int>
bool ReadInt(const J& value, Int& out) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        int64_t v = value.template get<int64_t>();
        if constexpr (!std::is_same_v<Int, int64_t>) {
            if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) return false;
        }
        out = static_cast<Int>(v);
        return true;
    }
    if (value.is_number_unsigned()) {
        uint64_t v = value.template get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return false;
        out = static_cast<Int>(v);
        return true;
    }
    if (value.is_number_float()) return RoundToInt(value.template get<double>(), out);
    return false;
}

bool NarrowToFloat(double value, float& out);

}  // namespace detail

template <class J, class T>
bool ReadValue(const J& value, T& out) {
    if constexpr (std::is_same_v<T, J>) {
        out = value;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) return false;
        out = value.template get<bool>();
        return true;
    } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
        return detail::ReadInt(value, out);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!value.is_number()) return false;
        out = value.template get<double>();
        return true;
    } else if constexpr (std::is_same_v<T, float>) {
        if (!value.is_number()) return false;
        return detail::NarrowToFloat(value.template get<double>(), out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) return false;
        out = value.template get_ref<const std::string&>();
        return true;
    } else if constexpr (detail::IsVector<T>::value) {
        if (!value.is_array()) return false;
        T items;
        items.reserve(value.size());
        for (const J& element : value) {
            typename T::value_type item{};
            if (!ReadValue(element, item)) return false;
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return true;
    } else {
        static_assert(!sizeof(T*), "ReadValue: unsupported type");
    }
}

// Reads the member key of obj into out; false (out untouched) when obj is no
// object, the member is missing or is of another kind.
template <class J, class T>
bool Read(const J& obj, std::string_view key, T& out) {
    const J* member = Find(obj, key);
    return member && ReadValue(*member, out);
}

template <class J, class T>
bool ReadIgnoreCase(const J& obj, std::string_view key, T& out) {
    const J* member = FindIgnoreCase(obj, key);
    return member && ReadValue(*member, out);
}

// Sets value at a dotted path inside obj: "gottenIds.5" sets obj["gottenIds"]["5"].
// A member on the way that is missing or holds no object becomes an empty
// object first (and so does obj itself); the last segment is replaced.
// Segments are taken as they are, empty ones included.
template <class J>
void SetPath(J& obj, std::string_view path, J value) {
    J* node = &obj;
    for (;;) {
        if (!node->is_object()) *node = J::object();
        size_t dot = path.find('.');
        if (dot == std::string_view::npos) {
            (*node)[std::string(path)] = std::move(value);
            return;
        }
        node = &(*node)[std::string(path.substr(0, dot))];
        path.remove_prefix(dot + 1);
    }
}

// A 64-bit integer kept as decimal text ("9007199254740993").
template <class J>
void WriteInt64Text(J& obj, std::string_view key, int64_t value) {
    obj[std::string(key)] = std::to_string(value);
}

// Reads decimal text, or a JSON integer from writers that did not follow
// the text convention; out untouched otherwise.
template <class J>
bool ReadInt64Text(const J& obj, std::string_view key, int64_t& out) {
    const J* member = Find(obj, key);
    if (!member) return false;
    if (member->is_string()) return ParseInt64Text(member->template get_ref<const std::string&>(), out);
    if (member->is_number_integer()) return detail::ReadInt(*member, out);
    return false;
}

}  // namespace engine::json
