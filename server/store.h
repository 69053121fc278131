// SQLite store of every accepted result (WAL, parameterised statements only).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "validate.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tollix_server {

struct StoredResult {
  int64_t id = 0;
  int table = 0;
  std::string name;
  long long score = 0;
  long long extra = 0;
  int64_t created = 0;  // Unix seconds
};

class Store {
 public:
  // Opens the database, creating it when `create` is set (the service does;
  // an operator's command on a mistyped path must not). nullptr and `error`
  // on failure.
  static std::unique_ptr<Store> open(const std::string& path, bool create, std::string& error);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Stores all `uploads` in one transaction, so a batch costs one disk sync.
  // On success `ids` holds their ids in order; on failure nothing is stored.
  bool insert_batch(const std::vector<const Upload*>& uploads, std::vector<int64_t>& ids,
                    std::string& error);

  // Best first; equal scores keep the order they arrived in.
  std::vector<StoredResult> top(int table, int limit, std::string& error);

  // 1 when deleted, 0 when no such id, -1 on a database error.
  int delete_result(int64_t id, std::string& error);

  // A trivial query that needs the write lock: false with `error` when the
  // database cannot take results now (locked past the busy time, failing).
  bool ping(std::string& error);

  // Changes whenever another connection (an operator command) has committed.
  int64_t data_version();

  // Adds `count` made-up results in one transaction (for load tests).
  bool seed(long long count, unsigned seed_value, long long max_score, std::string& error);

 private:
  explicit Store(sqlite3* db) : db_(db) {}
  bool exec(const char* sql, std::string& error);
  sqlite3_stmt* prepare(const char* sql, std::string& error);

  sqlite3* db_;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* top_ = nullptr;
};

}  // namespace tollix_server
