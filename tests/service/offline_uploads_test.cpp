// Uploads of a player signed in on an earlier run (a stored token and
// unsent batches) in a run whose requests cannot leave the machine: with no
// network that is noted once, not logged as an error at every retry; with a
// network the failures stay errors. The batches are kept either way.
#include <gtest/gtest.h>

#include <memory>

#include "engine/device/device.h"
#include "engine/net/offline_http.h"
#include "src/app/service_address.h"
#include "src/app/services.h"
#include "src/data/db.h"
#include "tests/support/world.h"

namespace {

using DataCenter::DataManager;

TEST(OfflineUploads, NoNetworkIsNotedOnceAndAFailureWithANetworkStaysAnError) {
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "a network that fails" : "no network");
        shelftest::World w;
        App::InstallServices();
        App::UseService("");
        if (network) engine::Device::SetCurrent(std::make_unique<engine::FakeDevice>());
        DB::Init();
        DataManager::I().SetUrl("http://127.0.0.1:9/data");
        DataManager::I().LoadLocalData();
        DataManager::I().Logined("stored-token", "u1");
        DataManager::I().DequeueEanble();
        DB::Chest->Num(5);
        DB::User->SumStar(3);
        w.Step(100, 0.25);  // 25 s: each record tries three times
        const int errors = w.CountLogged("Request Finished with Error! offline");
        if (network)
            EXPECT_GE(errors, 6);
        else
            EXPECT_EQ(errors, 0);
        EXPECT_EQ(w.CountLogged("Request not sent: the device has no network (offline)"), network ? 0 : 1);
        EXPECT_EQ(DataManager::I().DictCls().find("Chest")->second->_queue_dispatch.size(), 1u);
    }
}

}  // namespace
