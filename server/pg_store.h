// PostgreSQL store shared by several service nodes (libpq, parameterised SQL only).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "store.h"

struct pg_conn;
struct pg_result;

namespace tollix_server {

// True for the --db values libpq takes as a connection URI.
bool is_postgres_uri(const std::string& db);

// The database, host and user of a URI, never its password.
std::string pg_uri_for_log(const std::string& uri);

class PgStore : public Store {
 public:
  // Connects and, when `create` is set, creates or migrates the schema; an
  // operator's command (`create` unset) refuses a database without it.
  static std::unique_ptr<Store> open(const std::string& uri, bool create, std::string& error);
  ~PgStore() override;
  PgStore(const PgStore&) = delete;
  PgStore& operator=(const PgStore&) = delete;

  bool insert_batch(const std::vector<const Upload*>& uploads, int64_t window_seconds,
                    std::vector<Inserted>& done, std::string& error) override;
  bool insert_verified(const Upload& upload, Inserted& done, std::string& error) override;
  bool replay_data(int64_t id, std::string& data, std::string& error) override;
  std::vector<StoredResult> top(int table, int limit, std::string& error) override;
  int delete_result(int64_t id, std::string& error) override;
  // Every change of others is told through watch().
  int64_t data_version() override { return 0; }
  bool seed(long long count, unsigned seed_value, long long max_score, std::string& error) override;
  void watch(ChangeHandler changed) override;
  bool scan(int64_t after_id, const ResultVisitor& each, std::string& error) override;
  bool hidden_names(std::vector<std::string>& names, std::string& error) override;
  int set_hidden(const std::string& name, bool hidden, std::string& error) override;
  long long delete_player(const std::string& name, int64_t up_to, std::string& error) override;
  int64_t max_id(std::string& error) override;
  bool reachable() const override { return reachable_.load(); }

  // A trivial query: false with `error` while the database cannot be
  // reached (at once during the back-off), true again once it can.
  bool ping(std::string& error) override;

 private:
  explicit PgStore(std::string conninfo);
  // Connects again after a loss, no sooner than the back-off allows.
  bool ensure_connected(std::string& error);
  void note_failure();
  // Inserts `uploads` (all new) in one statement with its notice; their ids in order.
  bool insert_new(const std::vector<const Upload*>& uploads, int64_t created, std::vector<int64_t>& ids,
                  std::string& error);
  // Runs one statement of the open transaction; false (rolled back) on failure.
  bool run_in_transaction(const char* sql, int n, const char* const* params, pg_result*& result,
                          std::string& error);
  void listen_loop();
  void tell(const std::vector<StoreChange>& changes);

  std::string conninfo_;
  std::string node_;  // tells this node's notifications from the others'
  pg_conn* conn_ = nullptr;
  std::chrono::steady_clock::time_point next_try_{};
  std::chrono::milliseconds backoff_{0};
  std::atomic<bool> reachable_{false};

  std::mutex watch_mutex_;
  ChangeHandler changed_;
  std::atomic<bool> stopping_{false};
  int stop_fd_ = -1;  // eventfd that wakes the listener to stop
  std::thread listener_;
};

}  // namespace tollix_server
