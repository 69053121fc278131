// PostgreSQL store shared by several service nodes (libpq, parameterised SQL only).
#include "pg_store.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>

#include "log.h"
#include "pg_result.h"
#include "pg_schema.h"
#include "service_clock.h"

namespace tollix_server {

namespace {

// Every node listens here. A payload is the sending node's token, then
// "TABLE:BEST_SCORE" for each table an insert touched, or "*" when any row
// may have gone; a node reloads a table only when the best could enter it.
const char* const kChannel = "tollix_results";

// A notification lost while the listener was away is made good by this.
constexpr auto kFallbackRefresh = std::chrono::seconds(5);
// The first and the longest wait between connection attempts, used by both the query connection
// and the listener. Doubling gives 100, 200, 400, 800, 1600 and 3200 ms, then 5000 ms, because
// 6400 is cut to the maximum.
constexpr auto kFirstBackoff = std::chrono::milliseconds(100);
constexpr auto kMaxBackoff = std::chrono::seconds(5);

// One statement in autocommit is one transaction: the batch and its notice
// commit together, in one round trip. Ids come from the identity in the
// order of insertion, so sorting them gives the order of the batch.
const char* const kInsert =
    "WITH ins AS ("
    " INSERT INTO results (tb, name, score, extra, created, deal)"
    " SELECT u.tb, u.name, u.score, u.extra, $5, u.deal"
    " FROM unnest($1::smallint[], $2::text[], $3::bigint[], $4::bigint[], $7::integer[])"
    "  WITH ORDINALITY AS u(tb, name, score, extra, deal, n)"
    " ORDER BY u.n RETURNING id)"
    " SELECT ins.id FROM ins, (SELECT pg_notify('tollix_results', $6)) AS notice ORDER BY ins.id";
// Nodes storing the same result at once take the same lock, so the second
// waits for the first's commit and then finds its row. Taken in one order,
// so two batches cannot wait on each other.
const char* const kLockSame =
    "SELECT pg_advisory_xact_lock(7731151, k) FROM"
    " (SELECT DISTINCT hashtext(u.tb || ':' || u.score || ':' || u.extra || ':' || u.name) AS k"
    "  FROM unnest($1::smallint[], $2::text[], $3::bigint[], $4::bigint[]) AS u(tb, name, score, extra)) AS keys"
    " ORDER BY k";
// Gives one row per upload in batch order, null where nothing matches, so row i answers upload i.
// A join that dropped the unmatched uploads would break that pairing, which insert_batch relies
// on.
const char* const kFindSame =
    "SELECT (SELECT r.id FROM results r WHERE r.tb = u.tb AND r.score = u.score AND r.extra = u.extra"
    "   AND r.name = u.name AND r.created >= $5 AND r.deal = u.deal LIMIT 1)"
    " FROM unnest($1::smallint[], $2::text[], $3::bigint[], $4::bigint[], $6::integer[])"
    "  WITH ORDINALITY AS u(tb, name, score, extra, deal, n) ORDER BY u.n";
// Equal scores rank by id, so the result stored first stays ahead. Hidden names are filtered
// before the LIMIT, so they take up no places. The last column tells whether a replay is kept for
// the row.
const char* const kTop =
    "SELECT id, tb, name, score, extra, created, deal, EXISTS (SELECT 1 FROM replays WHERE result = results.id)"
    " FROM results WHERE tb = $1"
    " AND name NOT IN (SELECT name FROM hidden_names) ORDER BY score DESC, id LIMIT $2";
// The first seven columns stand in the same order as in kTop, because read_row reads both. Hidden
// players' rows are included and flagged in the eighth column. Paging by id instead of OFFSET
// keeps the place even when rows are deleted between two pieces.
const char* const kScan =
    "SELECT r.id, r.tb, r.name, r.score, r.extra, r.created, r.deal, h.name IS NOT NULL FROM results r"
    " LEFT JOIN hidden_names h ON h.name = r.name WHERE r.id > $1 ORDER BY r.id LIMIT $2";
// Rows fetched per query by scan(), which bounds how much of the table is held in memory at once.
// A piece with fewer rows than this is taken as the last.
constexpr int kScanPiece = 100000;
// A change that may take rows away tells every node with "*".
const char* const kHide =
    "WITH c AS (INSERT INTO hidden_names (name) VALUES ($1) ON CONFLICT DO NOTHING RETURNING 1)"
    " SELECT pg_notify('tollix_results', $2) FROM c";
// The notice is selected from the changed rows, so a name that was not hidden yields no row and
// sends no notice. set_hidden() reads that row count as its answer; kHide works the same way
// through ON CONFLICT DO NOTHING.
const char* const kUnhide =
    "WITH c AS (DELETE FROM hidden_names WHERE name = $1 RETURNING 1) SELECT pg_notify('tollix_results', $2) FROM c";
// The id bound spares results stored after the caller chose it. count(*) gives one row even when
// nothing was deleted, so here the notice goes out in that case too.
const char* const kDeletePlayer =
    "WITH gone AS (DELETE FROM results WHERE name = $1 AND id <= $2 RETURNING 1)"
    " SELECT count(*), pg_notify('tollix_results', $3) FROM gone";
// Nodes storing games on one seed (or one daily game) at once take the same lock, so the second sees the first's.
const char* const kLockSeed = "SELECT pg_advisory_xact_lock(7731152, hashtext($1))";
// The second column tells a match on the digest (the same game) from a match on the seed alone
// (another game). With a null seed the second comparison is never true, which leaves the digest as
// the only key.
const char* const kFindReplay =
    "SELECT result, digest = $1::bytea FROM replays WHERE digest = $1::bytea OR seed = $2::bigint";
const char* const kKeepReplay =
    "INSERT INTO replays (result, digest, seed, data) VALUES ($1, $2::bytea, $3::bigint, $4::bytea)";

// Writes the hex text form PostgreSQL reads as bytea: a backslash and x, then two digits per byte,
// so the bytes 10 and 255 become \x0aff. Text parameters end at the first zero byte, so raw bytes
// could not be passed that way.
std::string bytea_hex(const std::string& bytes) {
  static const char* const digits = "0123456789abcdef";
  std::string out = "\\x";
  out.reserve(2 + 2 * bytes.size());
  // The bytes must be read as unsigned: a negative char would give a negative index into the
  // digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
// An unknown id deletes nothing, so no row comes back and no notice is sent; delete_result() tells
// the two cases apart by the row count.
const char* const kDelete =
    "WITH gone AS (DELETE FROM results WHERE id = $1 RETURNING tb)"
    " SELECT pg_notify('tollix_results', $2) FROM gone";
// Generates $2 rows inside the server: tables 0 to 2 in turn, scores from 1 to $3, extras from 0
// to 200, and dates that step back one day every three rows and start over after 90. Row i = 7
// goes to table 1 as "seed7", dated two days before $4. Joining s makes setseed run before the
// first random().
const char* const kSeed =
    "WITH s AS (SELECT setseed($1)),"
    " ins AS (INSERT INTO results (tb, name, score, extra, created)"
    "  SELECT i % 3, 'seed' || i, 1 + floor(random() * $3)::bigint, floor(random() * 201)::bigint,"
    "   $4 - (i / 3 % 30) * 86400"
    "  FROM s, generate_series(0, $2 - 1) AS i RETURNING tb)"
    " SELECT count(*), pg_notify('tollix_results', $5) FROM ins";

// The server's notices (a shutdown's "terminating connection") go to the
// service's log like everything else, not straight to stderr.
void log_notice(void*, const char* message) {
  std::string text = message;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  log_line("database: " + text);
}

// The URI's own settings come last, so they win over these defaults.
pg_conn* connect_to(const std::string& conninfo) {
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {"5", "tollix-server", conninfo.c_str(), nullptr};
  // The final 1 lets libpq expand dbname as a full connection string; without it the whole URI
  // would be taken for a database name. The result may be a failed connection, so callers check
  // PQstatus, and even a failed one needs PQfinish.
  pg_conn* conn = PQconnectdbParams(keys, values, 1);
  if (conn != nullptr) PQsetNoticeProcessor(conn, log_notice, nullptr);
  return conn;
}

// A text array literal for one parameter: every element quoted, so no name
// can end an element or the array early.
void append_array_text(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// The token has a fixed width of 16 hex digits and no spaces. It can therefore stand as the first
// word of a payload, and comparing just its length identifies the sender.
std::string node_token() {
  std::random_device rd;
  const uint64_t v = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(getpid());
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Adds what one payload says; anything unreadable counts as every table.
void read_notice(const char* payload, std::vector<StoreChange>& out) {
  // A payload of "token 0:500 2:70" adds a change for table 0 with score 500 and one for table 2
  // with score 70. "*" fails to parse as a number and so becomes a change for all tables, while a
  // token alone adds nothing.
  std::istringstream in(payload);
  std::string word;
  in >> word;  // the sender
  while (in >> word) {
    int table = 0;
    long long score = 0;
    char colon = 0;
    std::istringstream item(word);
    // kTableCount itself is a valid table here, matching the extra slot in insert_new's array of
    // best scores.
    if (item >> table >> colon >> score && colon == ':' && table >= 0 && table <= kTableCount) {
      out.push_back(StoreChange{table, score, false});
    } else {
      out.push_back(StoreChange{kAllTables, 0, true});
    }
  }
}

}  // namespace

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool is_postgres_uri(const std::string& db) {
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

// Builds the text from four chosen fields of libpq's own parse, so a password stays out wherever
// in the URI it was given. A URI that does not parse is not echoed, since it could still contain
// one.
std::string pg_uri_for_log(const std::string& uri) {
  char* ignored = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &ignored);
  PQfreemem(ignored);
  if (options == nullptr) return "an unreadable PostgreSQL URI";
  std::string db, host, port, user;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    // libpq lists every option it knows; the ones the URI does not set have a null value.
    if (o->val == nullptr) continue;
    const std::string key = o->keyword;
    if (key == "dbname") db = o->val;
    if (key == "host") host = o->val;
    if (key == "port") port = o->val;
    if (key == "user") user = o->val;
  }
  PQconninfoFree(options);
  std::string out = "PostgreSQL database " + log_quote(db.empty() ? "(default)" : db);
  if (!host.empty()) out += " on " + log_quote(host);
  if (!port.empty()) out += " port " + log_quote(port);
  if (!user.empty()) out += " as " + log_quote(user);
  return out;
}

PgStore::PgStore(std::string conninfo) : conninfo_(std::move(conninfo)), node_(node_token()) {}

// The store owns the connection from the start, so each early return closes it through the
// destructor. Only the query connection is opened here; the listener's own waits for watch().
std::unique_ptr<Store> PgStore::open(const std::string& uri, bool create, std::string& error) {
  std::unique_ptr<PgStore> store(new PgStore(uri));
  store->conn_ = connect_to(uri);
  if (PQstatus(store->conn_) != CONNECTION_OK) {
    error = pg_error(store->conn_);
    return nullptr;
  }
  store->reachable_ = true;
  if (!(create ? migrate_schema(store->conn_, error) : schema_is_current(store->conn_, error)))
    return nullptr;
  return store;
}

// The order matters. Dropping the handler first waits for a running call and prevents later ones.
// The flag is set before the eventfd is written, so the woken listener sees it, and the descriptor
// is closed only after the join because the listener polls it until then.
PgStore::~PgStore() {
  watch(nullptr);
  stopping_ = true;
  if (stop_fd_ >= 0) {
    // An eventfd accepts only writes of a full 8-byte integer.
    const uint64_t one = 1;
    (void)!write(stop_fd_, &one, sizeof one);
  }
  if (listener_.joinable()) listener_.join();
  if (stop_fd_ >= 0) close(stop_fd_);
  PQfinish(conn_);
}

// Starts or doubles the back-off. Callers use it only when the connection itself is gone; a
// statement the server rejected leaves the connection usable and must not delay the next one.
void PgStore::note_failure() {
  reachable_ = false;
  backoff_ =
      backoff_.count() == 0 ? kFirstBackoff : std::min<std::chrono::milliseconds>(backoff_ * 2, kMaxBackoff);
  next_try_ = std::chrono::steady_clock::now() + backoff_;
}

// Runs at the start of each public method that queries. A loss noticed here first is repaired at
// once, because next_try_ already lies in the past; a loss noticed by a failed statement has gone
// through note_failure and waits out the back-off.
bool PgStore::ensure_connected(std::string& error) {
  // A restarted server has closed the idle connection; reading what is
  // waiting finds that out before a batch is sent into it.
  if (PQstatus(conn_) == CONNECTION_OK && PQconsumeInput(conn_) == 1 && PQstatus(conn_) == CONNECTION_OK) {
    return true;
  }
  // Failing at once during the back-off spares each caller a wait for the connection timeout.
  if (std::chrono::steady_clock::now() < next_try_) {
    error = "database unreachable";
    return false;
  }
  // Reconnects within the same object with the same settings, so conn_ stays valid and keeps its
  // notice processor.
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) {
    error = pg_error(conn_);
    note_failure();
    return false;
  }
  backoff_ = std::chrono::milliseconds(0);
  reachable_ = true;
  return true;
}

namespace {

// The uploads as the arrays the statements unnest: tables, names, scores, extras, deals.
std::array<std::string, 5> as_arrays(const std::vector<const Upload*>& uploads) {
  // Two uploads in tables 0 and 1 named a and b give {0,1} and {"a","b"}. Every upload adds one
  // element to each array, and unnest pairs them by position; a skipped element would shift the
  // fields of later uploads.
  std::array<std::string, 5> a{"{", "{", "{", "{", "{"};
  for (size_t i = 0; i < uploads.size(); ++i) {
    const Upload& u = *uploads[i];
    const char* sep = i == 0 ? "" : ",";
    a[0] += sep + std::to_string(u.table);
    a[1] += sep;
    append_array_text(a[1], u.name);
    a[2] += sep + std::to_string(u.score);
    a[3] += sep + std::to_string(u.extra);
    a[4] += sep + std::to_string(u.deal);
  }
  for (std::string& text : a) text += '}';
  return a;
}

// The indexes follow the column order of kTop and kScan, so a change there must be made here too.
// Column 7 means something different in each query and is left to the callers.
StoredResult read_row(const PGresult* res, int i) {
  StoredResult s;
  s.id = std::strtoll(PQgetvalue(res, i, 0), nullptr, 10);
  s.table = std::atoi(PQgetvalue(res, i, 1));
  s.name.assign(PQgetvalue(res, i, 2), static_cast<size_t>(PQgetlength(res, i, 2)));
  s.score = std::strtoll(PQgetvalue(res, i, 3), nullptr, 10);
  s.extra = std::strtoll(PQgetvalue(res, i, 4), nullptr, 10);
  s.created = std::strtoll(PQgetvalue(res, i, 5), nullptr, 10);
  s.deal = std::strtoll(PQgetvalue(res, i, 6), nullptr, 10);
  return s;
}

// Compares the same five fields as kFindSame. The two must agree, or a repeat inside one batch
// would be judged differently from a repeat across batches.
bool same_result(const Upload& a, const Upload& b) {
  return a.table == b.table && a.score == b.score && a.extra == b.extra && a.name == b.name && a.deal == b.deal;
}

}  // namespace

// Runs either in autocommit or inside a transaction the caller opened. In the second case
// PostgreSQL holds the notice until COMMIT, and a failure leaves the ROLLBACK to the caller. Each
// table number must lie in 0 to kTableCount, since it indexes the array below.
bool PgStore::insert_new(const std::vector<const Upload*>& uploads, int64_t created, std::vector<int64_t>& ids,
                         std::string& error) {
  ids.clear();
  std::array<long long, kTableCount + 1> best;
  // -1 marks a table this batch does not touch, so a best score of 0 is still announced.
  best.fill(-1);
  for (const Upload* u : uploads) {
    best[static_cast<size_t>(u->table)] = std::max(best[static_cast<size_t>(u->table)], u->score);
  }
  const std::array<std::string, 5> arrays = as_arrays(uploads);
  const std::string now = std::to_string(created);
  // Scores 300 and 500 in table 0 and 70 in table 2 give the token followed by " 0:500 2:70", the
  // form read_notice takes apart.
  std::string payload = node_;
  for (int t = 0; t <= kTableCount; ++t) {
    if (best[static_cast<size_t>(t)] >= 0)
      payload += " " + std::to_string(t) + ":" + std::to_string(best[static_cast<size_t>(t)]);
  }
  // The order follows the statement's numbers: the payload is $6 and the deals are $7, although
  // the deals come fifth among the arrays.
  const char* params[] = {arrays[0].c_str(), arrays[1].c_str(), arrays[2].c_str(), arrays[3].c_str(), now.c_str(),
                          payload.c_str(), arrays[4].c_str()};
  PgResult r{PQexecParams(conn_, kInsert, 7, nullptr, params, nullptr, nullptr, 0)};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK || PQntuples(r.res) != static_cast<int>(uploads.size())) {
    // Whether a commit whose answer was lost took place is unknown; the
    // caller answers "unavailable" either way, never "0".
    error = PQresultStatus(r.res) == PGRES_TUPLES_OK ? "insert returned the wrong number of ids"
                                                     : pg_error(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) note_failure();
    return false;
  }
  ids.reserve(uploads.size());
  for (int i = 0; i < PQntuples(r.res); ++i)
    ids.push_back(std::strtoll(PQgetvalue(r.res, i, 0), nullptr, 10));
  return true;
}

// On success the result belongs to the caller, who must clear it. On failure it is already cleared
// and null, and the transaction is over, so callers can simply return.
bool PgStore::run_in_transaction(const char* sql, int n, const char* const* params, PGresult*& result,
                                 std::string& error) {
  result = n == 0 ? PQexec(conn_, sql) : PQexecParams(conn_, sql, n, nullptr, params, nullptr, nullptr, 0);
  const ExecStatusType st = PQresultStatus(result);
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return true;
  // Read before the ROLLBACK, which would replace the connection's error message.
  error = pg_error(conn_);
  PQclear(result);
  result = nullptr;
  if (PQstatus(conn_) != CONNECTION_OK) {
    note_failure();
  } else {
    // After an error PostgreSQL refuses every further statement until the transaction ends, so
    // without this the connection would stay unusable. A lost connection needs none: the server
    // drops its transaction.
    PQclear(PQexec(conn_, "ROLLBACK"));
  }
  return false;
}

// On success done[i] answers uploads[i]; on failure done is empty. With a window, the locks, the
// search, the insert and the commit form one transaction, so no other node can store the same
// result between the search and the insert.
bool PgStore::insert_batch(const std::vector<const Upload*>& uploads, int64_t window_seconds,
                           std::vector<Inserted>& done, std::string& error) {
  done.clear();
  if (!ensure_connected(error)) return false;
  std::vector<int64_t> ids;
  const int64_t now = service_now();
  if (window_seconds <= 0) {
    // Every upload is new: the batch and its notice in one round trip.
    if (!insert_new(uploads, now, ids, error)) return false;
    for (int64_t id : ids) done.push_back(Inserted{id, false, now});
    return true;
  }
  const std::array<std::string, 5> arrays = as_arrays(uploads);
  // With a window of 60 seconds at time 1000 this is 940, and a result created at exactly 940
  // still counts as the same.
  const std::string since = std::to_string(now - window_seconds);
  const char* params[] = {arrays[0].c_str(), arrays[1].c_str(), arrays[2].c_str(), arrays[3].c_str(), since.c_str(),
                          arrays[4].c_str()};
  PGresult* res = nullptr;
  if (!run_in_transaction("BEGIN", 0, nullptr, res, error)) return false;
  PQclear(res);
  // Passes only the first four parameters. The deal is not part of the lock key, so results that
  // differ only in their deal share a lock; that costs a wait but never a wrong match.
  if (!run_in_transaction(kLockSame, 4, params, res, error)) return false;
  PQclear(res);
  // A statement of its own, after the locks: it sees what the nodes that held them committed.
  if (!run_in_transaction(kFindSame, 6, params, res, error)) return false;
  PgResult found{res};
  // Each upload is an earlier result (id known), a repeat of one earlier in this batch, or new.
  done.assign(uploads.size(), Inserted{});
  std::vector<size_t> repeat_of(uploads.size(), SIZE_MAX);
  std::vector<const Upload*> fresh;
  std::vector<size_t> fresh_at;
  // Take uploads A, B, A with B already stored: the first A is new, B gets its stored id, and the
  // last A is marked as a repeat of index 0.
  for (size_t i = 0; i < uploads.size(); ++i) {
    if (!PQgetisnull(found.res, static_cast<int>(i), 0)) {
      done[i] = Inserted{std::strtoll(PQgetvalue(found.res, static_cast<int>(i), 0), nullptr, 10), true, now};
      continue;
    }
    // Only new uploads are searched, so a repeat always points at a first occurrence and never at
    // another repeat. A repeat of a stored result needs no search, since the query has found it
    // too.
    for (size_t k = 0; k < fresh_at.size() && repeat_of[i] == SIZE_MAX; ++k) {
      if (same_result(*uploads[i], *uploads[fresh_at[k]])) repeat_of[i] = fresh_at[k];
    }
    if (repeat_of[i] != SIZE_MAX) continue;
    fresh.push_back(uploads[i]);
    fresh_at.push_back(i);
  }
  if (!fresh.empty() && !insert_new(fresh, now, ids, error)) {
    // insert_new does not roll back by itself, unlike run_in_transaction, so the open transaction
    // must be ended here.
    if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
    done.clear();
    return false;
  }
  // Needed even when nothing was inserted, because the advisory locks last until the transaction
  // ends. No id is reported before this succeeds.
  if (!run_in_transaction("COMMIT", 0, nullptr, res, error)) {
    done.clear();
    return false;
  }
  PQclear(res);
  for (size_t k = 0; k < fresh_at.size(); ++k) done[fresh_at[k]] = Inserted{ids[k], false, now};
  // Repeats come second because they copy the id of their first occurrence, which the loop above
  // has just filled in. If A at index 0 received id 41, its repeat at index 2 reports 41 as a
  // duplicate.
  for (size_t i = 0; i < uploads.size(); ++i) {
    if (repeat_of[i] != SIZE_MAX) done[i] = Inserted{done[repeat_of[i]].id, true, now};
  }
  return true;
}

// Ends in one of three ways: the same game is known (duplicate, with its id), another game holds
// the seed (seed_taken), or the result is stored with its replay. Lock, search and both inserts
// share one transaction, so a result never appears without its replay.
bool PgStore::insert_verified(const Upload& u, Inserted& done, std::string& error) {
  done = Inserted{};
  if (!ensure_connected(error)) return false;
  const std::string digest = bytea_hex(replay_digest(u.replay));
  // Every player of a day's deal plays its seed: those games are known again by their digest alone, kept without
  // a seed, and nodes storing one game at once lock on its digest.
  const bool daily = u.table == kDailyTable;
  // The column comparison is on a signed bigint, so the seed is written as signed; values of 2^63
  // and above become negative instead of overflowing the cast.
  const std::string seed = std::to_string(static_cast<int64_t>(u.replay_seed));
  const char* seed_param = daily ? nullptr : seed.c_str();
  PGresult* res = nullptr;
  if (!run_in_transaction("BEGIN", 0, nullptr, res, error)) return false;
  PQclear(res);
  const char* lock_params[] = {daily ? digest.c_str() : seed.c_str()};
  if (!run_in_transaction(kLockSeed, 1, lock_params, res, error)) return false;
  PQclear(res);
  const char* find_params[] = {digest.c_str(), seed_param};
  if (!run_in_transaction(kFindReplay, 2, find_params, res, error)) return false;
  {
    PgResult found{res};
    // Both kinds of match can come back in any order. A digest match overwrites an earlier seed
    // match and ends the loop, so the same game is reported as a duplicate and not as a taken
    // seed.
    for (int i = 0; i < PQntuples(found.res); ++i) {
      if (PQgetvalue(found.res, i, 1)[0] == 't') {
        done = Inserted{std::strtoll(PQgetvalue(found.res, i, 0), nullptr, 10), true};
        break;
      }
      done = Inserted{};
      done.id = 0;
      done.seed_taken = true;
    }
  }
  // Nothing was written on this path; the COMMIT ends the transaction and thereby frees the lock.
  if (done.duplicate || done.seed_taken) {
    if (!run_in_transaction("COMMIT", 0, nullptr, res, error)) return false;
    PQclear(res);
    return true;
  }
  std::vector<int64_t> ids;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (!insert_new({&u}, now, ids, error)) {
    if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
    return false;
  }
  // ids holds exactly one entry here, because insert_new checks the number of rows against the
  // uploads.
  const std::string id = std::to_string(ids[0]);
  const std::string data = bytea_hex(u.replay);
  const char* keep_params[] = {id.c_str(), digest.c_str(), seed_param, data.c_str()};
  // A failure here also undoes the result inserted above, and its notice is never delivered.
  if (!run_in_transaction(kKeepReplay, 4, keep_params, res, error)) return false;
  PQclear(res);
  if (!run_in_transaction("COMMIT", 0, nullptr, res, error)) return false;
  PQclear(res);
  done = Inserted{ids[0], false, now};
  return true;
}

// False has two meanings: a failed query sets error, while an id without a replay leaves error as
// the caller passed it.
bool PgStore::replay_data(int64_t id, std::string& data, std::string& error) {
  data.clear();
  if (!ensure_connected(error)) return false;
  const std::string id_text = std::to_string(id);
  const char* params[] = {id_text.c_str()};
  const int formats[] = {0};
  // The bytes as they are, not as hex text.
  PgResult r{PQexecParams(conn_, "SELECT data FROM replays WHERE result = $1", 1, nullptr, params, nullptr, formats, 1)};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn_);
    return false;
  }
  if (PQntuples(r.res) == 0) return false;
  // The length is needed because the binary data may contain zero bytes.
  data.assign(PQgetvalue(r.res, 0, 0), static_cast<size_t>(PQgetlength(r.res, 0, 0)));
  return true;
}

bool PgStore::ping(std::string& error) {
  if (!ensure_connected(error)) return false;
  // PQstatus shows only what the client has noticed so far, so a real round trip is made to learn
  // whether the server answers.
  PgResult r{PQexec(conn_, "SELECT 1")};
  if (r.status() == PGRES_TUPLES_OK) return true;
  error = pg_error(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) note_failure();
  return false;
}

// An empty list can mean an empty table or a failure; only the latter sets error.
std::vector<StoredResult> PgStore::top(int table, int limit, std::string& error) {
  std::vector<StoredResult> rows;
  if (!ensure_connected(error)) return rows;
  const std::string tb = std::to_string(table), lim = std::to_string(limit);
  const char* params[] = {tb.c_str(), lim.c_str()};
  PgResult r{PQexecParams(conn_, kTop, 2, nullptr, params, nullptr, nullptr, 0)};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) note_failure();
    return rows;
  }
  rows.reserve(static_cast<size_t>(PQntuples(r.res)));
  for (int i = 0; i < PQntuples(r.res); ++i) {
    rows.push_back(read_row(r.res, i));
    // In text format PostgreSQL sends a boolean as "t" or "f".
    rows.back().verified = PQgetvalue(r.res, i, 7)[0] == 't';
  }
  return rows;
}

// Returns 1 when a row was deleted, 0 when the id did not exist and -1 on failure.
int PgStore::delete_result(int64_t id, std::string& error) {
  if (!ensure_connected(error)) return -1;
  const std::string id_text = std::to_string(id);
  const std::string payload = node_ + " *";
  const char* params[] = {id_text.c_str(), payload.c_str()};
  PgResult r{PQexecParams(conn_, kDelete, 2, nullptr, params, nullptr, nullptr, 0)};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn_);
    return -1;
  }
  return PQntuples(r.res) > 0 ? 1 : 0;
}

// One statement creates all the rows in the server, so they appear together or not at all, and
// their "*" notice is delivered with that commit.
bool PgStore::seed(long long count, unsigned seed_value, long long max_score, std::string& error) {
  if (!ensure_connected(error)) return false;
  // setseed takes a fraction; spread the seed over (-1, 1).
  const std::string fraction = std::to_string(static_cast<double>(seed_value) / 4294967296.0);
  const std::string n = std::to_string(count), max = std::to_string(max_score);
  const std::string now = std::to_string(service_now());
  const std::string payload = node_ + " *";
  const char* params[] = {fraction.c_str(), n.c_str(), max.c_str(), now.c_str(), payload.c_str()};
  PgResult r{PQexecParams(conn_, kSeed, 5, nullptr, params, nullptr, nullptr, 0)};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn_);
    return false;
  }
  return true;
}

// The handler runs with the mutex held, which lets watch(nullptr) return only after a running call
// has ended. For the same reason a handler must not call watch() itself: that would lock the mutex
// twice.
void PgStore::tell(const std::vector<StoreChange>& changes) {
  std::lock_guard<std::mutex> lock(watch_mutex_);
  if (changed_) changed_(changes);
}

// The first handler starts the listener; later ones are swapped in while the thread keeps running.
// Clearing the handler silences the thread but does not stop it, which only the destructor does.
// The eventfd must exist before the thread starts, since the thread polls it.
void PgStore::watch(ChangeHandler changed) {
  const bool wanted = static_cast<bool>(changed);
  {
    std::lock_guard<std::mutex> lock(watch_mutex_);
    changed_ = std::move(changed);
  }
  if (wanted && !listener_.joinable()) {
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    listener_ = std::thread([this] { listen_loop(); });
  }
}

// Uses a connection of its own, because one libpq connection cannot be used by two threads at once
// and conn_ serves the callers. Its back-off is local for the same reason; only atomics and the
// guarded handler are shared.
void PgStore::listen_loop() {
  pg_conn* conn = nullptr;
  auto backoff = std::chrono::milliseconds(0);
  auto next_refresh = std::chrono::steady_clock::now() + kFallbackRefresh;
  while (!stopping_) {
    if (conn == nullptr) {
      conn = connect_to(conninfo_);
      if (PQstatus(conn) == CONNECTION_OK) {
        PgResult r{PQexec(conn, (std::string("LISTEN ") + kChannel).c_str())};
        if (PQresultStatus(r.res) == PGRES_COMMAND_OK) {
          backoff = std::chrono::milliseconds(0);
          reachable_ = true;
          // Told only after LISTEN has taken effect, so a commit around this moment is covered by
          // the reload, by a notification or by both.
          tell({StoreChange{}});  // whatever was committed while nobody listened
          continue;
        }
      }
      PQfinish(conn);
      conn = nullptr;
      reachable_ = false;
      backoff = backoff.count() == 0 ? kFirstBackoff
                                     : std::min<std::chrono::milliseconds>(backoff * 2, kMaxBackoff);
      // Waits on the eventfd instead of sleeping, so the destructor can end even a five-second
      // back-off at once.
      pollfd stop{stop_fd_, POLLIN, 0};
      poll(&stop, 1, static_cast<int>(backoff.count()));
      continue;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_refresh -
                                                                            std::chrono::steady_clock::now());
    pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {PQsocket(conn), POLLIN, 0}};
    // A deadline already passed is raised to 0, because poll takes a negative timeout as waiting
    // without end.
    poll(fds, 2, static_cast<int>(std::max<int64_t>(0, wait.count())));
    if (stopping_) break;
    std::vector<StoreChange> changes;
    // Errors and hang-ups set revents as well, so a closed connection also lands here and is found
    // by PQconsumeInput.
    if (fds[1].revents != 0) {
      if (PQconsumeInput(conn) != 1 || PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        conn = nullptr;
        reachable_ = false;
        continue;
      }
      // One read may bring several notifications, and all must be taken now: poll would not wake
      // for those libpq has already buffered.
      while (PGnotify* n = PQnotifies(conn)) {
        // PostgreSQL also delivers this node's own notices to its listener; the token at the front
        // filters them out.
        if (std::string(n->extra).compare(0, node_.size(), node_) != 0) read_notice(n->extra, changes);
        PQfreemem(n);
      }
    }
    // Checked on every pass, so steady notifications cannot postpone the refresh.
    if (std::chrono::steady_clock::now() >= next_refresh) {
      next_refresh = std::chrono::steady_clock::now() + kFallbackRefresh;
      changes.push_back(StoreChange{});
    }
    if (!changes.empty()) tell(changes);
  }
  // The pointer is null when the stop came during a back-off; PQfinish accepts that.
  PQfinish(conn);
}

}  // namespace tollix_server

namespace tollix_server {

// Each piece starts after the last id seen: 250000 rows take pieces of 100000, 100000 and 50000,
// while exactly 200000 need a third, empty one. Each piece is a query of its own, so the scan is
// no single snapshot, and a failure may come after many rows have been visited.
bool PgStore::scan(int64_t after_id, const ResultVisitor& each, std::string& error) {
  if (!ensure_connected(error)) return false;
  const std::string piece = std::to_string(kScanPiece);
  for (;;) {
    const std::string after = std::to_string(after_id);
    const char* params[] = {after.c_str(), piece.c_str()};
    PgResult r{PQexecParams(conn_, kScan, 2, nullptr, params, nullptr, nullptr, 0)};
    if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
      error = pg_error(conn_);
      if (PQstatus(conn_) != CONNECTION_OK) note_failure();
      return false;
    }
    const int n = PQntuples(r.res);
    for (int i = 0; i < n; ++i) {
      const StoredResult row = read_row(r.res, i);
      after_id = row.id;
      // Here column 7 tells whether the player is hidden, not whether a replay exists as in top().
      each(row, PQgetvalue(r.res, i, 7)[0] == 't');
    }
    if (n < kScanPiece) return true;
  }
}

bool PgStore::hidden_names(std::vector<std::string>& names, std::string& error) {
  names.clear();
  if (!ensure_connected(error)) return false;
  PgResult r{PQexec(conn_, "SELECT name FROM hidden_names ORDER BY name")};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn_);
    return false;
  }
  for (int i = 0; i < PQntuples(r.res); ++i)
    names.emplace_back(PQgetvalue(r.res, i, 0), static_cast<size_t>(PQgetlength(r.res, i, 0)));
  return true;
}

// Returns 1 when the name's state changed, 0 when it was already as asked and -1 on failure. Only
// a change sends the notice.
int PgStore::set_hidden(const std::string& name, bool hidden, std::string& error) {
  if (!ensure_connected(error)) return -1;
  const std::string payload = node_ + " *";
  const char* params[] = {name.c_str(), payload.c_str()};
  const int lengths[] = {static_cast<int>(name.size()), static_cast<int>(payload.size())};
  PgResult r{PQexecParams(conn_, hidden ? kHide : kUnhide, 2, nullptr, params, lengths, nullptr, 0)};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn_);
    return -1;
  }
  return PQntuples(r.res) > 0 ? 1 : 0;
}

// Returns the number of deleted rows, which is 0 for an unknown name, or -1 on failure.
long long PgStore::delete_player(const std::string& name, int64_t up_to, std::string& error) {
  if (!ensure_connected(error)) return -1;
  const std::string limit = std::to_string(up_to), payload = node_ + " *";
  const char* params[] = {name.c_str(), limit.c_str(), payload.c_str()};
  PgResult r{PQexecParams(conn_, kDeletePlayer, 3, nullptr, params, nullptr, nullptr, 0)};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn_);
    return -1;
  }
  return std::strtoll(PQgetvalue(r.res, 0, 0), nullptr, 10);
}

// An empty table gives 0 through coalesce, which keeps it distinct from the -1 of a failure.
int64_t PgStore::max_id(std::string& error) {
  if (!ensure_connected(error)) return -1;
  PgResult r{PQexec(conn_, "SELECT coalesce(max(id), 0) FROM results")};
  if (PQresultStatus(r.res) != PGRES_TUPLES_OK) {
    error = pg_error(conn_);
    return -1;
  }
  return std::strtoll(PQgetvalue(r.res, 0, 0), nullptr, 10);
}

}  // namespace tollix_server
