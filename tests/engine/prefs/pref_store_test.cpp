/*
 * Exercises the preference stores from outside: typed reads and writes, survival across reopening,
 * and behaviour when a writer is killed, a write fails, or the file is damaged, read-only, removed
 * or held by someone else. Most tests open a SqlitePrefStore in the data folder of a World,
 * disturb it, close it and open it again to see what reached the disk. A live store holds its
 * folder, so the old one must be destroyed before the next opening. Crashes are real: a forked
 * child ends by _exit or SIGKILL, without running destructors, and the parent judges the files
 * left behind. Full disks are imitated with a process-wide file size limit.
 */
#include "engine/prefs/pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "tests/support/world.h"

using engine::MemoryPrefStore;
using engine::PrefStore;
using engine::Service;
using engine::SqlitePrefStore;
namespace fs = std::filesystem;

namespace {

// A failed opening is recorded but does not stop the test, and null is still returned, so a caller
// that goes on to use the store needs its own ASSERT_TRUE.
std::unique_ptr<SqlitePrefStore> OpenIn(const shelftest::World& w) {
    auto store = SqlitePrefStore::Open(w.dataDir());
    EXPECT_TRUE(store) << "the store did not open";
    return store;
}

// Callers append "-wal" to this path to reach SQLite's write-ahead log, which lies beside the
// database.
std::string DbPath(const shelftest::World& w) { return w.dataDir() + "/" + SqlitePrefStore::kFileName; }

// Files of the data folder whose names contain part.
std::vector<std::string> FilesWith(const shelftest::World& w, const std::string& part) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(w.dataDir())) {
        std::string name = e.path().filename().string();
        if (name.find(part) != std::string::npos) out.push_back(name);
    }
    return out;
}

// Every file of a folder and its bytes, but the lock file (it names the
// last process that opened the store).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // Sorted by name, so two snapshots compare equal whatever order the directory iterator gave.
    // An added or missing file shows as a difference too.
    std::map<std::string, std::string> out;
    for (auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename() == SqlitePrefStore::kLockName) continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

// Leaves the store as a killed writer does: its last writes in the -wal only.
void WriteAndDie(const std::string& folder, const std::function<void(PrefStore&)>& writes) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Opened in the child, so that the parent never owns this store and cannot close it
        // properly by accident.
        auto store = SqlitePrefStore::Open(folder);
        if (!store) _exit(2);
        writes(*store);
        // _exit runs no destructors: the store is never closed, and SQLite gets no chance to fold
        // the -wal into the database file.
        _exit(store->pendingWrites() == 0 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // ASSERT leaves only this helper, not the calling test. The number printed is the raw wait
    // status, which on Linux has the exit code in its second byte: exit code 3 shows as 768.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Makes every write that would grow a file fail, as a full disk does.
class FileSizeLimit {
public:
    // The limit holds for every file this process writes, not just the store. Tests pass the
    // current size of the -wal, so the next append to it already crosses the limit, while writes
    // below that offset still succeed.
    explicit FileSizeLimit(uintmax_t bytes) {
        // By default SIGXFSZ kills the process; ignored, it lets the write return an error that
        // the store can handle.
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit is lowered. An unprivileged process may raise it again up to the
        // untouched hard limit, which Release depends on.
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() { Release(); }
    // Tests call this early to "free the disk" and the destructor calls it again; the flag makes
    // the second call do nothing.
    void Release() {
        if (released_) return;
        released_ = true;
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
    bool released_ = false;
};

TEST(PrefStore, EachKeyHoldsOneTypedValueInBothStores) {
    shelftest::World w;
    // Takes the base interface, so both stores face identical expectations and a difference
    // between them fails under the name of its case.
    auto check = [](const PrefStore& s) {
        // Another kind than asked for reads as the default, like a missing key.
        EXPECT_EQ(s.GetInt("i", -1), 7);
        EXPECT_EQ(s.GetFloat("i", -1.0f), -1.0f);
        EXPECT_EQ(s.GetString("i", "d"), "d");
        EXPECT_EQ(s.GetFloat("f", 0.0f), 2.5f);
        EXPECT_EQ(s.GetInt("f", -1), -1);
        EXPECT_EQ(s.GetString("t", "d"), "text");
        EXPECT_EQ(s.GetInt("t", -1), -1);
        // A set of another kind replaced the int.
        EXPECT_EQ(s.GetString("kind", "d"), "now text");
        EXPECT_EQ(s.GetInt("kind", -1), -1);
        EXPECT_FALSE(s.HasKey("gone"));
        EXPECT_EQ(s.GetInt("gone", 42), 42);
        EXPECT_FALSE(s.HasKey("never"));
        EXPECT_EQ(s.GetString("never", "fallback"), "fallback");
    };
    struct Case {
        const char* what;
        // A factory rather than a ready store, so each store is opened only when its turn comes
        // and is destroyed at the end of that turn.
        std::function<std::unique_ptr<PrefStore>()> open;
    };
    const Case cases[] = {
        {"memory", [] { return std::make_unique<MemoryPrefStore>(); }},
        {"sqlite", [&w] { return OpenIn(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = c.open();
        ASSERT_TRUE(s);
        s->SetInt("i", 7);
        s->SetFloat("f", 2.5f);
        s->SetString("t", "text");
        s->SetInt("kind", 1);
        s->SetString("kind", "now text");
        s->SetInt("gone", 1);
        s->DeleteKey("gone");
        // Deleting a key that was never set must be harmless.
        s->DeleteKey("never");
        EXPECT_TRUE(s->HasKey("i") && s->HasKey("f") && s->HasKey("t"));
        check(*s);
        EXPECT_TRUE(s->Save());
        EXPECT_EQ(s->pendingWrites(), 0u);
        s->DeleteAll();
        EXPECT_FALSE(s->HasKey("i") || s->HasKey("f") || s->HasKey("t") || s->HasKey("kind"));
    }
    // The loop has already destroyed the earlier SQLite store, which frees the folder for this
    // opening.
    auto reopened = OpenIn(w);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->HasKey("i"));  // the DeleteAll reached the disk
}

TEST(PrefStore, ValuesWrittenByOneRunAreReadByTheNext) {
    shelftest::World w;
    // The explicit length keeps all three bytes; built from the literal alone, the string would
    // end at the NUL and be just "a".
    const std::string nul("a\0b", 3);
    const std::string big(100000, 'x');
    // Used below as both key and value. It comes back intact only if the store treats it as data,
    // since pasted into a quoted SQL literal it would end the statement.
    const std::string tricky = "'); DROP TABLE prefs; --";
    {
        // No Save is called in this block: closing the store at its end must be enough for the
        // next opening to find everything.
        auto s = OpenIn(w);
        ASSERT_TRUE(s);
        s->SetInt("min", INT_MIN);
        s->SetInt("max", INT_MAX);
        s->SetFloat("tenth", 0.1f);
        s->SetFloat("negzero", -0.0f);
        // The smallest denormal float, which becomes zero if it is rounded or flushed anywhere on
        // the way.
        s->SetFloat("tiny", FLT_TRUE_MIN);
        s->SetFloat("huge", FLT_MAX);
        s->SetFloat("inf", -INFINITY);
        s->SetFloat("nan", NAN);
        s->SetString("empty", "");
        s->SetString("nul", nul);
        s->SetString("utf8", "中文 ✓ «ü»");
        s->SetString("big", big);
        s->SetString(tricky, tricky);
        s->SetString("", "empty key");
        s->SetString(nul, "key with a NUL");
        s->SetInt("changed", 1);
        s->SetFloat("changed", 3.0f);
        s->SetInt("deleted", 5);
        s->DeleteKey("deleted");
    }
    auto s = OpenIn(w);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("min", 0), INT_MIN);
    EXPECT_EQ(s->GetInt("max", 0), INT_MAX);
    EXPECT_EQ(s->GetFloat("tenth", 0), 0.1f);
    EXPECT_TRUE(s->HasKey("negzero"));
    // -0.0f compares equal to 0.0f, so only the sign bit tells them apart. The positive default
    // makes a missing key fail here as well.
    EXPECT_TRUE(std::signbit(s->GetFloat("negzero", 1.0f)));
    EXPECT_EQ(s->GetFloat("tiny", 0), FLT_TRUE_MIN);
    EXPECT_EQ(s->GetFloat("huge", 0), FLT_MAX);
    EXPECT_EQ(s->GetFloat("inf", 0), -INFINITY);
    // NaN is unequal even to itself, so EXPECT_EQ could never pass.
    EXPECT_TRUE(std::isnan(s->GetFloat("nan", 0)));
    EXPECT_TRUE(s->HasKey("empty"));
    EXPECT_EQ(s->GetString("empty", "d"), "");
    EXPECT_EQ(s->GetString("nul"), nul);
    EXPECT_EQ(s->GetString("utf8"), "中文 ✓ «ü»");
    EXPECT_EQ(s->GetString("big"), big);
    EXPECT_EQ(s->GetString(tricky), tricky);
    EXPECT_EQ(s->GetString(""), "empty key");
    EXPECT_EQ(s->GetString(nul), "key with a NUL");
    EXPECT_FALSE(s->HasKey("a"));  // the key with a NUL is not cut short
    EXPECT_EQ(s->GetFloat("changed", 0), 3.0f);
    EXPECT_EQ(s->GetInt("changed", -1), -1);
    EXPECT_FALSE(s->HasKey("deleted"));
    EXPECT_EQ(w.CountLogged("PrefStore"), 0);
}

TEST(PrefStore, AKilledWriterLeavesEveryWriteItConfirmed) {
    shelftest::World w;
    // Length and letter follow from the index, so the parent can recompute what the child wrote.
    // For i = 27 it is 67 times 'b' followed by "27".
    auto text = [](int32_t i) { return std::string(40 + i % 50, char('a' + i % 26)) + std::to_string(i); };
    const int32_t wanted = 1500;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Writes until killed; reports each write once it is committed.
        ::close(fds[0]);
        auto store = SqlitePrefStore::Open(w.dataDir());
        if (!store) _exit(2);
        for (int32_t i = 0;; ++i) {
            store->SetString("item." + std::to_string(i), text(i));
            store->SetInt("last", i);
            // Zero pending writes means that both sets above are saved; only then is the index
            // reported through the pipe.
            if (store->pendingWrites() != 0) _exit(3);
            if (::write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
        }
    }
    ::close(fds[1]);
    // The parent has closed its own write end, so if the child dies early, read returns 0 and the
    // loop ends instead of blocking forever.
    int32_t confirmed = -1, got = 0;
    while (confirmed < wanted && ::read(fds[0], &got, sizeof got) == sizeof got) confirmed = got;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    // Tells the intended SIGKILL from the child's own _exit codes, which mean that opening, saving
    // or reporting failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    ASSERT_EQ(confirmed, wanted);

    // A kill loses only what the process still held in its own memory; data handed to the kernel
    // survives. The checks below therefore show that each write had left the process before it was
    // reported.
    auto store = OpenIn(w);
    ASSERT_TRUE(store);
    EXPECT_FALSE(w.Logged("moved aside"));
    // The child may run ahead of the parent, whose pipe buffers reports not yet read, so "last"
    // can be larger than the last index confirmed.
    EXPECT_GE(store->GetInt("last", -1), confirmed);
    int missing = 0;
    for (int32_t i = 0; i <= confirmed; ++i) {
        if (store->GetString("item." + std::to_string(i), "?") != text(i)) ++missing;
    }
    EXPECT_EQ(missing, 0);
}

// A batch lands whole or not at all: a writer killed at any moment leaves
// each pair of writes either complete or absent.
TEST(PrefStore, AKilledWriterLeavesNoHalfBatch) {
    shelftest::World w;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        auto store = SqlitePrefStore::Open(w.dataDir());
        if (!store) _exit(2);
        for (int32_t i = 0;; ++i) {
            {
                // The commit happens when the batch is destroyed, so the braces must close before
                // pendingWrites is read and the index reported.
                PrefStore::Batch batch(*store);
                store->SetString("item." + std::to_string(i), std::string(200, 'x'));
                store->SetInt("last", i);
                if (store->GetInt("last", -1) != i) _exit(3);  // reads see the batch at once
            }
            if (store->pendingWrites() != 0) _exit(4);
            if (::write(fds[1], &i, sizeof i) != sizeof i) _exit(5);
        }
    }
    ::close(fds[1]);
    int32_t confirmed = -1, got = 0;
    while (confirmed < 700 && ::read(fds[0], &got, sizeof got) == sizeof got) confirmed = got;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    auto store = OpenIn(w);
    ASSERT_TRUE(store);
    int32_t last = store->GetInt("last", -1);
    EXPECT_GE(last, confirmed);
    EXPECT_TRUE(store->HasKey("item." + std::to_string(last)));
    // The item is set before "last", so a half-written batch would leave an item one past it.
    // Killed during batch 701, the store must hold either both writes of 701, or last = 700 and no
    // item.701.
    EXPECT_FALSE(store->HasKey("item." + std::to_string(last + 1)));
}

TEST(PrefStore, AFailedBatchStaysInMemoryAndIsWrittenLater) {
    shelftest::World w;
    auto s = OpenIn(w);
    ASSERT_TRUE(s);
    // Saved before the limit applies, so the 2 read further down can only come from memory.
    s->SetInt("a", 1);
    {
        FileSizeLimit full(fs::file_size(DbPath(w) + "-wal"));
        {
            PrefStore::Batch outer(*s);
            s->SetInt("a", 2);
            {
                PrefStore::Batch inner(*s);  // nested: the outer one commits
                s->SetString("b", std::string(5000, 'y'));
            }
            // Writes inside an open batch are not counted as pending yet; they become so when the
            // outer commit fails.
            EXPECT_EQ(s->pendingWrites(), 0u);
        }
        EXPECT_EQ(s->GetInt("a", 0), 2);
        EXPECT_EQ(s->pendingWrites(), 2u);
        EXPECT_EQ(w.CountLogged("PrefStore: cannot save 2 changes written together"), 1);
        full.Release();
        EXPECT_TRUE(s->Save());
    }
    // The old store must go first. In a plain s = OpenIn(w) the new one would be opened while the
    // old still holds the folder, and would be refused.
    s.reset();
    s = OpenIn(w);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("a", 0), 2);
    EXPECT_EQ(s->GetString("b", "").size(), 5000u);
}

TEST(PrefStore, ADamagedStoreIsMovedAsideAndAFreshOneStarts) {
    struct Case {
        const char* what;
        std::function<void(const shelftest::World&)> damage;
        // Whether a -wal with content must follow the database to its new name.
        bool walMovedToo;
    };
    // Returns the store still open: the caller either closes it at once with reset or keeps it
    // alive while its -wal is needed.
    auto fill = [](const shelftest::World& w, int n, const std::string& prefix) {
        auto s = OpenIn(w);
        for (int i = 0; i < n; ++i) s->SetString(prefix + std::to_string(i), std::string(200, 'v'));
        return s;
    };
    const Case cases[] = {
        {"random bytes",
         [](const shelftest::World& w) {
             // The fixed seed gives the same bytes on each run, so a failure can be repeated.
             std::mt19937 gen(7);
             std::ofstream out(DbPath(w), std::ios::binary);
             for (int i = 0; i < 65536; ++i) out.put(static_cast<char>(gen() & 0xff));
         },
         false},
        {"a truncated database",
         [&fill](const shelftest::World& w) {
             fill(w, 500, "old.").reset();
             auto size = fs::file_size(DbPath(w));
             // 500 values of 200 bytes make 100,000 bytes of text, so the file must exceed 64 KiB
             // and halving it cuts off real data.
             ASSERT_GT(size, 64u * 1024);
             fs::resize_file(DbPath(w), size / 2);
         },
         false},
        {"an empty file", [](const shelftest::World& w) { std::ofstream(DbPath(w), std::ios::binary); }, false},
        {"a stale -wal beside a fresh file",
         [&fill](const shelftest::World& w) {
             std::string stale = w.dataDir() + "/stale-wal";
             {
                 auto old = fill(w, 300, "old.");
                 // Copied while the old store is open, because closing it would remove the -wal.
                 fs::copy_file(DbPath(w) + "-wal", stale);
             }
             fs::remove(DbPath(w));
             fill(w, 1, "fresh.").reset();
             ASSERT_FALSE(fs::exists(DbPath(w) + "-wal"));
             fs::rename(stale, DbPath(w) + "-wal");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shelftest::World w;
        c.damage(w);
        // The damage step may open stores itself; clearing here makes the counts below cover only
        // the opening under test.
        w.ClearLogs();
        auto s = OpenIn(w);
        ASSERT_TRUE(s);
        EXPECT_EQ(w.CountLogged("moved aside"), 1);
        // The file and the -wal that came with it, under one new name.
        std::vector<std::string> moved = FilesWith(w, ".bad-");
        std::string movedDb, movedWal;
        for (const std::string& name : moved) {
            // The moved -wal and -shm share the database's new name plus a suffix, so the name
            // without either suffix is the database.
            if (!name.ends_with("-wal") && !name.ends_with("-shm")) movedDb = name;
        }
        ASSERT_FALSE(movedDb.empty());
        EXPECT_TRUE(movedDb.starts_with(std::string(SqlitePrefStore::kFileName) + ".bad-20260310-"));
        std::string wal = w.dataDir() + "/" + movedDb + "-wal";
        EXPECT_EQ(fs::exists(wal) && fs::file_size(wal) > 0, c.walMovedToo);
        EXPECT_FALSE(s->HasKey("old.0"));
        s->SetInt("after", 7);
        s.reset();
        s = OpenIn(w);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetInt("after", 0), 7);
        // Still one: the fresh store was not itself taken for damaged when it was reopened.
        EXPECT_EQ(w.CountLogged("moved aside"), 1);
    }
}

// A store the player marked read-only (file or whole folder) is read as it
// is, never moved aside or written: root, who passes every access check,
// honours the mode bits too.
TEST(PrefStore, AReadOnlyStoreIsReadAndLeftByteForByte) {
    struct Case {
        const char* what;
        bool folderToo;
        bool walLeft;
    };
    const Case cases[] = {
        {"a read-only file", false, false},
        {"a read-only file with a -wal", false, true},
        {"a read-only folder", true, false},
        {"a read-only folder with a -wal", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shelftest::World w;
        {
            auto s = OpenIn(w);
            s->SetInt("User.maxPassedLevel", 27);
            s->SetString("name", "kept");
        }
        // The value 28 now exists only in the -wal while the database file still says 27, so
        // reading 28 proves that the log was read too.
        if (c.walLeft) WriteAndDie(w.dataDir(), [](PrefStore& s) { s.SetInt("User.maxPassedLevel", 28); });
        ASSERT_EQ(fs::exists(DbPath(w) + "-wal") && fs::file_size(DbPath(w) + "-wal") > 0, c.walLeft);
        for (const char* f : {"", "-wal"}) {
            if (fs::exists(DbPath(w) + f))
                fs::permissions(DbPath(w) + f, fs::perms::owner_read | fs::perms::group_read);
        }
        // The execute bit stays, since without it the files inside could not be reached by name.
        // The missing write bit forbids creating or renaming entries.
        if (c.folderToo) fs::permissions(w.dataDir(), fs::perms::owner_read | fs::perms::owner_exec);
        // Taken after the modes are set and before the opening, so even a helper file created by
        // the store would show up.
        const auto before = Snapshot(w.dataDir());
        w.ClearLogs();
        {
            std::string error;
            auto s = SqlitePrefStore::Open(w.dataDir(), &error);
            ASSERT_TRUE(s) << error;
            EXPECT_EQ(s->GetInt("User.maxPassedLevel", 0), c.walLeft ? 28 : 27);
            EXPECT_EQ(s->GetString("name"), "kept");
            EXPECT_NE(s->saveProblem().find("read-only"), std::string::npos) << s->saveProblem();
            EXPECT_TRUE(w.Logged("read-only"));
            s->SetInt("User.maxPassedLevel", 29);  // kept in memory, not written
            EXPECT_EQ(s->GetInt("User.maxPassedLevel", 0), 29);
            EXPECT_EQ(s->pendingWrites(), 1u);
            EXPECT_FALSE(s->Save());
        }
        EXPECT_EQ(Snapshot(w.dataDir()), before);
        EXPECT_FALSE(w.Logged("moved aside"));
        fs::permissions(w.dataDir(), fs::perms::owner_all);
        for (const char* f : {"", "-wal"}) {
            if (fs::exists(DbPath(w) + f))
                fs::permissions(DbPath(w) + f, fs::perms::owner_read | fs::perms::owner_write);
        }
        auto s = OpenIn(w);
        ASSERT_TRUE(s);
        // The 29 lived only in memory and went with the read-only store, so the value from before
        // it is back.
        EXPECT_EQ(s->GetInt("User.maxPassedLevel", 0), c.walLeft ? 28 : 27);
        EXPECT_TRUE(s->saveProblem().empty());
    }
}

// Only damage moves a store aside: one SQLite cannot open for another
// reason stays where it is, and the shared store says it cannot save.
TEST(PrefStore, AStoreThatCannotBeOpenedIsLeftWhereItIs) {
    shelftest::World w;
    fs::create_directories(DbPath(w));  // a folder where the file should be
    // Content inside the folder would reveal whether the store had deleted or replaced it.
    std::ofstream(DbPath(w) + "/inside") << "x";
    std::string error;
    EXPECT_FALSE(SqlitePrefStore::Open(w.dataDir(), &error));
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    EXPECT_TRUE(FilesWith(w, ".bad-").empty());
    EXPECT_TRUE(fs::exists(DbPath(w) + "/inside"));
    // The shared store still answers after the failed opening: it keeps values in memory, and
    // saveProblem tells why they will not last.
    Service<PrefStore>::Get().SetInt("k", 1);
    EXPECT_EQ(Service<PrefStore>::Get().GetInt("k", 0), 1);
    EXPECT_FALSE(Service<PrefStore>::Get().saveProblem().empty());
}

// Writes into a removed store file succeed and reach nothing: they count
// as failed, and say why.
TEST(PrefStore, WritesAfterTheStoreIsRemovedFail) {
    struct Case {
        const char* what;
        std::function<void(const shelftest::World&)> remove;
        const char* problem;
    };
    const Case cases[] = {
        {"the folder removed", [](const shelftest::World& w) { fs::remove_all(w.dataDir()); }, "was removed"},
        {"the file moved away", [](const shelftest::World& w) { fs::rename(DbPath(w), DbPath(w) + ".old"); },
         "was removed or moved away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shelftest::World w;
        auto s = OpenIn(w);
        s->SetInt("a", 1);
        EXPECT_TRUE(s->saveProblem().empty());
        // An open descriptor belongs to the file and not to its path, so the store's handle
        // outlives this step and the loss must be noticed in another way.
        c.remove(w);
        s->SetInt("a", 2);
        {
            PrefStore::Batch batch(*s);
            s->SetInt("b", 3);
        }
        EXPECT_EQ(s->GetInt("a", 0), 2);
        // One for the direct write of "a" and one for "b" from the batch; the first write of "a"
        // was saved before the removal.
        EXPECT_EQ(s->pendingWrites(), 2u);
        EXPECT_FALSE(s->Save());
        EXPECT_NE(s->saveProblem().find(c.problem), std::string::npos) << s->saveProblem();
        s.reset();
        fs::create_directories(w.dataDir());  // for the World's own cleanup
    }
}

TEST(PrefStore, ASecondProcessOnTheSameFolderIsRefused) {
    shelftest::World w;
    auto owner = OpenIn(w);
    ASSERT_TRUE(owner);
    owner->SetInt("owner", 1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        std::string error;
        auto other = SqlitePrefStore::Open(w.dataDir(), &error);
        // The shared store falls back to memory and leaves the folder alone.
        Service<PrefStore>::Get().SetInt("intruder", 1);
        // Test failures recorded in the child would not reach the parent, so the findings travel
        // as text. "refused|empty|told|" means that Open failed, the shared store saw none of the
        // folder's values, and its saveProblem equals the error from Open.
        std::string report = std::string(other ? "opened" : "refused") + "|" +
                             (Service<PrefStore>::Get().GetInt("owner", 0) == 0 ? "empty" : "shared") + "|" +
                             (Service<PrefStore>::Get().saveProblem() == error ? "told" : "silent") + "|" + error;
        ssize_t n = ::write(fds[1], report.data(), report.size());
        // _exit also keeps the child from destroying its inherited copy of owner, which belongs to
        // the parent.
        _exit(n == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) report.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(report.starts_with("refused|empty|told|")) << report;
    EXPECT_NE(report.find("is in use by another process (pid " + std::to_string(::getpid()) + ")"), std::string::npos)
        << report;

    // The refused opening must not have disturbed the owner, which can still write.
    owner->SetInt("owner", 2);
    owner.reset();
    auto s = OpenIn(w);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("owner", 0), 2);
    EXPECT_FALSE(s->HasKey("intruder"));
}

TEST(PrefStore, AFileHeldByAnotherProgramIsNotTakenForDamage) {
    shelftest::World w;
    // The temporary store is destroyed at the end of this statement, so the folder is free again
    // before the reader opens the file.
    OpenIn(w)->SetInt("kept", 1);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath(w).c_str(), &reader), SQLITE_OK);
    // BEGIN alone takes no lock in SQLite; the SELECT does, and the open transaction keeps it
    // until COMMIT.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM prefs;", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string error;
    EXPECT_FALSE(SqlitePrefStore::Open(w.dataDir(), &error));
    EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_TRUE(FilesWith(w, ".bad-").empty());
    auto s = OpenIn(w);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("kept", 0), 1);
}

TEST(PrefStore, FailedWritesStayInMemoryAndAreWrittenLater) {
    shelftest::World w;
    auto s = OpenIn(w);
    ASSERT_TRUE(s);
    s->SetInt("a", 1);
    s->SetString("b", "x");
    {
        FileSizeLimit full(fs::file_size(DbPath(w) + "-wal"));
        s->SetInt("a", 2);
        s->DeleteKey("b");
        s->SetFloat("c", 1.5f);
        EXPECT_EQ(s->GetInt("a", 0), 2);
        EXPECT_FALSE(s->HasKey("b"));
        EXPECT_EQ(s->GetFloat("c", 0), 1.5f);
        // One each for the changed "a", the deleted "b" and the new "c": a deletion waits to be
        // written just like a set.
        EXPECT_EQ(s->pendingWrites(), 3u);
        EXPECT_FALSE(s->Save());
        EXPECT_EQ(w.CountLogged("PrefStore: cannot save"), 1);  // once per run of failures
        EXPECT_FALSE(s->saveProblem().empty());
        full.Release();
        s->SetInt("d", 4);  // writes the delayed ones first
        EXPECT_EQ(s->pendingWrites(), 0u);
        EXPECT_TRUE(s->saveProblem().empty());
        EXPECT_TRUE(w.Logged("delayed writes are saved"));
    }
    s.reset();
    s = OpenIn(w);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("a", 0), 2);
    EXPECT_FALSE(s->HasKey("b"));
    EXPECT_EQ(s->GetFloat("c", 0), 1.5f);
    EXPECT_EQ(s->GetInt("d", 0), 4);

    {
        FileSizeLimit full(fs::file_size(DbPath(w) + "-wal"));
        // Counts as a single pending write however many keys it clears. It must reach the disk
        // before the set of "e", or "e" would be cleared along with the rest.
        s->DeleteAll();
        s->SetInt("e", 5);
        EXPECT_EQ(s->pendingWrites(), 2u);
        full.Release();
        EXPECT_TRUE(s->Save());
        EXPECT_EQ(s->pendingWrites(), 0u);
    }
    s.reset();
    s = OpenIn(w);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->HasKey("a") || s->HasKey("c") || s->HasKey("d"));
    EXPECT_EQ(s->GetInt("e", 0), 5);
}

TEST(PrefStore, TheSharedStoreLivesInTheDataFolderUntilTheReset) {
    shelftest::World w;
    Service<PrefStore>::Get().SetInt("k", 3);
    EXPECT_TRUE(fs::exists(DbPath(w)));
    EXPECT_FALSE(SqlitePrefStore::Open(w.dataDir()));  // it holds the folder
    // Drops the shared store, which releases the folder so that OpenIn can succeed.
    engine::RunResets();
    {
        // Confined to its block so that the folder is free again when the shared store reopens it
        // after the second reset.
        auto s = OpenIn(w);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetInt("k", 0), 3);
    }
    Service<PrefStore>::Install(std::make_shared<MemoryPrefStore>());
    Service<PrefStore>::Get().SetInt("m", 1);
    EXPECT_FALSE(Service<PrefStore>::Get().HasKey("k"));
    // Discards the installed memory store as well, so the next Get goes back to the default one in
    // the data folder.
    engine::RunResets();
    EXPECT_EQ(Service<PrefStore>::Get().GetInt("k", 0), 3);  // reopened from disk
    EXPECT_FALSE(Service<PrefStore>::Get().HasKey("m"));
}

}  // namespace

// The store holds the login token: its files are for their user alone.
TEST(PrefStore, ItsFilesAreReadableByTheirUserOnly) {
    shelftest::World w;
    ::umask(022);
    auto s = OpenIn(w);
    ASSERT_TRUE(s);
    // A write before the check, so the files are examined after the store has put data into them.
    s->SetString("Account.token", "t-secret");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path file = std::filesystem::path(w.dataDir()) / (std::string("prefs.db") + suffix);
        SCOPED_TRACE(file.string());
        // SQLite's side files may be absent and are then skipped, but the database itself must
        // exist.
        if (*suffix && !std::filesystem::exists(file)) continue;
        ASSERT_TRUE(std::filesystem::exists(file));
        const auto perms = std::filesystem::status(file).permissions();
        // With a umask of 022, files created with mode 0666 would end up as 0644, so the cleared
        // group and other bits must come from the store itself.
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none);
    }
}
