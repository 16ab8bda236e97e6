// Cost of the level model on a full level: 30 shelves (24 common, 6
// single-push) and 300 products, played to the end by calls. A greedy
// player's taps are recorded once and replayed on identical levels, so
// only the model's work is timed. Targets: under 5 us per tap, under
// 1 us per Game.Update.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/random.h"
#include "src/core/util_list.h"
#include "src/gameplay/game.h"

namespace {

using namespace Orvel::Tessarine::GamePlay;

constexpr int kShelves = 30;
constexpr int kGroups = 100;  // 300 products

struct Level {
    std::shared_ptr<Game> game;
    engine::GameObject* model = nullptr;
    ~Level() {
        game.reset();
        if (model) engine::DestroyImmediate(model);
    }
};

std::unique_ptr<Level> Build() {
    ListExt::SetRandomSource(std::make_unique<engine::XorShiftSource>(1234));  // the same stash order each time
    static std::map<int, std::shared_ptr<ProductData>> rows;
    auto level = std::make_unique<Level>();
    auto arena = std::make_unique<ProductArena>();
    std::vector<Product*> products;
    for (int g = 0; g < kGroups; ++g) {
        const int id = g % 50 + 1;
        auto& row = rows[id];
        if (!row) {
            row = std::make_shared<ProductData>();
            row->Id = id;
            row->Size = id % 5 == 0 ? 2 : 1;
        }
        for (int i = 0; i < 3; ++i) products.push_back(arena->Create(row, ProductExtra::None));
    }
    auto data = std::make_shared<LevelData>();
    data->Id = 1;
    data->TotalProductCount = kGroups;
    StageInfo info;
    info.LevelData = data;
    info.Stash = std::make_shared<CommonStash>(products);
    level->model = engine::GameObject::Create("Stage");
    for (int i = 0; i < kShelves; ++i) {
        ShelfPlaceHolder::Fields f;
        f.order = i;
        if (i % 5 == 4) {
            f.type = ShelfType::Single;
            f.size = 3;
        } else {
            f.size = 4;
        }
        info.Shelves.emplace_back(engine::GameObject::Create("Shelf", level->model)->AddComponent<ShelfPlaceHolder>(f));
    }
    auto infos = std::make_shared<std::vector<StageInfo>>();
    infos->push_back(std::move(info));
    level->game = Game::Create(infos, std::move(arena));
    level->game->Level()->FillAllShelves();
    return level;
}

struct Tap {
    int shelf;
    int slot;
};

// The slot a player taps to take p.
int SlotOf(const Product* p) { return p->Shelf()->Type() == ShelfType::Single ? p->Shelf()->Size() / 2 : p->Index(); }

// A greedy player: take an id it can finish from the front rows, sooner
// the more of it the tray holds; else uncover what stands behind.
std::vector<Tap> Record(bool& won) {
    std::unique_ptr<Level> level = Build();
    Game& game = *level->game;
    int ended = 0;
    Orvel::EventSystem::EventSubscriber subs;
    subs.Subscribe<Game::GameEndResultEvent>([&ended](Game::GameEndResultEvent* e) { ended = e->Won() ? 1 : -1; });
    std::vector<Tap> taps;
    std::vector<Product*> front;
    while (ended == 0) {
        front.clear();
        for (const ShelfBase* s : game.Level()->Shelves()) s->FrontProducts(front);
        if (front.empty()) break;
        std::map<int, int> inTray, onFront;
        for (const Product* p : game.Collector()->Products()) ++inTray[p->ID()];
        for (const Product* p : front) ++onFront[p->ID()];
        Product* best = front[0];
        int bestScore = -1;
        for (Product* p : front) {
            const int have = inTray[p->ID()];
            std::vector<Product*> all;
            p->Shelf()->AllProducts(all);
            const bool uncovers = all.size() > 1;
            const int score = (have + onFront[p->ID()] >= 3 ? 100 + have * 10 : 0) + (uncovers ? 5 : 0) + have * 3;
            if (score > bestScore) {
                best = p;
                bestScore = score;
            }
        }
        taps.push_back({best->Shelf()->Index(), SlotOf(best)});
        best->Shelf()->HitIndex(SlotOf(best));
    }
    subs.Dispose();
    won = ended == 1;
    return taps;
}

void BM_TapFullLevel(benchmark::State& state) {
    engine::ResetEngine();
    bool won = false;
    const std::vector<Tap> taps = Record(won);
    int64_t done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Level> level = Build();
        const std::vector<ShelfBase*>& shelves = level->game->Level()->Shelves();
        state.ResumeTiming();
        for (const Tap& t : taps) shelves[static_cast<size_t>(t.shelf)]->HitIndex(t.slot);
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
        done += static_cast<int64_t>(taps.size());
    }
    state.counters["taps_per_level"] = static_cast<double>(taps.size());
    state.counters["won"] = won ? 1 : 0;
    state.counters["per_tap"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::ResetEngine();
}
BENCHMARK(BM_TapFullLevel)->Unit(benchmark::kMicrosecond);

void BM_GameUpdate(benchmark::State& state) {
    engine::ResetEngine();
    std::unique_ptr<Level> level = Build();
    Game& game = *level->game;
    game.SetTimer(1e9f);
    int64_t n = 0;
    for (auto _ : state) {
        // Keeps the combo window running, so both halves of the tick work.
        if ((++n & 255) == 0) game.SetComboCount(game.ComboCount() == 1 ? 2 : 1);
        game.Update(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(game.Timer());
    level.reset();
    engine::ResetEngine();
}
BENCHMARK(BM_GameUpdate)->Unit(benchmark::kNanosecond);

}  // namespace
