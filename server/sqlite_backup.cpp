// Consistent copy of a SQLite database that another process may be writing.
#include "sqlite_backup.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tollix_server {

namespace {

struct Db {
  sqlite3* handle = nullptr;
  ~Db() { sqlite3_close(handle); }
};

bool open_db(const std::string& path, int flags, Db& db, std::string& error) {
  if (sqlite3_open_v2(path.c_str(), &db.handle, flags, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db.handle, 5000);
    return true;
  }
  error = "cannot open " + path + ": " + (db.handle ? sqlite3_errmsg(db.handle) : "out of memory");
  return false;
}

// The first column of the first row of `sql`, as text.
bool query_text(sqlite3* db, const char* sql, std::string& out, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    out = text ? reinterpret_cast<const char*>(text) : "";
  } else {
    error = sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_ROW;
}

bool copy_into(const std::string& from, const std::string& part, long long& results, std::string& error) {
  Db source;
  Db copy;
  if (!open_db(from, SQLITE_OPEN_READONLY, source, error)) return false;
  if (!open_db(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, copy, error)) return false;
  sqlite3_backup* backup = sqlite3_backup_init(copy.handle, "main", source.handle, "main");
  if (backup == nullptr) {
    error = sqlite3_errmsg(copy.handle);
    return false;
  }
  // All pages in one step: the service's commits go on meanwhile (WAL), and
  // a step-by-step copy would start again after each of them.
  int rc;
  while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    error = sqlite3_errmsg(copy.handle);
    return false;
  }
  // One self-contained file to keep or restore, without a -wal beside it.
  std::string mode;
  std::string check;
  std::string count;
  if (!query_text(copy.handle, "PRAGMA journal_mode=DELETE", mode, error) ||
      !query_text(copy.handle, "PRAGMA quick_check", check, error) ||
      !query_text(copy.handle, "SELECT count(*) FROM results", count, error)) {
    return false;
  }
  if (check != "ok") {
    error = "the copy fails its check: " + check;
    return false;
  }
  results = std::stoll(count);
  return true;
}

// What a path names: the file (device and inode) when it exists, following
// links, else the path with every link on the way resolved, which the
// write would create.
struct FileIdentity {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::filesystem::path resolved;

  explicit FileIdentity(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      exists = true;
      dev = st.st_dev;
      ino = st.st_ino;
    }
    std::error_code ec;
    resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec) resolved = path;
  }

  bool same_as(const FileIdentity& other) const {
    if (exists && other.exists) return dev == other.dev && ino == other.ino;
    return resolved == other.resolved;
  }
};

}  // namespace

std::string backup_target_conflict(const std::string& from, const std::string& to) {
  const std::string part = to + ".part";
  const std::vector<std::string> written = {to, part, part + "-journal", part + "-wal", part + "-shm"};
  const std::vector<std::string> live = {from, from + "-wal", from + "-journal", from + "-shm"};
  for (const std::string& w : written) {
    const FileIdentity target(w);
    for (const std::string& l : live) {
      if (target.same_as(FileIdentity(l))) {
        return w == to ? "--to " + to + " is " + l + ", a file of the database itself"
                       : "the copy's working file " + w + " would be " + l + ", a file of the database itself";
      }
    }
  }
  return {};
}

bool backup_database(const std::string& from, const std::string& to, long long& results, std::string& error) {
  const std::string part = to + ".part";
  std::remove(part.c_str());
  const bool ok = copy_into(from, part, results, error);
  if (ok && std::rename(part.c_str(), to.c_str()) != 0) {
    error = "cannot rename " + part + " to " + to;
  } else if (ok) {
    return true;
  }
  std::remove(part.c_str());
  std::remove((part + "-journal").c_str());
  return false;
}

}  // namespace tollix_server
