// The PostgreSQL schema and its migrations, each applied in one transaction.
#include "pg_schema.h"

#include <cstdlib>

#include "pg_result.h"

namespace tollix_server {

namespace {

// Migration N (counting from 1) brings the schema from version N-1 to N.
// Append only: a landed migration is never edited.
const char* const kMigrations[] = {
    // The index serves the leaderboard order directly: score descending,
    // then arrival (id) ascending.
    "CREATE TABLE results ("
    "  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    "  tb smallint NOT NULL,"
    "  name text NOT NULL,"
    "  score bigint NOT NULL,"
    "  extra bigint NOT NULL,"
    "  created bigint NOT NULL);"
    "CREATE INDEX results_rank ON results (tb, score DESC, id);",
    // Finds an identical recent upload in one seek, however many results
    // share its score.
    "CREATE INDEX results_same ON results (tb, score, extra, name, created);",
    // The daily deal a result of the daily table played (0 elsewhere), the
    // names an operator hid, and the name index that hiding, deleting and
    // searching for a player use.
    "ALTER TABLE results ADD COLUMN deal integer NOT NULL DEFAULT 0;"
    "CREATE TABLE hidden_names (name text PRIMARY KEY);"
    "CREATE INDEX results_name ON results (name);",
    // A verified result's recorded game, known again by its digest or its
    // seed; it goes with its result.
    "CREATE TABLE replays ("
    "  result bigint PRIMARY KEY REFERENCES results (id) ON DELETE CASCADE,"
    "  digest bytea NOT NULL UNIQUE,"
    "  seed bigint NOT NULL UNIQUE,"
    "  data bytea NOT NULL);",
    // The daily deal's games share their day's seed and are kept without
    // one (NULL: UNIQUE lets NULLs repeat).
    "ALTER TABLE replays ALTER COLUMN seed DROP NOT NULL;",
};
constexpr int kVersion = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);

// Any number that other users of the database are unlikely to take.
const char* const kLockKey = "7731150";

bool run(pg_conn* conn, const char* sql, std::string& error) {
  PgResult r{PQexec(conn, sql)};
  const ExecStatusType st = PQresultStatus(r.res);
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return true;
  error = pg_error(conn);
  return false;
}

// -1 with `error` on failure; 0 when there is no version table yet.
int current_version(pg_conn* conn, std::string& error) {
  PgResult exists{PQexec(conn, "SELECT to_regclass('schema_version') IS NOT NULL")};
  if (PQresultStatus(exists.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn);
    return -1;
  }
  if (PQgetvalue(exists.res, 0, 0)[0] != 't') return 0;
  PgResult r{PQexec(conn, "SELECT coalesce(max(version), 0) FROM schema_version")};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn);
    return -1;
  }
  return std::atoi(PQgetvalue(r.res, 0, 0));
}

bool record_version(pg_conn* conn, int version, std::string& error) {
  const std::string v = std::to_string(version);
  const char* params[] = {v.c_str()};
  PgResult r{PQexecParams(conn, "INSERT INTO schema_version (version) VALUES ($1)", 1, nullptr, params,
                          nullptr, nullptr, 0)};
  if (r.status() == PGRES_COMMAND_OK) return true;
  error = pg_error(conn);
  return false;
}

bool too_new(int version, std::string& error) {
  if (version <= kVersion) return false;
  error = "the database's schema is version " + std::to_string(version) + ", newer than this build's " +
          std::to_string(kVersion);
  return true;
}

}  // namespace

bool migrate_schema(pg_conn* conn, std::string& error) {
  if (!run(conn, "BEGIN", error)) return false;
  const std::string lock = std::string("SELECT pg_advisory_xact_lock(") + kLockKey + ")";
  std::string ignored;
  // "already exists, skipping" is the normal case at every later start.
  if (!run(conn, "SET LOCAL client_min_messages = warning", error) || !run(conn, lock.c_str(), error) ||
      !run(conn, "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)", error)) {
    run(conn, "ROLLBACK", ignored);
    return false;
  }
  const int version = current_version(conn, error);
  if (version < 0 || too_new(version, error)) {
    run(conn, "ROLLBACK", ignored);
    return false;
  }
  for (int v = version + 1; v <= kVersion; ++v) {
    if (!run(conn, kMigrations[v - 1], error) || !record_version(conn, v, error)) {
      error = "migration to version " + std::to_string(v) + " failed: " + error;
      run(conn, "ROLLBACK", ignored);
      return false;
    }
  }
  return run(conn, "COMMIT", error);
}

bool schema_is_current(pg_conn* conn, std::string& error) {
  const int version = current_version(conn, error);
  if (version < 0 || too_new(version, error)) return false;
  if (version < kVersion) {
    error = version == 0 ? "no tollix tables in this database (the service creates them at its start)"
                         : "the database's schema is version " + std::to_string(version) +
                               "; start the service once to migrate it";
    return false;
  }
  return true;
}

}  // namespace tollix_server
