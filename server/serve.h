// Runs the service until SIGINT or SIGTERM.
#pragma once

#include "options.h"

namespace tollix_server {

int run_serve(const Options& options);

// The upload check key: --check-key, else TOLLIX_CHECK_KEY, else the
// development default. Logs where it came from, never the key.
std::string resolve_check_key(const Options& options);

}  // namespace tollix_server
