// Field descriptors of the player records: for every persisted field its
// name, kind, policy and the four conversions the data layer needs (device
// write and read, JSON out and in). One table per record, in declaration
// order, serves the storage engine, the record's JSON form in the player
// document and the upload queue.
//
// Device encodings, shared with StorageMgr:
//   int32              integer entry
//   float              float entry
//   bool               integer entry 1 or 0; only 1 reads back as true
//   text               text entry as is
//   everything else    text entry with its compact JSON: an int64 as its
//                      digits, a date-time as quoted ISO 8601 keeping its
//                      kind, dictionaries as objects keyed by the entry key
//                      as text, lists as arrays
//
// Reads never throw and never half-change a field: an absent key, an entry
// of the wrong kind or text that does not convert leaves the field as it was.
// JSON null read into a text field gives the empty text.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ordered_map.h"
#include "engine/json/json.h"
#include "engine/prefs/pref_store.h"
#include "src/core/storage_mgr.h"
#include "src/data/db_value.h"

namespace DataCenter {

using Json = engine::json::OrderedJson;
using DateTime = StorageMgr::DateTime;

// Insertion-ordered, like the dictionaries the document was written from.
template <class K, class V>
using DBDict = engine::OrderedMap<K, V>;
using DictStringInt = DBDict<std::string, int32_t>;
using DictIntInt = DBDict<int32_t, int32_t>;
using DictStringBool = DBDict<std::string, bool>;
using ListInt = std::vector<int32_t>;
using ListString = std::vector<std::string>;

enum class FieldKind { Int, Float, Bool, Text, Long, DateTime, Dict, List };

namespace detail {

template <class T>
struct IsDict : std::false_type {};
template <class K, class V, class H, class E>
struct IsDict<engine::OrderedMap<K, V, H, E>> : std::true_type {};
template <class T>
struct IsList : std::false_type {};
template <class T, class A>
struct IsList<std::vector<T, A>> : std::true_type {};

template <class T>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<T, int32_t>)
        return FieldKind::Int;
    else if constexpr (std::is_same_v<T, float>)
        return FieldKind::Float;
    else if constexpr (std::is_same_v<T, bool>)
        return FieldKind::Bool;
    else if constexpr (std::is_same_v<T, std::string>)
        return FieldKind::Text;
    else if constexpr (std::is_same_v<T, int64_t>)
        return FieldKind::Long;
    else if constexpr (std::is_same_v<T, DateTime>)
        return FieldKind::DateTime;
    else if constexpr (IsDict<T>::value)
        return FieldKind::Dict;
    else {
        static_assert(IsList<T>::value, "unsupported record field type");
        return FieldKind::List;
    }
}

// An entry key as the document and the dotted upload keys write it.
inline std::string KeyText(const std::string& key) { return key; }
inline std::string KeyText(int32_t key) { return std::to_string(key); }
inline bool ReadKey(const std::string& text, std::string& out) {
    out = text;
    return true;
}
inline bool ReadKey(const std::string& text, int32_t& out) {
    int64_t v = 0;
    if (!engine::json::ParseInt64Text(text, v)) return false;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
}

inline bool ReadDateTime(const Json& j, DateTime& out) {
    DateTime read;
    if (!j.is_string() || !StorageMgr::ReadIsoText(j.get_ref<const std::string&>(), read)) return false;
    out = read;
    return true;
}

}  // namespace detail

// JSON form of one value. Element types with a JSON form of their own
// (PlayerInfo) specialise it.
template <class T, class Enable = void>
struct JsonCodec {
    static Json ToJson(const T& v) {
        if constexpr (std::is_same_v<T, float>) {
            return Json(engine::json::FloatValue(v));
        } else if constexpr (std::is_same_v<T, DateTime>) {
            return Json(StorageMgr::IsoText(v));
        } else {
            return Json(v);
        }
    }
    static bool FromJson(const Json& j, T& out) {
        if constexpr (std::is_same_v<T, std::string>) {
            // An absent text is the empty text, never the word null.
            if (j.is_null()) {
                out.clear();
                return true;
            }
            return engine::json::ReadValue(j, out);
        } else if constexpr (std::is_same_v<T, DateTime>) {
            return detail::ReadDateTime(j, out);
        } else {
            return engine::json::ReadValue(j, out);
        }
    }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<detail::IsDict<T>::value>> {
    using K = typename T::key_type;
    using V = typename T::mapped_type;
    static Json ToJson(const T& dict) {
        Json j = Json::object();
        for (const auto& entry : dict) j[detail::KeyText(entry.first)] = JsonCodec<V>::ToJson(entry.second);
        return j;
    }
    static bool FromJson(const Json& j, T& out) {
        if (!j.is_object()) return false;
        T dict;
        for (auto it = j.begin(); it != j.end(); ++it) {
            K key{};
            V value{};
            if (!detail::ReadKey(it.key(), key) || !JsonCodec<V>::FromJson(it.value(), value)) return false;
            dict.insert_or_assign(std::move(key), std::move(value));
        }
        out = std::move(dict);
        return true;
    }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<detail::IsList<T>::value>> {
    using V = typename T::value_type;
    static Json ToJson(const T& list) {
        Json j = Json::array();
        for (const V& v : list) j.push_back(JsonCodec<V>::ToJson(v));
        return j;
    }
    static bool FromJson(const Json& j, T& out) {
        if (!j.is_array()) return false;
        T list;
        list.reserve(j.size());
        for (const Json& element : j) {
            V v{};
            if (!JsonCodec<V>::FromJson(element, v)) return false;
            list.push_back(std::move(v));
        }
        out = std::move(list);
        return true;
    }
};

// Device form of one value.
template <class T>
struct DeviceCodec {
    static void Store(engine::PrefStore& prefs, const std::string& key, const T& v) {
        if constexpr (std::is_same_v<T, int32_t>) {
            prefs.SetInt(key, v);
        } else if constexpr (std::is_same_v<T, float>) {
            prefs.SetFloat(key, v);
        } else if constexpr (std::is_same_v<T, bool>) {
            prefs.SetInt(key, v ? 1 : 0);
        } else if constexpr (std::is_same_v<T, std::string>) {
            prefs.SetString(key, v);
        } else {
            prefs.SetString(key, engine::json::Dump(JsonCodec<T>::ToJson(v)));
        }
    }

    // Leaves v alone when the key is absent or does not convert.
    static void Load(const engine::PrefStore& prefs, const std::string& key, T& v) {
        if (!prefs.HasKey(key)) return;
        if constexpr (std::is_same_v<T, int32_t>) {
            v = prefs.GetInt(key, v);
        } else if constexpr (std::is_same_v<T, float>) {
            v = prefs.GetFloat(key, v);
        } else if constexpr (std::is_same_v<T, bool>) {
            v = prefs.GetInt(key, v ? 1 : 0) == 1;
        } else if constexpr (std::is_same_v<T, std::string>) {
            v = prefs.GetString(key, v);
        } else {
            Json j;
            if (!engine::json::Parse(prefs.GetString(key, ""), j)) return;
            JsonCodec<T>::FromJson(j, v);
        }
    }
};

// One persisted field of record class R.
template <class R>
struct FieldInfo {
    std::string_view name;
    FieldKind kind;
    DBValueType policy;
    void (*store)(const R& record, engine::PrefStore& prefs, const std::string& key);
    void (*load)(R& record, const engine::PrefStore& prefs, const std::string& key);
    Json (*toJson)(const R& record);
    bool (*fromJson)(R& record, const Json& value);
    void (*copy)(R& to, const R& from);
};

namespace detail {

template <class R, class T, T R::*M>
struct FieldOps {
    static void Store(const R& r, engine::PrefStore& prefs, const std::string& key) {
        DeviceCodec<T>::Store(prefs, key, r.*M);
    }
    static void Load(R& r, const engine::PrefStore& prefs, const std::string& key) {
        DeviceCodec<T>::Load(prefs, key, r.*M);
    }
    static Json ToJson(const R& r) { return JsonCodec<T>::ToJson(r.*M); }
    static bool FromJson(R& r, const Json& j) {
        T v{};
        if (!JsonCodec<T>::FromJson(j, v)) return false;
        r.*M = std::move(v);
        return true;
    }
    static void Copy(R& to, const R& from) { to.*M = from.*M; }
};

// A member whose identifier would clash with its property ends in '_'; its
// stored name does not.
constexpr std::string_view StoredName(std::string_view identifier) {
    return identifier.ends_with('_') ? identifier.substr(0, identifier.size() - 1) : identifier;
}

template <class R>
Json RecordToJson(const R& record, std::span<const FieldInfo<R>> fields) {
    Json j = Json::object();
    for (const FieldInfo<R>& f : fields) j[std::string(f.name)] = f.toJson(record);
    return j;
}

// Members present overwrite their fields; the rest keep their values.
template <class R>
void RecordFromJson(R& record, std::span<const FieldInfo<R>> fields, const Json& j) {
    for (const FieldInfo<R>& f : fields) {
        if (const Json* member = engine::json::Find(j, f.name)) f.fromJson(record, *member);
    }
}

}  // namespace detail

template <class R, class T, T R::*M>
constexpr FieldInfo<R> MakeFieldInfo(std::string_view name, DBValueType policy) {
    using Ops = detail::FieldOps<R, T, M>;
    return FieldInfo<R>{name,          detail::KindOf<T>(), policy,        &Ops::Store, &Ops::Load,
                        &Ops::ToJson, &Ops::FromJson,      &Ops::Copy};
}

}  // namespace DataCenter
