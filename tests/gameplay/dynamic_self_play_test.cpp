// The self-play bot plays stages whose stashes are dynamic, built the way
// the level builder builds them from fixture tables (the row of each stage
// chosen by the difficulty manager before the stage's stash is made). After
// every move, per product id, what is on the shelves, reserved, on the
// no-push shelf, in the stash and in the tray stays a multiple of three,
// every product is in one place, no stage is left without a legal tap
// before it is won or lost, and every level ends.
#include <gtest/gtest.h>

#include <map>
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

// Products 1..32 one slot wide, 33..40 two; sets of eight; level rows with
// 2 to 14 groups drawing on a few ids of their own, sets and supplements;
// difficulty rows for levels 1 to 3 and two stage sizes, with bands.
std::map<std::string, std::string> FixtureTables(SeededRng& rng) {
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

TEST(DynamicSelfPlay, TwoHundredSeededStagesNeverStallAndClearInThrees) {
    Board b;  // the harness, logs and analytics of the level tests
    ASSERT_TRUE(DB::Init());
    SeededRng rng(20240917);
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
        SelfPlayOutcome o;
        {
            SelfPlayBot bot(game, b.world, rng);
            o = bot.Play();
        }
        EXPECT_TRUE(o.ended) << "the level did not end";
        stagesPlayed += o.stages;
        (o.won ? won : lost) += 1;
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
