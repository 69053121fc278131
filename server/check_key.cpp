// Where the service's upload check key comes from; the key itself is never logged.
#include "check_key.h"

#include <cstdlib>

#include "check_value.h"
#include "log.h"
#include "small_file.h"

namespace tollix_server {

namespace {

// A key file holds one key: anything longer is a wrong path, and a key
// shorter than this is guessable.
constexpr size_t kMaxKeyFileBytes = 4096;
constexpr size_t kMinKeyFileKeyBytes = 16;

// The whole file less trailing line ends and blanks, which editors and
// `echo` add and no one means as part of a key.
bool read_key_file(const std::string& path, std::string& key, std::string& error) {
  std::string why;
  if (!read_small_file(path, kMaxKeyFileBytes, key, why)) {
    error = "cannot read the check key file " + log_quote(path) + ": " + why;
    return false;
  }
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ' || key.back() == '\t')) {
    key.pop_back();
  }
  if (key.empty()) {
    error = "the check key file " + log_quote(path) + " is empty";
    return false;
  }
  if (key.size() < kMinKeyFileKeyBytes) {
    error = "the key in the check key file " + log_quote(path) + " is shorter than " +
            std::to_string(kMinKeyFileKeyBytes) + " bytes";
    key.clear();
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
