// The operator's decisions about players' results, kept in a file beside the database and applied again at
// every start, so a backup restored from before them does not bring the results back.
#include "deletion_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "pg_store.h"
#include "small_file.h"

namespace tollix_server {

namespace {

// Ten million decisions of a few dozen bytes: a log past this was not made by these commands.
constexpr size_t kMaxLogBytes = size_t{512} << 20;

const char* const kKindWords[] = {"delete-score", "delete-player", "hide-name", "unhide-name"};

}  // namespace

std::string deletion_log_path(const std::string& given, const std::string& db) {
  if (!given.empty()) return given;
  if (is_postgres_uri(db)) return {};
  return db + ".deletions";
}

// A line is "<unix time>\t<kind>\t<id>\t<name>\n"; names hold no tab or line
// break (the service refuses control characters), so the name is the rest.
bool record_decision(const std::string& path, const Decision& d, std::string& error) {
  const std::string line = std::to_string(static_cast<long long>(std::time(nullptr))) + "\t" + kKindWords[d.kind] +
                           "\t" + std::to_string(d.id) + "\t" + d.name + "\n";
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) {
    error = std::string("cannot open the deletion log: ") + std::strerror(errno);
    return false;
  }
  const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(fd) == 0;
  if (!ok) error = std::string("cannot write the deletion log: ") + std::strerror(errno);
  close(fd);
  return ok;
}

bool read_decisions(const std::string& path, std::vector<Decision>& out, size_t& skipped, std::string& error) {
  out.clear();
  skipped = 0;
  if (access(path.c_str(), F_OK) != 0) return true;
  std::string text;
  if (!read_small_file(path, kMaxLogBytes, text, error)) return false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A line cut short by a crash while it was written is not a decision.
    if (end == std::string::npos) {
      ++skipped;
      break;
    }
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos || t3 == std::string::npos) {
      ++skipped;
      continue;
    }
    const std::string word = line.substr(t1 + 1, t2 - t1 - 1);
    Decision d;
    bool known = false;
    for (int k = 0; k < 4; ++k) {
      if (word == kKindWords[k]) {
        d.kind = static_cast<Decision::Kind>(k);
        known = true;
      }
    }
    char* num_end = nullptr;
    const std::string id = line.substr(t2 + 1, t3 - t2 - 1);
    d.id = std::strtoll(id.c_str(), &num_end, 10);
    if (!known || id.empty() || *num_end != '\0') {
      ++skipped;
      continue;
    }
    d.name = line.substr(t3 + 1);
    out.push_back(std::move(d));
  }
  return true;
}

long long apply_decision(Store& store, const Decision& d, std::string& error) {
  switch (d.kind) {
    case Decision::delete_score: return store.delete_result(d.id, error);
    case Decision::delete_player: return store.delete_player(d.name, d.id, error);
    case Decision::hide: return store.set_hidden(d.name, true, error);
    case Decision::unhide: return store.set_hidden(d.name, false, error);
  }
  return 0;
}

long long apply_decisions(Store& store, const std::vector<Decision>& decisions, std::string& error) {
  // Only a name's last hide or unhide counts: the earlier ones, made again,
  // would hide and show it for nothing at every start.
  std::unordered_map<std::string, size_t> last_shown;
  for (size_t i = 0; i < decisions.size(); ++i) {
    if (decisions[i].kind == Decision::hide || decisions[i].kind == Decision::unhide) last_shown[decisions[i].name] = i;
  }
  long long changed = 0;
  for (size_t i = 0; i < decisions.size(); ++i) {
    const Decision& d = decisions[i];
    if ((d.kind == Decision::hide || d.kind == Decision::unhide) && last_shown[d.name] != i) continue;
    const long long n = apply_decision(store, d, error);
    if (n < 0) return -1;
    if (n > 0) ++changed;
  }
  return changed;
}

}  // namespace tollix_server
