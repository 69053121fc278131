// Holds the database's write lock from the test, as a stuck or failing store would.
#pragma once

#include <sqlite3.h>

#include <string>

namespace tollix_test {

class StoreLock {
 public:
  explicit StoreLock(const std::string& db_path) {
    sqlite3_open(db_path.c_str(), &db_);
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~StoreLock() {
    release();
    sqlite3_close(db_);
  }
  bool held() const { return held_; }
  void release() {
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
  }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

}  // namespace tollix_test
