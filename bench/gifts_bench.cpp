// Cost of the home's gift refresh (GiftManager::UpdateGiftInfo) over the
// shipped gift tables: a returning player's visit on a day whose pools are
// already filled, and the first visit of a new day that refills the pools
// and draws new gifts. Target: under 50 us each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "engine/time/clock.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "src/data/db.h"
#include "src/economy/gift_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr double kDt = 1.0 / 64.0;

class LoadHost : public engine::Component {};

std::string Read(const char* relative) {
    std::ifstream in(fs::path(SHELF_SOURCE_DIR) / "content/bundles/config" / relative);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::shared_ptr<engine::ManualClock> Setup() {
    engine::ResetEngine();
    engine::RunResets();
    engine::Service<engine::PrefStore>::Install(std::make_unique<engine::MemoryPrefStore>());
    auto clock = std::make_shared<engine::ManualClock>(engine::Clock::FromUtc(engine::CivilTime{2026, 3, 10, 4, 0, 0, 0}),
                                                       "UTC");
    engine::Service<engine::ClockSource>::Install(clock);
    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    for (const char* table : {"Gift", "GiftStalls", "Stores"})
        source->Set(std::string("config/tables/") + table, Read((std::string("tables/") + table + ".csv").c_str()));
    source->Set("config/const/GiftConst", Read("const/GiftConst.csv"));
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    engine::GameObject* host = engine::GameObject::Create("ConfigHost");
    host->AddComponent<LoadHost>()->StartRoutine(ConfigManager::Instance().LoadConfigs());
    for (int i = 0; i < 400 && !ConfigManager::Instance().Loaded(); ++i) engine::Frame(kDt);
    engine::Destroy(host);
    DB::Init();
    GiftManager::Instance().UpdateGiftInfo();
    return clock;
}

void BM_UpdateGiftInfoSameDay(benchmark::State& state) {
    auto clock = Setup();
    GiftManager& gifts = GiftManager::Instance();
    for (auto _ : state) gifts.UpdateGiftInfo();
    engine::ResetEngine();
}
BENCHMARK(BM_UpdateGiftInfoSameDay)->Unit(benchmark::kMicrosecond);

void BM_UpdateGiftInfoNewDay(benchmark::State& state) {
    auto clock = Setup();
    GiftManager& gifts = GiftManager::Instance();
    for (auto _ : state) {
        clock->SetUtcMs(clock->UtcNowMs() + 86400000);
        gifts.UpdateGiftInfo();
    }
    engine::ResetEngine();
}
BENCHMARK(BM_UpdateGiftInfoNewDay)->Unit(benchmark::kMicrosecond);

}  // namespace
