// Cost of golden products in a playing level: 30 shelves and 300 products,
// 90 of them golden (30 groups) with the gold-block activity open. A tap's
// collect walks the registered golden products to wear the ones in front;
// a frame ticks the level and steps six gold-block flights over the HUD.
// The greedy player's taps are recorded once and replayed. Target: a
// playing frame with a tap in it under 0.1 ms of game code.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench/model_level.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/prefs/pref_store.h"
#include "engine/time/time.h"
#include "engine/ui/rect_transform.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "src/core/util_list.h"
#include "src/data/db.h"
#include "src/gameplay/game.h"
#include "src/liveops/gold_block/gold_block_screens.h"
#include "src/liveops/gold_block/gold_product_manager.h"

namespace {

using namespace Orvel::Tessarine::GamePlay;
using bench_model::Level;
using bench_model::Tap;

constexpr int kShelves = 30;
constexpr int kGroups = 100;
constexpr int kGoldenGroups = 30;
constexpr double kDt = 1.0 / 60.0;

class Host : public engine::Component {};

// The records in memory and the activity's tables: open all year. Once
// per process: every run of a benchmark function shares them.
bool OpenActivityOnce() {
    engine::ResetEngine();
    engine::Service<engine::PrefStore>::Install(std::make_shared<engine::MemoryPrefStore>());
    if (!DB::Init()) return false;
    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    source->Set("config/tables/ActivityInfo", "1,1,GoldBlock,0,20200101000000,0,2000000000,x\n");
    source->Set("config/tables/GoldBlockActivityLevel", "1,5,0:100\n2,12,10:1\n");
    source->Set("config/const/GoldBlockConst", "GoldProductHitPoint,3,\nInitMeanwhileMaxCount,40,\nMaxFixedLevel,2,\n");
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    Host* host = engine::GameObject::Create("ConfigHost")->AddComponent<Host>();
    engine::RoutineHandle load = host->StartRoutine(ConfigManager::Instance().LoadConfigs());
    for (int i = 0; i < 2000 && load.Running(); ++i) engine::Frame(kDt);
    if (!ConfigManager::Instance().Loaded()) {
        std::fprintf(stderr, "gold_block_bench: the configuration did not load\n");
        return false;
    }
    // The registered initialisation may have gone with an earlier reset.
    GoldProductManager::Instance().InitData();
    return GoldProductManager::Instance().CheckGoldBlockActivityIsOpening();
}

bool OpenActivity() {
    static const bool opened = OpenActivityOnce();
    return opened && GoldProductManager::Instance().CheckGoldBlockActivityIsOpening();
}

std::unique_ptr<Level> Build() {
    GoldProductManager& gold = GoldProductManager::Instance();
    auto data = std::make_shared<LevelData>();
    data->Id = 1;
    data->GoldProductGroupCount = kGoldenGroups;
    gold.SetGoldProductExist({data}, true, {true});
    return bench_model::Build(
        {kShelves, kGroups, false}, std::move(data),
        [](int g) { return g % 3 == 0 && g / 3 < kGoldenGroups ? ProductExtra::Gold : ProductExtra::None; },
        [&gold](Product* p) {
            if (p->ProductExtra() == ProductExtra::Gold) gold.AddGoldProduct(p);
        });
}

// Taps through a whole golden level, each collect wearing the golden
// products in front.
void BM_GoldenLevelTap(benchmark::State& state) {
    if (!OpenActivity()) {
        state.SkipWithError("the activity did not open");
        return;
    }
    bool won = false;
    const std::vector<Tap> taps = bench_model::RecordGreedy(*Build(), won);
    int64_t done = 0;
    int collected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Level> level = Build();
        const std::vector<ShelfBase*>& shelves = level->game->Level()->Shelves();
        state.ResumeTiming();
        for (const Tap& t : taps) shelves[static_cast<size_t>(t.shelf)]->HitIndex(t.slot);
        state.PauseTiming();
        collected = GoldProductManager::Instance().CollectCount();
        level.reset();
        state.ResumeTiming();
        done += static_cast<int64_t>(taps.size());
    }
    state.counters["taps_per_level"] = static_cast<double>(taps.size());
    state.counters["gold_collected"] = collected;
    state.counters["per_tap"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GoldenLevelTap)->Unit(benchmark::kMicrosecond);

// One playing frame's own work: the level's tick and six flights stepped.
void BM_GoldenPlayingFrame(benchmark::State& state) {
    if (!OpenActivity()) {
        state.SkipWithError("the activity did not open");
        return;
    }
    std::unique_ptr<Level> level = Build();
    Game& game = *level->game;
    game.SetTimer(1e9f);
    engine::GameObject* hud = engine::GameObject::Create("GoldBlockCollectLayer");
    hud->UseTransform<engine::RectTransform>();
    auto* flights = hud->AddComponent<GoldBlockCollectLayer>();
    flights->_goldBlockPrefab = engine::Template("GoldBlock", [](engine::GameObject& root) {
        root.UseTransform<engine::RectTransform>().SetSizeDelta({64, 64});
    });
    flights->animationCurve = engine::AnimationCurve({{0, 0, 0, 2}, {1, 1, 0.5f, 0}});
    engine::Frame(kDt);
    for (auto _ : state) {
        while (flights->Animations().size() < 6) flights->AddAnimation({0, 0}, {400, 800}, {30, 40}, 1);
        game.Update(static_cast<float>(kDt));
        flights->Tick(static_cast<float>(kDt));
    }
    benchmark::DoNotOptimize(game.Timer());
    level.reset();
    engine::DestroyImmediate(hud);
}
BENCHMARK(BM_GoldenPlayingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
