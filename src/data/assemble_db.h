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
// Each store also keeps the record's upload queue: while the data layer is
// logged in a remote change goes into the upload cache; 0.1 s (game time)
// after the first change of a burst the cache is folded into the last
// unsent batch (or a new one), the queue is stored under
// "DispatchQueueStorage.<user id>.<record>" and the batches are posted one
// by one, oldest first, through the registry; a failed post is retried,
// unchanged, every 10 s. A batch leaves the queue only when the service
// confirmed it. The stored queue always includes the cache, so a change
// survives a killed process from the moment its setter returns.
//
// In the other direction GetRemoteDataToString lays the unsent batches over
// the server's copy of the record, and ReadRemoteData / SetData copy the
// Remote fields of such a copy into the record.
//
// IDispatchServlet is the registry: records by name in creation order, the
// login state, the transport of the batches (Post, which the data manager
// implements) and the operations that visit every record in that order.
//
//   DataCenter::User* user = servlet.Create<DataCenter::User>();
//   servlet.LoadLocalData();
//
// A name is registered once; a second Create under it logs an error and
// returns null. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/ordered_map.h"
#include "engine/core/service.h"
#include "engine/core/type_name.h"
#include "engine/log/log.h"
#include "engine/net/http_client.h"
#include "engine/prefs/pref_store.h"
#include "src/core/logger.h"
#include "src/data/data_info.h"
#include "src/data/data_neighbours.h"
#include "src/data/db_field.h"
#include "src/data/db_value.h"
#include "src/data/delay_call_back.h"
#include "src/data/public_fields.h"

namespace DataCenter {

class IDispatchServlet;
class DataManager;

// A record object made outside the registry (a default copy, a server
// copy): it has no store, so its setters save nothing.
struct RecordCopy {
    std::type_index type = typeid(void);
    std::shared_ptr<void> object;

    template <class T>
    T* As() const {
        return type == typeid(T) ? static_cast<T*>(object.get()) : nullptr;
    }
    explicit operator bool() const { return object != nullptr; }
};

class IAssembleDB {
public:
    explicit IAssembleDB(IDispatchServlet& dispatch) : _pDispatch(&dispatch) {}
    // Cancels the pending retry and aborts the post in flight; what was not
    // confirmed stays in the stored queue.
    virtual ~IAssembleDB();
    IAssembleDB(const IAssembleDB&) = delete;
    IAssembleDB& operator=(const IAssembleDB&) = delete;

    // The record name: prefix of its device keys and upload keys.
    std::string sDBName;

    // A new record of this store's class with its defaults.
    RecordCopy Create() const { return _NewRecord(); }

    virtual std::type_index GetClsType() const = 0;
    // Queues every Remote field with its current value, then Send().
    virtual void UploadDataAllToRemote() = 0;
    // value must hold this store's class: its Remote fields replace the record's.
    virtual void SetData(const RecordCopy& value) = 0;
    // Defaults in memory; nothing stored.
    virtual void InitData() = 0;
    virtual void ReadLocalData() = 0;
    virtual void DelLocalData() = 0;
    virtual void WriteLocalData() = 0;
    // The Remote fields from the server's JSON object of the record with the
    // unsent batches laid over it; a Remote field the object lacks takes its
    // default. Nothing is written to the device.
    virtual void ReadRemoteData(const std::string& sbody) = 0;
    // sbody (the server's JSON object of the record) with the unsent batches
    // laid over it, newer over older; a dotted key sets an entry inside the
    // member it names. The upload cache is not part of it.
    virtual std::string GetRemoteDataToString(const std::string& sbody);
    // A new record of this class read from the server's JSON object of the
    // record with the unsent batches laid over it (GetRemoteDataToString);
    // null when that is not a JSON object.
    virtual RecordCopy ReadRemoteCopy(const std::string& sbody) = 0;
    // Binds the queue to a user and loads that user's stored queue.
    virtual void InitQueueDispatch(const std::string& _userid);
    // Starts the upload loop unless it runs.
    virtual void DequeueEanble();
    // Aborts the post in flight and cancels the pending retry.
    virtual void DequeueDisable();

    // upload cache[key] = value, while the registry is logged in.
    void AddDataCache(const std::string& key, const Json& value);
    // Arms the debounce: _send 0.1 s later, unless armed already.
    void Send();
    void Send(const std::string& key, const Json& value);
    void _send();
    // Folds dict into the last batch unless that one is being posted;
    // otherwise appends a new batch.
    void DataMerge(const Json& dict);
    // Posts the oldest batch, or stops the loop.
    void _Dequeue();

    // "DispatchQueueStorage." + user id + "." + record name.
    static std::string QueueKey(const std::string& userId, const std::string& recordName);

    // The upload queue's state, for reading; the store changes it.
    std::string _sUserId;
    engine::HttpHandle _curRequest;          // the post in flight
    DelayCallBack::Handle _curCoroutine;     // the pending retry
    Json _data_cache = Json::object();       // change key -> value, waiting for the debounce
    bool bSending = false;                   // the debounce is armed
    std::shared_ptr<DataInfo> _CurDispatch;  // posted or waiting for its retry; never merged into
    bool _bOpenDequeue = false;              // the loop runs
    DataQueue _queue_dispatch;               // unsent batches, oldest first

protected:
    virtual RecordCopy _NewRecord() const = 0;
    static engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }

    IDispatchServlet* _pDispatch;

private:
    // Stores the queue as it will be once the cache is folded in.
    void StoreQueue();
    void OnPosted(const std::shared_ptr<DataInfo>& batch, const std::string& user, uint64_t post, bool ok);
    // A confirmed batch of a user this store is no longer bound to.
    void RemoveStoredHead(const std::string& user, const DataInfo& batch);

    std::string _curDispatchUser;  // whose queue _CurDispatch heads
    uint64_t _postCount = 0;
    uint64_t _postsDone = 0;
    std::shared_ptr<char> _alive = std::make_shared<char>();  // callbacks test it before touching the store
};

class IDispatchServlet {
public:
    using DefaultService = DataManager;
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

    // Posts one batch of record dbname; cb_finish(true) once the service
    // confirmed it, (false) on any failure, never from inside Post.
    virtual engine::HttpHandle Post(const std::string& dbname, const DataInfo& info,
                                    std::function<void(bool)> cb_finish) = 0;

    // The all-records operations, in creation order.
    void LoadLocalData();
    void WriteLocalDataAll();
    void DelLocalDataAll();
    void InitLocalDataAll();

protected:
    IDispatchServlet() = default;

    engine::OrderedMap<std::string, std::unique_ptr<IAssembleDB>> _dict_cls;
};

template <class T>
class AssembleDB final : public IAssembleDB {
    using Info = typename decltype(T::FieldList())::element_type;

public:
    AssembleDB(IDispatchServlet& dispatch, const std::string& name) : IAssembleDB(dispatch) {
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
    // a dot and an entry key; a key that names no field is ignored. The
    // device write and the queued change are committed together.
    void Save(const std::string& key, const Json& value) {
        engine::PrefStore::Batch batch(Prefs());
        size_t dot = key.find('.');
        std::string field = dot == std::string::npos ? key : key.substr(0, dot);
        size_t index = 0;
        if (!FindField(field, index)) return;
        Add(field, key, value, _keys[index]);
        Send();
    }

    // Writes value under the device key of key and queues it for upload,
    // whatever the policy.
    template <class V>
    void SaveForced(const std::string& key, const V& value) {
        engine::PrefStore::Batch batch(Prefs());
        Write(key, value);
        Send(key, JsonCodec<V>::ToJson(value));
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
        engine::PrefStore::Batch batch(Prefs());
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

    void UploadDataAllToRemote() override {
        engine::PrefStore::Batch batch(Prefs());
        for (const auto& field : T::FieldList()) {
            if (field.policy.kPut == DBPutType::Remote) AddDataCache(std::string(field.name), field.toJson(*_data));
        }
        Send();
    }

    void ReadRemoteData(const std::string& sbody) override {
        Json merged;
        engine::json::Parse(GetRemoteDataToString(sbody), merged);
        T copy;
        copy.FromJson(merged);
        engine::LogInfo("============ReadRemoteData " + LogText(sbody));
        SetData(copy);
    }

    RecordCopy ReadRemoteCopy(const std::string& sbody) override {
        Json merged;
        if (!engine::json::Parse(GetRemoteDataToString(sbody), merged) || !merged.is_object()) return {};
        auto copy = std::make_shared<T>();
        copy->FromJson(merged);
        return RecordCopy{typeid(T), std::move(copy)};
    }

    void SetData(const RecordCopy& value) override {
        if (const T* copy = value.As<T>()) {
            SetData(*copy);
        } else {
            engine::LogError("AssembleDB.SetData: " + sDBName + " takes a " + sDBName + " object only");
        }
    }
    void SetData(const T& value) {
        for (const auto& field : T::FieldList()) {
            if (field.policy.kPut == DBPutType::Remote) field.copy(*_data, value);
        }
    }

    std::string DeviceKey(std::string_view field) const { return sDBName + "." + std::string(field); }

protected:
    RecordCopy _NewRecord() const override { return RecordCopy{typeid(T), std::make_shared<T>()}; }

private:
    bool FindField(const std::string& name, size_t& index) const {
        auto it = _field_index.find(name);
        if (it == _field_index.end()) return false;
        index = it->second;
        return true;
    }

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
