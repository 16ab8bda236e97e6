// A level model in memory, without screens, and a greedy player: the level
// benchmarks record its taps once and replay them on identical levels, so
// only the model's work is timed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "src/core/util_list.h"
#include "src/gameplay/game.h"

namespace bench_model {

using namespace Orvel::Tessarine::GamePlay;

struct Level {
    std::shared_ptr<Game> game;
    engine::GameObject* model = nullptr;
    ~Level() {
        game.reset();
        if (model) engine::DestroyImmediate(model);
    }
};

struct Shape {
    int shelves = 30;
    int groups = 100;            // three products each, ids 1 to 50 in turn
    bool singleShelves = false;  // every fifth shelf a single-push shelf of 3
};

// `data` is the level's row (its product count is set here); `extraOf`
// gives a group's extra and `made` sees every product made.
inline std::unique_ptr<Level> Build(const Shape& shape, std::shared_ptr<LevelData> data,
                                    const std::function<ProductExtra(int group)>& extraOf = {},
                                    const std::function<void(Product*)>& made = {}) {
    ListExt::SetRandomSource(std::make_unique<engine::XorShiftSource>(1234));  // the same stash order each time
    static std::map<int, std::shared_ptr<ProductData>> rows;
    data->TotalProductCount = shape.groups;
    auto level = std::make_unique<Level>();
    auto arena = std::make_unique<ProductArena>();
    std::vector<Product*> products;
    for (int g = 0; g < shape.groups; ++g) {
        const int id = g % 50 + 1;
        auto& row = rows[id];
        if (!row) {
            row = std::make_shared<ProductData>();
            row->Id = id;
            row->Size = id % 5 == 0 ? 2 : 1;
        }
        const ProductExtra extra = extraOf ? extraOf(g) : ProductExtra::None;
        for (int i = 0; i < 3; ++i) {
            Product* p = arena->Create(row, extra);
            if (made) made(p);
            products.push_back(p);
        }
    }
    StageInfo info;
    info.LevelData = std::move(data);
    info.Stash = std::make_shared<CommonStash>(products);
    level->model = engine::GameObject::Create("Stage");
    for (int i = 0; i < shape.shelves; ++i) {
        ShelfPlaceHolder::Fields f;
        f.order = i;
        if (shape.singleShelves && i % 5 == 4) {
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
inline int SlotOf(const Product* p) {
    return p->Shelf()->Type() == ShelfType::Single ? p->Shelf()->Size() / 2 : p->Index();
}

// Plays the level to its end: an id it can finish from the front rows,
// sooner the more of it the tray holds; else uncover what stands behind.
inline std::vector<Tap> RecordGreedy(Level& level, bool& won) {
    Game& game = *level.game;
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

}  // namespace bench_model
