// The executable's folder through /proc, and the user-dirs file that xdg-user-dirs keeps.
#include "engine/storage/desktop_dirs.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>

#include "engine/storage/storage.h"

namespace eng {

// Asks the system for the running program's path and cuts off the file name, and looks up user
// folders in the environment first, then in the first matching line of a settings file. The
// environment comes in as a function, and the short overload passes the process's own. Failure is
// an empty string, so callers must test for it before joining paths.
std::string executable_dir() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, size_t(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string xdg_user_dir(const std::string& name, const EnvLookup& env) {
  const std::string key = "XDG_" + name + "_DIR";
  if (const char* v = env(key.c_str()); v && *v) return v;
  const char* home_env = env("HOME");
  const std::string home = home_env && *home_env ? home_env : "";
  const char* config = env("XDG_CONFIG_HOME");
  const std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::string text;
  // With neither variable set, the path built above would start at the root folder, so it is
  // refused before any read.
  if ((home.empty() && !(config && *config)) || !read_file(file, text, 64 * 1024)) return {};
  // Lines look like XDG_PICTURES_DIR="$HOME/Pictures"; only "$HOME/..." and absolute paths are allowed there.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    // Comparing the "=" too keeps a longer name with the same beginning from matching.
    if (start == std::string::npos || line.compare(start, key.size() + 1, key + "=") != 0) continue;
    std::string v = line.substr(start + key.size() + 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return {};
    v = v.substr(1, v.size() - 2);
    // "$HOME/Music" with home "/home/u" becomes "/home/u/Music"; "$HOMEX" stays unexpanded and
    // fails the absolute-path test below.
    if (v.rfind("$HOME", 0) == 0 && (v.size() == 5 || v[5] == '/')) {
      if (home.empty()) return {};
      v = home + v.substr(5);
    }
    if (v.empty() || v.front() != '/') return {};
    // A folder set to the home folder itself means "none" for this kind.
    if (v == home || v == home + "/") return {};
    return v;
  }
  return {};
}

std::string xdg_user_dir(const std::string& name) {
  return xdg_user_dir(name, [](const char* n) { return static_cast<const char*>(std::getenv(n)); });
}

}  // namespace eng
