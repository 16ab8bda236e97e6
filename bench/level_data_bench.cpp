// Cost of the level data logic: choosing the stage set of a loop level
// (the loop step, the candidates of its labels, one seeded draw) over a
// loop schedule of 3 loops and 200 stage sets, and making a dynamic stash
// and its first fill: a small stage (6 shelves, 12 groups), a large one (10
// shelves, 30 groups) and a full level's worth (30 shelves, 100 groups). The
// stash's time includes the Game that holds it; every pop counts the board
// afresh, so the fill grows with the square of the board. Targets: under
// 50 us for the choice and for a stage's fill.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/random.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "src/core/util_list.h"
#include "src/data/db.h"
#include "src/gameplay/dynamic_stash.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_manager.h"

namespace {

using namespace Orvel::Tessarine::GamePlay;

class Host : public engine::Component {};

// The loader over generated tables, run to its end.
void LoadTables() {
    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    std::string products, sets, stages, loops;
    for (int id = 1; id <= 120; ++id) products += std::to_string(id) + ",P," + (id % 10 == 0 ? "2" : "1") + ",,0,0\n";
    for (int s = 1; s <= 20; ++s) {
        sets += std::to_string(s) + ",S";
        for (int k = 0; k < 10; ++k) sets += (k ? "|" : ",") + std::to_string(1 + (s * 13 + k * 7) % 120);
        sets += "\n";
    }
    for (int id = 1; id <= 200; ++id)
        stages += std::to_string(id) + "," + std::to_string(1 + id % 10) + "|" + std::to_string(1 + id % 7) + "," +
                  std::to_string(id) + "|" + std::to_string(id + 1) + ",0|1\n";
    int loopId = 1;
    for (int threshold : {21, 101, 301}) {
        for (int order = 1; order <= 10; ++order)
            loops += std::to_string(loopId++) + "," + std::to_string(order) + "," + std::to_string(order) + "|" +
                     std::to_string(11 - order) + "," + std::to_string(threshold) + ",0,0,0\n";
    }
    source->Set("config/tables/ProductData", products);
    source->Set("config/tables/ProductSet", sets);
    source->Set("config/tables/LevelStage", stages);
    source->Set("config/tables/LevelLoopStage", loops);
    source->Set("config/const/LevelDataConst", "PopProductFluctuationCoefficient,0.5,\n");
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    engine::GameObject* go = engine::GameObject::Create("Host");
    go->AddComponent<Host>()->StartRoutine(ConfigManager::Instance().LoadConfigs());
    for (int i = 0; i < 1000 && !ConfigManager::Instance().Loaded(); ++i) engine::Frame(1.0 / 64);
    engine::Destroy(go);
    engine::Frame(1.0 / 64);
}

void BM_ChooseLoopLevel(benchmark::State& state) {
    engine::ResetEngine();
    LoadTables();
    GameManager* gm = GameManager::Instance();
    std::shared_ptr<const LevelLoopStage> step;
    int level = 50;
    for (auto _ : state) {
        GameManager::CreateLevelRandom() = FixedRandom(level);
        benchmark::DoNotOptimize(gm->GetLoopLevel(level, step));
        if (++level > 2000) level = 50;
    }
    engine::ResetEngine();
}
BENCHMARK(BM_ChooseLoopLevel)->Unit(benchmark::kMicrosecond);

std::shared_ptr<DifficultyLevel> Weights() {
    auto row = std::make_shared<DifficultyLevel>();
    row->Id = 1;
    row->LevelIndex = 1;
    row->GroupLimit = 100;
    row->InitNewWeight = 50;
    row->InitDoubleWeight = 20;
    row->InitSingleWeight = 30;
    row->RemainingGroupPercents = {70, 40, 0};
    row->DoubleWeights = row->SinglePushDoubleWeights = {20, 25, 30};
    row->SingleWeights = row->SinglePushSingleWeights = {30, 30, 30};
    row->NewWeights = row->SinglePushNewWeights = {50, 45, 40};
    return row;
}

// Stash plus first fill of one stage: shelves of 4 slots, every fifth a
// single-push shelf of 3.
void BM_DynamicStashFirstFill(benchmark::State& state) {
    engine::ResetEngine();
    DB::Init();
    LoadTables();
    const int shelves = static_cast<int>(state.range(0));
    const int groups = static_cast<int>(state.range(1));
    auto data = std::make_shared<LevelData>();
    data->Id = 1;
    data->TotalProductCount = groups;
    data->DynamicProductSets = {1, 2, 3, 4, 5, 6};
    data->SupplementProductSets = {7, 8, 9};
    const std::shared_ptr<const DifficultyLevel> row = Weights();
    engine::GameObject* model = engine::GameObject::Create("Stage");
    std::vector<engine::Ref<ShelfPlaceHolder>> holders;
    for (int i = 0; i < shelves; ++i) {
        ShelfPlaceHolder::Fields f;
        f.order = i;
        f.type = i % 5 == 4 ? ShelfType::Single : ShelfType::Common;
        f.size = i % 5 == 4 ? 3 : 4;
        holders.emplace_back(engine::GameObject::Create("Shelf", model)->AddComponent<ShelfPlaceHolder>(f));
    }
    engine::Random::InitState(7);
    ListExt::SetRandomSource(std::make_unique<engine::XorShiftSource>(7));
    int64_t products = 0;
    for (auto _ : state) {
        auto infos = std::make_shared<std::vector<StageInfo>>(1);
        (*infos)[0].LevelData = data;
        (*infos)[0].Shelves = holders;
        (*infos)[0].Stash = DynamicStash::Create(data, row, 0);
        std::shared_ptr<Game> game = Game::Create(infos, std::make_unique<ProductArena>());
        game->Level()->FillAllShelves();
        products = game->TotalProductCount() - (*infos)[0].Stash->Count();
        state.PauseTiming();
        game.reset();
        infos.reset();
        state.ResumeTiming();
    }
    state.counters["on_board"] = static_cast<double>(products);
    engine::DestroyImmediate(model);
    engine::ResetEngine();
}
BENCHMARK(BM_DynamicStashFirstFill)->Args({6, 12})->Args({10, 30})->Args({30, 100})->Unit(benchmark::kMicrosecond);

}  // namespace
