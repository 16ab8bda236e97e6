// Cost of energy on a screen, headless: the energy refresh (the recovery
// check every widget redraw and alert runs) and one frame of the energy
// widget counting down to the next energy, with the widget alone on
// screen (the frame's tween step and the text it shows, rebuilt once a
// second). Target: refresh plus the widget's frame under 1 us in steady
// state; the empty frame is the engine's own share of that frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/prefs/pref_store.h"
#include "engine/time/clock.h"
#include "engine/ui/rect_transform.h"
#include "src/config/cf_const.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "src/core/time_manager.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/energy_box.h"
#include "src/economy/energy_manager.h"
#include "src/ui/ui_template.h"

namespace {

constexpr double kDt = 1.0 / 64.0;

const engine::TemplateRegistration widget("Bench/EnergyWidget", [](engine::GameObject& root) {
    UITemplate::Stretch(root);
    UpdateEnergy::Build(&root, {0, 0});
});

// The engine on an in-memory store and a pinned clock, energy costing 1;
// the player at 3 of 5 energy with 100 s of an interval gone, an interval
// long enough that no run of the benchmark reaches its end.
class LoadHost : public engine::Component {};

class EnergyScene {
public:
    explicit EnergyScene(bool withWidget) {
        engine::ResetEngine();
        engine::RunResets();
        engine::Service<engine::PrefStore>::Install(std::make_unique<engine::MemoryPrefStore>());
        engine::Service<engine::ClockSource>::Install(std::make_shared<engine::ManualClock>(
            engine::Clock::FromUtc(engine::CivilTime{2026, 3, 10, 4, 0, 0, 0}), "UTC"));
        auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
        source->Set("config/const/CommonConst", "#key,value,note\nEnergyReduceValue,1,\n");
        Orvel::CSVConfig::ConfigSource::SetCurrent(source);
        engine::GameObject* host = engine::GameObject::Create("ConfigHost");
        host->AddComponent<LoadHost>()->StartRoutine(ConfigManager::Instance().LoadConfigs());
        for (int i = 0; i < 400 && !ConfigManager::Instance().Loaded(); ++i) engine::Frame(kDt);
        engine::Destroy(host);
        cf_const::maxEnergyRecover = 5;
        cf_const::maxEnergyUpperLimit = 99;
        cf_const::addEnergyTime = 1000000;
        cf_const::unlimitedEnergyLv = 0;
        DB::Init();
        DB::Bag->SetProp("Energy", 3);
        DB::Bag->EnergyRecoverCDStartUTCTime(engine::Clock::UtcNowSeconds() - 100);
        Orvel::Time::TimeManager::Instance();
        if (withWidget) {
            engine::GameObject* canvas = engine::GameObject::Create("Canvas");
            canvas->UseTransform<engine::RectTransform>();
            engine::GameObject* go = engine::Instantiate("Bench/EnergyWidget", canvas);
            widget_ = go ? go->GetComponentInChildren<UpdateEnergy>() : nullptr;
        }
        for (int i = 0; i < 4; ++i) engine::Frame(kDt);
    }
    ~EnergyScene() {
        engine::ResetEngine();
        engine::RunResets();
    }
    UpdateEnergy* widget() const { return widget_; }

private:
    UpdateEnergy* widget_ = nullptr;
};

void BM_EnergyRefresh(benchmark::State& state) {
    EnergyScene scene(false);
    EnergyManager& energy = EnergyManager::Instance();
    for (auto _ : state) {
        energy.RefreshEnergy();
        benchmark::DoNotOptimize(energy.EnergyCount());
    }
    state.counters["alerts"] = static_cast<double>(Orvel::Time::TimeManager::Instance()->PendingAlerts());
}

// One frame of the widget counting down, with the refresh a redraw runs.
void BM_EnergyRefreshAndWidgetFrame(benchmark::State& state) {
    EnergyScene scene(true);
    UpdateEnergy* w = scene.widget();
    if (!w || !w->normalTw.IsActive()) {
        state.SkipWithError("the widget is not counting down");
        return;
    }
    EnergyManager& energy = EnergyManager::Instance();
    for (auto _ : state) {
        energy.RefreshEnergy();
        engine::Frame(kDt);
    }
    state.counters["count"] = energy.EnergyCount();
}

// The same frame with nothing on screen: the engine's own share.
void BM_EmptyFrame(benchmark::State& state) {
    EnergyScene scene(false);
    for (auto _ : state) engine::Frame(kDt);
}

BENCHMARK(BM_EnergyRefresh);
BENCHMARK(BM_EnergyRefreshAndWidgetFrame);
BENCHMARK(BM_EmptyFrame);

}  // namespace
