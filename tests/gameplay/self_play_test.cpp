// A simple bot plays generated levels by calls. After every move, per
// product id, what is on the shelves, reserved, on the no-push shelf, in
// the stash and in the tray stays a multiple of three, every live product of
// the stage is in exactly one of those places, no stage is left without a
// legal tap before it is won or lost, and every level ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "engine/core/game_object.h"
#include "src/core/time_manager.h"
#include "src/core/util_list.h"
#include "tests/gameplay/board.h"

namespace gptest {
namespace {

// Golden products are open at first, the first fill gets a few, and the
// activity may close part-way through a level.
struct ClosingGold : IGoldProductManager {
    bool open = true;
    int initAllowance = 0;
    bool IsGoldBlockOpen() const override { return open; }
    bool CanPopGoldProduct(bool isInit) override {
        if (!open) return false;
        if (isInit && initAllowance <= 0) return false;
        if (isInit) --initAllowance;
        return true;
    }
};

struct GeneratedStage {
    std::vector<ShelfPlaceHolder::Fields> shelves;
    std::vector<std::pair<int, int>> groups;  // (id, width) per triple
    std::vector<bool> golden;                 // per triple
    IntMap initStates;
    FloatMap showConditions;
};

class Generator {
public:
    explicit Generator(uint32_t seed) : _rng(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(_rng) < p; }

    GeneratedStage Stage() {
        GeneratedStage s;
        const int shelves = Int(2, 6);
        int minSize = 99;
        for (int i = 0; i < shelves; ++i) {
            ShelfPlaceHolder::Fields f;
            // The first shelf is always a shown common shelf.
            const bool single = i > 0 && Chance(0.25);
            f.type = single ? ShelfType::Single : ShelfType::Common;
            f.size = single ? Int(1, 3) : Int(2, 6);
            f.order = i;
            f.group = i;
            minSize = std::min(minSize, f.size);
            if (i > 0 && Chance(0.3)) {
                s.initStates[i] = 0;
                s.showConditions[i] = static_cast<float>(Int(0, 9)) / 10.0f;
            } else if (i > 0 && Chance(0.05)) {
                s.initStates[i] = 1;  // hidden until the stage empties
            }
            s.shelves.push_back(f);
        }
        const int triples = Int(2, 14);
        for (int g = 0; g < triples; ++g) {
            const int width = Chance(0.7) ? 1 : Int(1, std::min(3, minSize));
            s.groups.emplace_back(Int(1, 9) * 4 + width, width);  // the id decides the width
            // As the golden-product quota ensures, a first fill finds plain products.
            s.golden.push_back(g > 0 && Chance(0.15));
        }
        return s;
    }

private:
    std::mt19937 _rng;
};

struct Outcome {
    int stages = 0;
    bool ended = false;
    bool won = false;
};

class Bot {
public:
    Bot(Board& b, Generator& gen, std::vector<std::vector<Product*>> stageProducts)
        : _b(b), _gen(gen), _stageProducts(std::move(stageProducts)) {
        _subs.Subscribe<Game::GameEndResultEvent>([this](Game::GameEndResultEvent* e) {
            _end = e->Won() ? 1 : -1;
            // A full tray is a collect's loss; otherwise the timer ran out.
            _timedOut = !_b.game->Collector()->Full();
        });
        _subs.Subscribe<Game::LevelStagePass>([this](Game::LevelStagePass*) { _passed = true; });
    }
    ~Bot() { _subs.Dispose(); }

    Outcome Play(std::shared_ptr<ClosingGold> gold) {
        Outcome out;
        out.stages = 1;
        _b.Fill();
        Check("fill");
        for (int move = 0; move < 5000; ++move) {
            if (gold->open && _gen.Chance(0.01)) gold->open = false;
            Move();
            if (_passed) {
                _passed = false;
                ++out.stages;
                _b.Fill();
            }
            _b.world.Step(8, 1.0 / 64);  // reveals fill while the player keeps going
            if (_end == 0) _b.game->Update(0.25f);
            Check("move");
            if (::testing::Test::HasFatalFailure()) return out;
            if (_end == 1 || (_end == -1 && (_timedOut || _revives >= 2))) {
                out.ended = true;
                out.won = _end == 1;
                return out;
            }
            if (_end == -1) {  // a revive gives three back and play goes on
                ++_revives;
                _end = 0;
                _b.game->ReturnCollectedProduct(3);
                Check("revive");
            }
            if (!AnyFront()) {
                // Only a pending reveal may leave the board bare for a moment.
                _b.Wait(0.6);
                Check("wait");
                EXPECT_TRUE(AnyFront()) << "stalled at stage " << _b.game->CurrentStage() << Describe();
                if (!AnyFront()) return out;
            }
        }
        return out;
    }

private:
    std::string Describe() const {
        std::string o;
        for (const ShelfBase* s : _b.game->Level()->Shelves()) {
            std::vector<Product*> all;
            s->AllProducts(all);
            o += "\n shelf " + std::to_string(s->Index()) + " type " + std::to_string(static_cast<int>(s->Type())) +
                 " size " + std::to_string(s->Size()) + (s->IsShow() ? " shown" : " hidden") + " cond " +
                 std::to_string(s->ShowCondition()) + ":";
            for (const Product* p : all)
                o += " " + std::to_string(p->ID()) + (p->Front() ? "f" : "b") + std::to_string(p->Index()) + "w" +
                     std::to_string(p->Size());
            if (s->NextPush()) o += " reserved " + std::to_string(s->NextPush()->ID());
        }
        o += "\n stash:";
        for (const Product* p : _b.game->Level()->Stash()->AllProducts())
            o += " " + std::to_string(p->ID()) + (p->ProductExtra() == ProductExtra::Gold ? "g" : "");
        o += "\n tray:";
        for (const Product* p : _b.game->Collector()->Products()) o += " " + std::to_string(p->ID());
        o += "\n ratio " + std::to_string(_b.game->GetGameRemainingProgress());
        return o;
    }

    bool AnyFront() const {
        std::vector<Product*> front;
        for (const ShelfBase* s : _b.game->Level()->Shelves()) s->FrontProducts(front);
        return !front.empty();
    }

    void Tap(Product* p) {
        ShelfBase* s = p->Shelf();
        if (s->Type() == ShelfType::Single) {
            s->HitIndex(s->Size() / 2);
        } else {
            s->HitIndex(p->Index() + _gen.Int(0, p->Size() - 1));
        }
    }

    void Move() {
        std::vector<Product*> front;
        for (const ShelfBase* s : _b.game->Level()->Shelves()) s->FrontProducts(front);
        if (front.empty()) return;
        if (_gen.Chance(0.05)) {
            _b.Hint();
            return;
        }
        std::map<int, int> inTray;
        for (const Product* p : _b.game->Collector()->Products()) ++inTray[p->ID()];
        Product* best = front[static_cast<size_t>(_gen.Int(0, static_cast<int>(front.size()) - 1))];
        int bestScore = inTray[best->ID()];
        if (!_gen.Chance(0.2)) {  // mostly greedy, sometimes careless
            for (Product* p : front) {
                if (inTray[p->ID()] > bestScore) {
                    best = p;
                    bestScore = inTray[p->ID()];
                }
            }
        }
        Tap(best);
    }

    void Check(const char* when) {
        Game& g = *_b.game;
        const int stage = g.CurrentStage();
        std::vector<Product*> placed;
        for (const ShelfBase* s : g.Level()->Shelves()) {
            s->AllProducts(placed);
            if (s->NextPush()) placed.push_back(s->NextPush());
        }
        const NoPushShelf* np = g.Level()->NoPushShelf();
        placed.insert(placed.end(), np->Products().begin(), np->Products().end());
        const std::vector<Product*>& stash = g.Level()->Stash()->AllProducts();
        placed.insert(placed.end(), stash.begin(), stash.end());
        placed.insert(placed.end(), g.Collector()->Products().begin(), g.Collector()->Products().end());

        std::map<int, int> perId;
        std::set<const Product*> unique;
        for (const Product* p : placed) {
            ++perId[p->ID()];
            ASSERT_TRUE(unique.insert(p).second) << when << ": " << p->ID() << " is in two places";
            ASSERT_FALSE(p->Destroyed()) << when;
        }
        for (const auto& [id, n] : perId) EXPECT_EQ(n % 3, 0) << when << ": id " << id << " has " << n;
        int live = 0;
        for (const Product* p : _stageProducts[static_cast<size_t>(stage)]) live += p->Destroyed() ? 0 : 1;
        ASSERT_EQ(static_cast<int>(placed.size()), live) << when << ": products went missing";
        EXPECT_EQ(g.TotalProductCount(), live);
    }

    Board& _b;
    Generator& _gen;
    std::vector<std::vector<Product*>> _stageProducts;
    Orvel::EventSystem::EventSubscriber _subs;
    int _end = 0;  // 1 won, -1 lost
    bool _timedOut = false;
    bool _passed = false;
    int _revives = 0;
};

TEST(SelfPlay, FiveHundredGeneratedStagesKeepTriplesAndNeverStall) {
    Board b;
    Generator gen(20240611);
    ListExt::SetRandomSource(std::make_unique<engine::XorShiftSource>(99));
    int stagesPlayed = 0, levels = 0, won = 0, lost = 0;
    while (stagesPlayed < 500 && !::testing::Test::HasFailure()) {
        const int stageCount = gen.Int(1, 3);
        auto arena = std::make_unique<ProductArena>();
        auto infos = std::make_shared<std::vector<StageInfo>>();
        std::vector<std::vector<Product*>> products(static_cast<size_t>(stageCount));
        std::vector<engine::GameObject*> models;
        for (int k = 0; k < stageCount; ++k) {
            GeneratedStage setup = gen.Stage();
            std::map<int, std::shared_ptr<ProductData>> rows;
            for (size_t g = 0; g < setup.groups.size(); ++g) {
                auto& row = rows[setup.groups[g].first];
                if (!row) {
                    row = std::make_shared<ProductData>();
                    row->Id = setup.groups[g].first;
                    row->Size = setup.groups[g].second;
                }
                for (int i = 0; i < 3; ++i)
                    products[static_cast<size_t>(k)].push_back(
                        arena->Create(row, setup.golden[g] ? ProductExtra::Gold : ProductExtra::None));
            }
            auto level = std::make_shared<LevelData>();
            level->Id = k;
            level->TotalProductCount = static_cast<int>(setup.groups.size());
            level->ShelvesInitStates = setup.initStates;
            level->ShelvesShowCondition = setup.showConditions;
            StageInfo info;
            info.LevelData = level;
            info.Stash = std::make_shared<CommonStash>(products[static_cast<size_t>(k)]);
            engine::GameObject* model = engine::GameObject::Create("Stage");
            models.push_back(model);
            for (const ShelfPlaceHolder::Fields& f : setup.shelves)
                info.Shelves.emplace_back(engine::GameObject::Create("Shelf", model)->AddComponent<ShelfPlaceHolder>(f));
            infos->push_back(std::move(info));
        }
        auto gold = std::make_shared<ClosingGold>();
        gold->initAllowance = gen.Int(0, 3);
        engine::Service<Orvel::Tessarine::GamePlay::IGoldProductManager>::Install(gold);
        b.game = Game::Create(infos, std::move(arena));
        b.game->SetTimer(gen.Chance(0.1) ? 10.0f : 0.0f);
        Outcome o;
        {
            Bot bot(b, gen, products);
            o = bot.Play(gold);
        }
        EXPECT_TRUE(o.ended) << "level " << levels << " did not end";
        stagesPlayed += o.stages;
        ++levels;
        if (o.won) {
            ++won;
        } else {
            ++lost;
        }
        b.game.reset();  // pending reveals now find their game gone
        for (engine::GameObject* m : models) engine::Destroy(m);
    }
    b.Wait(1.0);
    EXPECT_GE(stagesPlayed, 500);
    EXPECT_GT(won, 0);
    EXPECT_GT(lost, 0);
    EXPECT_FALSE(b.log->Has("Get hint product from stash failed!"));
    EXPECT_FALSE(b.log->Has("refused"));
    RecordProperty("levels", levels);
    RecordProperty("won", won);
}

}  // namespace
}  // namespace gptest
