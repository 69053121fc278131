// The operator's commands: list a table, delete a result, seed a test database.
#pragma once

#include "options.h"

namespace tollix_server {

// Each returns the process exit status.
int run_list(const Options& options);
int run_delete_score(const Options& options);
int run_seed(const Options& options);

}  // namespace tollix_server
