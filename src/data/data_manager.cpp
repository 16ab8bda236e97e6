#include "src/data/data_manager.h"

#include <vector>

#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "src/data/db.h"

namespace DataCenter {

namespace {

template <class F>
void ForEachStore(engine::OrderedMap<std::string, std::unique_ptr<IAssembleDB>>& records, F f) {
    std::vector<IAssembleDB*> stores;
    stores.reserve(records.size());
    for (auto it = records.begin(); it != records.end(); ++it) stores.push_back(it->second.get());
    for (IAssembleDB* store : stores) f(*store);
}

IDocumentSender& Sender() { return engine::Service<IDocumentSender>::Get(); }

// The reply envelope; false when the text is not one.
bool ReadEnvelope(const std::string& text, DataInfo& info) {
    Json j;
    return engine::json::Parse(text, j) && DataInfo::FromJson(j, info);
}

bool IsHttpUrl(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        std::string s(scheme);
        if (url.size() > s.size() && url.compare(0, s.size(), s) == 0 && url[s.size()] != '/') return true;
    }
    return false;
}

}  // namespace

DataManager& DataManager::I() { return static_cast<DataManager&>(engine::Service<IDispatchServlet>::Get()); }

void DataManager::SetUrl(const std::string& s_url) {
    if (!IsHttpUrl(s_url)) {
        engine::LogError("DataManager.SetUrl: \"" + engine::UrlForLog(s_url) + "\" is no http or https address");
        urlHot.clear();
        return;
    }
    urlHot = s_url;
}

std::vector<engine::HttpHeader> DataManager::Headers() const {
    return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + sToken}};
}

engine::HttpHandle DataManager::HttpGet(std::function<void(const Json* data)> cb_finish) {
    return Sender().Get(urlHot, Headers(), [cb_finish](const engine::HttpResponse* resp) {
        if (!cb_finish) return;
        if (!resp) {
            cb_finish(nullptr);
            return;
        }
        engine::LogInfo("-----DataManager HttpGet callback:" + LogText(resp->body));
        Json doc;
        DataInfo info;
        bool ok = engine::json::Parse(resp->body, doc) && DataInfo::FromJson(doc, info) && info.code == 1;
        const Json* data = ok ? engine::json::Find(doc, "data") : nullptr;
        cb_finish(data && data->is_object() ? data : nullptr);
    });
}

engine::HttpHandle DataManager::Post(const std::string& _dbname, const DataInfo& _info,
                                     std::function<void(bool)> cb_finish) {
    _dict_post_data = Json::object();
    for (auto it = _info.data.begin(); it != _info.data.end(); ++it) {
        _dict_post_data[_dbname + "." + it.key()] = it.value();
    }
    return _post(engine::json::Dump(_dict_post_data), std::move(cb_finish));
}

engine::HttpHandle DataManager::_post(const std::string& sbody, std::function<void(bool)> cb_finish) {
    std::vector<engine::HttpHeader> headers = Headers();
    headers.push_back({"client-version", engine::Device::Current().AppVersion()});
    engine::LogInfo("======DataManager Post send:" + LogText(sbody));
    return Sender().Post(urlHot, std::move(headers), sbody, [cb_finish](const engine::HttpResponse* resp) {
        bool ok = false;
        if (resp) {
            DataInfo info;
            bool read = ReadEnvelope(resp->body, info);
            engine::LogInfo("-----DataManager Post callback:" + LogText(resp->body));
            ok = read && info.code == 1;
        }
        if (cb_finish) cb_finish(ok);
    });
}

void DataManager::Logined(const std::string& _token, const std::string& _userid) {
    bLogined = true;
    sToken = _token;
    sUid = _userid;
    ForEachStore(_dict_cls, [&](IAssembleDB& s) { s.InitQueueDispatch(_userid); });
    std::string platform = DB::Account ? DB::Account->LoginPlatform() : std::string();
    engine::Service<IDataAnalytics>::Get().UserSet({{"loginuser", platform}});
}

void DataManager::CLearData() {
    bLogined = false;
    sToken.clear();
    sUid.clear();
}

void DataManager::Logout() {
    CLearData();
    engine::Service<IDataAnalytics>::Get().UserSet({{"loginuser", "null"}});
}

void DataManager::LoadRemoteData(const Json& data) {
    ForEachStore(_dict_cls, [&](IAssembleDB& s) {
        s.ReadLocalData();
        const Json* member = engine::json::Find(data, s.sDBName);
        if (!member) return;
        if (!member->is_object()) {
            engine::LogError("DataManager.LoadRemoteData: the document's " + s.sDBName +
                             " is no object; kept from the device");
            return;
        }
        s.ReadRemoteData(engine::json::Dump(*member));
    });
}

void DataManager::LoadData(std::function<void()> callback) {
    engine::LogInfo(engine::text::Format("=======LoadData this.bLogined:{0}", bLogined ? "True" : "False"));
    std::weak_ptr<char> alive = _alive;
    auto finish = [this, alive, callback](const Json* data) {
        if (alive.expired()) return;
        DataManager& dm = *this;
        if (data) {
            dm.LoadRemoteData(*data);
        } else {
            dm.LoadLocalData();
        }
        if (callback) callback();
        dm.DequeueEanble();
    };
    if (bLogined) {
        HttpGet(finish);
    } else {
        finish(nullptr);
    }
}

void DataManager::DequeueEanble() {
    if (!bLogined) return;
    ForEachStore(_dict_cls, [](IAssembleDB& s) { s.DequeueEanble(); });
}

void DataManager::DequeueDisable() {
    if (!bLogined) return;
    ForEachStore(_dict_cls, [](IAssembleDB& s) { s.DequeueDisable(); });
}

void DataManager::UploadDataAllToRemote() {
    ForEachStore(_dict_cls, [](IAssembleDB& s) { s.UploadDataAllToRemote(); });
}

// ---- the default sender ----

namespace {
engine::HttpHandle FailNextFrame(IDocumentSender::Callback done) {
    DelayCallBack::Start(0.0f, [done] {
        if (done) done(nullptr);
    });
    return {};
}
}  // namespace

engine::HttpHandle UnsentDocumentSender::Get(const std::string& url, std::vector<engine::HttpHeader>, Callback done) {
    engine::LogError("DataManager: no document sender; GET " + engine::UrlForLog(url) + " not sent");
    return FailNextFrame(std::move(done));
}

engine::HttpHandle UnsentDocumentSender::Post(const std::string& url, std::vector<engine::HttpHeader>, std::string,
                                              Callback done) {
    engine::LogError("DataManager: no document sender; POST " + engine::UrlForLog(url) + " not sent");
    return FailNextFrame(std::move(done));
}

}  // namespace DataCenter

namespace DataCenter {

void DataManager::DeleteStoredQueues() {
    engine::PrefStore& prefs = engine::Service<engine::PrefStore>::Get();
    for (auto it = _dict_cls.begin(); it != _dict_cls.end(); ++it) {
        IAssembleDB& record = *it.value();
        record.DequeueDisable();
        record._queue_dispatch.clear();
        record._data_cache = Json::object();
        record._CurDispatch.reset();
        const std::string user = record._sUserId.empty() ? sUid : record._sUserId;
        if (!user.empty()) prefs.DeleteKey(IAssembleDB::QueueKey(user, record.sDBName));
    }
}

}  // namespace DataCenter
