// purchase_driver: a process with the player records, the purchase flow and
// the desktop sandbox store only, for the killed-process purchase test. It
// starts the store (which delivers what an earlier run left pending), then
// buys the 100-gold product every third frame, pressing Buy on the sandbox
// panel, until --buys purchases were made on this data folder. Each grant
// waits a little before its commit, so a kill often lands between the
// store's result and the grant's commit. It prints
// "state gold <g> serial <s> pending <p>" at the start and at the end
// (serial: purchases the sandbox store ever made) and exits 0 once every
// purchase is made and none is pending (3 when --seconds run out).
//
//   purchase_driver --data DIR --buys N [--seconds S]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/settings/settings.h"
#include "src/app/services.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/iap_manager.h"
#include "src/economy/sandbox_store.h"
#include "src/economy/stores_mgr.h"
#include "tests/support/config_fixture.h"
#include "tests/drivers/driver_args.h"

namespace {

int Serial() { return engine::Service<engine::PrefStore>::Get().GetInt("SandboxStore.Serial", 0); }
size_t PendingCount() {
    auto* store = dynamic_cast<SandboxPurchaseService*>(&engine::Service<engine::PurchaseService>::Get());
    return store ? store->Pending().size() : 0;
}

void State() {
    std::printf("state gold %d serial %d pending %zu\n", DB::Bag->GetProp(PropID::Money), Serial(), PendingCount());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const drivers::Args args(argc, argv);
    const std::string data = args.Text("--data");
    const int buys = args.Int("--buys");
    const double seconds = args.Number("--seconds", 60);
    if (data.empty() || buys <= 0) {
        std::fprintf(stderr, "usage: purchase_driver --data DIR --buys N [--seconds S]\n");
        return 2;
    }
    drivers::StartQuietly();
    engine::Application::SetPersistentDataPath(data);
    engine::settings::SetDocument({{"purchases.sandboxStartSeconds", 0}});
    App::InstallServices();
    DB::Init();
    DB::Servlet().LoadLocalData();

    const bool loaded = shelftest::LoadConfigTextsWith(
        {{"config/tables/Stores", "# Id,GoogleProductId,AppleProductId,ProductType,UsDollor\n1,p.gold,a.gold,0,0.99\n"},
         {"config/tables/DirectPurchase",
          "# Id,StoreId,PurchaseType,Name,Discount,Items,IconRes,Decription\n1,1,0,Gold,0,0:100,,\n"}},
        [] { engine::Frame(1.0 / 64.0); });
    if (!loaded) return 4;

    // Runs inside the grant's batch, after the gold and before the commit.
    StoresMgr::Instance().OnDealPurchase.Add([](const StoreInfo&, bool, const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    });
    DB::Bag->GetProp(PropID::Money);
    std::shared_ptr<StoreInfo> gold = StoreRef::Find(1);
    StoresMgr::Instance().Init(nullptr);  // the sandbox delivers what is pending
    State();

    auto start = std::chrono::steady_clock::now();
    for (uint64_t frame = 0;; ++frame) {
        if (frame % 3 == 0 && Serial() < buys && gold) {
            if (engine::Service<IIAPManager>::Get().Buy(*gold)) {
                engine::GameObject* panel = engine::FindObject(SandboxPurchasePanel::kObjectName);
                if (auto* p = panel ? panel->GetComponent<SandboxPurchasePanel>() : nullptr) p->ClickBuy(nullptr);
            }
        }
        engine::Frame(1.0 / 64.0);
        if (Serial() >= buys && PendingCount() == 0) break;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    State();
    return 0;
}
