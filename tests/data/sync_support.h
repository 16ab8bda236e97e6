// Helpers of the upload-queue and document tests: a world with the records
// and the real document sender over a scripted transport, logged in as a
// user, and a restart of the process on the same device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/net/fake_http.h"
#include "engine/prefs/pref_store.h"
#include "src/app/services.h"
#include "src/data/db.h"
#include "tests/support/world.h"

namespace synctest {

inline const std::string kUrl = "http://game.test/data";

inline engine::FakeHttp::Answer Ok() { return engine::FakeHttp::Reply(200, R"({"code":1,"msg":"success","data":{}})"); }

inline engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }
inline DataCenter::DataManager& DM() { return DataCenter::DataManager::I(); }

// The stored queue of a user and record, "" when none is stored.
inline std::string StoredQueue(const std::string& user, const std::string& record) {
    std::string key = DataCenter::IAssembleDB::QueueKey(user, record);
    return Prefs().HasKey(key) ? Prefs().GetString(key, "") : std::string();
}

inline DataCenter::IAssembleDB& Store(const std::string& record) { return *DM().DictCls().find(record)->second; }

struct SyncWorld {
    shelftest::World w;
    engine::FakeHttp* http = nullptr;

    explicit SyncWorld(double unused = 0) {
        (void)unused;
        http = &engine::FakeHttp::Install();
        App::InstallServices();
        Start();
    }

    // Records created and read from the device, the document address set.
    void Start() {
        DB::Init();
        DM().SetUrl(kUrl);
        DM().LoadLocalData();
    }

    void Login(const std::string& token = "tok-A", const std::string& user = "uA") { DM().Logined(token, user); }

    // A new process on the same device: nothing of the old one but what the
    // device stored; requests in flight are gone with it.
    void Restart() {
        DB::Clear();
        engine::Service<DataCenter::IDispatchServlet>::Install(nullptr);
        engine::Service<engine::PrefStore>::Install(nullptr);
        http = &engine::FakeHttp::Install();
        Start();
    }

    std::vector<engine::HttpRequest> Posts() const {
        std::vector<engine::HttpRequest> out;
        for (const auto& r : http->requests())
            if (r.method == engine::HttpMethod::Post) out.push_back(r);
        return out;
    }
};

}  // namespace synctest
