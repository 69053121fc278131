// The operator's commands about one player's results: hide a name, show it again, delete its results.
#pragma once

#include "options.h"

namespace tollix_server {

// Each records the decision in the deletion log first, then makes it, and
// returns the process exit status.
int run_hide_name(const Options& options);
int run_unhide_name(const Options& options);
int run_delete_player(const Options& options);

}  // namespace tollix_server
