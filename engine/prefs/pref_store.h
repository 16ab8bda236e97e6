// The preference store: small key-value state that must survive restarts.
// A key holds exactly one value, a 32-bit int, a 32-bit float or a text;
// a typed read of a missing key, or of a key holding another kind of value,
// gives the caller's default.
//
//   auto& prefs = engine::Service<engine::PrefStore>::Get();
//   prefs.SetInt("User.maxPassedLevel", 12);         // on disk when it returns
//   int level = prefs.GetInt("User.maxPassedLevel", 0);
//
// The service slot opens the SQLite store of the persistent data folder on first use
// and holds an exclusive lock on that folder while it is open. Reads come
// from a copy in memory; every write is committed at once. A write that
// fails stays in memory and is written again on the next write or Save().
// Only a damaged file (not a database, failing SQLite's check, empty) is
// moved aside and a fresh store starts. A store marked read-only is read
// and left as it is; if no store can be opened at all (folder in use by
// another process, an I/O error) the run keeps its preferences in memory.
// In each of these cases, and while writes fail, saveProblem() says why the
// game's changes do not reach the disk. Nothing here throws.
//
// Writes that belong together go in a batch: they reach the disk in one
// commit, all or none, so a killed process never leaves half of them.
//
//   {
//       engine::PrefStore::Batch batch(prefs);
//       prefs.SetInt("User.sumStar", 12);
//       prefs.SetString("Queue.User", "[...]");
//   }   // one commit here
//
// Reads inside a batch see its writes at once. Batches nest (the outermost
// one commits); DeleteAll is never part of one.
//
// Tests install a store of their own in the slot; the harness's reset
// closes it, so the next use opens the new test's data folder.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    class Batch {
    public:
        explicit Batch(PrefStore& store) : store_(store) { ++store_.batchDepth_; }
        ~Batch() { store_.EndBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PrefStore& store_;
    };

    virtual ~PrefStore() = default;
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    bool HasKey(std::string_view key) const;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Each replaces whatever the key held, of any kind.
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes what earlier failures left in memory only and pushes the
    // committed writes to the storage device. True when the disk holds
    // every value the game set.
    bool Save();
    // Keys (and a DeleteAll) whose last change is not on disk yet.
    size_t pendingWrites() const { return pending_.size() + (pendingClear_ ? 1 : 0); }
    // Why the changes the game makes do not reach the disk (read-only, in
    // use elsewhere, the file gone, a write failing); empty while they do.
    const std::string& saveProblem() const { return saveProblem_; }

    // The process-wide store's default: the data folder's, opened on first
    // use (installing null closes it; the next use opens the folder again).
    static std::shared_ptr<PrefStore> MakeDefaultService();
    static constexpr bool kQuietDefault = true;

protected:
    PrefStore() = default;

    // The backend: each returns false when the change did not reach the disk.
    virtual bool WriteEntry(const std::string& key, const Value& value) = 0;
    virtual bool EraseEntry(const std::string& key) = 0;
    virtual bool EraseAll() = 0;
    // Around the writes of a batch; a backend without transactions keeps
    // these defaults.
    virtual bool BeginWrites() { return true; }
    virtual bool CommitWrites() { return true; }
    virtual void RollbackWrites() {}
    virtual void SyncToDevice() {}
    // What the last failed backend call reported.
    virtual std::string LastError() const { return {}; }

    // A backend that can never save says so when it opens.
    void SetSaveProblem(std::string why) { saveProblem_ = std::move(why); }
    // Backends fill this when they open.
    void LoadEntry(std::string key, Value value) { entries_.insert_or_assign(std::move(key), std::move(value)); }
    // Writes the pending changes; false at the first one that fails.
    bool RetryPending();

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    void Put(std::string_view key, Value value);
    void Persist(const std::string& key, const Value* value);
    void EndBatch();
    void ReportFailure(std::string_view what);

    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> entries_;
    std::unordered_set<std::string, KeyHash, std::equal_to<>> pending_;
    bool pendingClear_ = false;
    bool failing_ = false;  // one log line per run of failures
    std::string saveProblem_;
    int batchDepth_ = 0;
    std::vector<std::string> batchKeys_;  // changed inside the open batch, first change first
    std::unordered_set<std::string, KeyHash, std::equal_to<>> batchSet_;
};

// Keeps everything in memory: for tests, and (with the reason as its
// saveProblem) for a run without a usable data folder.
class MemoryPrefStore final : public PrefStore {
public:
    MemoryPrefStore() = default;
    explicit MemoryPrefStore(std::string whyNotSaved) { SetSaveProblem(std::move(whyNotSaved)); }

protected:
    bool WriteEntry(const std::string&, const Value&) override { return true; }
    bool EraseEntry(const std::string&) override { return true; }
    bool EraseAll() override { return true; }
};

// The store file "prefs.db" of a data folder, in WAL mode with
// synchronous=NORMAL (a commit survives a killed process without waiting
// for the device; Save() checkpoints, which does wait for it) and SQLite's
// exclusive locking mode (the connection keeps the file to itself).
class SqlitePrefStore final : public PrefStore {
public:
    static constexpr const char* kFileName = "prefs.db";
    // Held with flock for the store's life: one process per data folder.
    static constexpr const char* kLockName = "prefs.lock";

    // Opens the store of folder, creating folder and file as needed. A
    // damaged file is moved aside (logged) and a fresh one made. A folder
    // or file without write permission (honoured even by root) is read and
    // never written: the store keeps the game's changes in memory and its
    // saveProblem says so. Null, with the reason logged and put in *error,
    // when the folder or the file is in use by another process, or it
    // cannot be read or made for another reason (an I/O error).
    static std::unique_ptr<SqlitePrefStore> Open(const std::string& folder, std::string* error = nullptr);
    ~SqlitePrefStore() override;

    const std::string& path() const { return path_; }

protected:
    bool WriteEntry(const std::string& key, const Value& value) override;
    bool EraseEntry(const std::string& key) override;
    bool EraseAll() override;
    bool BeginWrites() override;
    bool CommitWrites() override;
    void RollbackWrites() override;
    void SyncToDevice() override;
    std::string LastError() const override { return lastError_; }

private:
    SqlitePrefStore(std::string path, int lockFd) : path_(std::move(path)), lockFd_(lockFd) {}

    enum class Attached { Ok, Damaged, InUse, Failed };
    // Opens, checks and loads file (path_ unless reading a copy); on
    // failure the reason, and the connection is left closed.
    Attached Attach(const std::string& file, std::string& reason);
    // Loads a read-only store from a private copy, leaving it untouched.
    bool LoadReadOnly(std::string& reason);
    // False (with lastError_) when path_ no longer names the open file.
    bool StillInPlace();
    void Detach();
    bool MoveAside(std::string& movedTo, std::string& error);
    bool Run(sqlite3_stmt* stmt);
    bool RunWrite(sqlite3_stmt* stmt);

    std::string path_;
    int lockFd_ = -1;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    std::string lastError_;
};

}  // namespace engine
