// The records' upload and the document download against the loopback game
// service over real HTTP: a guest's changes reach the service and come back
// on a second client with that client's unsent changes laid over them; a
// refused token and a service that goes away lose nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/app/services.h"
#include "src/data/db.h"
#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

using DataCenter::DataManager;
using servicetest::ServiceOptions;

// Every record's queue and cache empty, nothing armed or in flight.
// Documents compared by content: batches of different records may arrive in any order.
nlohmann::json Same(const nlohmann::ordered_json& doc) { return nlohmann::json::parse(doc.dump()); }
nlohmann::json Same(const char* text) { return nlohmann::json::parse(text); }

bool Drained() {
    auto& records = DataManager::I().DictCls();
    for (auto it = records.begin(); it != records.end(); ++it) {
        const DataCenter::IAssembleDB& s = *it->second;
        if (!s._queue_dispatch.empty() || !s._data_cache.empty() || s.bSending || s._curRequest.InFlight()) return false;
    }
    return true;
}

DataCenter::IAssembleDB& Store(const std::string& record) { return *DataManager::I().DictCls().find(record)->second; }

// One device: the records and the real senders, logged in.
void StartDevice(const std::string& base, const servicetest::Login& login) {
    App::InstallServices();
    DB::Init();
    DataManager::I().SetUrl(base + "/data");
    DataManager::I().LoadLocalData();
    DataManager::I().Logined(login.token, login.user);
    DataManager::I().DequeueEanble();
}

class LoopbackSync : public ::testing::Test {
protected:
    // The service outlives every world: declared first, gone last.
    std::string serviceDir = std::filesystem::temp_directory_path() / ("sync-service-" + std::to_string(::getpid()));
    std::unique_ptr<gameservice::GameService> service;
    int port = 0;

    void SetUp() override {
        std::filesystem::remove_all(serviceDir);
        StartService();
        port = service->port();
    }
    void TearDown() override {
        service.reset();
        std::filesystem::remove_all(serviceDir);
    }
    void StartService() {
        service = std::make_unique<gameservice::GameService>(ServiceOptions(serviceDir, port));
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

TEST_F(LoopbackSync, ASecondClientSeesTheChangesWithItsOwnUnsentOnesOverlaid) {
    auto guest = servicetest::Guest(*service, "device-1");
    ASSERT_FALSE(guest.token.empty());
    {
        shelftest::World first;
        StartDevice(Base(), guest);
        DB::BattlePass->KeyCount(3);
        DB::BattlePass->SetGottenIds(5, 1);
        DB::User->MaxPassedLevel(8);
        ASSERT_TRUE(first.RunUntil(Drained, 10));
    }
    EXPECT_EQ(Same(servicetest::Document(*service, guest.token)),
              Same(R"({"BattlePass":{"keyCount":3,"gottenIds":{"5":1}},"User":{"maxPassedLevel":8}})"));

    shelftest::World second;
    StartDevice(Base(), guest);
    // Changes made while the service is away stay unsent.
    service->Stop();
    DB::BattlePass->SetGottenIds(6, 2);
    DB::User->SumStar(4);
    ASSERT_TRUE(second.RunUntil([] { return Store("User")._curCoroutine.Running(); }, 10));
    StartService();

    std::optional<std::string> battlePass, user;
    DataManager::I().HttpGet([&](const DataCenter::Json* data) {
        ASSERT_TRUE(data);
        battlePass = Store("BattlePass").GetRemoteDataToString(engine::json::Dump(data->at("BattlePass")));
        user = Store("User").GetRemoteDataToString(engine::json::Dump(data->at("User")));
        DataManager::I().LoadRemoteData(*data);
    });
    // Small steps: the download ends long before the 10 s retry is due.
    ASSERT_TRUE(second.RunUntil([&] { return battlePass.has_value(); }, 10, 1.0 / 1024));
    EXPECT_EQ(*battlePass, R"({"keyCount":3,"gottenIds":{"5":1,"6":2}})");
    EXPECT_EQ(*user, R"({"maxPassedLevel":8,"sumStar":4})");
    EXPECT_EQ(DB::BattlePass->KeyCount(), 3);
    EXPECT_EQ(DB::BattlePass->GottenIds().size(), 2u);
    EXPECT_EQ(DB::User->SumStar(), 4);
    EXPECT_FALSE(Store("User")._queue_dispatch.empty());

    ASSERT_TRUE(second.RunUntil(Drained, 20, 0.25));
    EXPECT_EQ(Same(servicetest::Document(*service, guest.token)),
              Same(R"({"BattlePass":{"keyCount":3,"gottenIds":{"5":1,"6":2}},"User":{"maxPassedLevel":8,"sumStar":4}})"));
}

TEST_F(LoopbackSync, AWrongTokenIsRefusedAndTheQueueKeepsTheBatch) {
    auto guest = servicetest::Guest(*service, "device-1");
    shelftest::World w;
    StartDevice(Base(), {"not-a-token", guest.user});
    DB::Chest->Num(5);
    ASSERT_TRUE(w.RunUntil([&] { return servicetest::Posts(*service, 401).size() == 2; }, 20, 0.25));
    EXPECT_TRUE(servicetest::Posts(*service, 200).empty());
    EXPECT_EQ(Store("Chest")._queue_dispatch.size(), 1u);
    EXPECT_EQ(
        engine::Service<engine::PrefStore>::Get().GetString(DataCenter::IAssembleDB::QueueKey(guest.user, "Chest"), ""),
        R"([{"code":0,"msg":null,"data":{"num":5}}])");

    // The right token: the same batch goes with the next retry.
    DataManager::I().Logined(guest.token, guest.user);
    ASSERT_TRUE(w.RunUntil(Drained, 20, 0.25));
    auto accepted = servicetest::Posts(*service, 200);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].body, R"({"Chest.num":5})");
    EXPECT_EQ(servicetest::Document(*service, guest.token).dump(), R"({"Chest":{"num":5}})");
}

TEST_F(LoopbackSync, AServiceStoppedAndStartedAgainLosesNothing) {
    auto guest = servicetest::Guest(*service, "device-1");
    shelftest::World w;
    StartDevice(Base(), guest);
    DB::User->MaxPassedLevel(1);
    ASSERT_TRUE(w.RunUntil(Drained, 10));

    service->Stop();
    for (int level = 2; level <= 6; ++level) {
        DB::User->MaxPassedLevel(level);
        DB::BattlePass->SetGottenIds(level, level * 10);
        w.Step(8, 0.25);  // two seconds between the changes
    }
    DB::Bag->SetProp("Hint", 7);
    EXPECT_GE(Store("User")._queue_dispatch.size(), 2u);

    StartService();
    ASSERT_TRUE(w.RunUntil(Drained, 30, 0.25));
    EXPECT_EQ(Same(servicetest::Document(*service, guest.token)),
              Same(R"({"User":{"maxPassedLevel":6},"BattlePass":{"gottenIds":{"2":20,"3":30,"4":40,"5":50,"6":60}},)"
                   R"("Bag":{"prop":{"Hint":7}}})"));
    // Each record's batches went in the order they were made.
    std::vector<int> levels;
    for (const auto& e : servicetest::Posts(*service, 200)) {
        nlohmann::json body = nlohmann::json::parse(e.body);
        if (body.contains("User.maxPassedLevel")) levels.push_back(body["User.maxPassedLevel"]);
    }
    EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
    EXPECT_EQ(levels.front(), 1);
    EXPECT_EQ(levels.back(), 6);
}

}  // namespace
