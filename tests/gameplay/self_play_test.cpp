// The self-play bot plays generated levels by calls. After every move, per
// product id, what is on the shelves, reserved, on the no-push shelf, in
// the stash and in the tray stays a multiple of three, every live product of
// the stage is in exactly one of those places, no stage is left without a
// legal tap before it is won or lost, and every level ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/core/game_object.h"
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

class Generator : public SeededRng {
public:
    using SeededRng::SeededRng;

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
        SelfPlayOutcome o;
        {
            SelfPlayBot bot(b.game, b.world, gen);
            bot.beforeMove = [&gen, gold] {
                if (gold->open && gen.Chance(0.01)) gold->open = false;
            };
            // Every live product of the stage is in exactly one place.
            bot.extraCheck = [&b, &products](const char* when, int placed) {
                int live = 0;
                for (const Product* p : products[static_cast<size_t>(b.game->CurrentStage())])
                    live += p->Destroyed() ? 0 : 1;
                ASSERT_EQ(placed, live) << when << ": products went missing";
                EXPECT_EQ(b.game->TotalProductCount(), live) << when;
            };
            o = bot.Play();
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
