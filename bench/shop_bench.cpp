// Cost of the shop, headless: opening the store pop-up with all its cells
// built and refreshed (the build, the first frame that starts the dialog
// and refreshes every cell), and one purchase's grant from the store's
// result through the bookkeeping and the goods into the bag, on an
// in-memory store (the grant alone) and on the SQLite store (plus its one
// commit). The grant is measured where no rewards dialog can open; the
// same grant with its rewards dialog built is reported beside it (the
// dialog's own cost has its own target with the ads). Targets: the
// opening under 5 ms of CPU; the grant under 50 us plus its commit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/bridge/purchase_service.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "engine/time/clock.h"
#include "engine/ui/canvas.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/iap_manager.h"
#include "src/economy/store_dialog.h"
#include "src/economy/stores_mgr.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"

namespace {

constexpr double kDt = 1.0 / 64.0;

class LoadHost : public engine::Component {};

class ShopScene {
public:
    explicit ShopScene(bool sqlite, bool dialogs = true) {
        engine::ResetEngine();
        engine::RunResets();
        if (sqlite) {
            dir_ = std::filesystem::temp_directory_path() / ("shop_bench_" + std::to_string(::getpid()));
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
            engine::Application::SetPersistentDataPath(dir_.string());
        } else {
            engine::Service<engine::PrefStore>::Install(std::make_unique<engine::MemoryPrefStore>());
        }
        engine::Service<engine::ClockSource>::Install(std::make_shared<engine::ManualClock>(
            engine::Clock::FromUtc(engine::CivilTime{2026, 3, 10, 4, 0, 0, 0}), "UTC"));
        auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
        std::string stores = "# Id,GoogleProductId,AppleProductId,ProductType,UsDollor\n";
        std::string direct = "# Id,StoreId,PurchaseType,Name,Discount,Items,IconRes,Decription\n";
        for (int i = 1; i <= 12; ++i) {
            stores += std::to_string(i) + ",p" + std::to_string(i) + ",a" + std::to_string(i) + ",0,0.99\n";
            direct += std::to_string(i) + "," + std::to_string(i) + ",0,Gold,2,0:500|10:2,,\n";
        }
        source->Set("config/tables/Stores", stores);
        source->Set("config/tables/DirectPurchase", direct);
        source->Set("config/tables/DirectPurchaseStalls",
                    "# Id,Stalls,TriggerType,DirectPurchaseIds\n1,0,1,7|8|9\n2,0,2,10|11\n");
        Orvel::CSVConfig::ConfigSource::SetCurrent(source);
        engine::GameObject* host = engine::GameObject::Create("ConfigHost");
        host->AddComponent<LoadHost>()->StartRoutine(ConfigManager::Instance().LoadConfigs());
        for (int i = 0; i < 400 && !ConfigManager::Instance().Loaded(); ++i) engine::Frame(kDt);
        engine::Destroy(host);
        DB::Init();
        DB::Servlet().LoadLocalData();

        engine::GameObject* root = engine::GameObject::Create("Canvas");
        root->UseTransform<engine::RectTransform>();
        root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 0.0f;
        auto* lm = root->AddComponent<Orvel::UI::Layer::LayerManager>();
        // Without the loader no template opens: the grant runs without its dialog.
        if (dialogs) lm->AddLayerLoader(&SceneMgr::LayerLoader);
        lm->CreateLayer(3, std::make_unique<Orvel::UI::Layer::StackLayerController>());
        engine::Canvas::UpdateRootCanvases();
        SceneMgr::SetBasicValues(&root->transform());
        layers = lm;

        store = std::make_shared<engine::FakePurchaseService>();
        engine::Service<engine::PurchaseService>::Install(store);
        engine::Service<IIAPManager>::Install(std::make_shared<IAPManager>());
        StoresMgr::Instance().Init(nullptr);
        store->SucceedInit({});
        engine::Frame(kDt);
    }
    ~ShopScene() {
        engine::ResetEngine();
        engine::RunResets();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    void CloseAll() {
        if (auto* c = layers->GetLayerController(3)) c->CloseAll();
        for (int i = 0; i < 4; ++i) engine::Frame(kDt);
    }

    Orvel::UI::Layer::LayerManager* layers = nullptr;
    std::shared_ptr<engine::FakePurchaseService> store;

private:
    std::filesystem::path dir_;
};

void BM_OpenShop(benchmark::State& state) {
    ShopScene scene(false);
    for (auto _ : state) {
        auto* dialog = SceneMgr::AddTopNode<StoreDialog>(StoreDialog::TemplatePath);
        engine::Frame(kDt);  // starts the dialog: every cell refreshed
        benchmark::DoNotOptimize(dialog);
        state.PauseTiming();
        engine::Destroy(dialog->gameObject());
        engine::Frame(kDt);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenShop)->Unit(benchmark::kMillisecond);

void Grant(benchmark::State& state, bool sqlite, bool dialogs) {
    ShopScene scene(sqlite, dialogs);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.store->Deliver("p1", "T" + std::to_string(++n)));
        if (n % 64 == 0) {
            state.PauseTiming();
            scene.CloseAll();
            state.ResumeTiming();
        }
    }
}
void BM_GrantInMemory(benchmark::State& state) { Grant(state, false, false); }
void BM_GrantWithSqliteCommit(benchmark::State& state) { Grant(state, true, false); }
void BM_GrantWithRewardsDialog(benchmark::State& state) { Grant(state, false, true); }
BENCHMARK(BM_GrantInMemory)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_GrantWithSqliteCommit)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_GrantWithRewardsDialog)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
