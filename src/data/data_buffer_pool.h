// DataBufferPool<T>: buffered writes into the public fields of a root
// object. Values wait under their path until Save assigns them all at once
// and reports each to callback_add between callback_init and callback_send.
//
//   DataCenter::DataBufferPool<Progress> pool("Progress");
//   pool.SetRoot(&progress);
//   pool.callback_add = [](const std::string& path, const std::string& alias, const DataCenter::Json& v) { ... };
//   pool.Add("stats.level", 12);                 // alias "Progress.stats.level"
//   pool.ModifyInt("stats.stars", 3);            // the current value + 3
//   pool.Add("scores.|List<int>-2", 40, "top");  // element 2 of the int list "scores"
//   pool.Save();
//
// A path is public field names joined by dots from the root (public fields
// as public_fields.h reaches them: the members of the JSON object form); a
// last segment "|List<int>-" followed by an index names one element of an
// integer list, and callback_add then gets the list's path and the whole
// list. A path that names no field, or a value that does not fit it, is
// logged at Save and skipped. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ordered_map.h"
#include "engine/json/json.h"
#include "engine/text/number.h"
#include "src/core/logger.h"
#include "src/data/public_fields.h"

namespace DataCenter {

template <class T>
class DataBufferPool {
public:
    using Callback = std::function<void()>;
    using AddCallback = std::function<void(const std::string& path, const std::string& alias, const Json& value)>;

    explicit DataBufferPool(std::string name) : _name(std::move(name)) {}

    void SetRoot(T* root) { _root = root; }

    Callback callback_init;
    Callback callback_send;
    AddCallback callback_add;

    void Add(const std::string& key, Json value, const std::string& alias) {
        _values[key] = std::move(value);
        _aliases[key] = alias;
    }
    // Under the alias name + "." + key.
    void Add(const std::string& key, Json value) { Add(key, std::move(value), _name + "." + key); }
    // With an empty alias; callback runs after the value is saved.
    void Add(const std::string& key, Json value, Callback callback) {
        Add(key, std::move(value), std::string());
        _callbacks[key] = std::move(callback);
    }

    // Adds n to the path's pending integer, or to its current value in the
    // root when nothing is pending.
    void ModifyInt(const std::string& key, int n, const std::string& alias = "") {
        int32_t current = 0;
        auto pending = _values.find(key);
        if (pending != _values.end()) {
            if (!engine::json::ReadValue(pending->second, current)) {
                Logs::Common()->Error("DataBufferPool.ModifyInt: the value pending for {0} is no integer", key);
                return;
            }
        } else if (!ReadInt(key, current)) {
            Logs::Common()->Error("DataBufferPool.ModifyInt: {0} names no integer field of {1}", key, _name);
            return;
        }
        Add(key, Json(static_cast<int64_t>(current) + n), alias);
    }

    void Save() {
        if (_values.empty()) return;
        if (callback_init) callback_init();
        auto values = std::move(_values);
        auto aliases = std::move(_aliases);
        auto callbacks = std::move(_callbacks);
        _values.clear();
        _aliases.clear();
        _callbacks.clear();
        for (auto it = values.begin(); it != values.end(); ++it) {
            const std::string& path = it->first;
            std::string reported = path;
            Json value = it->second;
            if (!Assign(path, value, reported)) {
                Logs::Common()->Error("DataBufferPool.Save: {0} of {1} names no field or does not take {2}", path,
                                      _name, engine::json::Dump(it->second));
                continue;
            }
            if (callback_add) callback_add(reported, aliases[path], value);
            if (auto cb = callbacks.find(path); cb != callbacks.end() && cb->second) cb->second();
        }
        if (callback_send) callback_send();
    }

    // Add, then Save.
    void Write(const std::string& key, Json value) {
        Add(key, std::move(value));
        Save();
    }

private:
    static constexpr std::string_view kListElement = "|List<int>-";

    struct Place {
        Json* field = nullptr;  // the field, or the list holding the element
        size_t index = 0;
        bool element = false;
        std::string fieldPath;  // the path of field
    };

    // Finds the path in form (the root's JSON form).
    static bool Locate(Json& form, const std::string& path, Place& place) {
        Json* node = &form;
        size_t start = 0;
        while (true) {
            const size_t dot = path.find('.', start);
            const std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            const bool last = dot == std::string::npos;
            if (last && segment.rfind(kListElement, 0) == 0 && start > 0) {
                int32_t index = 0;
                if (!node->is_array() || !engine::text::TryParseInt(segment.substr(kListElement.size()), index) ||
                    index < 0 || static_cast<size_t>(index) >= node->size())
                    return false;
                place = {node, static_cast<size_t>(index), true, path.substr(0, start - 1)};
                return true;
            }
            if (!node->is_object() || !node->contains(segment)) return false;
            node = &(*node)[segment];
            if (last) {
                place = {node, 0, false, path};
                return true;
            }
            start = dot + 1;
        }
    }

    bool ReadInt(const std::string& path, int32_t& out) const {
        if constexpr (detail::JsonObjectForm<T>) {
            if (!_root) return false;
            Json form = *_root;
            Place place;
            if (!Locate(form, path, place)) return false;
            return engine::json::ReadValue(place.element ? (*place.field)[place.index] : *place.field, out);
        } else {
            return false;
        }
    }

    // Assigns value at path in the root; for a list element, reported and
    // value become the list's path and the whole list.
    bool Assign(const std::string& path, Json& value, std::string& reported) {
        if constexpr (detail::JsonObjectForm<T>) {
            if (!_root) return false;
            Json form = *_root;
            Place place;
            if (!Locate(form, path, place)) return false;
            if (place.element) {
                int32_t element = 0;
                if (!engine::json::ReadValue(value, element)) return false;
                (*place.field)[place.index] = element;
            } else {
                *place.field = value;
            }
            const Json assigned = place.element ? *place.field : value;
            if (!detail::FromForm(form, *_root)) return false;
            reported = place.fieldPath;
            value = assigned;
            return true;
        } else {
            return false;
        }
    }

    std::string _name;
    T* _root = nullptr;
    engine::OrderedMap<std::string, Json> _values;
    engine::OrderedMap<std::string, std::string> _aliases;
    engine::OrderedMap<std::string, Callback> _callbacks;
};

}  // namespace DataCenter
