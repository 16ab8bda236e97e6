/*
 * Keeps typed preferences in memory and writes each change through to a SQLite file. Getters read
 * entries_ alone; setters change it first, then Persist writes the key or notes it for the open
 * batch. A key whose write failed is remembered by name in pending_, and a retry writes whatever
 * entries_ holds by then. Opening locks the folder before it touches the database, checks the
 * file, then loads every row; a damaged file is moved aside and replaced by a fresh one. Closing
 * goes the other way: pending writes, database, lock.
 */
#include "engine/prefs/pref_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// The stored type must match, nothing is converted: after SetFloat("a", 2), GetInt("a", 7) gives
// 7. GetFloat and GetString keep the same rule.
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
    // Memory already holds the new value, so a failed write loses nothing for this run. The map's
    // own key is passed because Persist needs a std::string, which key is not.
    Persist(it->first, &it->second);
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;  // not on disk either, or its deletion is pending already
    // The extracted node keeps the key string alive for Persist after the entry has left the map.
    auto node = entries_.extract(it);
    Persist(node.key(), nullptr);
}

void PrefStore::DeleteAll() {
    entries_.clear();
    pending_.clear();  // the clear covers them
    // Set before the attempt, so a failure leaves it standing for RetryPending. This runs at once
    // even inside a batch; keys the batch has noted are looked up again in EndBatch and become
    // deletions unless set anew.
    pendingClear_ = true;
    if (EraseAll()) {
        pendingClear_ = false;
    } else {
        ReportFailure("the deletion of every key");
    }
}

// value null: the key was deleted.
void PrefStore::Persist(const std::string& key, const Value* value) {
    // A batch notes each key once, in the order first touched, and no value: setting a, b, then a
    // again gives the list a, b, and a is written once with its last value.
    if (batchDepth_ > 0) {
        if (batchSet_.insert(key).second) batchKeys_.push_back(key);
        return;
    }
    // Older failures go first. Were this key written while a clear is still owed, the later clear
    // would wipe it from disk with nothing left to write it again.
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
    // Batches nest; only the end of the outermost one writes.
    if (--batchDepth_ > 0) return;
    std::vector<std::string> keys = std::move(batchKeys_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly for the next
    // batch.
    batchKeys_.clear();
    batchSet_.clear();
    if (keys.empty()) return;
    auto keep = [&] {
        for (const std::string& key : keys) pending_.insert(key);
    };
    // The retry runs before BeginWrites, with each statement committing on its own. Inside the
    // transaction, a rollback would undo writes whose keys have already left pending_.
    if ((!pending_.empty() || pendingClear_) && !RetryPending()) {
        keep();
        return;
    }
    // The batch is written whole or not at all: the loop stops at the first failure. A key no
    // longer in entries_ was deleted during the batch, so it is erased.
    bool ok = BeginWrites();
    for (size_t i = 0; ok && i < keys.size(); ++i) {
        auto e = entries_.find(keys[i]);
        ok = e != entries_.end() ? WriteEntry(keys[i], e->second) : EraseEntry(keys[i]);
    }
    if (ok) ok = CommitWrites();
    if (!ok) {
        RollbackWrites();
        // Every key is kept, also those whose statement succeeded, because the rollback undid
        // them.
        keep();
        ReportFailure(std::to_string(keys.size()) + " changes written together");
    }
}

// Writes what earlier failures left, and returns true when nothing is owed. The clear comes first:
// DeleteAll empties pending_, so keys found there now are newer than the clear and must survive
// it.
bool PrefStore::RetryPending() {
    if (pendingClear_) {
        if (!EraseAll()) return false;
        pendingClear_ = false;
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto e = entries_.find(*it);
        bool ok = e != entries_.end() ? WriteEntry(*it, e->second) : EraseEntry(*it);
        // Keys written so far have left pending_; this one and those after it stay for the next
        // attempt.
        if (!ok) return false;
        it = pending_.erase(it);
    }
    // Ends the run of failures that ReportFailure opened, so the next failure is logged again.
    if (failing_) {
        failing_ = false;
        saveProblem_.clear();
        LogInfo("PrefStore: the delayed writes are saved");
    }
    return true;
}

void PrefStore::ReportFailure(std::string_view what) {
    // The first reason is kept until a retry succeeds, so a problem set by Open, such as a
    // read-only folder, is not replaced by a later error.
    if (saveProblem_.empty()) saveProblem_ = LastError().empty() ? "a write failed" : LastError();
    // One error line for a whole run of failures, however many writes fail in it.
    if (failing_) return;
    failing_ = true;
    LogError("PrefStore: cannot save " + std::string(what) + " (" + LastError() +
             "); kept in memory and written again with the next write or Save");
}

bool PrefStore::Save() {
    // False means at least one change is still in memory only; the sync is then skipped.
    if (!RetryPending()) return false;
    SyncToDevice();
    return true;
}

// ---- the process-wide instance ----

std::shared_ptr<PrefStore> PrefStore::MakeDefaultService() {
    std::string why;
    std::unique_ptr<PrefStore> store = SqlitePrefStore::Open(Application::persistentDataPath(), &why);
    if (!store) {
        // Open has logged the reason itself, so this line adds only what follows from it.
        LogError("PrefStore: preferences are kept in memory only for this run");
        store = std::make_unique<MemoryPrefStore>(why);
    }
    return store;
}

// ---- the SQLite store ----

namespace {

// The value column has no declared type, so SQLite stores each value as it was bound: the string
// "12" stays text and 2.0 stays a float. Attach relies on this to restore the type.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

std::string Errno(int err) { return std::strerror(err); }

// Write permission as the mode bits and access(2) give it. Root passes
// every access check, so for it a file or folder with no write bit at all
// counts as read-only too: the player marked it so.
bool Writable(const std::string& path) {
    // AT_EACCESS asks for the effective user, the one that opening the file will use; plain access
    // checks the real one.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Mode 0444 has none of the 0222 bits and counts as read-only even for root; 0644 has one and
    // passes.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Takes the folder's lock file; -1 with error when it is held elsewhere.
// In a read-only folder (create false) an existing lock file is still
// taken, so a running owner is seen; no lock file there: -1, no error.
int LockFolder(const std::string& folder, bool create, std::string& error) {
    std::string lockPath = (fs::path(folder) / SqlitePrefStore::kLockName).string();
    int fd;
    do {
        // Writing the pid needs O_RDWR, while flock itself works on a read-only descriptor.
        // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and the lock
        // with it.
        fd = create ? ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                    : ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (!create && errno == ENOENT) return -1;
        error = "cannot open the lock file \"" + lockPath + "\": " + Errno(errno);
        return -1;
    }
    int rc;
    do {
        // LOCK_NB makes a held lock fail at once instead of waiting. The lock lasts as long as the
        // open descriptor, so the caller must keep fd open while it uses the store.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved at once, since the calls below may change errno.
        int err = errno;
        if (err == EWOULDBLOCK) {
            char buf[32] = {};
            // Reads at most 31 bytes. "1234" with its newline becomes "1234"; an empty file gives
            // "unknown".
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
    if (!create) return fd;
    // The holder's pid, for the message a second process gets.
    std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter pid would leave the tail of a longer one: 678 written over 12345
    // would leave a stray 5 on a second line.
    bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == ssize_t(pid.size());
    (void)written;  // without it only that message is poorer
    return fd;
}

// What the main file says before SQLite looks at it: a -wal file is only
// ever applied to the database it was written for, and the header's
// user_version (a random id set at creation, never changed) tells them apart.
struct FileFacts {
    // Tells a missing file, which gets a fresh store, from an empty one, which Attach reports as
    // damaged.
    bool mainExists = false;
    bool mainHasContent = false;
    bool hasHeader = false;
    // Meaningful only when hasHeader is true.
    uint32_t id = 0;
    bool walHasContent = false;
};

FileFacts Inspect(const std::string& path) {
    FileFacts f;
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    f.mainExists = !ec;
    f.mainHasContent = !ec && size > 0;
    auto walSize = fs::file_size(path + "-wal", ec);
    f.walHasContent = !ec && walSize > 0;
    if (!f.mainHasContent) return f;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        unsigned char header[100];
        // A file shorter than 100 bytes leaves hasHeader false. The 16 bytes compared are the 15
        // characters and the literal's terminating zero, which the file format has as well.
        if (std::fread(header, 1, sizeof header, file) == sizeof header &&
            std::memcmp(header, "SQLite format 3", 16) == 0) {
            f.hasHeader = true;
            // The header stores the number with its high byte first: bytes 0, 0, 1, 2 give 258.
            f.id = (uint32_t(header[60]) << 24) | (uint32_t(header[61]) << 16) | (uint32_t(header[62]) << 8) |
                   uint32_t(header[63]);
        }
        std::fclose(file);
    }
    return f;
}

uint32_t FreshId() {
    std::random_device rd;
    // The top bit is cleared because SQLite reads user_version as signed and would print a large
    // id as negative, while Attach compares the text with an unsigned number. Zero is avoided
    // because a database that never set the field has it.
    uint32_t id = rd() & 0x7fffffffu;
    return id == 0 ? 1 : id;
}

bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    // SQLite allocates the message, so it is copied before sqlite3_free releases it.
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
    // A query without rows also succeeds and leaves out as it was.
    bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        // Copied now, because the text is gone once the statement is finalized.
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

// The suffixes of a database and the files SQLite keeps beside it. The empty one stands for the
// main file and comes first, so MoveAside renames that one first.
const char* const kCompanions[] = {"", "-wal", "-shm", "-journal"};

}  // namespace

// Gives null only through fail, which logs the reason and hands it to error if that is not null. A
// read-only store is still returned, but with no open database: its writes fail in Run and the
// changes stay in memory.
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
    // The error does not matter if the folder is there after all.
    if (ec && !fs::is_directory(folder, isDirError))
        return fail("cannot make the data folder \"" + folder + "\": " + ec.message());

    const std::string path = (fs::path(folder) / kFileName).string();
    const bool folderWritable = Writable(folder);
    std::error_code existsError;
    const bool fileExists = fs::exists(path, existsError);
    // A missing file in a writable folder is not read-only; Attach creates it.
    const bool readOnly = !folderWritable || (fileExists && !Writable(path));
    int lockFd = LockFolder(folder, folderWritable, why);
    // An fd of -1 with an empty why is the read-only folder without a lock file, where opening
    // goes on unlocked.
    if (lockFd < 0 && !why.empty()) return fail(why);
    // The store owns the lock from here on, so each later failure releases it through the
    // destructor.
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore(path, lockFd));

    if (readOnly) {
        // Read, never written: not even SQLite's own files may appear beside it.
        std::string problem =
            !folderWritable ? "the data folder \"" + folder + "\" is read-only" : "\"" + path + "\" is read-only";
        store->SetSaveProblem(problem);
        if (fileExists && !store->LoadReadOnly(why)) {
            LogError("PrefStore: " + problem + " and cannot be read (" + why + "); it is left as it is");
        } else {
            LogError("PrefStore: " + problem + "; changes are kept in memory only");
        }
        return store;
    }

    switch (store->Attach(path, why)) {
        case Attached::Ok:
            return store;
        case Attached::InUse:
            // Busy is not damage: someone else has the file open.
            return fail("\"" + path + "\" is in use by another program (" + why + ")");
        case Attached::Failed:
            // Nothing says the file is bad: it stays for the next run.
            return fail("\"" + path + "\" cannot be opened (" + why + "); it is left as it is");
        case Attached::Damaged:
            break;
    }
    std::string movedTo, moveError;
    // Attach has closed its connection by now, if it opened one, so no file is renamed under an
    // open database.
    if (!store->MoveAside(movedTo, moveError)) {
        return fail("\"" + path + "\" is damaged (" + why + ") and cannot be moved aside (" + moveError + ")");
    }
    LogError("PrefStore: \"" + path + "\" is damaged (" + why + "); moved aside to \"" + movedTo +
             "\", starting a fresh store");
    if (store->Attach(path, why) != Attached::Ok) return fail("cannot make a fresh store \"" + path + "\": " + why);
    return store;
}

bool SqlitePrefStore::LoadReadOnly(std::string& reason) {
    // SQLite cannot read a WAL store without writing beside it, so it reads
    // a private copy of the file and its -wal.
    std::string tmpl = (fs::temp_directory_path() / "prefs-read-XXXXXX").string();
    // mkdtemp replaces the X characters in tmpl itself, and makes the folder accessible to this
    // user only.
    if (!::mkdtemp(tmpl.data())) {
        reason = "no folder for a copy: " + Errno(errno);
        return false;
    }
    const std::string copy = (fs::path(tmpl) / kFileName).string();
    std::error_code ec;
    bool ok = fs::copy_file(path_, copy, ec);
    std::error_code walError;
    // On an error file_size returns the largest possible value, so a missing -wal passes the first
    // test; walError, tested after it, rules it out.
    if (ok && fs::file_size(path_ + "-wal", walError) > 0 && !walError)
        ok = fs::copy_file(path_ + "-wal", copy + "-wal", ec);
    for (const char* c : {"", "-wal"}) {
        std::error_code permError;
        // copy_file copies the mode too, so the copy of a read-only file would be read-only, and
        // Attach opens for writing.
        if (ok && fs::exists(copy + c, permError))
            fs::permissions(copy + c, fs::perms::owner_read | fs::perms::owner_write, permError);
    }
    if (!ok) {
        reason = "cannot copy it: " + ec.message();
    } else if (Attach(copy, reason) != Attached::Ok) {
        ok = false;
    }
    // Closes the copy before its folder is removed; the loaded entries stay. After a failed Attach
    // this second call finds only null pointers and does nothing.
    Detach();
    fs::remove_all(tmpl, ec);
    return ok;
}

SqlitePrefStore::Attached SqlitePrefStore::Attach(const std::string& file, std::string& reason) {
    // Looked at before SQLite opens the file, because opening can create it or apply a -wal.
    FileFacts facts = Inspect(file);
    // SQLite would take the missing or empty file for a new database, and what the -wal holds
    // would never be reported.
    if (!facts.mainHasContent && facts.walHasContent) {
        reason = "a -wal file without its database";
        return Attached::Damaged;
    }
    if (facts.mainExists && !facts.mainHasContent) {
        reason = "an empty file";
        return Attached::Damaged;
    }
    // The way out for every failure from here on. The reason is a std::string taken by value,
    // since the text of sqlite3_errmsg does not outlive the connection that Detach closes.
    auto failed = [&](std::string why, Attached kind = Attached::Failed) {
        reason = std::move(why);
        if (db_ && kind == Attached::Failed) {
            // The low byte is the primary code: 261, a busy error during recovery, becomes 5,
            // SQLITE_BUSY.
            int code = sqlite3_errcode(db_) & 0xff;
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED) kind = Attached::InUse;
            if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) kind = Attached::Damaged;
        }
        Detach();
        return kind;
    };

    // The store holds the login's bearer token: only its user may read it.
    // SQLite gives the -wal and -shm files the database file's mode.
    if (!facts.mainExists) {
        // Created here with mode 0600, so the file is not readable by others even briefly, as it
        // could be if SQLite made it. SQLite accepts the empty file as a new database, and facts
        // still says it was missing.
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) ::close(fd);
    }
    ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
    // SQLITE_OPEN_NOMUTEX leaves out the connection's lock, so two threads must not use the store
    // at the same time.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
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
        // One transaction, so the id and the table appear together.
        if (!Exec(db_, "BEGIN; PRAGMA user_version = " + std::to_string(expectedId) + "; " + kCreateTable + "; COMMIT",
                  error)) {
            return failed(error);
        }
    }
    std::string mode;
    if (!QueryText(db_, "PRAGMA journal_mode=WAL", mode, error)) return failed(error);
    if (mode != "wal") LogWarning("PrefStore: \"" + file + "\" runs in journal mode " + mode + ", not wal");
    // In WAL mode this skips the sync at each commit. A power cut may lose the latest commits but
    // does not corrupt the file; SyncToDevice does the sync.
    if (!Exec(db_, "PRAGMA synchronous=NORMAL", error)) return failed(error);

    std::string check;
    if (!QueryText(db_, "PRAGMA quick_check", check, error)) return failed(error);
    // The query itself succeeded, so the connection's error code says nothing and the damage is
    // stated explicitly.
    if (check != "ok") return failed("quick_check: " + check, Attached::Damaged);

    if (!facts.mainHasContent || facts.hasHeader) {
        std::string id;
        // This read goes through the -wal, while expectedId came from the main file's bytes. With
        // 17 in the header and 42 here, the -wal was written for another database.
        if (!QueryText(db_, "PRAGMA user_version", id, error)) return failed(error);
        if (id != std::to_string(expectedId))
            return failed("its -wal file belongs to another database", Attached::Damaged);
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
        // The length comes from SQLite, so a key with zero bytes inside survives. An empty blob
        // comes back as null, hence the fallback.
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER:
                rows.emplace_back(std::move(key), Value(static_cast<int32_t>(sqlite3_column_int64(select, 1))));
                break;
            case SQLITE_FLOAT:
                // WriteEntry widened a float to double, which is exact, so narrowing gives the
                // same float back.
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
    // The loop also ends on a read error; only SQLITE_DONE means that every row was seen.
    if (rc != SQLITE_DONE) return failed(sqlite3_errmsg(db_));

    const char* statements[] = {"INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)",
                                "DELETE FROM prefs WHERE key = ?1",
                                "DELETE FROM prefs",
                                "BEGIN IMMEDIATE",
                                "COMMIT",
                                "ROLLBACK"};
    // Matches statements position by position; both lists and the count 6 have to change together.
    sqlite3_stmt** slots[] = {&upsert_, &erase_, &eraseAll_, &begin_, &commit_, &rollback_};
    for (int i = 0; i < 6; ++i) {
        if (sqlite3_prepare_v3(db_, statements[i], -1, SQLITE_PREPARE_PERSISTENT, slots[i], nullptr) != SQLITE_OK) {
            return failed(sqlite3_errmsg(db_));
        }
    }
    // The checks have passed, so closing may fold the -wal into the file again.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Only a store that opened whole is filled: a half-read damaged file leaves nothing behind.
    for (auto& row : rows) LoadEntry(std::move(row.first), std::move(row.second));
    return Attached::Ok;
}

// Statements go before the connection, because sqlite3_close refuses while one is left. Finalizing
// or closing null does nothing, so this also works after a half-finished Attach and when called
// twice.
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
    // A name is taken if any of the four files has it, so no rename overwrites an older set. The
    // second try ends in -2, the third in -3.
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);
    for (const char* c : kCompanions) {
        std::error_code ec;
        if (!fs::exists(path_ + c, ec)) continue;
        // The suffix is kept, so SQLite still finds the moved -wal beside its moved database.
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
    // The last attempt has to be made here: in the base class destructor the overrides that write
    // to SQLite can no longer be called. Without a database nothing is tried, as Open has already
    // said that changes stay in memory.
    if (db_ && pendingWrites() > 0 && !RetryPending()) {
        LogError("PrefStore: " + std::to_string(pendingWrites()) + " changes could not be written to \"" + path_ +
                 "\" (" + lastError_ + ") and are lost");
    }
    // The database closes before the lock is released, so the next process does not open it while
    // the -wal is being folded in.
    Detach();
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool SqlitePrefStore::Run(sqlite3_stmt* stmt) {
    // Null when no database is attached, as in a read-only store, whose problem then becomes the
    // error.
    if (!stmt) {
        lastError_ = saveProblem().empty() ? "the store is not open" : saveProblem();
        return false;
    }
    int rc = sqlite3_step(stmt);
    // Read before the reset and anything else that could replace the message.
    if (rc != SQLITE_DONE) lastError_ = sqlite3_errmsg(db_);
    sqlite3_reset(stmt);
    // The texts were bound without a copy, so the statement must not keep pointers to strings the
    // caller may free.
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

// A write on its own is committed when it returns: it only counts if the
// file it went to is still the store's.
bool SqlitePrefStore::RunWrite(sqlite3_stmt* stmt) {
    if (!Run(stmt)) return false;
    // Autocommit is off inside a batch; the check then waits for CommitWrites, which makes it once
    // for the whole batch.
    return !sqlite3_get_autocommit(db_) || StillInPlace();
}

bool SqlitePrefStore::StillInPlace() {
    int moved = 0;
    // If SQLite cannot tell, the file counts as still in place.
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved) return true;
    // Writes to a removed file succeed and reach nothing.
    std::error_code ec;
    const std::string folder = fs::path(path_).parent_path().string();
    lastError_ = fs::is_directory(folder, ec) ? "the store file \"" + path_ + "\" was removed or moved away"
                                              : "the data folder \"" + folder + "\" was removed";
    return false;
}

bool SqlitePrefStore::WriteEntry(const std::string& key, const Value& value) {
    // SQLITE_STATIC makes SQLite use the caller's bytes directly; key and value outlive the call,
    // and Run drops the bindings.
    sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int(upsert_, 2, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(upsert_, 2, static_cast<double>(*f));
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_text64(upsert_, 2, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    return RunWrite(upsert_);
}

bool SqlitePrefStore::EraseEntry(const std::string& key) {
    sqlite3_bind_text64(erase_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    return RunWrite(erase_);
}

bool SqlitePrefStore::EraseAll() { return RunWrite(eraseAll_); }

bool SqlitePrefStore::BeginWrites() { return Run(begin_); }
// A commit into a removed file reports success, so the place is checked afterwards. EndBatch then
// keeps its keys, and RollbackWrites finds no transaction to undo.
bool SqlitePrefStore::CommitWrites() { return Run(commit_) && StillInPlace(); }

void SqlitePrefStore::RollbackWrites() {
    // SQLite ends the transaction itself on some errors, such as a full disk; autocommit is then
    // on again and a ROLLBACK would only fail.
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
