// Where the service's upload check key comes from; the key itself is never logged.
#include "check_key.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "check_value.h"
#include "log.h"

namespace tollix_server {

namespace {

// The whole file less trailing line ends and blanks, which editors and
// `echo` add and no one means as part of a key.
bool read_key_file(const std::string& path, std::string& key, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the check key file " + log_quote(path);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  key = text.str();
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ' || key.back() == '\t')) {
    key.pop_back();
  }
  if (key.empty()) {
    error = "the check key file " + log_quote(path) + " is empty";
    return false;
  }
  return true;
}

}  // namespace

bool resolve_check_key(const Options& o, std::string& key, std::string& error) {
  std::string source;
  if (!o.check_key.empty()) {
    key = o.check_key;
    source = "--check-key";
  } else if (!o.check_key_file.empty()) {
    if (!read_key_file(o.check_key_file, key, error)) return false;
    source = "--check-key-file";
  } else if (const char* env = std::getenv("TOLLIX_CHECK_KEY"); env != nullptr && *env != '\0') {
    key = env;
    source = "TOLLIX_CHECK_KEY";
  } else {
    key = TOLLIX_DEFAULT_CHECK_KEY;
    source = "development default";
  }
  if (key == TOLLIX_DEFAULT_CHECK_KEY && !o.dev) {
    error = "refusing to serve on the development check key (" + source +
            "): anyone who has read the source could forge results with it. Set a key of your own with "
            "--check-key-file FILE or the environment variable TOLLIX_CHECK_KEY, build the game with the same "
            "-DTOLLIX_CHECK_KEY, or pass --dev for a local test service";
    return false;
  }
  log_line("check key: from " + source + (key == TOLLIX_DEFAULT_CHECK_KEY ? " (--dev: not for real players)" : ""));
  return true;
}

}  // namespace tollix_server
