// The player records' start-up and write costs on the real SQLite store.
// Targets: creating the 22 records and reading them from a populated store
// under 5 ms; one property write (one commit: the field and, while logged
// in, the record's stored upload queue) under 20 us.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/data/db.h"
#include "tests/support/temp_folder.h"

namespace {

// A fresh folder holding the process-wide store for one benchmark (or,
// inMemory, a store without a file: the records' own cost alone).
class StoreFolder {
public:
    explicit StoreFolder(bool inMemory = false) {
        engine::ResetEngine();
        engine::RunResets();
        if (inMemory) {
            store_ = new engine::MemoryPrefStore();
        } else {
            store_ = engine::SqlitePrefStore::Open(dir_.path()).release();
        }
        if (store_) engine::Service<engine::PrefStore>::Install(std::unique_ptr<engine::PrefStore>(store_));
    }
    ~StoreFolder() {
        engine::ResetEngine();
        engine::RunResets();
    }
    bool ok() const { return store_ != nullptr; }
    size_t pendingWrites() const { return store_->pendingWrites(); }

private:
    shelftest::TempFolder dir_{"records-bench"};  // removed after the destructor's resets
    engine::PrefStore* store_ = nullptr;
};

// Every record with values off their defaults, lists and tables filled.
void Populate() {
    DB::Init();
    for (int i = 0; i < 30; ++i) {
        DB::User->SetMonthIssueSumStar("2025-" + std::to_string(i), i);
        DB::BattlePass->SetGottenIds(i, 3);
        DB::StarActivity->Players.Add(PlayerInfo{"Opponent" + std::to_string(i), i * 10}, false);
        DB::GiftStalls->HighGradeNormalPool.Add(100 + i, false);
        DB::Achieve->SetTipsData(i, true);
    }
    DB::User->MaxPassedLevel(120);
    DB::User->TotalConsume(19.99f);
    DB::Account->Name("Mia");
    DB::Bag->SetProp("ExtraTime", 4);
    DB::Servlet().WriteLocalDataAll();
    DB::Clear();
}

void BM_DBInitFromPopulatedStore(benchmark::State& state) {
    StoreFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("the store did not open");
        return;
    }
    Populate();
    for (auto _ : state) {
        DB::Init();
        DB::Servlet().LoadLocalData();
        state.PauseTiming();
        if (DB::User->MaxPassedLevel() != 120 || DB::StarActivity->Players.Count() != 30) {
            state.SkipWithError("the records did not read back");
        }
        DB::Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DBInitFromPopulatedStore)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1 000 writes of a remote field per iteration, logged in.
void BM_FieldWrites(benchmark::State& state) {
    StoreFolder folder(state.range(0) == 1);
    if (!folder.ok()) {
        state.SkipWithError("the store did not open");
        return;
    }
    Populate();
    DB::Init();
    DB::Servlet().LoadLocalData();
    DB::Servlet().bLogined = true;
    constexpr int kWrites = 1000;
    int level = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWrites; ++i) DB::User->MaxPassedLevel(++level);
    }
    if (folder.pendingWrites() != 0) state.SkipWithError("writes failed");
    state.SetItemsProcessed(state.iterations() * kWrites);
    state.counters["s_per_write"] = benchmark::Counter(static_cast<double>(state.iterations() * kWrites),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time: a commit waits on the file system. Arg 0: SQLite; 1: in memory.
BENCHMARK(BM_FieldWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
