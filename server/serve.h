// Runs the service until SIGINT or SIGTERM.
#pragma once

#include "options.h"

namespace tollix_server {

int run_serve(const Options& options);

}  // namespace tollix_server
