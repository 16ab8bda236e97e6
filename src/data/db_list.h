// A view over one list field of a player record that saves through the
// record: every changing operation writes the whole list (on the device
// under the field's key and, for a remote list, as one upload entry) unless
// told not to.
//
//   DB::StarActivity->Players.Add(PlayerInfo{"Ann", 3});        // saved
//   DB::GiftStalls->LevelGiftPool.Add(7, false);                // not yet
//   DB::GiftStalls->LevelGiftPool.Save();
//
// The record binds the view to its field in its constructor, so the view
// always reads the field as it is now (also after a reset replaced it).
// An index out of range is logged and changes nothing.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/core/logger.h"
#include "src/data/db_field.h"

namespace DataCenter {

template <class T>
class DBList {
public:
    using List = std::vector<T>;

    void Init(std::function<List&()> func_get, std::function<void(List)> func_set, std::function<void()> func_save) {
        _func_get = std::move(func_get);
        _func_set = std::move(func_set);
        _func_save = std::move(func_save);
    }

    // The record's list itself.
    List& Get() const { return _func_get(); }

    void Set(List value, bool bsave = true) {
        _func_set(std::move(value));
        if (bsave) Save();
    }
    void Set(int index, T value, bool bsave = true) {
        if (!InRange(index, "Set")) return;
        Get()[static_cast<size_t>(index)] = std::move(value);
        if (bsave) Save();
    }

    // The indexer's setter: replaces the element at index and always saves.
    void SetItem(int index, T value) { Set(index, std::move(value), true); }

    // The element at index (a default value when out of range).
    T operator[](int index) const {
        if (!InRange(index, "[]")) return T{};
        return Get()[static_cast<size_t>(index)];
    }

    int Count() const { return static_cast<int>(Get().size()); }

    void Save() const { _func_save(); }

    void Add(T value, bool bsave = true) {
        Get().push_back(std::move(value));
        if (bsave) Save();
    }
    // Takes out the first equal element; false when there is none.
    bool Remove(const T& value, bool bsave = true) {
        List& list = Get();
        auto it = std::find(list.begin(), list.end(), value);
        bool found = it != list.end();
        if (found) list.erase(it);
        if (bsave) Save();
        return found;
    }
    void RemoveAt(int index, bool bsave = true) {
        if (!InRange(index, "RemoveAt")) return;
        List& list = Get();
        list.erase(list.begin() + index);
        if (bsave) Save();
    }
    void RemoveRange(int index, int count, bool bsave = true) {
        List& list = Get();
        if (index < 0 || count < 0 || static_cast<size_t>(index) + static_cast<size_t>(count) > list.size()) {
            Logs::Common()->Error("DBList.RemoveRange: {0}+{1} is outside a list of {2}", index, count,
                                  static_cast<int>(list.size()));
            return;
        }
        list.erase(list.begin() + index, list.begin() + index + count);
        if (bsave) Save();
    }
    void Clear(bool bsave = true) {
        Get().clear();
        if (bsave) Save();
    }

    bool Contains(const T& value) const {
        const List& list = Get();
        return std::find(list.begin(), list.end(), value) != list.end();
    }

    // JSON text of the list.
    std::string ToString() const { return engine::json::Dump(JsonCodec<List>::ToJson(Get())); }

private:
    bool InRange(int index, const char* operation) const {
        if (index >= 0 && static_cast<size_t>(index) < Get().size()) return true;
        Logs::Common()->Error("DBList.{0}: index {1} is outside a list of {2}", operation, index, Count());
        return false;
    }

    std::function<List&()> _func_get;
    std::function<void(List)> _func_set;
    std::function<void()> _func_save;
};

}  // namespace DataCenter
