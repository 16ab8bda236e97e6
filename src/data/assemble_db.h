// The store behind each player record, and the registry that creates them.
//
// AssembleDB<T> turns field writes into preference-store writes under
// "<record>.<field>" and hands the remote ones to the upload queue while
// the data layer is logged in. Every property setter goes through Save:
//
//   record.Ass->Save("keyCount", 3);          // BattlePass.keyCount = 3
//   record.Ass->Save("gottenIds.5", 1);       // device: the whole gottenIds;
//                                             // upload: gottenIds.5 = 1 only
//   bag.Ass->SaveForced("prop.Hint", 4);      // Bag.prop.Hint, policy ignored
//
// IDispatchServlet is the registry: records by name in creation order, the
// login state, and the operations that visit every record in that order.
//
//   DataCenter::User* user = servlet.Create<DataCenter::User>();
//   servlet.LoadLocalData();
//
// A name is registered once; a second Create under it logs an error and
// returns null. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/ordered_map.h"
#include "engine/core/type_name.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "src/core/logger.h"
#include "src/data/data_neighbours.h"
#include "src/data/db_field.h"
#include "src/data/db_value.h"
#include "src/data/public_fields.h"

namespace DataCenter {

class IDispatchServlet;

class IAssembleDB {
public:
    virtual ~IAssembleDB() = default;

    // The record name: prefix of its device keys and upload keys.
    std::string sDBName;

    virtual std::type_index GetClsType() const = 0;
    // Defaults in memory; nothing stored.
    virtual void InitData() = 0;
    virtual void ReadLocalData() = 0;
    virtual void DelLocalData() = 0;
    virtual void WriteLocalData() = 0;
};

class IDispatchServlet {
public:
    static constexpr bool kQuietDefault = true;  // the default is the real one
    virtual ~IDispatchServlet() = default;

    bool bLogined = false;
    std::string sUid;

    // The records by name, in creation order.
    engine::OrderedMap<std::string, std::unique_ptr<IAssembleDB>>& DictCls() { return _dict_cls; }

    // Creates and registers one record under name (empty: T's class name);
    // null when the name is taken.
    template <class T>
    T* Create(const std::string& name = "");

    // The all-records operations, in creation order.
    void LoadLocalData();
    void WriteLocalDataAll();
    void DelLocalDataAll();
    void InitLocalDataAll();

protected:
    engine::OrderedMap<std::string, std::unique_ptr<IAssembleDB>> _dict_cls;
};

template <class T>
class AssembleDB final : public IAssembleDB {
    using Info = typename decltype(T::FieldList())::element_type;

public:
    AssembleDB(IDispatchServlet& dispatch, const std::string& name) : _pDispatch(&dispatch) {
        sDBName = name.empty() ? engine::ShortTypeName<T>() : name;
        std::span<Info> fields = T::FieldList();
        _keys.reserve(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string field(fields[i].name);
            _keys.push_back(sDBName + "." + field);
            _field_index.insert({field, i});
            _dict_type.insert({std::move(field), fields[i].policy});
        }
        _data = std::make_unique<T>();
    }

    T& D() { return *_data; }
    const T& D() const { return *_data; }
    T& GetData() { return *_data; }
    std::type_index GetClsType() const override { return typeid(T); }

    // A new record with its defaults and no store.
    std::unique_ptr<T> Create() const { return std::make_unique<T>(); }

    void InitData() override { _data->InitData(); }

    // The write path of every setter. key is a field name, or a field name,
    // a dot and an entry key; a key that names no field is ignored.
    void Save(const std::string& key, const Json& value) {
        size_t dot = key.find('.');
        if (dot == std::string::npos) {
            Add(key, value);
            return;
        }
        std::string head = key.substr(0, dot);
        size_t index = 0;
        if (!FindField(head, index)) return;
        Add(head, key, value, _keys[index]);
    }

    // Writes value under the device key of key and queues it for upload,
    // whatever the policy.
    template <class V>
    void SaveForced(const std::string& key, const V& value) {
        Write(key, value);
        AddDataCache(key, JsonCodec<V>::ToJson(value));
    }

    AssembleDB& Add(const std::string& key, const Json& value) {
        size_t index = 0;
        if (!FindField(key, index)) return *this;
        return Add(key, key, value, _keys[index]);
    }

    // Applies the policy of field sfield: the device receives the field's
    // current value under alias, the upload receives key with value.
    AssembleDB& Add(const std::string& sfield, const std::string& key, const Json& value, const std::string& alias) {
        engine::LogInfo("AssembleDB<T> Add  sfield:" + sfield + "   key:" + key + "   alias:" + alias);
        size_t index = 0;
        if (!FindField(sfield, index)) return *this;
        const DBValueType& policy = _dict_type.find(sfield)->second;
        if (policy.kStore != DBStoreType::None) T::FieldList()[index].store(*_data, Prefs(), alias);
        if (policy.kPut == DBPutType::Remote) AddDataCache(key, value);
        return *this;
    }

    // The current value of field key under its device key.
    void Write(const std::string& key) {
        size_t index = 0;
        if (FindField(key, index)) T::FieldList()[index].store(*_data, Prefs(), _keys[index]);
    }
    template <class V>
    void Write(const std::string& key, const V& value) {
        WriteLocalDataOne(DeviceKey(key), value);
    }

    // Field key again from the device.
    void ReadValue(const std::string& key) {
        size_t index = 0;
        if (FindField(key, index)) T::FieldList()[index].load(*_data, Prefs(), _keys[index]);
    }

    // One value under the full key, encoded by its type.
    template <class V>
    void WriteLocalDataOne(const std::string& key, const V& value) {
        if (key.empty()) return;
        DeviceCodec<V>::Store(Prefs(), key, value);
    }

    void ReadLocalData() override {
        std::span<Info> fields = T::FieldList();
        for (size_t i = 0; i < fields.size(); ++i) fields[i].load(*_data, Prefs(), _keys[i]);
        if constexpr (requires(T & t) { t.ReadLocalData(); }) _data->ReadLocalData();
    }

    void WriteLocalData() override {
        std::span<Info> fields = T::FieldList();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].policy.kStore != DBStoreType::None) fields[i].store(*_data, Prefs(), _keys[i]);
        }
        if constexpr (requires(T & t) { t.WriteLocalData(); }) _data->WriteLocalData();
    }

    // Removes every device key but the Permanent ones; memory is untouched.
    void DelLocalData() override {
        std::span<Info> fields = T::FieldList();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].policy.kStore != DBStoreType::Permanent) Prefs().DeleteKey(_keys[i]);
        }
        if constexpr (requires(T & t) { t.DelLocalData(); }) _data->DelLocalData();
    }

    // When cls has a public field named key (see public_fields.h), value is
    // assigned to it; otherwise nothing happens. cls is taken as given: a
    // pointer reaches the object, a value changes only the copy. A value of
    // the wrong kind for the field is logged and changes nothing.
    template <class V>
    void SetValue(V cls, const std::string& key, const Json& value) {
        if constexpr (std::is_pointer_v<V>) {
            if (cls && detail::SetPublicField(*cls, key, value) == detail::FieldSet::NotFit)
                Logs::Common()->Error("AssembleDB.SetValue: {0} does not fit the field {1}", engine::json::Dump(value),
                                      key);
        } else {
            detail::SetPublicField(cls, key, value);
        }
    }

    // A remote change, kept for upload only while logged in.
    void AddDataCache(const std::string& key, const Json& value) {
        if (_pDispatch->bLogined) engine::Service<DataCenter::IUploadQueue>::Get().Enqueue(sDBName, key, value);
    }

    std::string DeviceKey(std::string_view field) const { return sDBName + "." + std::string(field); }

private:
    static engine::PrefStore& Prefs() { return engine::PrefStore::Shared(); }

    bool FindField(const std::string& name, size_t& index) const {
        auto it = _field_index.find(name);
        if (it == _field_index.end()) return false;
        index = it->second;
        return true;
    }

    IDispatchServlet* _pDispatch;
    engine::OrderedMap<std::string, DBValueType> _dict_type;
    engine::OrderedMap<std::string, size_t> _field_index;
    std::vector<std::string> _keys;  // device key per field, in field order
    std::unique_ptr<T> _data;
};

template <class T>
T* IDispatchServlet::Create(const std::string& name) {
    auto store = std::make_unique<AssembleDB<T>>(*this, name);
    if (_dict_cls.find(store->sDBName) != _dict_cls.end()) {
        Logs::Common()->Error("IDispatchServlet.Create: a record named {0} is already registered", store->sDBName);
        return nullptr;
    }
    T* record = &store->D();
    record->Ass = store.get();
    std::string key = store->sDBName;
    _dict_cls.insert({std::move(key), std::move(store)});
    return record;
}

}  // namespace DataCenter
