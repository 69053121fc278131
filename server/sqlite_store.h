// SQLite store of every accepted result (WAL, parameterised statements only).
#pragma once

#include "store.h"

// Declares a Store that owns one SQLite connection from open() until its destructor. The
// constructor is private and leaves the statements null, so open() is the way to get a usable one.
// Naming SQLite's types here without defining them spares includers sqlite3.h.
struct sqlite3;
struct sqlite3_stmt;

namespace tollix_server {

class SqliteStore : public Store {
 public:
  // Hides Store::open and takes `path` as a file without looking for a database URI.
  static std::unique_ptr<Store> open(const std::string& path, bool create, std::string& error);
  ~SqliteStore() override;
  // A copy would finalise the same statements and close the same connection twice.
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  bool insert_batch(const std::vector<const Upload*>& uploads, int64_t window_seconds,
                    std::vector<Inserted>& done, std::string& error) override;
  bool insert_verified(const Upload& upload, Inserted& done, std::string& error) override;
  bool replay_data(int64_t id, std::string& data, std::string& error) override;
  std::vector<StoredResult> top(int table, int limit, std::string& error) override;
  int delete_result(int64_t id, std::string& error) override;
  // Takes and gives back the write lock, which a stuck writer elsewhere holds.
  bool ping(std::string& error) override;
  int64_t data_version() override;
  bool seed(long long count, unsigned seed_value, long long max_score, std::string& error) override;
  bool scan(int64_t after_id, const ResultVisitor& each, std::string& error) override;
  bool hidden_names(std::vector<std::string>& names, std::string& error) override;
  int set_hidden(const std::string& name, bool hidden, std::string& error) override;
  long long delete_player(const std::string& name, int64_t up_to, std::string& error) override;
  int64_t max_id(std::string& error) override;

 private:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  bool exec(const char* sql, std::string& error);
  sqlite3_stmt* prepare(const char* sql, std::string& error);

  sqlite3* db_;
  // Null until open() has upgraded the file; afterwards kept for the store's life and shared
  // between calls.
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* top_ = nullptr;
  sqlite3_stmt* find_recent_ = nullptr;
};

}  // namespace tollix_server
