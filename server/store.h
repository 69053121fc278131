// Where accepted results are kept: one interface, a store per database kind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "validate.h"

namespace tollix_server {

struct StoredResult {
  int64_t id = 0;
  int table = 0;
  std::string name;
  long long score = 0;
  long long extra = 0;
  int64_t created = 0;  // Unix seconds
  long long deal = 0;   // the daily deal's id (YYYYMMDD) in the daily table, else 0
  bool verified = false;  // stored with a recorded game the service played again
};

// What became of one upload of a batch.
struct Inserted {
  int64_t id = -1;         // the new result's, or that of the identical one stored before
  bool duplicate = false;  // identical to one stored within the window (or the same recorded game): not stored again
  int64_t created = 0;     // when it was stored (Unix seconds)
  bool seed_taken = false;  // another recorded game on the same seed is stored: refused, nothing stored
};

// What another's commit may have changed: a table and the best score it
// added there, or every table (`kAllTables`) after a deletion or a notice
// that may have been missed.
inline constexpr int kAllTables = -1;
struct StoreChange {
  int table = kAllTables;
  long long best_score = 0;
  bool removal = false;  // results may have gone (a deletion, a name hidden), not only come
};

// One caller at a time: the service's writer thread, or an operator command.
class Store {
 public:
  // Opens the database named by `db`, creating it when `create` is set (the
  // service does; an operator's command on a mistyped path must not).
  // nullptr and `error` on failure.
  static std::unique_ptr<Store> open(const std::string& db, bool create, std::string& error);
  virtual ~Store() = default;

  // Stores all `uploads` in one transaction, so a batch costs one disk sync.
  // An upload identical in table, name, score and extra to a result stored
  // in the last `window_seconds` (or earlier in the batch) is not stored
  // again: a retry after a lost answer, or a replay. On success `done` holds
  // one entry per upload, in order; on failure nothing is stored.
  virtual bool insert_batch(const std::vector<const Upload*>& uploads, int64_t window_seconds,
                            std::vector<Inserted>& done, std::string& error) = 0;

  // Stores one verified upload with its recorded game, in one transaction. A recorded game is stored once, ever:
  // the same bytes again are answered with their result as a duplicate. Another game on a seed already stored is
  // not stored (`seed_taken`): seeds come from the clock, so only a seed chosen to replay a known deal repeats. The
  // daily table's games are the exception: every player of a day's deal plays its seed.
  virtual bool insert_verified(const Upload& upload, Inserted& done, std::string& error) = 0;
  // The recorded game of result `id`, packed; false with an empty `error` when it has none.
  virtual bool replay_data(int64_t id, std::string& data, std::string& error) = 0;

  // Best first; equal scores keep the order they arrived in; hidden names' results left out.
  virtual std::vector<StoredResult> top(int table, int limit, std::string& error) = 0;

  // 1 when deleted, 0 when no such id, -1 on a database error.
  virtual int delete_result(int64_t id, std::string& error) = 0;

  // A trivial query that shows the store can take results now: false with
  // `error` when it cannot (locked past the busy time, failing, gone).
  virtual bool ping(std::string& error) = 0;

  // Changes whenever another connection (an operator command) has committed,
  // for stores that do not tell of it through watch().
  virtual int64_t data_version() = 0;

  // Calls `changed` (from a thread of the store's) soon after another's
  // commit, for stores told of them; nullptr stops the calls, and no call is
  // running once that returns. Without it, callers look at data_version()
  // from time to time.
  using ChangeHandler = std::function<void(const std::vector<StoreChange>&)>;
  virtual void watch(ChangeHandler changed) { (void)changed; }

  // False while the database cannot be reached; a file is always there.
  virtual bool reachable() const { return true; }

  // Calls `each` for every result with an id above `after_id`, in id
  // order, those of hidden names too (`hidden` set); read in pieces, so ten
  // million results never sit in memory twice.
  using ResultVisitor = std::function<void(const StoredResult&, bool hidden)>;
  virtual bool scan(int64_t after_id, const ResultVisitor& each, std::string& error) = 0;

  // Names whose results are kept but shown in no table.
  virtual bool hidden_names(std::vector<std::string>& names, std::string& error) = 0;
  // 1 when changed, 0 when it already was so, -1 on a database error.
  virtual int set_hidden(const std::string& name, bool hidden, std::string& error) = 0;
  // Deletes the results of `name` with an id up to `up_to` (those stored
  // before the operator's decision); how many, or -1 on a database error.
  virtual long long delete_player(const std::string& name, int64_t up_to, std::string& error) = 0;
  // The highest id stored so far, 0 for none, -1 on a database error.
  virtual int64_t max_id(std::string& error) = 0;

  // Adds `count` made-up results in one transaction (for load tests).
  virtual bool seed(long long count, unsigned seed_value, long long max_score, std::string& error) = 0;
};

// What the stores know a recorded game by: the SHA-256 of its packed bytes.
std::string replay_digest(const std::string& packed);

// `db` as logs and messages may show it: a password in a URI is left out.
std::string db_for_log(const std::string& db);

}  // namespace tollix_server
