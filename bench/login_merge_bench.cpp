// A login's player document merged into the 22 records on the real SQLite
// store while logged in (every write stored and queued for upload).
// Target: one reply merged, by the guest field merge and by taking the
// server copy, under 2 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/data/db.h"
#include "src/social/login_finish_listen.h"
#include "tests/support/temp_folder.h"

namespace {

// Sets up a logged-in player with a local state and a server document that differs from it, then
// lets the same merge be repeated. The constructor installs the store before the records are made
// and leaves early when it does not open, so ok() must be checked before Merge or Reset. Reset
// puts the local side back between merges, while the document stays the same.
class MergeFixture {
public:
    MergeFixture() {
        engine::ResetEngine();
        engine::RunResets();
        store_ = engine::SqlitePrefStore::Open(dir_.path()).release();
        if (!store_) return;
        // The service takes ownership here; store_ stays behind as a plain pointer that ok() tests
        // and nobody deletes.
        engine::Service<engine::PrefStore>::Install(std::unique_ptr<engine::PrefStore>(store_));
        DB::Init();
        DB::Servlet().LoadLocalData();
        DB::User->MaxPassedLevel(40);
        DB::Account->LoginPlatform("guest");
        // The server's copy: every record, off its defaults.
        for (int i = 0; i < 30; ++i) DB::User->SetMonthIssueSumStar("2025-" + std::to_string(i), i);
        DB::BattlePass->KeyCount(7);
        DB::Bag->SetProp("Hint", 9);
        // Gives each record an entry under its own key, an empty object or null, before the three
        // records below get real values.
        for (auto it = DB::Servlet().DictCls().begin(); it != DB::Servlet().DictCls().end(); ++it)
            document_[it->first] = it->second->ReadRemoteCopy("{}") ? DataCenter::Json::object() : DataCenter::Json();
        document_["User"] = {{"maxPassedLevel", 55}, {"sumStar", 160}, {"adFree", true}};
        document_["Bag"] = {{"prop", {{"Hint", 12}, {"Back", 4}, {"Money", 2400}}}};
        document_["BattlePass"] = {{"keyCount", 12}, {"isBought", true}};
        DB::Servlet().Logined("t-bench", "u-bench");
        listen_ = LoginFinishListen::Create();
    }
    ~MergeFixture() {
        engine::ResetEngine();
        engine::RunResets();
    }
    bool ok() const { return store_ != nullptr; }
    void Merge() { listen_->LoginFinishReadData(document_); }
    // The level is written first and the queues are cleared after it, so the upload this write may
    // queue is dropped too and queues do not grow from one iteration to the next.
    void Reset(int passed) {
        DB::User->MaxPassedLevel(passed);
        for (auto it = DB::Servlet().DictCls().begin(); it != DB::Servlet().DictCls().end(); ++it) {
            it->second->_data_cache = DataCenter::Json::object();
            it->second->_queue_dispatch.clear();
        }
    }

private:
    // Declared first and so destroyed last: the folder goes only after the destructor's resets
    // have run.
    shelftest::TempFolder dir_{"merge-bench"};
    engine::PrefStore* store_ = nullptr;
    DataCenter::Json document_ = DataCenter::Json::object();
    LoginFinishListen* listen_ = nullptr;
};

// `passed` is the local level put back before each merge, against the document's 55: 40 stands for
// a guest with progress, 0 for a player with none. Reset runs with the timer paused, so its own
// writes are not counted.
void Run(benchmark::State& state, int passed) {
    MergeFixture f;
    if (!f.ok()) {
        state.SkipWithError("the store did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.Reset(passed);
        state.ResumeTiming();
        f.Merge();
    }
}

void BM_GuestMerge(benchmark::State& state) { Run(state, 40); }
void BM_TakeServerCopy(benchmark::State& state) { Run(state, 0); }

BENCHMARK(BM_GuestMerge)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TakeServerCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
