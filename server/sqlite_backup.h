// Consistent copy of a SQLite database that another process may be writing.
#pragma once

#include <string>

namespace tollix_server {

// Empty when `to` may take a copy of `from`; otherwise why not. Writing the
// copy over the live database, its -wal, -journal or -shm (the running
// service's locks), or having the copy's own .part files be one of them,
// corrupts or deletes the results, whatever path (symlink, hard link, "./")
// names them.
std::string backup_target_conflict(const std::string& from, const std::string& to);

// Copies `from` to `to` through SQLite's online backup API: one read
// transaction, so the copy holds exactly the results committed when it
// began. The copy is written beside `to`, checked, and only then renamed
// over it, so a failed backup leaves the previous one in place. `results`:
// how many results the copy holds.
bool backup_database(const std::string& from, const std::string& to, long long& results, std::string& error);

}  // namespace tollix_server
