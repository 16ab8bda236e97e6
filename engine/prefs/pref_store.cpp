#include "engine/prefs/pref_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"

namespace engine {
namespace fs = std::filesystem;

// ---- the in-memory copy and the retry of failed writes ----

bool PrefStore::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

int32_t PrefStore::GetInt(std::string_view key, int32_t defaultValue) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return defaultValue;
    const int32_t* v = std::get_if<int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float PrefStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string PrefStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    }
    return std::string(defaultValue);
}

void PrefStore::SetInt(std::string_view key, int32_t value) { Put(key, Value(value)); }
void PrefStore::SetFloat(std::string_view key, float value) { Put(key, Value(value)); }
void PrefStore::SetString(std::string_view key, std::string_view value) {
    Put(key, Value(std::in_place_type<std::string>, value));
}

void PrefStore::Put(std::string_view key, Value value) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        it = entries_.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    Persist(it->first, &it->second);
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;  // not on disk either, or its deletion is pending already
    auto node = entries_.extract(it);
    Persist(node.key(), nullptr);
}

void PrefStore::DeleteAll() {
    entries_.clear();
    pending_.clear();  // the clear covers them
    pendingClear_ = true;
    if (EraseAll()) {
        pendingClear_ = false;
    } else {
        ReportFailure("the deletion of every key");
    }
}

// value null: the key was deleted.
void PrefStore::Persist(const std::string& key, const Value* value) {
    if (batchDepth_ > 0) {
        if (batchSet_.insert(key).second) batchKeys_.push_back(key);
        return;
    }
    if ((!pending_.empty() || pendingClear_) && !RetryPending()) {
        // The store is still failing: do not try this one too.
        pending_.insert(key);
        return;
    }
    bool ok = value ? WriteEntry(key, *value) : EraseEntry(key);
    if (!ok) {
        pending_.insert(key);
        ReportFailure("\"" + key + "\"");
    }
}

void PrefStore::EndBatch() {
    if (--batchDepth_ > 0) return;
    std::vector<std::string> keys = std::move(batchKeys_);
    batchKeys_.clear();
    batchSet_.clear();
    if (keys.empty()) return;
    auto keep = [&] {
        for (const std::string& key : keys) pending_.insert(key);
    };
    if ((!pending_.empty() || pendingClear_) && !RetryPending()) {
        keep();
        return;
    }
    bool ok = BeginWrites();
    for (size_t i = 0; ok && i < keys.size(); ++i) {
        auto e = entries_.find(keys[i]);
        ok = e != entries_.end() ? WriteEntry(keys[i], e->second) : EraseEntry(keys[i]);
    }
    if (ok) ok = CommitWrites();
    if (!ok) {
        RollbackWrites();
        keep();
        ReportFailure(std::to_string(keys.size()) + " changes written together");
    }
}

bool PrefStore::RetryPending() {
    if (pendingClear_) {
        if (!EraseAll()) return false;
        pendingClear_ = false;
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto e = entries_.find(*it);
        bool ok = e != entries_.end() ? WriteEntry(*it, e->second) : EraseEntry(*it);
        if (!ok) return false;
        it = pending_.erase(it);
    }
    if (failing_) {
        failing_ = false;
        LogInfo("PrefStore: the delayed writes are saved");
    }
    return true;
}

void PrefStore::ReportFailure(std::string_view what) {
    if (failing_) return;
    failing_ = true;
    LogError("PrefStore: cannot save " + std::string(what) + " (" + LastError() +
             "); kept in memory and written again with the next write or Save");
}

bool PrefStore::Save() {
    if (!RetryPending()) return false;
    SyncToDevice();
    return true;
}

// ---- the process-wide instance ----

std::shared_ptr<PrefStore> PrefStore::MakeDefaultService() {
    std::unique_ptr<PrefStore> store = SqlitePrefStore::Open(Application::persistentDataPath());
    if (!store) {
        LogError("PrefStore: preferences are kept in memory only for this run");
        store = std::make_unique<MemoryPrefStore>();
    }
    return store;
}

// ---- the SQLite store ----

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

std::string Errno(int err) { return std::strerror(err); }

// Takes the folder's lock file; -1 with error when it is held elsewhere.
int LockFolder(const std::string& folder, std::string& error) {
    std::string lockPath = (fs::path(folder) / SqlitePrefStore::kLockName).string();
    int fd;
    do {
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = "cannot open the lock file \"" + lockPath + "\": " + Errno(errno);
        return -1;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int err = errno;
        if (err == EWOULDBLOCK) {
            char buf[32] = {};
            ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
            std::string holder = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("unknown");
            while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
            error = "the data folder \"" + folder + "\" is in use by another process (pid " + holder +
                    "); only one process may open its preference store";
        } else {
            error = "cannot lock \"" + lockPath + "\": " + Errno(err);
        }
        ::close(fd);
        return -1;
    }
    // The holder's pid, for the message a second process gets.
    std::string pid = std::to_string(::getpid()) + "\n";
    bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == ssize_t(pid.size());
    (void)written;  // without it only that message is poorer
    return fd;
}

// What the main file says before SQLite looks at it: a -wal file is only
// ever applied to the database it was written for, and the header's
// user_version (a random id set at creation, never changed) tells them apart.
struct FileFacts {
    bool mainHasContent = false;
    bool hasHeader = false;
    uint32_t id = 0;
    bool walHasContent = false;
};

FileFacts Inspect(const std::string& path) {
    FileFacts f;
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    f.mainHasContent = !ec && size > 0;
    auto walSize = fs::file_size(path + "-wal", ec);
    f.walHasContent = !ec && walSize > 0;
    if (!f.mainHasContent) return f;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        unsigned char header[100];
        if (std::fread(header, 1, sizeof header, file) == sizeof header &&
            std::memcmp(header, "SQLite format 3", 16) == 0) {
            f.hasHeader = true;
            f.id = (uint32_t(header[60]) << 24) | (uint32_t(header[61]) << 16) | (uint32_t(header[62]) << 8) |
                   uint32_t(header[63]);
        }
        std::fclose(file);
    }
    return f;
}

uint32_t FreshId() {
    std::random_device rd;
    uint32_t id = rd() & 0x7fffffffu;
    return id == 0 ? 1 : id;
}

bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// The first column of the first row, as text.
bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc = sqlite3_step(stmt);
    bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
    } else if (!ok) {
        error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    return ok;
}

std::string Stamp() {
    CivilTime t = Clock::UtcNow();
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

const char* const kCompanions[] = {"", "-wal", "-shm", "-journal"};

}  // namespace

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::string& folder, std::string* error) {
    std::string why;
    auto fail = [&](const std::string& reason) {
        LogError("PrefStore: " + reason);
        if (error) *error = reason;
        return std::unique_ptr<SqlitePrefStore>();
    };
    if (folder.empty()) return fail("no data folder is set");
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::error_code isDirError;
    if (ec && !fs::is_directory(folder, isDirError))
        return fail("cannot make the data folder \"" + folder + "\": " + ec.message());

    int lockFd = LockFolder(folder, why);
    if (lockFd < 0) return fail(why);
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore((fs::path(folder) / kFileName).string(), lockFd));

    bool inUse = false;
    if (store->Attach(why, inUse)) return store;
    // Busy is not damage: someone else has the file open.
    if (inUse) return fail("\"" + store->path_ + "\" is in use by another program (" + why + ")");
    std::string movedTo, moveError;
    if (!store->MoveAside(movedTo, moveError)) {
        return fail("\"" + store->path_ + "\" cannot be read (" + why + ") and cannot be moved aside (" + moveError +
                    ")");
    }
    LogError("PrefStore: \"" + store->path_ + "\" is damaged or unreadable (" + why + "); moved aside to \"" + movedTo +
             "\", starting a fresh store");
    if (!store->Attach(why, inUse)) return fail("cannot make a fresh store \"" + store->path_ + "\": " + why);
    return store;
}

bool SqlitePrefStore::Attach(std::string& reason, bool& inUse) {
    inUse = false;
    FileFacts facts = Inspect(path_);
    if (!facts.mainHasContent && facts.walHasContent) {
        reason = "a -wal file without its database";
        return false;
    }
    auto failed = [&](std::string why) {
        reason = std::move(why);
        if (db_) {
            int code = sqlite3_errcode(db_) & 0xff;
            inUse = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        }
        Detach();
        return false;
    };

    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        return failed(db_ ? sqlite3_errmsg(db_) : "out of memory");
    }
    // Until the checks pass, closing must not fold the -wal into the file:
    // a damaged pair is moved aside as it was found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string error;
    // The folder lock already keeps other processes out; holding SQLite's
    // own lock for the connection's life saves the lock calls of every
    // commit and keeps the WAL index in memory (no -shm file).
    if (!Exec(db_, "PRAGMA locking_mode=EXCLUSIVE", error)) return failed(error);
    uint32_t expectedId = facts.id;
    if (!facts.mainHasContent) {
        // Written in rollback mode, so the id is in the main file before any -wal exists.
        expectedId = FreshId();
        if (!Exec(db_, "BEGIN; PRAGMA user_version = " + std::to_string(expectedId) + "; " + kCreateTable + "; COMMIT",
                  error)) {
            return failed(error);
        }
    }
    std::string mode;
    if (!QueryText(db_, "PRAGMA journal_mode=WAL", mode, error)) return failed(error);
    if (mode != "wal") LogWarning("PrefStore: \"" + path_ + "\" runs in journal mode " + mode + ", not wal");
    if (!Exec(db_, "PRAGMA synchronous=NORMAL", error)) return failed(error);

    std::string check;
    if (!QueryText(db_, "PRAGMA quick_check", check, error)) return failed(error);
    if (check != "ok") return failed("quick_check: " + check);

    if (!facts.mainHasContent || facts.hasHeader) {
        std::string id;
        if (!QueryText(db_, "PRAGMA user_version", id, error)) return failed(error);
        if (id != std::to_string(expectedId)) return failed("its -wal file belongs to another database");
    }
    if (!Exec(db_, kCreateTable, error)) return failed(error);

    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &select, nullptr) != SQLITE_OK) {
        return failed(sqlite3_errmsg(db_));
    }
    std::vector<std::pair<std::string, Value>> rows;
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const char* k = static_cast<const char*>(sqlite3_column_blob(select, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER:
                rows.emplace_back(std::move(key), Value(static_cast<int32_t>(sqlite3_column_int64(select, 1))));
                break;
            case SQLITE_FLOAT:
                rows.emplace_back(std::move(key), Value(static_cast<float>(sqlite3_column_double(select, 1))));
                break;
            case SQLITE_NULL:
                // SQLite keeps a NaN as NULL.
                rows.emplace_back(std::move(key), Value(std::nanf("")));
                break;
            default: {
                const char* v = static_cast<const char*>(sqlite3_column_blob(select, 1));
                rows.emplace_back(std::move(key), Value(std::in_place_type<std::string>, v ? v : "",
                                                        static_cast<size_t>(sqlite3_column_bytes(select, 1))));
                break;
            }
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return failed(sqlite3_errmsg(db_));

    const char* statements[] = {"INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)",
                                "DELETE FROM prefs WHERE key = ?1",
                                "DELETE FROM prefs",
                                "BEGIN IMMEDIATE",
                                "COMMIT",
                                "ROLLBACK"};
    sqlite3_stmt** slots[] = {&upsert_, &erase_, &eraseAll_, &begin_, &commit_, &rollback_};
    for (int i = 0; i < 6; ++i) {
        if (sqlite3_prepare_v3(db_, statements[i], -1, SQLITE_PREPARE_PERSISTENT, slots[i], nullptr) != SQLITE_OK) {
            return failed(sqlite3_errmsg(db_));
        }
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Only a store that opened whole is filled: a half-read damaged file leaves nothing behind.
    for (auto& row : rows) LoadEntry(std::move(row.first), std::move(row.second));
    return true;
}

void SqlitePrefStore::Detach() {
    for (sqlite3_stmt** s : {&upsert_, &erase_, &eraseAll_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

bool SqlitePrefStore::MoveAside(std::string& movedTo, std::string& error) {
    std::string base = path_ + ".bad-" + Stamp();
    auto taken = [](const std::string& b) {
        std::error_code ec;
        for (const char* c : kCompanions) {
            if (fs::exists(b + c, ec)) return true;
        }
        return false;
    };
    std::string target = base;
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);
    for (const char* c : kCompanions) {
        std::error_code ec;
        if (!fs::exists(path_ + c, ec)) continue;
        fs::rename(path_ + c, target + c, ec);
        if (ec) {
            error = "rename of \"" + path_ + c + "\": " + ec.message();
            return false;
        }
    }
    movedTo = target;
    return true;
}

SqlitePrefStore::~SqlitePrefStore() {
    if (db_ && pendingWrites() > 0 && !RetryPending()) {
        LogError("PrefStore: " + std::to_string(pendingWrites()) + " changes could not be written to \"" + path_ +
                 "\" (" + lastError_ + ") and are lost");
    }
    Detach();
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool SqlitePrefStore::Run(sqlite3_stmt* stmt) {
    if (!stmt) {
        lastError_ = "the store is not open";
        return false;
    }
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) lastError_ = sqlite3_errmsg(db_);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

bool SqlitePrefStore::WriteEntry(const std::string& key, const Value& value) {
    sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int(upsert_, 2, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(upsert_, 2, static_cast<double>(*f));
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_text64(upsert_, 2, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    return Run(upsert_);
}

bool SqlitePrefStore::EraseEntry(const std::string& key) {
    sqlite3_bind_text64(erase_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    return Run(erase_);
}

bool SqlitePrefStore::EraseAll() { return Run(eraseAll_); }

bool SqlitePrefStore::BeginWrites() { return Run(begin_); }
bool SqlitePrefStore::CommitWrites() { return Run(commit_); }

void SqlitePrefStore::RollbackWrites() {
    if (db_ && !sqlite3_get_autocommit(db_)) {
        std::string error = lastError_;  // keep the reason of the failure, not of the rollback
        Run(rollback_);
        lastError_ = error;
    }
}

void SqlitePrefStore::SyncToDevice() {
    if (!db_) return;
    // Copies the -wal into the file and syncs both. A busy checkpoint costs
    // nothing: the writes are committed already.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace engine
