// The operator's commands about one player's results: hide a name, show it again, delete its results.
#include "player_commands.h"

#include <cstdio>

#include "deletion_log.h"
#include "log.h"
#include "store.h"

namespace tollix_server {

namespace {

// Written down before it is made: a decision the log holds is made again at
// the next start, one it lacks would come undone with the next restore.
int decide(const Options& o, Decision d) {
  std::string error;
  std::unique_ptr<Store> store = Store::open(o.db, false, error);
  if (!store) {
    std::fprintf(stderr, "cannot open %s: %s\n", db_for_log(o.db).c_str(), error.c_str());
    return 1;
  }
  if (d.kind == Decision::delete_player) {
    d.id = store->max_id(error);
    if (d.id < 0) {
      std::fprintf(stderr, "cannot read the database: %s\n", error.c_str());
      return 1;
    }
  }
  const std::string log = deletion_log_path(o.deletion_log, o.db);
  if (log.empty()) {
    std::fprintf(stderr, "no --deletion-log given: a restored backup will not know of this\n");
  } else if (!record_decision(log, d, error)) {
    std::fprintf(stderr, "%s; nothing changed\n", error.c_str());
    return 1;
  }
  const long long changed = apply_decision(*store, d, error);
  if (changed < 0) {
    std::fprintf(stderr, "cannot change the database: %s (the log holds it: the next start makes it)\n",
                 error.c_str());
    return 1;
  }
  const std::string name = log_quote(d.name);
  if (d.kind == Decision::delete_player) std::printf("deleted %lld results of %s\n", changed, name.c_str());
  if (d.kind == Decision::hide)
    std::printf(changed ? "hid the results of %s\n" : "the results of %s were hidden already\n", name.c_str());
  if (d.kind == Decision::unhide)
    std::printf(changed ? "the results of %s are shown again\n" : "the results of %s were not hidden\n", name.c_str());
  return 0;
}

}  // namespace

int run_hide_name(const Options& o) { return decide(o, Decision{Decision::hide, 0, o.name}); }
int run_unhide_name(const Options& o) { return decide(o, Decision{Decision::unhide, 0, o.name}); }
int run_delete_player(const Options& o) { return decide(o, Decision{Decision::delete_player, 0, o.name}); }

}  // namespace tollix_server
