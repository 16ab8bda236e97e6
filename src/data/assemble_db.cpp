#include "src/data/assemble_db.h"

#include <vector>

namespace DataCenter {

namespace {

constexpr float kDebounceSeconds = 0.1f;
constexpr float kRetrySeconds = 10.0f;

// Walks a copy of the store list, so a hook that touches the registry
// cannot disturb the walk.
template <class F>
void ForEachRecord(engine::OrderedMap<std::string, std::unique_ptr<IAssembleDB>>& records, F f) {
    std::vector<IAssembleDB*> stores;
    stores.reserve(records.size());
    for (auto it = records.begin(); it != records.end(); ++it) stores.push_back(it->second.get());
    for (IAssembleDB* store : stores) f(*store);
}

}  // namespace

// ---- the upload queue ----

IAssembleDB::~IAssembleDB() {
    DelayCallBack::Stop(_curCoroutine);
    if (_curRequest.InFlight()) _curRequest.Abort();
}

std::string IAssembleDB::QueueKey(const std::string& userId, const std::string& recordName) {
    return "DispatchQueueStorage." + userId + "." + recordName;
}

void IAssembleDB::AddDataCache(const std::string& key, const Json& value) {
    if (!_pDispatch->bLogined) return;
    PutChange(_data_cache, key, value);
    StoreQueue();
}

void IAssembleDB::Send() {
    if (bSending) return;
    bSending = true;
    std::weak_ptr<char> alive = _alive;
    // Not kept: the debounce cannot be cancelled.
    DelayCallBack::Start(kDebounceSeconds, [this, alive] {
        if (!alive.expired()) _send();
    });
}

void IAssembleDB::Send(const std::string& key, const Json& value) {
    AddDataCache(key, value);
    Send();
}

void IAssembleDB::_send() {
    bSending = false;
    if (_data_cache.empty()) return;
    DataMerge(_data_cache);
    _data_cache = Json::object();
    StoreQueue();
    DequeueEanble();
}

void IAssembleDB::DataMerge(const Json& dict) {
    if (!_queue_dispatch.empty() && _queue_dispatch.back() != _CurDispatch) {
        Json& data = _queue_dispatch.back()->data;
        for (auto it = dict.begin(); it != dict.end(); ++it) PutChange(data, it.key(), it.value());
        return;
    }
    auto batch = std::make_shared<DataInfo>();
    for (auto it = dict.begin(); it != dict.end(); ++it) PutChange(batch->data, it.key(), it.value());
    _queue_dispatch.push_back(std::move(batch));
}

void IAssembleDB::StoreQueue() {
    Json array = Json::array();
    for (const auto& batch : _queue_dispatch) array.push_back(batch->ToJson());
    if (!_data_cache.empty()) {
        if (!_queue_dispatch.empty() && _queue_dispatch.back() != _CurDispatch) {
            Json& data = array.back()["data"];
            for (auto it = _data_cache.begin(); it != _data_cache.end(); ++it) PutChange(data, it.key(), it.value());
        } else {
            DataInfo open;
            open.data = _data_cache;
            array.push_back(open.ToJson());
        }
    }
    std::string key = QueueKey(_sUserId, sDBName);
    std::string text = engine::json::Dump(array);
    engine::PrefStore& prefs = Prefs();
    if (prefs.HasKey(key) && prefs.GetString(key, "") == text) return;
    prefs.SetString(key, text);
}

void IAssembleDB::DequeueEanble() {
    if (!_bOpenDequeue) _Dequeue();
}

void IAssembleDB::_Dequeue() {
    if (_queue_dispatch.empty() || !_pDispatch->bLogined) {
        _bOpenDequeue = false;
        return;
    }
    _bOpenDequeue = true;
    _CurDispatch = _queue_dispatch.front();
    _curDispatchUser = _sUserId;
    _curCoroutine = {};
    uint64_t post = ++_postCount;
    std::shared_ptr<DataInfo> batch = _CurDispatch;
    std::string user = _sUserId;
    std::weak_ptr<char> alive = _alive;
    engine::HttpHandle request = _pDispatch->Post(sDBName, *batch, [this, alive, batch, user, post](bool ok) {
        if (!alive.expired()) OnPosted(batch, user, post, ok);
    });
    // A sender that answered at once has finished the post already.
    if (_postsDone < post) _curRequest = request;
}

void IAssembleDB::OnPosted(const std::shared_ptr<DataInfo>& batch, const std::string& user, uint64_t post, bool ok) {
    _postsDone = post;
    _curRequest = {};
    if (!ok) {
        // The batch stays at the head and goes again, unchanged.
        std::weak_ptr<char> alive = _alive;
        _curCoroutine = DelayCallBack::Start(kRetrySeconds, [this, alive] {
            if (!alive.expired()) _Dequeue();
        });
        return;
    }
    // Only the batch that was posted leaves, and only its own user's queue.
    if (user == _sUserId) {
        if (!_queue_dispatch.empty() && _queue_dispatch.front() == batch) _queue_dispatch.erase(_queue_dispatch.begin());
        StoreQueue();
    } else {
        RemoveStoredHead(user, *batch);
    }
    if (_CurDispatch == batch) _CurDispatch.reset();
    _Dequeue();
}

void IAssembleDB::RemoveStoredHead(const std::string& user, const DataInfo& batch) {
    std::string key = QueueKey(user, sDBName);
    engine::PrefStore& prefs = Prefs();
    DataQueue stored;
    if (!prefs.HasKey(key) || !ReadQueue(prefs.GetString(key, "[]"), stored) || stored.empty() ||
        stored.front()->data != batch.data) {
        engine::LogWarning("AssembleDB " + sDBName + ": the confirmed batch is no longer at the head of the stored queue");
        return;
    }
    stored.erase(stored.begin());
    prefs.SetString(key, WriteQueue(stored));
}

void IAssembleDB::DequeueDisable() {
    if (_curRequest.InFlight()) _curRequest.Abort();
    DelayCallBack::Stop(_curCoroutine);
}

void IAssembleDB::InitQueueDispatch(const std::string& _userid) {
    engine::PrefStore::Batch together(Prefs());
    // Changes still in the cache were made for the user bound so far: they
    // go into that user's queue, never into the next user's.
    if (!_data_cache.empty()) {
        DataMerge(_data_cache);
        _data_cache = Json::object();
        StoreQueue();
    }
    _sUserId = _userid;
    _queue_dispatch.clear();
    std::string key = QueueKey(_sUserId, sDBName);
    engine::PrefStore& prefs = Prefs();
    if (prefs.HasKey(key)) {
        DataQueue stored;
        if (ReadQueue(prefs.GetString(key, "[]"), stored)) {
            _queue_dispatch = std::move(stored);
        } else {
            // Kept as it is; the queue starts empty.
            engine::LogError("AssembleDB " + sDBName + ": the stored upload queue " + key +
                             " cannot be read; starting empty");
        }
    }
    // The batch in flight stays itself when its queue comes back.
    if (_CurDispatch && _curDispatchUser == _sUserId && !_queue_dispatch.empty() &&
        _queue_dispatch.front()->data == _CurDispatch->data) {
        _queue_dispatch.front() = _CurDispatch;
    }
}

// ---- the server copy ----

std::string IAssembleDB::GetRemoteDataToString(const std::string& sbody) {
    Json server;
    if (!engine::json::Parse(sbody, server) || !server.is_object()) {
        engine::LogError("AssembleDB " + sDBName + ": the server copy is not a JSON object; taken as empty");
        server = Json::object();
    }
    Json unsent = Json::object();
    for (const auto& batch : _queue_dispatch) {
        for (auto it = batch->data.begin(); it != batch->data.end(); ++it) PutChange(unsent, it.key(), it.value());
    }
    for (auto it = unsent.begin(); it != unsent.end(); ++it) engine::json::SetPath(server, it.key(), it.value());
    return engine::json::Dump(server);
}

// ---- the registry ----

void IDispatchServlet::LoadLocalData() {
    ForEachRecord(_dict_cls, [](IAssembleDB& s) { s.ReadLocalData(); });
}
void IDispatchServlet::WriteLocalDataAll() {
    ForEachRecord(_dict_cls, [](IAssembleDB& s) { s.WriteLocalData(); });
}
void IDispatchServlet::DelLocalDataAll() {
    ForEachRecord(_dict_cls, [](IAssembleDB& s) { s.DelLocalData(); });
}
void IDispatchServlet::InitLocalDataAll() {
    ForEachRecord(_dict_cls, [](IAssembleDB& s) { s.InitData(); });
}

}  // namespace DataCenter
