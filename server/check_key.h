// Where the service's upload check key comes from; the key itself is never logged.
#pragma once

#include <string>

#include "options.h"

namespace tollix_server {

// --check-key, else --check-key-file, else TOLLIX_CHECK_KEY. Refuses the
// development key unless --dev is given, since anyone who has read the source
// could forge results with it. False with `error` saying how to set a key.
bool resolve_check_key(const Options& options, std::string& key, std::string& error);

}  // namespace tollix_server
