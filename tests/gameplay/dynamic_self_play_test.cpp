// A bot plays stages whose stashes are dynamic, built the way the level
// builder builds them from fixture tables (the row of each stage chosen by
// the difficulty manager before the stage's stash is made). After every
// move, per product id, what is on the shelves, reserved, on the no-push
// shelf, in the stash and in the tray stays a multiple of three, every
// product is in one place, no stage is left without a legal tap before it
// is won or lost, and every level ends.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "src/core/util_list.h"
#include "src/data/db.h"
#include "src/gameplay/dynamic_stash.h"
#include "tests/gameplay/board.h"
#include "tests/support/config_fixture.h"

namespace gptest {
namespace {

class Rng {
public:
    explicit Rng(uint32_t seed) : _rng(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(_rng) < p; }

private:
    std::mt19937 _rng;
};

// Products 1..32 one slot wide, 33..40 two; sets of eight; level rows with
// 2 to 14 groups drawing on a few ids of their own, sets and supplements;
// difficulty rows for levels 1 to 3 and two stage sizes, with bands.
std::map<std::string, std::string> FixtureTables(Rng& rng) {
    std::string products, sets, levels, rows;
    for (int id = 1; id <= 40; ++id) products += std::to_string(id) + ",P," + (id > 32 ? "2" : "1") + ",,0,0\n";
    for (int s = 1; s <= 5; ++s) {
        std::string ids;
        for (int k = 0; k < 8; ++k) ids += (k ? "|" : "") + std::to_string(rng.Int(1, 40));
        sets += std::to_string(s) + ",S," + ids + "\n";
    }
    for (int id = 1; id <= 30; ++id) {
        std::string own;
        for (int k = rng.Int(0, 4); k > 0; --k) own += std::to_string(rng.Int(1, 40)) + "|";
        levels += std::to_string(id) + ",1,,60,,," + std::to_string(rng.Int(2, 14)) + "," + own + "," +
                  std::to_string(rng.Int(1, 5)) + "|" + std::to_string(rng.Int(1, 5)) + "," +
                  std::to_string(rng.Int(1, 5)) + ",0,0,,,\n";
    }
    int rowId = 1;
    for (int level = 1; level <= 3; ++level) {
        for (int limit : {8, 20}) {
            auto w = [&rng](int n) {
                std::string out;
                for (int i = 0; i < n; ++i) out += (i ? "|" : "") + std::to_string(rng.Int(0, 60));
                return out;
            };
            rows += std::to_string(rowId++) + "," + std::to_string(level) + "," + std::to_string(limit) + ",5," +
                    std::to_string(rng.Int(1, 60)) + "," + w(1) + "," + w(1) + ",70|35|0," + w(3) + "," + w(3) + "," +
                    w(3) + "," + w(3) + "," + w(3) + "," + w(3) + "\n";
        }
    }
    return {{"config/tables/ProductData", products},
            {"config/tables/ProductSet", sets},
            {"config/tables/LevelData", levels},
            {"config/tables/DifficultyLevel", rows},
            {"config/const/DifficultyConst",
             "DifficultyLevelControl,0,\nStartRecordDifficultyLevel,0,\nDifficultyMin,1,\nDifficultyMax,3,\n"
             "InLevelFirstDifficulty,1,\n"},
            {"config/const/LevelDataConst", "PopProductFluctuationCoefficient,0.5,\n"}};
}

class Bot {
public:
    Bot(std::shared_ptr<Game> game, shelftest::World& world, Rng& rng)
        : _game(std::move(game)), _world(world), _rng(rng) {
        _subs.Subscribe<Game::GameEndResultEvent>([this](Game::GameEndResultEvent* e) {
            _end = e->Won() ? 1 : -1;
            _timedOut = !_game->Collector()->Full();
        });
        _subs.Subscribe<Game::LevelStagePass>([this](Game::LevelStagePass*) { _passed = true; });
        _subs.Subscribe<Collector::ProductsDestroyedEvent>([this](Collector::ProductsDestroyedEvent* e) {
            for (Product* p : e->GetDestroyedProducts()) ++_cleared[p->ID()];
        });
    }
    ~Bot() { _subs.Dispose(); }

    // Stages entered; false when the level did not end.
    bool Play(int& stages, bool& won) {
        stages = 1;
        _game->Level()->FillAllShelves();
        Check("fill");
        for (int move = 0; move < 5000; ++move) {
            Move();
            if (_passed) {
                _passed = false;
                ++stages;
                _game->Level()->FillAllShelves();
            }
            _world.Step(8, 1.0 / 64);
            if (_end == 0) _game->Update(0.25f);
            Check("move");
            if (::testing::Test::HasFatalFailure()) return false;
            if (_end == 1 || (_end == -1 && (_timedOut || _revives >= 2))) {
                won = _end == 1;
                for (const auto& [id, n] : _cleared) EXPECT_EQ(n % 3, 0) << "id " << id << " left " << n;
                return true;
            }
            if (_end == -1) {
                ++_revives;
                _end = 0;
                _game->ReturnCollectedProduct(3);
                Check("revive");
            }
            if (!AnyFront()) {
                for (int i = 0; i < 40 && !AnyFront(); ++i) _world.Step(1, 1.0 / 64);
                EXPECT_TRUE(AnyFront()) << "stalled at stage " << _game->CurrentStage() << Describe();
                if (!AnyFront()) return false;
            }
        }
        ADD_FAILURE() << "the level did not end";
        return false;
    }

private:
    bool AnyFront() const {
        std::vector<Product*> front;
        for (const ShelfBase* s : _game->Level()->Shelves()) s->FrontProducts(front);
        return !front.empty();
    }

    std::string Describe() const {
        std::string o;
        for (const ShelfBase* s : _game->Level()->Shelves()) {
            std::vector<Product*> all;
            s->AllProducts(all);
            o += "\n shelf " + std::to_string(s->Index()) + " type " + std::to_string(static_cast<int>(s->Type())) +
                 " size " + std::to_string(s->Size()) + (s->IsShow() ? " shown:" : " hidden:");
            for (const Product* p : all) o += " " + std::to_string(p->ID()) + (p->Front() ? "f" : "b");
            if (s->NextPush()) o += " reserved " + std::to_string(s->NextPush()->ID());
        }
        o += "\n stash count " + std::to_string(_game->Level()->Stash()->Count()) + ":";
        for (const Product* p : _game->Level()->Stash()->AllProducts()) o += " " + std::to_string(p->ID());
        o += "\n tray:";
        for (const Product* p : _game->Collector()->Products()) o += " " + std::to_string(p->ID());
        return o;
    }

    void Move() {
        std::vector<Product*> front;
        for (const ShelfBase* s : _game->Level()->Shelves()) s->FrontProducts(front);
        if (front.empty()) return;
        if (_rng.Chance(0.05)) {
            std::vector<Product*> hinted;
            _game->GetHintCollectProducts(hinted);
            for (Product* p : hinted) {
                if (!p->Shelf()) _game->Level()->NoPushShelf()->AddProduct(p);
                _game->CollectProduct(p, true);
            }
            return;
        }
        std::map<int, int> inTray;
        for (const Product* p : _game->Collector()->Products()) ++inTray[p->ID()];
        Product* best = front[static_cast<size_t>(_rng.Int(0, static_cast<int>(front.size()) - 1))];
        if (!_rng.Chance(0.2)) {
            for (Product* p : front)
                if (inTray[p->ID()] > inTray[best->ID()]) best = p;
        }
        ShelfBase* s = best->Shelf();
        s->HitIndex(s->Type() == ShelfType::Single ? s->Size() / 2 : best->Index() + _rng.Int(0, best->Size() - 1));
    }

    void Check(const char* when) {
        Game& g = *_game;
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
    }

    std::shared_ptr<Game> _game;
    shelftest::World& _world;
    Rng& _rng;
    Orvel::EventSystem::EventSubscriber _subs;
    std::map<int, int> _cleared;
    int _end = 0;
    bool _timedOut = false;
    bool _passed = false;
    int _revives = 0;
};

TEST(DynamicSelfPlay, TwoHundredSeededStagesNeverStallAndClearInThrees) {
    Board b;  // the harness, logs and analytics of the level tests
    ASSERT_TRUE(DB::Init());
    Rng rng(20240917);
    ASSERT_TRUE(shelftest::LoadConfigTexts(b.world, FixtureTables(rng)));
    ListExt::SetRandomSource(std::make_unique<engine::XorShiftSource>(31));
    auto levels = ConfigManager::Instance().GetConfig<LevelDataConfig>();
    ASSERT_EQ(levels->GetRowCount(), 30);
    auto& ddm = DynamicDifficultyManager::Instance();

    int stagesPlayed = 0, won = 0, lost = 0;
    while (stagesPlayed < 200 && !::testing::Test::HasFailure()) {
        DB::User->DifficultyLevel(rng.Int(1, 3));
        const int stageCount = rng.Int(1, 3);
        auto infos = std::make_shared<std::vector<StageInfo>>();
        std::vector<engine::GameObject*> models;
        for (int k = 0; k < stageCount; ++k) {
            auto row = levels->GetRowData(rng.Int(1, 30));
            auto difficulty = ddm.InitLevelDifficulty(0, row->TotalProductCount, k == 0 && stageCount > 1);
            ASSERT_TRUE(difficulty);
            StageInfo info;
            info.LevelData = row;
            info.Stash = DynamicStash::Create(row, difficulty, k);
            ASSERT_TRUE(info.Stash);
            engine::GameObject* model = engine::GameObject::Create("Stage");
            models.push_back(model);
            const int shelves = rng.Int(2, 6);
            for (int i = 0; i < shelves; ++i) {
                ShelfPlaceHolder::Fields f;
                const bool single = i > 0 && rng.Chance(0.25);
                f.type = single ? ShelfType::Single : ShelfType::Common;
                f.size = single ? rng.Int(1, 3) : rng.Int(2, 6);
                f.order = i;
                info.Shelves.emplace_back(
                    engine::GameObject::Create("Shelf", model)->AddComponent<ShelfPlaceHolder>(f));
            }
            infos->push_back(std::move(info));
        }
        auto game = Game::Create(infos, std::make_unique<ProductArena>());
        game->SetTimer(rng.Chance(0.1) ? 10.0f : 0.0f);
        int stages = 0;
        bool levelWon = false;
        {
            Bot bot(game, b.world, rng);
            EXPECT_TRUE(bot.Play(stages, levelWon));
        }
        stagesPlayed += stages;
        (levelWon ? won : lost) += 1;
        game.reset();
        infos.reset();
        for (engine::GameObject* m : models) engine::Destroy(m);
    }
    b.Wait(1.0);
    EXPECT_GE(stagesPlayed, 200);
    EXPECT_GT(won, 0);
    EXPECT_FALSE(b.log->Has("Get hint product from stash failed!"));
    RecordProperty("won", won);
    RecordProperty("lost", lost);
}

}  // namespace
}  // namespace gptest
