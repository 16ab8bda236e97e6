// The ranking board's page merge. Target: under 200 µs to decode a page
// reply of 20 rows and merge it into a board of 1000 loaded rows (its rows
// replace players already loaded, as a later page repeating them does),
// the player's own row checked and the board sorted and numbered again.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/json/json.h"
#include "src/social/ranking/rank_manager.h"
#include "src/social/ranking/ranking_pages.h"

namespace {

std::string PageReply(int first) {
    std::string list;
    for (int i = first; i < first + 20; ++i) {
        list += std::string(i == first ? "" : ",") + R"({"addition":"{\"isBoughtBattlePass\":)" +
                (i % 3 ? "false" : "true") + R"(}","head":null,"id":)" + std::to_string(i + 1) +
                R"(,"name":"Player number )" + std::to_string(i) + R"(","period":"","uid":"u)" + std::to_string(i) +
                R"(","weight":)" + std::to_string(100000 - i * 7) + "}";
    }
    return R"({"code":1,"msg":"success","data":{"total":1000,"selfTotalRank":0,"list":[)" + list + "]}}";
}

void BM_MergePageIntoAThousandRows(benchmark::State& state) {
    engine::GameObject* go = engine::GameObject::Create("Board");
    auto* board = go->AddComponent<Ranking::StarRankingControl>();
    for (int i = 0; i < 1000; ++i) {
        Ranking::RankingData row;
        row.userID = "u" + std::to_string(i);
        row.name = "Player number " + std::to_string(i);
        row.score = 100000 - i * 7;
        row.limit = 1000;
        board->Data.push_back(row);
    }
    const std::string reply = PageReply(960);
    for (auto _ : state) {
        engine::json::OrderedJson doc;
        engine::json::Parse(reply, doc);
        const engine::json::OrderedJson* data = engine::json::Find(doc, "data");
        std::vector<RankData> rows = RankJson::ReadRows(data ? engine::json::Find(*data, "list") : nullptr);
        board->ProcessRespondData(std::move(rows));
        board->RefreshRankingData();
        benchmark::DoNotOptimize(board->Data.data());
    }
    state.counters["rows"] = static_cast<double>(board->Data.size());
    engine::DestroyImmediate(go);
}
BENCHMARK(BM_MergePageIntoAThousandRows)->Unit(benchmark::kMicrosecond);

}  // namespace
