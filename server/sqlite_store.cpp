// SQLite store of every accepted result (WAL, parameterised statements only).
#include "sqlite_store.h"

#include "service_clock.h"

#include <sqlite3.h>

#include <ctime>
#include <random>

namespace tollix_server {

namespace {

// Keeps results, hidden names and recorded games in one SQLite file, over a single connection.
// open() sets the connection up, creates missing tables, upgrades older files and then prepares
// the three statements that insert_batch, insert_verified, top and seed share; the other methods
// prepare their own and finalise them before returning. Work that spans several statements runs
// between BEGIN IMMEDIATE and COMMIT, with a ROLLBACK when a statement inside fails. A shared
// statement is reset before it is bound again, because SQLite refuses to bind to one still in use.
// Failures come back as SQLite's own message in `error`.
constexpr int kBusyTimeoutMs = 5000;

// The index serves the leaderboard order directly: score descending, then
// arrival (id) ascending.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS results ("
    "  id INTEGER PRIMARY KEY,"
    "  tb INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  extra INTEGER NOT NULL,"
    "  created INTEGER NOT NULL,"
    "  deal INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS results_rank ON results (tb, score DESC, id);"
    // Finds an identical recent upload in one seek, however many results
    // share its score.
    "CREATE INDEX IF NOT EXISTS results_same ON results (tb, score, extra, name, created);"
    "CREATE TABLE IF NOT EXISTS hidden_names (name TEXT PRIMARY KEY);"
    // Serves hiding, deleting and searching for one player's results.
    "CREATE INDEX IF NOT EXISTS results_name ON results (name);"
    // A verified result's recorded game, known again by its digest or its seed; it goes with its result. The daily
    // deal's games share their day's seed and are kept without one (NULL: UNIQUE lets NULLs repeat).
    "CREATE TABLE IF NOT EXISTS replays ("
    "  result INTEGER PRIMARY KEY REFERENCES results (id) ON DELETE CASCADE,"
    "  digest BLOB NOT NULL UNIQUE,"
    "  seed INTEGER UNIQUE,"
    "  data BLOB NOT NULL);";

// Files made before the daily deal lack its column.
const char* const kHasDeal = "SELECT count(*) FROM pragma_table_info('results') WHERE name = 'deal'";
// Rows stored earlier read 0, as results outside the daily table do; SQLite needs a non-null
// default to add a NOT NULL column. kSchema runs before this statement, so none of its indexes may
// name `deal`: creating one would fail on an older file.
const char* const kAddDeal = "ALTER TABLE results ADD COLUMN deal INTEGER NOT NULL DEFAULT 0";
// Files made before the daily deal's games were kept require every game's seed: the table is made again without
// that, its rows kept.
const char* const kSeedRequired = "SELECT \"notnull\" FROM pragma_table_info('replays') WHERE name = 'seed'";
// Copies the rows into a new table and swaps the names inside one transaction, so a crash midway
// leaves the old table whole. The columns have to match those of `replays` in kSchema, or upgraded
// files and new ones would differ.
const char* const kSeedOptional =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE replays_new ("
    "  result INTEGER PRIMARY KEY REFERENCES results (id) ON DELETE CASCADE,"
    "  digest BLOB NOT NULL UNIQUE,"
    "  seed INTEGER UNIQUE,"
    "  data BLOB NOT NULL);"
    "INSERT INTO replays_new (result, digest, seed, data) SELECT result, digest, seed, data FROM replays;"
    "DROP TABLE replays;"
    "ALTER TABLE replays_new RENAME TO replays;"
    "COMMIT;";

// Bound by number in insert_batch, insert_verified and seed, so a changed parameter order must be
// changed in all three. The id is left out: SQLite picks it, and sqlite3_last_insert_rowid reads
// it back.
const char* const kInsert =
    "INSERT INTO results (tb, name, score, extra, created, deal) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
// The lower bound is inclusive: with a window of 60 at time 1000, a result created at 940 still
// matches and one at 939 does not. results_same covers all the conditions but `deal`, which is
// checked on the rows it finds.
const char* const kFindRecent =
    "SELECT id FROM results WHERE tb = ?1 AND score = ?2 AND extra = ?3 AND name = ?4 AND created >= ?5 "
    "AND deal = ?6 LIMIT 1";
// results_rank already yields this order, so the query walks the index and stops after ?2 shown
// rows instead of sorting the table.
const char* const kTop =
    "SELECT id, tb, name, score, extra, created, deal, EXISTS (SELECT 1 FROM replays WHERE result = id) "
    "FROM results WHERE tb = ?1 "
    "AND name NOT IN (SELECT name FROM hidden_names) ORDER BY score DESC, id LIMIT ?2";
// Column 7 is null before the IS NOT NULL test when no hidden name matches, so it tells whether
// the result is hidden. Starting after the last id seen lets each piece seek straight to its first
// row, where an OFFSET would step over all the earlier ones.
const char* const kScan =
    "SELECT r.id, r.tb, r.name, r.score, r.extra, r.created, r.deal, h.name IS NOT NULL FROM results r "
    "LEFT JOIN hidden_names h ON h.name = r.name WHERE r.id > ?1 ORDER BY r.id LIMIT ?2";
constexpr int kScanPiece = 100000;

// Reads columns 0 to 6, which kTop and kScan give in the same order. Column 7 differs between them
// (a recorded game there, a hidden name here), so the callers read it themselves, and rows from
// scan() keep `verified` at false.
StoredResult read_row(sqlite3_stmt* stmt) {
  StoredResult r;
  r.id = sqlite3_column_int64(stmt, 0);
  r.table = sqlite3_column_int(stmt, 1);
  const unsigned char* text = sqlite3_column_text(stmt, 2);
  // The length comes from SQLite rather than from a terminator, so a name with a zero byte in it
  // stays whole. The text is fetched first, so that the byte count is that of its UTF-8 form.
  r.name.assign(text ? reinterpret_cast<const char*>(text) : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
  r.score = sqlite3_column_int64(stmt, 3);
  r.extra = sqlite3_column_int64(stmt, 4);
  r.created = sqlite3_column_int64(stmt, 5);
  r.deal = sqlite3_column_int64(stmt, 6);
  return r;
}

// Finalises a statement on every path out of a function.
struct StmtGuard {
  sqlite3_stmt* stmt;
  ~StmtGuard() { sqlite3_finalize(stmt); }
};

}  // namespace

std::unique_ptr<Store> SqliteStore::open(const std::string& path, bool create, std::string& error) {
  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
  // once. Without `create`, a missing file is an error instead of a new empty database.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it holds the message, so it
    // is read before the close; out of memory leaves none.
    error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<SqliteStore> store(new SqliteStore(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // FULL syncs the log at each commit: an acknowledged result survives a crash
  // of the machine too, not only of the process. Group commit pays for it.
  if (!store->exec("PRAGMA journal_mode=WAL", error) || !store->exec("PRAGMA foreign_keys=ON", error) ||
      !store->exec("PRAGMA synchronous=FULL", error) || !store->exec(kSchema, error)) {
    return nullptr;
  }
  {
    sqlite3_stmt* has = store->prepare(kHasDeal, error);
    if (has == nullptr) return nullptr;
    StmtGuard guard{has};
    if (sqlite3_step(has) != SQLITE_ROW) {
      error = sqlite3_errmsg(db);
      return nullptr;
    }
    if (sqlite3_column_int(has, 0) == 0 && !store->exec(kAddDeal, error)) return nullptr;
  }
  {
    sqlite3_stmt* required = store->prepare(kSeedRequired, error);
    if (required == nullptr) return nullptr;
    StmtGuard guard{required};
    const int rc = sqlite3_step(required);
    // A row says whether `seed` is NOT NULL; no row means there is no such column. Both are
    // answers, and other codes are errors.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      error = sqlite3_errmsg(db);
      return nullptr;
    }
    if (rc == SQLITE_ROW && sqlite3_column_int(required, 0) != 0) {
      // Ends the read of the table's description first: SQLite will not drop a table while a query
      // is still active on the connection.
      sqlite3_reset(required);
      if (!store->exec(kSeedOptional, error)) {
        // The script stops at its first failing statement with the transaction still open. The
        // rollback's own message goes elsewhere, so `error` keeps the cause.
        std::string ignored;
        store->exec("ROLLBACK", ignored);
        return nullptr;
      }
    }
  }
  store->insert_ = store->prepare(kInsert, error);
  if (store->insert_ == nullptr) return nullptr;
  store->top_ = store->prepare(kTop, error);
  if (store->top_ == nullptr) return nullptr;
  store->find_recent_ = store->prepare(kFindRecent, error);
  if (store->find_recent_ == nullptr) return nullptr;
  return store;
}

// Statements go before the connection, as sqlite3_close refuses to close while any are left.
// Finalising a null one does nothing, which covers a store whose open() gave up early.
SqliteStore::~SqliteStore() {
  sqlite3_finalize(insert_);
  sqlite3_finalize(top_);
  sqlite3_finalize(find_recent_);
  sqlite3_close(db_);
}

// Runs one or several statements and stops at the first that fails, without undoing those before
// it. The message is SQLite's allocation and has to be freed with sqlite3_free.
bool SqliteStore::exec(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return false;
  }
  return true;
}

// The caller owns the statement and has to finalise it. Only the first statement in `sql` is
// compiled.
sqlite3_stmt* SqliteStore::prepare(const char* sql, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return nullptr;
  }
  return stmt;
}

bool SqliteStore::insert_batch(const std::vector<const Upload*>& uploads, int64_t window_seconds,
                               std::vector<Inserted>& done, std::string& error) {
  done.clear();
  // Takes the write lock before the first look-up, so no other process can store the same result
  // between the look-up and the insert. A plain BEGIN would read first and could then be refused
  // the lock.
  if (!exec("BEGIN IMMEDIATE", error)) return false;
  // Takes the message before the reset and the rollback, which would replace it. A null `stmt`
  // means exec() has already set `error`. `done` is emptied because its ids belong to rows that
  // are now gone.
  const auto fail = [&](sqlite3_stmt* stmt) {
    if (stmt != nullptr) {
      error = sqlite3_errmsg(db_);
      sqlite3_reset(stmt);
    }
    std::string ignored;
    exec("ROLLBACK", ignored);
    done.clear();
    return false;
  };
  // One time for the whole batch: a second identical upload in it finds the first, stored at `now`
  // and visible inside the transaction. A window of 0 or less skips the look-up and stores every
  // upload.
  const int64_t now = service_now();
  for (const Upload* u : uploads) {
    if (window_seconds > 0) {
      sqlite3_reset(find_recent_);
      sqlite3_bind_int(find_recent_, 1, u->table);
      sqlite3_bind_int64(find_recent_, 2, u->score);
      sqlite3_bind_int64(find_recent_, 3, u->extra);
      // SQLITE_STATIC keeps a pointer to the caller's name, which outlives the step. The pointer
      // stays bound after the reset, but the next look-up binds anew before it reads.
      sqlite3_bind_text(find_recent_, 4, u->name.data(), static_cast<int>(u->name.size()), SQLITE_STATIC);
      sqlite3_bind_int64(find_recent_, 5, now - window_seconds);
      sqlite3_bind_int64(find_recent_, 6, u->deal);
      const int rc = sqlite3_step(find_recent_);
      if (rc == SQLITE_ROW) {
        done.push_back(Inserted{sqlite3_column_int64(find_recent_, 0), true, now});
        sqlite3_reset(find_recent_);
        continue;
      }
      if (rc != SQLITE_DONE) return fail(find_recent_);
      sqlite3_reset(find_recent_);
    }
    sqlite3_reset(insert_);
    sqlite3_bind_int(insert_, 1, u->table);
    sqlite3_bind_text(insert_, 2, u->name.data(), static_cast<int>(u->name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert_, 3, u->score);
    sqlite3_bind_int64(insert_, 4, u->extra);
    sqlite3_bind_int64(insert_, 5, now);
    sqlite3_bind_int64(insert_, 6, u->deal);
    if (sqlite3_step(insert_) != SQLITE_DONE) return fail(insert_);
    done.push_back(Inserted{sqlite3_last_insert_rowid(db_), false, now});
  }
  sqlite3_reset(insert_);
  if (!exec("COMMIT", error)) return fail(nullptr);
  return true;
}

// Rows read before a failure are still returned, so a caller tells a short list from a broken one
// by `error`, which is left untouched on success.
std::vector<StoredResult> SqliteStore::top(int table, int limit, std::string& error) {
  std::vector<StoredResult> rows;
  sqlite3_reset(top_);
  sqlite3_bind_int(top_, 1, table);
  sqlite3_bind_int(top_, 2, limit);
  int rc;
  while ((rc = sqlite3_step(top_)) == SQLITE_ROW) {
    rows.push_back(read_row(top_));
    rows.back().verified = sqlite3_column_int(top_, 7) != 0;
  }
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
  sqlite3_reset(top_);
  return rows;
}

// Looks for the same game or seed, then stores the result and its game together. The result goes
// first, because the replay row refers to the id it is given.
bool SqliteStore::insert_verified(const Upload& u, Inserted& done, std::string& error) {
  done = Inserted{};
  const std::string digest = replay_digest(u.replay);
  if (!exec("BEGIN IMMEDIATE", error)) return false;
  const auto fail = [&] {
    error = sqlite3_errmsg(db_);
    std::string ignored;
    exec("ROLLBACK", ignored);
    return false;
  };
  // Every player of a day's deal plays its seed: those games are known again by their digest alone.
  const bool daily = u.table == kDailyTable;
  sqlite3_stmt* find = prepare("SELECT result, digest = ?1 FROM replays WHERE digest = ?1 OR seed = ?2", error);
  if (find == nullptr) return fail();
  {
    StmtGuard guard{find};
    sqlite3_bind_blob(find, 1, digest.data(), static_cast<int>(digest.size()), SQLITE_STATIC);
    // Comparing with NULL is never true in SQL, so a daily game can match by digest alone.
    if (daily) sqlite3_bind_null(find, 2);
    else sqlite3_bind_int64(find, 2, static_cast<int64_t>(u.replay_seed));
    int rc;
    // Both columns are unique, so at most two rows come back, in no set order. A seed match does
    // not end the loop, because the digest match may follow: if result 7 shares the seed and
    // result 9 the digest, the answer is a duplicate of 9.
    while ((rc = sqlite3_step(find)) == SQLITE_ROW) {
      if (sqlite3_column_int(find, 1) != 0) {
        done = Inserted{sqlite3_column_int64(find, 0), true};
        break;
      }
      done.seed_taken = true;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail();
  }
  // Nothing has been written by now, so COMMIT just gives the lock back. A duplicate carries the
  // stored result's id but leaves `created` at 0; a taken seed carries id 0.
  if (done.duplicate || done.seed_taken) {
    if (done.duplicate) done.seed_taken = false;
    if (done.seed_taken) done.id = 0;
    return exec("COMMIT", error);
  }
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  sqlite3_reset(insert_);
  sqlite3_bind_int(insert_, 1, u.table);
  sqlite3_bind_text(insert_, 2, u.name.data(), static_cast<int>(u.name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(insert_, 3, u.score);
  sqlite3_bind_int64(insert_, 4, u.extra);
  sqlite3_bind_int64(insert_, 5, now);
  sqlite3_bind_int64(insert_, 6, u.deal);
  const int rc = sqlite3_step(insert_);
  sqlite3_reset(insert_);
  if (rc != SQLITE_DONE) return fail();
  const int64_t id = sqlite3_last_insert_rowid(db_);
  sqlite3_stmt* keep = prepare("INSERT INTO replays (result, digest, seed, data) VALUES (?1, ?2, ?3, ?4)", error);
  if (keep == nullptr) return fail();
  StmtGuard guard{keep};
  sqlite3_bind_int64(keep, 1, id);
  sqlite3_bind_blob(keep, 2, digest.data(), static_cast<int>(digest.size()), SQLITE_STATIC);
  if (daily) sqlite3_bind_null(keep, 3);
  else sqlite3_bind_int64(keep, 3, static_cast<int64_t>(u.replay_seed));
  sqlite3_bind_blob(keep, 4, u.replay.data(), static_cast<int>(u.replay.size()), SQLITE_STATIC);
  if (sqlite3_step(keep) != SQLITE_DONE) return fail();
  if (!exec("COMMIT", error)) return fail();
  // Filled in after COMMIT, so the id of a row that was rolled back is not handed out.
  done = Inserted{id, false, now};
  return true;
}

// `error` is not cleared here, so it has to be empty on entry for a caller to tell "no game" from
// a failure.
bool SqliteStore::replay_data(int64_t id, std::string& data, std::string& error) {
  data.clear();
  sqlite3_stmt* stmt = prepare("SELECT data FROM replays WHERE result = ?1", error);
  if (stmt == nullptr) return false;
  StmtGuard guard{stmt};
  sqlite3_bind_int64(stmt, 1, id);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const void* blob = sqlite3_column_blob(stmt, 0);
    data.assign(static_cast<const char*>(blob ? blob : ""), static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    return true;
  }
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
  return false;
}

// The recorded game goes too, through ON DELETE CASCADE, which SQLite obeys just because open()
// turns foreign_keys on for this connection. sqlite3_changes leaves cascaded rows out of its
// count.
int SqliteStore::delete_result(int64_t id, std::string& error) {
  sqlite3_stmt* stmt = prepare("DELETE FROM results WHERE id = ?1", error);
  if (stmt == nullptr) return -1;
  StmtGuard guard{stmt};
  sqlite3_bind_int64(stmt, 1, id);
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
    return -1;
  }
  return sqlite3_changes(db_) > 0 ? 1 : 0;
}

// BEGIN IMMEDIATE waits up to kBusyTimeoutMs for the lock, so a call can take five seconds before
// it fails.
bool SqliteStore::ping(std::string& error) {
  if (!exec("BEGIN IMMEDIATE", error)) return false;
  return exec("ROLLBACK", error);
}

// The number means something only against an earlier one from this same connection, and this
// store's own commits do not move it. -1 stands for a failed read.
int64_t SqliteStore::data_version() {
  std::string error;
  sqlite3_stmt* stmt = prepare("PRAGMA data_version", error);
  if (stmt == nullptr) return -1;
  StmtGuard guard{stmt};
  return sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
}

// The same `seed_value` gives the same scores and extras with the same library. `max_score` must
// be at least 1, the lower end of the distribution.
bool SqliteStore::seed(long long count, unsigned seed_value, long long max_score, std::string& error) {
  if (!exec("BEGIN IMMEDIATE", error)) return false;
  std::mt19937_64 rng(seed_value);
  std::uniform_int_distribution<long long> score_of(1, max_score);
  std::uniform_int_distribution<long long> extra_of(0, 200);
  const int64_t now = service_now();
  for (long long i = 0; i < count; ++i) {
    const std::string name = "seed" + std::to_string(i);
    sqlite3_reset(insert_);
    // Deals results to the tables in turn. Each full round shares one creation day: round 0 is
    // now, round 29 is 29 days back, and round 30 is now again.
    sqlite3_bind_int(insert_, 1, static_cast<int>(i % kTableCount));
    sqlite3_bind_text(insert_, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert_, 3, score_of(rng));
    sqlite3_bind_int64(insert_, 4, extra_of(rng));
    // Spread over the last 30 days, so the day and week tables are not all of them.
    sqlite3_bind_int64(insert_, 5, now - (i / kTableCount % 30) * 86400);
    sqlite3_bind_int64(insert_, 6, 0);
    if (sqlite3_step(insert_) != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      sqlite3_reset(insert_);
      std::string ignored;
      exec("ROLLBACK", ignored);
      return false;
    }
  }
  sqlite3_reset(insert_);
  return exec("COMMIT", error);
}

}  // namespace tollix_server

namespace tollix_server {

bool SqliteStore::scan(int64_t after_id, const ResultVisitor& each, std::string& error) {
  sqlite3_stmt* stmt = prepare(kScan, error);
  if (stmt == nullptr) return false;
  StmtGuard guard{stmt};
  // Each piece is a query of its own, so no read transaction stays open over the whole table, and
  // results committed meanwhile can turn up in later pieces. A short piece ends the scan: 250000
  // results take pieces of 100000, 100000 and 50000, while exactly 200000 need a third, empty one.
  for (;;) {
    sqlite3_reset(stmt);
    sqlite3_bind_int64(stmt, 1, after_id);
    sqlite3_bind_int(stmt, 2, kScanPiece);
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const StoredResult r = read_row(stmt);
      after_id = r.id;
      ++rows;
      each(r, sqlite3_column_int(stmt, 7) != 0);
    }
    if (rc != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    if (rows < kScanPiece) return true;
  }
}

bool SqliteStore::hidden_names(std::vector<std::string>& names, std::string& error) {
  names.clear();
  sqlite3_stmt* stmt = prepare("SELECT name FROM hidden_names ORDER BY name", error);
  if (stmt == nullptr) return false;
  StmtGuard guard{stmt};
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    names.emplace_back(text ? reinterpret_cast<const char*>(text) : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  }
  if (rc == SQLITE_DONE) return true;
  error = sqlite3_errmsg(db_);
  return false;
}

// Hiding a name twice, or showing one that is not hidden, changes no row and returns 0. The name
// need not have any results.
int SqliteStore::set_hidden(const std::string& name, bool hidden, std::string& error) {
  sqlite3_stmt* stmt = prepare(hidden ? "INSERT OR IGNORE INTO hidden_names (name) VALUES (?1)"
                                      : "DELETE FROM hidden_names WHERE name = ?1",
                               error);
  if (stmt == nullptr) return -1;
  StmtGuard guard{stmt};
  sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
    return -1;
  }
  return sqlite3_changes(db_) > 0 ? 1 : 0;
}

// The id limit spares results that arrived after `up_to` was read. Recorded games go by cascade
// and are not in the count.
long long SqliteStore::delete_player(const std::string& name, int64_t up_to, std::string& error) {
  sqlite3_stmt* stmt = prepare("DELETE FROM results WHERE name = ?1 AND id <= ?2", error);
  if (stmt == nullptr) return -1;
  StmtGuard guard{stmt};
  sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
  sqlite3_bind_int64(stmt, 2, up_to);
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
    return -1;
  }
  return sqlite3_changes(db_);
}

// max() over an empty table still gives one row, holding NULL, which coalesce turns into 0; so a
// missing row is an error.
int64_t SqliteStore::max_id(std::string& error) {
  sqlite3_stmt* stmt = prepare("SELECT coalesce(max(id), 0) FROM results", error);
  if (stmt == nullptr) return -1;
  StmtGuard guard{stmt};
  if (sqlite3_step(stmt) != SQLITE_ROW) {
    error = sqlite3_errmsg(db_);
    return -1;
  }
  return sqlite3_column_int64(stmt, 0);
}

}  // namespace tollix_server
