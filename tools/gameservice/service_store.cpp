/*
 * Keeps the service's lasting state in one SQLite file: players and tokens, documents, notices,
 * rank boards, team state and the request log. Open hands out a store once the file and its tables
 * are ready; after that a method locks mutex_, prepares a Statement, binds and steps it, and lets
 * its destructor finalise it. A failing Statement throws std::runtime_error, so callers must
 * expect exceptions. PutRank and ChangeTeams wrap their steps in a transaction and roll it back
 * when one throws.
 */
#include "tools/gameservice/service_store.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

#include "engine/json/json.h"

namespace gameservice {

namespace {

// Run at every Open; IF NOT EXISTS leaves existing tables as they are, so an edited column here
// does not reach a database that already has the table. In rank_weights the empty period is the
// total board and "YYYY-MM" a month's. team_state is held to one row by its CHECK, and rank_order
// lists its columns in the order Board sorts by.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS players (provider TEXT NOT NULL, external_id TEXT NOT NULL, user_id TEXT NOT NULL UNIQUE,
                                    PRIMARY KEY (provider, external_id));
CREATE TABLE IF NOT EXISTS tokens (token_hash TEXT PRIMARY KEY NOT NULL, user_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS documents (user_id TEXT PRIMARY KEY NOT NULL, doc TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS notices (seq INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL UNIQUE,
                                    notice TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS request_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, method TEXT NOT NULL,
                                        target TEXT NOT NULL, status INTEGER NOT NULL, user_id TEXT NOT NULL,
                                        body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS rank_players (uid TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, head TEXT,
                                         addition TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS rank_weights (period TEXT NOT NULL, uid TEXT NOT NULL, weight INTEGER NOT NULL,
                                         reached INTEGER NOT NULL, PRIMARY KEY (period, uid));
CREATE TABLE IF NOT EXISTS team_state (id INTEGER PRIMARY KEY CHECK (id = 1), state TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS rank_order ON rank_weights (period, weight DESC, reached, uid);
)";

// One prepared statement, bound by position, finalised on every path.
class Statement {
public:
    // If preparing fails, the constructor throws and the destructor does not run; nothing leaks,
    // as SQLite leaves stmt_ null in that case.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("gameservice store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // Not copyable, because a second owner would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Positions count from 1, while the columns read below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the text, so a temporary such as Sha256Hex(token) may be passed. A position left
    // unbound is NULL.
    Statement& Bind(int i, const std::string& text) {
        sqlite3_bind_text64(stmt_, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return *this;
    }
    Statement& Bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // True while there is a row.
    bool Step() {
        // A statement does its work here, not when it is bound, so an insert needs one Step too;
        // it returns false once done. A violated constraint or a lock that could not be had ends
        // in the exception.
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("gameservice store: ") + sqlite3_errmsg(db_));
        return false;
    }
    std::string Text(int column) const {
        // The text is fetched before its length because the length belongs to the converted text.
        // NULL reads as an empty string; use IsNull where the two differ.
        const unsigned char* t = sqlite3_column_text(stmt_, column);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }
    int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

// Two lower-case digits for each byte, so 8 bytes give 16 characters. It throws when the generator
// fails, so no weak value is handed out.
std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("no random bytes");
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char c : buf) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The digest's 32 bytes become 64 lower-case digits. Stored token hashes and rank signatures both
// depend on this spelling.
std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

std::unique_ptr<ServiceStore> ServiceStore::Open(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The result of creating the folder is not looked at; what counts is whether a folder is there
    // now, which also covers one that existed before.
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "cannot use the data folder \"" + folder + "\"";
        return nullptr;
    }
    std::string path = (std::filesystem::path(folder) / kFileName).string();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message must be read
        // before the handle is closed, and closing null does nothing.
        error = "cannot open \"" + path + "\": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // From here the store owns the handle, so a return on failure closes it through the
    // destructor.
    std::unique_ptr<ServiceStore> store(new ServiceStore(db));
    // Waits up to two seconds for another connection's lock before a statement fails as busy. Set
    // first, so that the statements below benefit from it.
    sqlite3_busy_timeout(db, 2000);
    if (!store->Exec("PRAGMA journal_mode=WAL") || !store->Exec("PRAGMA synchronous=NORMAL") ||
        !store->Exec(kSchema)) {
        error = "cannot prepare \"" + path + "\": " + sqlite3_errmsg(db);
        return nullptr;
    }
    return store;
}

// sqlite3_close refuses while a statement is open; the Statements are locals of the methods, so
// they are gone by now.
ServiceStore::~ServiceStore() { sqlite3_close(db_); }

bool ServiceStore::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Finds the user of an outside identity or creates one. The lock spans the search and the insert,
// so two first logins at once cannot both find nothing and then collide on the primary key.
std::string ServiceStore::UserFor(const std::string& provider, const std::string& externalId) {
    std::lock_guard lock(mutex_);
    {
        Statement find(db_, "SELECT user_id FROM players WHERE provider = ?1 AND external_id = ?2");
        find.Bind(1, provider).Bind(2, externalId);
        if (find.Step()) return find.Text(0);
    }
    // "u" and 16 hex digits. user_id is UNIQUE, so a repeated value would make the insert throw
    // instead of merging two players.
    std::string user = "u" + RandomHex(8);
    Statement add(db_, "INSERT INTO players (provider, external_id, user_id) VALUES (?1, ?2, ?3)");
    add.Bind(1, provider).Bind(2, externalId).Bind(3, user);
    add.Step();
    return user;
}

// The returned text is the sole copy of the token: the table gets its hash, from which the token
// cannot be read back. Earlier tokens of the user stay valid.
std::string ServiceStore::IssueToken(const std::string& user) {
    std::string token = RandomHex(32);
    std::lock_guard lock(mutex_);
    Statement add(db_, "INSERT INTO tokens (token_hash, user_id) VALUES (?1, ?2)");
    add.Bind(1, Sha256Hex(token)).Bind(2, user);
    add.Step();
    return token;
}

std::optional<std::string> ServiceStore::UserOfToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    Statement find(db_, "SELECT user_id FROM tokens WHERE token_hash = ?1");
    // Hashed the same way as in IssueToken, since the table is searched by hash.
    find.Bind(1, Sha256Hex(token));
    if (!find.Step()) return std::nullopt;
    return find.Text(0);
}

// A user without a row gets an empty object, as does one whose stored text parses to something
// else, such as an array.
nlohmann::ordered_json ServiceStore::Document(const std::string& user) {
    std::lock_guard lock(mutex_);
    Statement find(db_, "SELECT doc FROM documents WHERE user_id = ?1");
    find.Bind(1, user);
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    if (find.Step()) engine::json::Parse(find.Text(0), doc);
    return doc.is_object() ? doc : nlohmann::ordered_json::object();
}

// Merges changes into the user's document, reading and writing under one lock so that no other
// call on this store slips in between. The keys of changes are paths for SetPath, applied in the
// order they are listed, so a later one can build on an earlier one.
bool ServiceStore::ApplyChanges(const std::string& user, const nlohmann::ordered_json& changes, size_t maxBytes) {
    std::lock_guard lock(mutex_);
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    {
        Statement find(db_, "SELECT doc FROM documents WHERE user_id = ?1");
        find.Bind(1, user);
        if (find.Step()) engine::json::Parse(find.Text(0), doc);
    }
    for (auto it = changes.begin(); it != changes.end(); ++it) engine::json::SetPath(doc, it.key(), it.value());
    std::string text = engine::json::Dump(doc);
    // The limit applies to the whole merged document, not to the changes alone. Returning here
    // leaves the stored document as it was, with none of the changes applied.
    if (text.size() > maxBytes) return false;
    Statement put(db_, "INSERT OR REPLACE INTO documents (user_id, doc) VALUES (?1, ?2)");
    put.Bind(1, user).Bind(2, text);
    put.Step();
    return true;
}

void ServiceStore::DeleteDocument(const std::string& user) {
    std::lock_guard lock(mutex_);
    Statement del(db_, "DELETE FROM documents WHERE user_id = ?1");
    del.Bind(1, user);
    del.Step();
}

void ServiceStore::PutNotice(int64_t id, const nlohmann::ordered_json& notice) {
    std::lock_guard lock(mutex_);
    // Replacing deletes the old row and inserts one with a new seq, so a notice published again
    // moves to the end: ids 5, 6, 5 are listed as 6, 5.
    Statement put(db_, "INSERT OR REPLACE INTO notices (id, notice) VALUES (?1, ?2)");
    put.Bind(1, id).Bind(2, engine::json::Dump(notice));
    put.Step();
}

std::vector<nlohmann::ordered_json> ServiceStore::Notices() {
    std::lock_guard lock(mutex_);
    Statement all(db_, "SELECT notice FROM notices ORDER BY seq");
    std::vector<nlohmann::ordered_json> out;
    while (all.Step()) {
        nlohmann::ordered_json notice;
        // A row that does not parse to an object is skipped, so it does not keep the others from
        // being listed.
        if (engine::json::Parse(all.Text(0), notice) && notice.is_object()) out.push_back(std::move(notice));
    }
    return out;
}

// Lets change edit the team state in place and saves it if it returns true; on false nothing is
// written. change runs with the mutex held and the transaction open, so a slow one holds up other
// calls on the store.
void ServiceStore::ChangeTeams(const std::function<bool(nlohmann::ordered_json& state)>& change) {
    std::lock_guard lock(mutex_);
    // IMMEDIATE asks for the write lock before the state is read, so that another connection
    // cannot alter it between the read and the write.
    Exec("BEGIN IMMEDIATE");
    try {
        nlohmann::ordered_json state = nlohmann::ordered_json::object();
        {
            Statement find(db_, "SELECT state FROM team_state WHERE id = 1");
            if (find.Step()) engine::json::Parse(find.Text(0), state);
        }
        if (!state.is_object()) state = nlohmann::ordered_json::object();
        if (change(state)) {
            Statement put(db_, "INSERT OR REPLACE INTO team_state (id, state) VALUES (1, ?1)");
            put.Bind(1, engine::json::Dump(state));
            put.Step();
        }
    } catch (...) {
        // The Statements of the try block are already finalised when this runs. The exception goes
        // on to the caller after the rollback.
        Exec("ROLLBACK");
        throw;
    }
    Exec("COMMIT");
}

void ServiceStore::AppendLog(const LogEntry& e) {
    std::lock_guard lock(mutex_);
    Statement add(db_, "INSERT INTO request_log (method, target, status, user_id, body) VALUES (?1, ?2, ?3, ?4, ?5)");
    add.Bind(1, e.method).Bind(2, e.target).Bind(3, static_cast<int64_t>(e.status)).Bind(4, e.user).Bind(5, e.body);
    add.Step();
}

std::vector<LogEntry> ServiceStore::Log() {
    std::lock_guard lock(mutex_);
    Statement all(db_, "SELECT seq, method, target, status, user_id, body FROM request_log ORDER BY seq");
    std::vector<LogEntry> out;
    while (all.Step()) {
        out.push_back(LogEntry{all.Int(0), all.Text(1), all.Text(2), static_cast<int>(all.Int(3)), all.Text(4),
                               all.Text(5)});
    }
    return out;
}

namespace {

// A weight's row of the board; the time it was reached moves only when the weight changes.
void PutWeight(sqlite3* db, const std::string& period, const std::string& uid, int64_t weight, int64_t reached) {
    // The WHERE makes an upload of the same weight a no-op, so the player keeps the earlier
    // reached value and with it the place among equals. A lower weight does replace a higher one.
    Statement put(db,
                  "INSERT INTO rank_weights (period, uid, weight, reached) VALUES (?1, ?2, ?3, ?4) "
                  "ON CONFLICT (period, uid) DO UPDATE SET weight = excluded.weight, reached = excluded.reached "
                  "WHERE weight <> excluded.weight");
    put.Bind(1, period).Bind(2, uid).Bind(3, weight).Bind(4, reached);
    put.Step();
}

}  // namespace

// Writes the player and both weights in one transaction, so that a board does not show one without
// the other. Name, head and addition are stored once per player, so an upload also changes how the
// player appears on earlier months' boards.
void ServiceStore::PutRank(const std::string& uid, const std::string& name, const std::optional<std::string>& head,
                           const std::string& addition, int64_t totalWeight, const std::string& period,
                           int64_t monthWeight) {
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        Statement player(db_, "INSERT OR REPLACE INTO rank_players (uid, name, head, addition) VALUES (?1, ?2, ?3, ?4)");
        player.Bind(1, uid).Bind(2, name).Bind(4, addition);
        // Without a head, position 3 stays unbound and the column becomes NULL, which Board turns
        // back into an empty optional.
        if (head) player.Bind(3, *head);
        player.Step();
        int64_t reached = 0;
        {
            // reached is a counter, not a clock: one more than the highest on all boards, or 1
            // when there are none. A later upload thus ranks behind earlier ones of equal weight.
            Statement next(db_, "SELECT COALESCE(MAX(reached), 0) + 1 FROM rank_weights");
            if (next.Step()) reached = next.Int(0);
        }
        PutWeight(db_, "", uid, totalWeight, reached);
        PutWeight(db_, period, uid, monthWeight, reached);
    } catch (...) {
        Exec("ROLLBACK");
        throw;
    }
    Exec("COMMIT");
}

// Rows go by weight from high to low, then by who reached it first, then by uid. Place repeats
// this order in its conditions, so the two must be changed together.
std::vector<RankRow> ServiceStore::Board(const std::string& period, int offset, int limit) {
    std::lock_guard lock(mutex_);
    Statement rows(db_,
                   "SELECT w.uid, p.name, p.head, p.addition, w.weight FROM rank_weights w "
                   "JOIN rank_players p ON p.uid = w.uid WHERE w.period = ?1 "
                   "ORDER BY w.weight DESC, w.reached, w.uid LIMIT ?2 OFFSET ?3");
    rows.Bind(1, period).Bind(2, static_cast<int64_t>(limit)).Bind(3, static_cast<int64_t>(offset));
    std::vector<RankRow> out;
    while (rows.Step()) {
        RankRow row;
        row.uid = rows.Text(0);
        row.name = rows.Text(1);
        if (rows.IsNull(2)) {
            row.head.reset();
        } else {
            row.head = rows.Text(2);
        }
        row.addition = rows.Text(3);
        row.weight = rows.Int(4);
        // Counted from 1 over the whole board: with offset 20 the first row gets place 21.
        row.place = offset + static_cast<int>(out.size()) + 1;
        out.push_back(std::move(row));
    }
    return out;
}

int ServiceStore::Place(const std::string& period, const std::string& uid) {
    std::lock_guard lock(mutex_);
    // One more than the number of rows ahead of the player. If C has 70, B reached 50 at 2 and A
    // reached 50 at 3, then A has two rows ahead and is third. Without a row for uid in this
    // period the outer SELECT is empty and the result is 0.
    Statement place(db_,
                    "SELECT 1 + (SELECT COUNT(*) FROM rank_weights o WHERE o.period = w.period AND "
                    "(o.weight > w.weight OR (o.weight = w.weight AND (o.reached < w.reached OR "
                    "(o.reached = w.reached AND o.uid < w.uid))))) FROM rank_weights w WHERE w.period = ?1 AND w.uid = ?2");
    place.Bind(1, period).Bind(2, uid);
    return place.Step() ? static_cast<int>(place.Int(0)) : 0;
}

// Counts every row of the period, including those past the rows the rank endpoints show; they do
// the capping themselves.
int ServiceStore::BoardSize(const std::string& period) {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM rank_weights WHERE period = ?1");
    count.Bind(1, period);
    return count.Step() ? static_cast<int>(count.Int(0)) : 0;
}

}  // namespace gameservice
