// Consistent copy of a SQLite database that another process may be writing.
#pragma once

#include <string>

namespace tollix_server {

// Copies `from` to `to` through SQLite's online backup API: one read
// transaction, so the copy holds exactly the results committed when it
// began. The copy is written beside `to`, checked, and only then renamed
// over it, so a failed backup leaves the previous one in place. `results`:
// how many results the copy holds.
bool backup_database(const std::string& from, const std::string& to, long long& results, std::string& error);

}  // namespace tollix_server
