// The operator's commands: list a table, delete a result, seed a test database, a check value, back up.
#pragma once

#include "options.h"

namespace tollix_server {

// Each returns the process exit status.
int run_list(const Options& options);
int run_delete_score(const Options& options);
int run_seed(const Options& options);
// A consistent copy of a database, also while the service writes to it.
int run_backup(const Options& options);
// Prints the check value of the upload named by --name, --score, --extra and
// --table under the key the service would use.
int run_check_value(const Options& options);
// Plays the recorded game of result --id again: its frames, taps, the score as each round ended, its result.
int run_replay(const Options& options);

}  // namespace tollix_server
