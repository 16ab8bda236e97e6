// The preference store's write and read rates, beside plain SQLite
// autocommit inserts with the same file settings. Targets: at least 50 000
// committed writes/s and 0.8 of the plain SQLite rate; at least 5 000 000
// reads/s.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "tests/support/temp_folder.h"

namespace {

// The write loops go round these keys: the first 1000 writes insert rows and later ones replace
// them, so the table stops growing however long a run lasts.
constexpr int kKeys = 1000;

// A fresh folder for one benchmark, removed with it.
struct Folder : shelftest::TempFolder {
    Folder() : TempFolder("prefs-bench") {}
};

// Spreads the fields over 22 record names; 23 gives "Record1.field23". The field number never
// repeats, so all keys differ. Built before timing, which keeps string building out of the loops.
std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back("Record" + std::to_string(i % 22) + ".field" + std::to_string(i));
    return keys;
}

void BM_PrefStoreSetInt(benchmark::State& state) {
    // Declared before the store, so the store is destroyed first and its folder is removed after
    // it.
    Folder folder;
    auto store = engine::SqlitePrefStore::Open(folder.path());
    if (!store) {
        state.SkipWithError("the store did not open");
        return;
    }
    auto keys = Keys();
    int32_t i = 0;
    for (auto _ : state) {
        // Write 1000 returns to key 0 with the value 1000, so a key never gets the number it
        // already holds.
        store->SetInt(keys[static_cast<size_t>(i % kKeys)], i);
        ++i;
    }
    // Checked once after the loop, which keeps the check out of the timing; writes still pending
    // turn the result into an error.
    if (store->pendingWrites() != 0) state.SkipWithError("writes failed");
    state.SetItemsProcessed(state.iterations());
}
// Wall time: a commit waits on the file system.
BENCHMARK(BM_PrefStoreSetInt)->MinTime(2.0)->UseRealTime();

void BM_PrefStoreSetString(benchmark::State& state) {
    Folder folder;
    auto store = engine::SqlitePrefStore::Open(folder.path());
    if (!store) {
        state.SkipWithError("the store did not open");
        return;
    }
    auto keys = Keys();
    std::string value = R"([{"code":0,"data":{"maxPassedLevel":12,"coins":340}}])";
    int32_t i = 0;
    for (auto _ : state) {
        // Index 9 is the digit after "code":, so neighbouring writes differ while the length stays
        // the same and no new string is built.
        value[9] = static_cast<char>('0' + i % 10);
        store->SetString(keys[static_cast<size_t>(i % kKeys)], value);
        ++i;
    }
    if (store->pendingWrites() != 0) state.SkipWithError("writes failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefStoreSetString)->MinTime(2.0)->UseRealTime();

// What the store's writes cost at the bottom: the same table, pragmas and
// open flags, one prepared INSERT OR REPLACE per commit. Argument 1 is the
// store's exclusive locking mode; 0 is SQLite's default locking, for
// comparison.
void BM_RawSqliteAutocommitInsert(benchmark::State& state) {
    Folder folder;
    std::string path = folder.path() + "/raw.db";
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The locking mode has to come before WAL: when it is exclusive at the first WAL access,
    // SQLite keeps the WAL index in its own memory instead of a shared-memory file.
    std::string setup = std::string(state.range(0) ? "PRAGMA locking_mode=EXCLUSIVE; " : "") +
                        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
    sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // This also catches a table that was not created, since the statement cannot compile without
    // it.
    if (sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1,
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is handed over before the close.
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    auto keys = Keys();
    int32_t i = 0;
    bool ok = true;
    for (auto _ : state) {
        const std::string& key = keys[static_cast<size_t>(i % kKeys)];
        // SQLITE_STATIC makes SQLite use the key's bytes without copying them; that holds because
        // `keys` outlives every step.
        sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(stmt, 2, i);
        // With no open transaction each step commits by itself. The step stands left of && so that
        // it still runs after a failure, and one failure keeps ok false to the end.
        ok = sqlite3_step(stmt) == SQLITE_DONE && ok;
        // Needed before the next bind, which SQLite refuses on a statement that has been stepped
        // and not reset.
        sqlite3_reset(stmt);
        ++i;
    }
    if (!ok) state.SkipWithError("inserts failed");
    state.SetItemsProcessed(state.iterations());
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteAutocommitInsert)->Arg(1)->Arg(0)->MinTime(2.0)->UseRealTime();

void BM_PrefStoreGetInt(benchmark::State& state) {
    Folder folder;
    auto store = engine::SqlitePrefStore::Open(folder.path());
    if (!store) {
        state.SkipWithError("the store did not open");
        return;
    }
    auto keys = Keys();
    // Fills the store untimed, so the reads below look up keys that were written; a missing one
    // would add -1 to the sum.
    for (int i = 0; i < kKeys; ++i) store->SetInt(keys[static_cast<size_t>(i)], i);
    int64_t sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        sum += store->GetInt(keys[i], -1);
        // Wraps by comparing, 999 to 0, which spares the timed loop a division.
        if (++i == keys.size()) i = 0;
    }
    // Uses the sum, so the compiler cannot drop the reads as dead code.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefStoreGetInt);

void BM_PrefStoreGetString(benchmark::State& state) {
    Folder folder;
    auto store = engine::SqlitePrefStore::Open(folder.path());
    if (!store) {
        state.SkipWithError("the store did not open");
        return;
    }
    auto keys = Keys();
    for (int i = 0; i < kKeys; ++i) store->SetString(keys[static_cast<size_t>(i)], "Apple_user_displayName");
    size_t total = 0;
    size_t i = 0;
    for (auto _ : state) {
        // Each hit adds 22, the stored text's length, and a missing key adds 0; taking the size
        // makes the loop depend on the returned string.
        total += store->GetString(keys[i], "").size();
        if (++i == keys.size()) i = 0;
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations());
}
// Without UseRealTime the rate is worked out from CPU time, unlike the write benchmarks above.
BENCHMARK(BM_PrefStoreGetString);

}  // namespace
