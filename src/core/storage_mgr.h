// StorageMgr: the game's static facade over the preference store, for the
// features that keep a flag or a text of their own (user segments, the
// language choice, the rate-us flag, the vibration switch, the bag's
// counts). The storage engine of the player records writes the same store
// with the same encodings, so either side reads what the other wrote:
//
//   int, float, text   their own entries
//   bool               an int entry, 1 or 0; only 1 reads as true
//   anything else      a text entry holding its compact JSON
//
//   StorageMgr::SetBool("RateUs_IsRate", true);
//   if (StorageMgr::GetBool("RateUs_IsRate", false)) ...
//   StorageMgr::SetObject("Tmp.ids", std::vector<int64_t>{7, 8});   // "[7,8]"
//
// A missing key, or one holding another kind of entry, reads as the
// caller's default. GetObject throws engine::Failure on text that is not
// JSON (and nlohmann's own error when the JSON does not fit T); the caller
// decides whether to catch. Types stored as objects provide nlohmann
// to_json/from_json, writing members in declaration order (an ordered_json
// overload keeps that order in the text) and floats through
// engine::json::FloatValue. Main thread only.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "engine/core/failure.h"
#include "engine/prefs/pref_store.h"
#include "engine/time/civil.h"
#include "src/core/time_utils.h"

class StorageMgr {
public:
    // A date-time as the store keeps it; its JSON form is ISO 8601 that
    // keeps the kind: "2024-03-01T12:00:00" (unspecified), "...Z" (UTC),
    // "...+08:00" (local, with the zone's offset at that moment).
    using DateTime = Orvel::Time::DateTime;
    static std::string IsoText(const DateTime& d);
    // "Z" keeps UTC; an offset gives local time.
    static bool ReadIsoText(const std::string& text, DateTime& d);

    StorageMgr() = delete;

    static int GetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float value);
    // True exactly when the int under key (default 1 for b, else 0) is 1.
    static bool GetBool(const std::string& key, bool b);
    static std::string GetString(const std::string& key, const std::string& value);
    // value when the text under key is missing or empty; otherwise the text
    // read as a date-time (ISO 8601 as written above, or the invariant
    // "MM/dd/yyyy HH:mm:ss" with the time optional). A text with a zone is
    // turned into local time. Throws engine::Failure on any other text.
    static DateTime GetDateTime(const std::string& key, DateTime value);
    // The text under key, or json when key is missing, read as JSON into T.
    template <class T>
    static T GetObject(const std::string& key, const std::string& json);

    static void DelKey(const std::string& key);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetBool(const std::string& key, bool b);
    static void SetString(const std::string& key, const std::string& value);
    template <class T>
    static void SetObject(const std::string& key, const T& obj);
    static bool IsHave(const std::string& key);

private:
    static std::string Dump(const nlohmann::json& j);
    static std::string Dump(const nlohmann::ordered_json& j);
};

template <class T>
T StorageMgr::GetObject(const std::string& key, const std::string& json) {
    using J = std::conditional_t<std::is_same_v<T, nlohmann::ordered_json>, nlohmann::ordered_json, nlohmann::json>;
    std::string text = GetString(key, json);
    J parsed = J::parse(text, nullptr, false);
    if (parsed.is_discarded()) throw engine::Failure("StorageMgr.GetObject: the text of \"" + key + "\" is not JSON");
    return parsed.template get<T>();
}

template <class T>
void StorageMgr::SetObject(const std::string& key, const T& obj) {
    // ordered_json keeps members in the order the type writes them.
    if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) {
        SetString(key, Dump(nlohmann::ordered_json(obj)));
    } else {
        SetString(key, Dump(nlohmann::json(obj)));
    }
}

namespace Orvel::Time {
// JSON of a date-time, found by argument-dependent lookup.
template <class J>
void to_json(J& j, const DateTime& d) {
    j = StorageMgr::IsoText(d);
}
template <class J>
void from_json(const J& j, DateTime& d) {
    if (!j.is_string() || !StorageMgr::ReadIsoText(j.template get_ref<const typename J::string_t&>(), d)) {
        throw engine::Failure("not a date-time: " + j.dump());
    }
}
}  // namespace Orvel::Time
