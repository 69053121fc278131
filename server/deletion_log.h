// The operator's decisions about players' results, kept in a file beside the database and applied again at
// every start, so a backup restored from before them does not bring the results back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store.h"

namespace tollix_server {

struct Decision {
  enum Kind { delete_score, delete_player, hide, unhide } kind = delete_score;
  int64_t id = 0;  // delete_score: the result; delete_player: the last id the deletion covered
  std::string name;
};

// The log a database's decisions go to: `given`, else "<db>.deletions" for
// an SQLite file, else "" (a PostgreSQL database with no log named).
std::string deletion_log_path(const std::string& given, const std::string& db);

// Appends one line and syncs it; false with `error` when it cannot.
bool record_decision(const std::string& path, const Decision& d, std::string& error);

// Reads every decision in order; a missing file holds none. Lines that
// cannot be read are skipped and counted in `skipped`.
bool read_decisions(const std::string& path, std::vector<Decision>& out, size_t& skipped, std::string& error);

// Makes one: what the store reports changed (results deleted, a name hidden
// or shown: 1), or -1 with `error`.
long long apply_decision(Store& store, const Decision& d, std::string& error);
// Applies them in order; how many changed anything, or -1 with `error`.
long long apply_decisions(Store& store, const std::vector<Decision>& decisions, std::string& error);

}  // namespace tollix_server
