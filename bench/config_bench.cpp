// Parsing speed of the configuration tables: a generated set of 1 MB of
// table text (products, levels, gifts, difficulty rows, star rewards,
// resources) parsed into fresh table objects each iteration; freeing them
// is left out of the time.
// Target: 100 MB/s or more, the whole set in under 20 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "src/config/config_tables.h"

namespace {

struct TableText {
    std::string text;
    std::shared_ptr<Orvel::CSVConfig::ConfigBase> (*make)();
};

template <class T>
TableText Make(std::string text) {
    return {std::move(text), [] { return std::shared_ptr<Orvel::CSVConfig::ConfigBase>(std::make_shared<T>()); }};
}

std::string List(int seed, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "|" : "") + std::to_string(100 + (seed * 7 + i * 13) % 900);
    return s;
}

std::string Pairs(int seed, int n, bool decimal) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += (i ? "|" : "") + std::to_string(seed % 50 + i) + ":" +
             (decimal ? "0." + std::to_string((seed + i) % 100) : std::to_string((seed * 3 + i) % 20));
    }
    return s;
}

// About bytes of text spread over the tables.
std::vector<TableText> Generate(size_t bytes) {
    std::string products = "#Id,Name,Size,Model,ReverseCollectedRotation,GoldChangeToggle\r\n";
    std::string levels = "#LevelData\r\n";
    std::string gifts = "#Gift\r\n";
    std::string difficulty = "#DifficultyLevel\r\n";
    std::string rewards = "#StarActivityReward\r\n";
    std::string resources = "#Resource\r\n";
    size_t total = 0;
    for (int id = 1; total < bytes; ++id) {
        std::string n = std::to_string(id);
        std::string p = n + ",Product" + n + "," + std::to_string(1 + id % 3) + ",res/models/goods/Product" + n + "," +
                        std::to_string(id % 2) + "," + std::to_string(id % 5 == 0) + "\r\n";
        std::string l = n + "," + std::to_string(id % 40) + "," + List(id, 3) + "," + std::to_string(60 + id % 120) +
                        "," + Pairs(id, 4, false) + "," + Pairs(id + 1, 2, false) + "," + std::to_string(id % 30) +
                        "," + List(id + 2, 6) + "," + List(id + 3, 2) + "," + List(id + 4, 2) + "," +
                        std::to_string(id % 3) + ",0.05," + Pairs(id, 3, true) + "," + Pairs(id, 3, false) + ",\r\n";
        std::string g = n + "," + std::to_string(id % 60) + ",GiftPop" + std::to_string(id % 7) +
                        ",20260101-20260201|20260301-20260401,-1,1:2|3:4," + Pairs(id, 2, false) + ",24,0,0,0,0,Gift " +
                        n + ",0:100|21:2|10:3," + std::to_string(id % 4) + ",," + Pairs(id, 2, false) + "\r\n";
        std::string d = n + "," + std::to_string(id % 20) + "," + std::to_string(10 + id % 30) + ",12,50,30,20," +
                        List(id, 4) + "," + List(id + 1, 4) + "," + List(id + 2, 4) + "," + List(id + 3, 4) + "," +
                        List(id + 4, 4) + "," + List(id + 5, 4) + "," + List(id + 6, 4) + "\r\n";
        std::string r = n + "," + std::to_string(1 + id % 6) + "," + std::to_string(1 + id % 3) + "," +
                        Pairs(id, 2, false) + "," + Pairs(id + 1, 2, false) + "," + Pairs(id + 2, 1, false) + "," +
                        Pairs(id + 3, 1, false) + "," + Pairs(id + 4, 1, false) + ",box1,box2,,,,1|3|10|20|30\r\n";
        std::string s =
            "Dialog" + n + ",Prefabs/UI/Dialog" + n + ",Prefabs/UI/Festival/Dialog" + n + ",screen " + n + "\r\n";
        total += p.size() + l.size() + g.size() + d.size() + r.size() + s.size();
        products += p;
        levels += l;
        gifts += g;
        difficulty += d;
        rewards += r;
        resources += s;
    }
    std::vector<TableText> set;
    set.push_back(Make<ProductDataConfig>(std::move(products)));
    set.push_back(Make<LevelDataConfig>(std::move(levels)));
    set.push_back(Make<GiftConfig>(std::move(gifts)));
    set.push_back(Make<DifficultyLevelConfig>(std::move(difficulty)));
    set.push_back(Make<StarActivityRewardConfig>(std::move(rewards)));
    set.push_back(Make<ResourceConfig>(std::move(resources)));
    return set;
}

void BM_ParseTableSet(benchmark::State& state) {
    const std::vector<TableText> set = Generate(size_t(1) << 20);
    size_t bytes = 0;
    for (const auto& t : set) bytes += t.text.size();
    std::vector<std::shared_ptr<Orvel::CSVConfig::ConfigBase>> parsed;
    for (auto _ : state) {
        for (const auto& t : set) {
            parsed.push_back(t.make());
            parsed.back()->ParseConfigure(t.text);
        }
        benchmark::DoNotOptimize(parsed.data());
        // A load keeps its tables; freeing them is the next reload's cost.
        state.PauseTiming();
        parsed.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["set_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ParseTableSet)->Unit(benchmark::kMillisecond);

}  // namespace
